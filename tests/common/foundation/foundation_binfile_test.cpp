/*
 * Exercises BIN_CREATE, BIN_W and BIN_LES against real files in a temporary folder. A case creates
 * or opens a handle, writes or reads through it, and compares the bytes on disk with what was
 * sent. Failures are observed through two channels: the message boxes collected in ui->boxes and,
 * for writes, the CancelToken that asks the run to stop. The handle has to be released before the
 * file is read back, otherwise buffered bytes could be missing.
 */
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include "support/temp_env.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

class BinFile : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ui::ScopedUi ui;

    QByteArray contents(const QString& f)
    {
        QFile in(f);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }
};

TEST_F(BinFile, CreateOnlyWhenAskedAndEmptiesAnExistingFile)
{
    const QString f = dir.file(QStringLiteral("R.BIN"));
    // With the default arguments a missing file is refused quietly: null comes back and nothing
    // appears on disk.
    EXPECT_EQ(BIN_CREATE(testsupport::context(), nullptr, f), nullptr);
    EXPECT_FALSE(QFile::exists(f));

    {
        QFile old(f);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alter Inhalt");
    }
    // The 12 bytes of the old text must be gone afterwards. Without truncation the 4 new bytes
    // would only cover its start.
    auto h = BIN_CREATE(testsupport::context(), nullptr, f, 0, false);
    ASSERT_NE(h, nullptr);
    CancelToken cancel;
    EXPECT_TRUE(BIN_W(testsupport::context(), nullptr, h.get(), "abc", 0, false, &cancel));
    EXPECT_TRUE(BIN_W(testsupport::context(), nullptr, h.get(), QByteArray("\xC4", 1), 0, true,
                      &cancel)); // Ä -> CP850 0x8E
    h.reset();
    EXPECT_EQ(contents(f), QByteArray("abc\x8E"));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_FALSE(cancel.requested());
}

TEST_F(BinFile, CreateInMissingFolderIsTold)
{
    EXPECT_EQ(BIN_CREATE(testsupport::context(), nullptr, dir.file(QStringLiteral("fehlt/R.BIN")),
                         0, false),
              nullptr);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Fehler bei Datei-Neuanlage !")));
}

TEST_F(BinFile, WrongRecordLengthWritesWholeTextButFailsAndRequestsStop)
{
    struct Case {
        QByteArray text;
        qint64 length;
        QString shown;
    };
    // 100 bytes against an announced 99 is a mismatch by one. The message breaks the text after 64
    // characters, so the a-run and the b-run land on separate lines.
    const QByteArray hundred = QByteArray(64, 'a') + QByteArray(36, 'b');
    const Case cases[] = {
        {"abc", 5, QStringLiteral("Satz-Längen-Fehler\r\nabc\r\n\r\n3 Bytes")},
        {hundred, 99,
         QStringLiteral("Satz-Längen-Fehler\r\n") + QString(64, 'a') + QStringLiteral("\r\n") +
             QString(36, 'b') + QStringLiteral("\r\n100 Bytes")},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        // A fresh token per case, because a request left from the first case would make the second
        // check pass by itself.
        CancelToken cancel;
        const QString f = dir.file(QStringLiteral("L.BIN"));
        auto h = BIN_CREATE(testsupport::context(), nullptr, f, 0, false);
        ASSERT_NE(h, nullptr);
        EXPECT_FALSE(
            BIN_W(testsupport::context(), nullptr, h.get(), c.text, c.length, false, &cancel));
        EXPECT_TRUE(cancel.requested());
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].text, c.shown);
        EXPECT_TRUE(h->isOpen()); // the caller's handle stays open
        h.reset();
        EXPECT_EQ(contents(f), c.text);
    }
}

TEST_F(BinFile, WriteErrorOnReadOnlyHandleIsTold)
{
    const QString f = dir.file(QStringLiteral("R.BIN"));
    // Creates the empty file; the temporary QFile closes at the end of the statement. The
    // read-only open below needs an existing file.
    QFile(f).open(QIODevice::WriteOnly);
    QFile ro(f);
    ASSERT_TRUE(ro.open(QIODevice::ReadOnly));
    CancelToken cancel;
    EXPECT_FALSE(BIN_W(testsupport::context(), nullptr, &ro, "abc", 0, false, &cancel));
    EXPECT_TRUE(cancel.requested());
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Schreib-Fehler in Binär-Datei !")));
}

TEST_F(BinFile, ReadPadsWithBlanksAtTheEndAndConvertsOem)
{
    const QString f = dir.file(QStringLiteral("R.BIN"));
    {
        QFile out(f);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("0123456789WXY\x8E");
    }
    QFile in(f);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(BIN_LES(testsupport::context(), nullptr, &in, 10), QByteArray("0123456789"));
    EXPECT_EQ(BIN_LES(testsupport::context(), nullptr, &in, 10, true),
              QByteArray("WXY\xC4      ")); // 4 bytes + 6 blanks
    // The 14 bytes are used up by now (10 + 4), so the read yields blanks only and still counts as
    // no error.
    EXPECT_EQ(BIN_LES(testsupport::context(), nullptr, &in, 3), QByteArray("   "));
    EXPECT_TRUE(ui->boxes.empty());

    QFile closed(f);
    // A handle that was never opened gives an empty array, not three blanks, which separates a
    // failure from the end of the file.
    EXPECT_EQ(BIN_LES(testsupport::context(), nullptr, &closed, 3), QByteArray());
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].text.startsWith(QStringLiteral("Datei-Lesefehler !")));
}

} // namespace

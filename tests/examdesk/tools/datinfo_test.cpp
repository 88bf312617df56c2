/*
 * Checks the window that shows the structure of a DBF file: its path, character format, driver,
 * field list and record count. The tables come from a Python script run as a separate program, so
 * the window is measured against files its own engine did not write. Each test makes a file in a
 * temporary folder and hands its path to the window, directly through SETUP or through the
 * function that opens the dialog. A scripted user interface records boxes and dialogs instead of
 * showing them, and the tests read those records back.
 */
#include "examdesk/tools/Window_DATINFO.h"

#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace edk::tools;

namespace
{

class DatInfo : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    ui::ScopedUi ui;

    // A table written by python3-dbf: `kind` db3 (DBT memo) or fp (FPT memo), `records` rows,
    // the second one marked as deleted when there are at least two.
    QString make(const QString& name, const QString& kind, const QString& codepage, int records,
                 bool memo = true)
    {
        const QString path = dir.file(name);
        QString rows;
        for (int i = 0; i < records; ++i)
            rows += QStringLiteral("{\"NAME\": \"N%1\"},").arg(i);
        // Each row ends in a comma and JSON allows none after the last one; with zero records the
        // list simply stays empty.
        rows.chop(rows.isEmpty() ? 0 : 1);
        // The delete list counts from zero, so 1 names the second record and is written only where
        // that record exists. NOTIZ comes last, so the other fields keep their positions with or
        // without the memo.
        const QString spec = QStringLiteral("{\"spec\": \"NAME C(20); BETRAG N(10,2); GEBDAT D; "
                                            "AKTIV L%1\", \"records\": [%2], \"delete\": [%3]}")
                                 .arg(memo ? QStringLiteral("; NOTIZ M") : QString(), rows,
                                      records >= 2 ? QStringLiteral("1") : QString());
        const QString json = dir.file(name + QStringLiteral(".json"));
        QFile f(json);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(spec.toUtf8());
        // The content must be on disk before the script, a separate process, opens the file.
        f.close();
        QString out;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(),
            {QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/dbf_write.py"), path,
             kind, codepage, json},
            &out);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method gives back
        // the path.
        EXPECT_EQ(rc, 0) << out.toStdString();
        return path;
    }

    // Object name and widget type W must both match: findChild gives null otherwise, and the
    // result is dereferenced at once.
    template <class W> QString text(DAT_WND& w, const char* name)
    {
        return w.findChild<W*>(QString::fromLatin1(name))->text();
    }
};

TEST_F(DatInfo, ShowsMarkDriverCountsAndFieldsOfForeignFiles)
{
    struct Case {
        QString name, kind, codepage;
        int records;
        bool memo;
        QString format, driver;
        int fields;
    };
    // The code page decides the format label (cp850 and cp437 share one), the table kind decides
    // the driver. LEER.DBF has neither records nor a memo, hence four fields.
    const Case cases[] = {
        {"DBT.DBF", "db3", "cp1252", 3, true, "ANSI-Format", "DBFNTX", 5},
        {"FPT.DBF", "fp", "cp850", 3, true, "ASCCI-Format", "DBFCDX", 5},
        {"LEER.DBF", "db3", "cp437", 0, false, "ASCCI-Format", "DBFNTX", 4},
        {"EINS.DBF", "fp", "cp1252", 1, true, "ANSI-Format", "DBFCDX", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = make(c.name, c.kind, c.codepage, c.records, c.memo);
        DAT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(path));
        EXPECT_EQ(text<QLineEdit>(w, "SLE1"), path);
        EXPECT_EQ(text<QLabel>(w, "TXT2"), c.format);
        EXPECT_EQ(text<QLabel>(w, "TXT3"), c.driver);
        EXPECT_EQ(text<QLabel>(w, "TXT4"), QString::number(c.fields));
        // The deleted record counts: the physical number of records.
        EXPECT_EQ(text<QLabel>(w, "TXT5"), QString::number(c.records));
        auto* lv = w.findChild<QTreeWidget*>(QStringLiteral("LISTVIEW1"));
        ASSERT_EQ(lv->topLevelItemCount(), c.fields);
        EXPECT_EQ(lv->headerItem()->text(2), QStringLiteral("Länge"));
        // BETRAG is the second field, so row 1; its name is expected again in the fifth column.
        const QStringList betrag{QStringLiteral("BETRAG"), QStringLiteral("N"),
                                 QStringLiteral("10"), QStringLiteral("2"),
                                 QStringLiteral("BETRAG")};
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(lv->topLevelItem(1)->text(col), betrag[col]);
        // Row 4 exists only with the memo field; without it topLevelItem(4) would be null.
        if (c.memo) {
            EXPECT_EQ(lv->topLevelItem(4)->text(1), QStringLiteral("M"));
        }
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join('\n').toStdString();
        // No button that prints nothing: the window shows Ende only.
        EXPECT_FALSE(w.findChild<QPushButton*>(QStringLiteral("PSHDRUCK"))->isVisibleTo(&w));
        EXPECT_TRUE(w.findChild<QPushButton*>(QStringLiteral("PSHCANCEL"))->isVisibleTo(&w));
    }
}

TEST_F(DatInfo, UnreadableFileIsToldAndShowsNoFields)
{
    const QString path = dir.file(QStringLiteral("KAPUTT.DBF"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Four bytes are shorter than the 32-byte header every DBF starts with, so the open has to
    // fail.
    f.write(QByteArray("\x03\x7c\x01\x01", 4));
    f.close();
    DAT_WND w(testsupport::context(), nullptr);
    // SETUP still returns true for an unreadable file; the failure shows in info().opened, the
    // field count of 0 and the box.
    EXPECT_TRUE(w.SETUP(path));
    EXPECT_FALSE(w.info().opened);
    EXPECT_EQ(text<QLabel>(w, "TXT4"), QStringLiteral("0"));
    EXPECT_TRUE(ui->shown(QStringLiteral("Datei-Struktur-Info"), path));
}

TEST_F(DatInfo, OpensModallyThroughTheUiAndEscEnds)
{
    const QString path =
        make(QStringLiteral("T.DBF"), QStringLiteral("fp"), QStringLiteral("cp1252"), 2);
    QString shownPath;
    // The handler takes the place of the modal loop. The path is copied out here, while the dialog
    // is certain to exist.
    ui->dialogHandlers.push_back([&](QDialog& d) {
        shownPath = d.findChild<QLineEdit*>(QStringLiteral("SLE1"))->text();
        d.reject();
        return d.result();
    });
    dateiInfoZeigen(testsupport::context(), nullptr, path);
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(ui->dialogs[0], QStringLiteral("Datei-Struktur-Info"));
    EXPECT_EQ(shownPath, path);
}

} // namespace

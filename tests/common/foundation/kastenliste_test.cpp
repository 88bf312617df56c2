// A list in a box: the first entries, a count of the others, and the whole list in a protocol of
// the temp folder that the box names; a protocol that cannot be written leaves no file and the
// box still counts.
#include "common/foundation/Kastenliste.h"

#include "common/foundation/Funktionen_Datum.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using namespace edk;

namespace
{

QStringList eintraege(int n)
{
    QStringList l;
    for (int i = 1; i <= n; ++i)
        l << QStringLiteral("Prüfling %1").arg(i);
    return l;
}

TEST(Kastenliste, ShowsTheFirstEntriesAndCountsTheOthers)
{
    const struct {
        int n;
        KastenRest rest;
        int lines;       // lines of the text
        const char* end; // its last line
    } cases[] = {
        {0, KastenRest::Gezaehlt, 0, ""},
        {1, KastenRest::Gezaehlt, 1, "Prüfling 1"},
        {kKastenZeilen, KastenRest::Gezaehlt, kKastenZeilen, "Prüfling 10"},
        {kKastenZeilen + 1, KastenRest::Gezaehlt, kKastenZeilen + 1, "... und 1 weitere"},
        {500, KastenRest::SieheProtokoll, kKastenZeilen + 1,
         "... und 490 weitere (siehe Protokoll)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        const QString text = kastenListe(eintraege(c.n), c.rest);
        const QStringList lines = text.isEmpty() ? QStringList() : text.split("\r\n");
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines.value(lines.size() - 1), QString::fromUtf8(c.end));
    }
}

class KastenProtokoll : public ::testing::Test
{
  protected:
    testsupport::TempDir temp;
    ui::ScopedUi ui;
    QString vorher;
    std::unique_ptr<ScopedJetzt> now;
    void SetUp() override
    {
        vorher = testsupport::context().tempFolder();
        testsupport::context().setTempFolder(temp.path() + "/");
        testsupport::context().setUi(&ui.get());
        now = std::make_unique<ScopedJetzt>(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
    }
    void TearDown() override { testsupport::context().setTempFolder(vorher); }
};

// A short list stays in the box; a long one goes whole into a private protocol that the box
// names; two in the same second keep two files.
TEST_F(KastenProtokoll, ALongListGoesWholeIntoAProtocolTheBoxNames)
{
    EXPECT_EQ(kastenListe(testsupport::context(), nullptr, "Test", "Kopf", eintraege(3)),
              "Prüfling 1\r\nPrüfling 2\r\nPrüfling 3");
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::Files).isEmpty());

    for (const char* datei : {"Prot_Test_20240502_101530.TXT", "Prot_Test_20240502_101530_2.TXT"}) {
        SCOPED_TRACE(datei);
        const QString text =
            kastenListe(testsupport::context(), nullptr, "Test", "Kopf der Liste", eintraege(55));
        const QString pfad = temp.file(QString::fromLatin1(datei));
        const QStringList lines = text.split("\r\n");
        ASSERT_EQ(lines.size(), kKastenZeilen + 2);
        EXPECT_EQ(lines[kKastenZeilen], "... und 45 weitere (siehe Protokoll)");
        EXPECT_EQ(lines.last(), "Protokoll: " + pfad);
        QFile f(pfad);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString inhalt = QString::fromLatin1(f.readAll());
        EXPECT_TRUE(inhalt.startsWith(QStringLiteral("Kopf der Liste\r\n\r\nPrüfling 1\r\n")));
        for (int i = 1; i <= 55; ++i)
            EXPECT_TRUE(inhalt.contains(QStringLiteral("Prüfling %1\r\n").arg(i))) << i;
        EXPECT_EQ(QFileInfo(pfad).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                  QFile::Permissions());
    }
    EXPECT_TRUE(ui->boxes.empty());
}

// A temp folder that takes no file (it is gone): the writer says why, nothing stays behind, and
// the box counts what it leaves out.
TEST_F(KastenProtokoll, AProtocolThatCannotBeWrittenLeavesNoFileAndTheBoxCounts)
{
    testsupport::context().setTempFolder(temp.file("fehlt/"));
    const QString text =
        kastenListe(testsupport::context(), nullptr, "Test", "Kopf", eintraege(20));
    EXPECT_TRUE(text.endsWith("\r\n... und 10 weitere"));
    EXPECT_FALSE(text.contains("Protokoll"));
    EXPECT_FALSE(ui->boxes.empty());
    EXPECT_TRUE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

} // namespace

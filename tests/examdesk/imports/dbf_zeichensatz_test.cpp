// A DBF copy without a code-page mark (language-driver byte 0, as DOS tools leave it) names no
// code page: its texts are weighed over the whole file while it is listed, and both roads of the
// import take that decision. Copies written by Python's dbf module, their mark then cleared.
#include "dbf_fixture.h"

#include "common/tables/Tabellen_Struktur.h"

using namespace dbftest;

namespace
{

// An OEM copy whose only letter beyond ASCII is "ß" (E1, "á" in ANSI) fits both code pages: its
// rows with "ß" are held back with both readings named, on both roads, never stored as "Strauá".
// An ANSI copy whose letters only ANSI has ("ö", "ß" after a vowel) is ANSI, its "á" too.
TEST_F(ImportsDbf, AnUnmarkedCopysTextsAreWeighedOverTheWholeFile)
{
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    makePruefung({});
    struct Fall {
        const char* name;
        const char* codepage;
        QStringList namen;
        bool ganz; // the whole file replaces the table, else the rows one by one
        QStringList gespeichert;
        QStringList befunde; // in the protocol
    };
    const QString oem = QStringLiteral(
        "Feld PRNAME: Der Text passt zu den Zeichensätzen ANSI (CP1252) und OEM (CP850) gleich "
        "gut und die Datei nennt ihren Zeichensatz nicht: ");
    const QStringList oemNamen = {"Anna Alt", "Hans Strauß", "Weißenburg Kurt"};
    const QStringList oemBefunde = {
        oem + "als ANSI (CP1252) gelesen >Hans Strauá<, als OEM (CP850) gelesen >Hans Strauß<",
        oem + "als ANSI (CP1252) gelesen >Weiáenburg Kurt<, als OEM (CP850) gelesen >Weißenburg "
              "Kurt<"};
    const QStringList ansiNamen = {"Anna Alt", "Jörg Groß", "Kovács Réka"};
    const Fall faelle[] = {
        {"OEM row by row", "cp850", oemNamen, false, {"Anna Alt"}, oemBefunde},
        {"OEM whole file", "cp850", oemNamen, true, {"Anna Alt"}, oemBefunde},
        {"ANSI row by row", "cp1252", ansiNamen, false, ansiNamen, {}},
        {"ANSI whole file", "cp1252", ansiNamen, true, ansiNamen, {}},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString datei = aus + "UNMARKIERT_PRUEFER.DBF";
        QFile::remove(datei);
        prueferKopie(datei, f.namen, QString::fromLatin1(f.codepage), true);
        m.dateiWahl(nullptr, datei);
        ASSERT_FALSE(m.kandidaten);
        ASSERT_EQ(m.zeilen.size(), size_t(f.namen.size()));
        if (f.ganz)
            m.rb1();
        else
            ASSERT_TRUE(m.klick(std::vector<bool>(f.namen.size(), true)));
        ui->replies = {ui::Reply::Yes};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, false, f.ganz, true, m.gewaehlt(), m.zeichensatz}, gruppen,
            [](QWidget*) {});
        EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        QStringList namen;
        for (const QJsonValue& v : dbfread(dp + "PRUEFER.DBF"))
            namen << v.toObject()["PRNAME"].toString();
        EXPECT_EQ(namen, f.gespeichert);
        const QString prot = protokoll(r.protokoll).join("\n");
        for (const QString& b : f.befunde)
            EXPECT_TRUE(prot.contains(b)) << prot.toStdString();
    }
}

} // namespace

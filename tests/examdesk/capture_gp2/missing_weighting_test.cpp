// A period whose Teil-2 weighting lacks weights (the record the group configuration makes for
// every trade area before one is set) or holds a Fachgespräch weight outside its range: the
// Teil-2 window sets its four pages up behind one box that names what is wrong and where the
// weighting is set, never one box per page, and no box carries the name of a routine.
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"

using testsupport::context;

using namespace gp2test;
using capturetest::Fields;

namespace
{

class MissingWeighting : public capturetest::CaptureTest
{
  protected:
    void SetUp() override
    {
        capturetest::CaptureTest::SetUp();
        indexes(); // the data path as the start leaves it: every index file there
        altZeitGP2 = context().settings().ZeitGP2;
        context().settings().ZeitGP2 = QStringLiteral("2020SO");
    }
    void TearDown() override
    {
        context().settings().ZeitGP2 = altZeitGP2;
        capturetest::CaptureTest::TearDown();
    }
    QString altZeitGP2;
};

// A Teil-2 record of trade area 1 without any weight, as the configuration writes it before one
// is set.
Fields ohneWichtung()
{
    return {{"VO", "VO2021"},        {"TEIL", "2"},         {"KZ", "1"},
            {"BERUF", "Beruf Eins"}, {"DATUM", "20240301"}, {"WIG", "70"}};
}

const QString kWo = QStringLiteral("Tragen Sie die Wichtung im Menü Optionen - "
                                   "Gruppenkonfiguration (F3) ein (Teil 2), z.B. mit "
                                   "'Gruppen-Standard' und 'Speichern'.\r\n"
                                   "Für den Zeitraum 2024SO gilt nur eine Wichtung, die am oder "
                                   "nach dem Stichtag 01.01.2024 gespeichert wurde; eine vorher "
                                   "gespeicherte Wichtung gilt für diesen Zeitraum nicht. "
                                   "Speichern Sie die Wichtung deshalb ab dem 01.01.2024 (erneut) "
                                   "mit 'Speichern'.");

} // namespace

TEST_F(MissingWeighting, OneBoxNamesWhatTheDefinitionLacksAndWhereToSetIt)
{
    struct Case {
        const char* name;
        Fields record;
        bool opens;
        QString caption;
        QString text;
    };
    Fields ohneGruppe3 = teil2Definition();
    ohneGruppe3.erase("GW3");
    ohneGruppe3["GT3"] = QString(); // the default caption names the group
    Fields fg19 = teil2Definition();
    fg19["FG2"] = "19";
    fg19["G11"] = "81";
    const Case cases[] = {
        {"nothing configured", ohneWichtung(), false, QStringLiteral("Fehlende Wichtung"),
         QStringLiteral("In der Gruppendatei des Zeitraums 2024SO fehlt die Wichtung der "
                        "Gesellenprüfung Teil 2 für Beruf Eins:\r\n"
                        "Fachgespräch, Gruppe 1 (Kundenauftrag), Gruppe 2 (Systementwurf), "
                        "Gruppe 3 (Fu-/Sys-Analyse), Gruppe 4 (WiSo)\r\n"
                        "Ohne sie kann Teil 2 dieses Zeitraums nicht erfasst werden.\r\n\r\n") +
             kWo},
        {"one group weight missing", ohneGruppe3, true, QStringLiteral("Fehlende Wichtung"),
         QStringLiteral("In der Gruppendatei des Zeitraums 2024SO fehlt die Wichtung der "
                        "Gesellenprüfung Teil 2 für Beruf Eins:\r\n"
                        "Gruppe 3 (Fu-/Sys-Analyse)\r\n"
                        "Ohne sie werden die Punkte dieser Gruppen nicht richtig berechnet."
                        "\r\n\r\n") +
             kWo},
        {"Fachgespräch at 19", fg19, false, QStringLiteral("Fehlerhafte Wichtung"),
         QStringLiteral("Die Wichtung für das Fachgespräch 19 ist nicht im Bereich 20-30.\r\n"
                        "Zeitraum 2024SO, Teil 2: mit dieser Wichtung wird nichts berechnet."
                        "\r\n\r\nKorrigieren Sie die Wichtung im Menü Optionen - "
                        "Gruppenkonfiguration (F3), Teil 2 (Fachgespräch T2).")},
        {"sound", teil2Definition(), true, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(), {c.record});
        ui->boxes.clear();
        Gp2Services d;
        d.hinweis = [](const QString&, const QString&) {};
        ErfassungGP2 w(context(), d);
        EXPECT_EQ(w.SETUP("2024SO"), c.opens);
        if (c.caption.isEmpty()) {
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
        EXPECT_EQ(ui->boxes[0].caption, c.caption);
        EXPECT_EQ(ui->boxes[0].text, c.text);

        // Another period chosen and then this one again: told again, once.
        ui->boxes.clear();
        w.UPDATEZEIT("2024WI");
        ui->boxes.clear();
        w.UPDATEZEIT("2024SO");
        EXPECT_EQ(ui->boxes.size(), 1u) << ui->log().join('\n').toStdString();
    }
}

TEST_F(MissingWeighting, APeriodWithoutItsWeightingTableIsToldOnceNotOncePerPage)
{
    ui->boxes.clear();
    Gp2Services d;
    d.hinweis = [](const QString&, const QString&) {};
    ErfassungGP2 w(context(), d);
    EXPECT_FALSE(w.SETUP("2024WI"));
    // the missing file and what it means, as in Teil 1: each once, not once per page
    QStringList captions;
    for (const auto& b : ui->boxes)
        captions << b.caption;
    EXPECT_EQ(captions, QStringList({"Tabelle fehlt", "Fehlende Wichtungs-Parameter-Datei"}))
        << ui->log().join('\n').toStdString();
}

// certdesk's main window with its print side wired in, offscreen over a small data path:
// "Drucken" turns a passed Teil-2 candidate into a certificate document that python-docx reads
// back, "Formulare bearbeiten" opens the template window over VORLAGEN, "Info" the about box,
// and leaving the place field keeps the place as a setting.
#include "certdesk_fixture.h"
#include "common/foundation/RunContext.h"
#include "support/run_context.h"

#include "certdesk/Funktionen_Druck.h"
#include "certdesk/Window_DRUCK.h"
#include "certdesk/Window_VORLAGEN.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/tables/Berufe.h"
#include "platform/wordproc/docx_peers.h"
#include "support/bestandene_teile.h"
#include "ui_CERTDESK_DRUCK_WND.h"
#include "ui_Vorl_wnd.h"

#include <QFocusEvent>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTreeWidget>

using namespace certdesktest;
using edk::certdesk::DRUCK_WND;

namespace
{

class CertdeskDruck : public CertdeskTest
{
  protected:
    edk::ScopedJetzt uhr{QDateTime(QDate(2025, 2, 14), QTime(9, 30))};
    DesktopAufzeichnung desktop{kontext};
    std::unique_ptr<DRUCK_WND> w;

    void SetUp() override
    {
        CertdeskTest::SetUp();
        grundtabellen();
        tabelle(QStringLiteral("VORLAGEN"), tables::DBSTRUC_VORLAGEN());
        saetze(QStringLiteral("VORLAGEN"), {{{"BEGRIFF", "Niederschrift Teil 1"},
                                             {"DATEI", "Niederschrift_T1.dotx"},
                                             {"FACHB", "1"},
                                             {"ART", "11"},
                                             {"POS", "01"}},
                                            {{"BEGRIFF", "Zeugnis Teil 2"},
                                             {"DATEI", "Zeugnis.dotx"},
                                             {"FACHB", "1"},
                                             {"ART", "22"},
                                             {"POS", "02"}}});
        QDir().mkpath(daten + QStringLiteral("Formular"));
        for (const char* f : {"Zeugnis.dotx", "Niederschrift_T1.dotx"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/") +
                                        QLatin1String(f),
                                    daten + QStringLiteral("Formular/") + QLatin1String(f)));
        // One candidate of the winter 2024 who passed (with a result of Teil 1 as a pass needs),
        // and the period's weighting table.
        saetze(QStringLiteral("PRUEFUNG"), {{{"JAHR", "2023WI"},
                                             {"PNR", "7"},
                                             {"NAME", "Mustermann, Max"},
                                             {"ANREDE", "Herr"},
                                             {"GEBDATUM", "20040302"},
                                             {"BERUF", "1"},
                                             {"JAHR_G", "2024WI"},
                                             {"PNR_G", "7"},
                                             {"PGRP_G", "1"},
                                             {"PP", "24"},
                                             {"PP_G", "80"},
                                             {"AVNR", "AV-7"},
                                             {"VERSION", "VO2021"}}});
        bestanden({1});
        QDir().mkpath(daten + QStringLiteral("2024WI"));
        tabelle(QStringLiteral("2024WI/24WI_WICHTUNG"), tables::DBSTRUC_WICHTUNG());
        saetze(QStringLiteral("2024WI/24WI_WICHTUNG"), {{{"VO", "VO2021"},
                                                         {"TEIL", "2"},
                                                         {"KZ", "1"},
                                                         {"GW1", "50"},
                                                         {"GW2", "20"},
                                                         {"GW3", "20"},
                                                         {"GW4", "10"},
                                                         {"G11", "100"}}});
        indizes();
        testsupport::context().settings().Beruf = QStringLiteral("1");
        testsupport::context().settings().PruefOrt = QStringLiteral("Musterstadt");
        testsupport::context().runTables().BERUFSLISTE.clear();
        for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
            testsupport::context().runTables().BERUFSLISTE << b.beruf;
        testsupport::context().setTempFolder(root.file(QStringLiteral("tmp")) + QLatin1Char('/'));
        QDir().mkpath(testsupport::context().tempFolder());
        w = std::make_unique<DRUCK_WND>(kontext);
        ASSERT_TRUE(w->SETUP());
    }
    void TearDown() override
    {
        w.reset();
        CertdeskTest::TearDown();
    }
    // A further Teil-2 candidate of the winter 2024 (group 1, trade area 1); `pp` empty: Teil 1
    // without a result.
    static Felder teil2(const QString& pnr, const QString& name, const QString& ppG,
                        const QString& pp)
    {
        return {{"JAHR_G", "2024WI"}, {"PNR_G", pnr},        {"PGRP_G", "1"},
                {"NAME", name},       {"BERUF", "1"},        {"PP", pp},
                {"PP_G", ppG},        {"AVNR", "AV-" + pnr}, {"VERSION", "VO2021"}};
    }
    // "Drucken" of the certificates of Teil 2 for the `kandidaten` candidates the list shows,
    // without place and date; the boxes before it are dropped.
    void zeugnisseDrucken(size_t kandidaten)
    {
        auto& u = w->ui();
        u.CHK2->click(); // Teil 2
        ASSERT_EQ(w->ALIST_.size(), kandidaten) << boxes().toStdString();
        u.RDB4->click(); // Zeugnis
        u.CHK5->setChecked(false);
        u.DTP2->setDate(QDate(2025, 2, 10));
        ui->boxes.clear();
        u.PSHDRUCK->click();
    }
    // Stores the records `satznummern` as passed: the stored Teil-2 results of a pass (which
    // the run goes by) and the pass flag true.
    void bestanden(const std::vector<uint32_t>& satznummern)
    {
        auto db = testsupport::context().engine().open(daten + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        const QStringList felder{"G1_G", "G2_G", "G3_G", "G4_G", "PP_G", "PP"};
        for (uint32_t r : satznummern) {
            ASSERT_TRUE(db->goTo(r));
            std::map<QString, QString> f;
            for (const QString& feld : felder)
                f[feld] = db->str(feld);
            testsupport::alsBestandenGespeichert(f);
            f["PP"] = db->str(QStringLiteral("PP")); // Teil 1 as it stands, a missing one too
            for (const QString& feld : felder)
                ASSERT_TRUE(db->putStr(feld, f[feld]));
            ASSERT_TRUE(db->putLog(QStringLiteral("OK"), true));
        }
        EXPECT_TRUE(db->close());
    }
};

} // namespace

TEST_F(CertdeskDruck, DruckenMakesTheCertificateOfAPassedCandidate)
{
    // The data path has no template for failed candidates: a run of passed ones needs none.
    auto& u = w->ui();
    u.CHK2->click(); // Teil 2
    ASSERT_EQ(w->ALIST_.size(), 1u) << boxes().toStdString();
    u.RDB4->click(); // Zeugnis; ticks "Ort und Datum drucken ?"
    EXPECT_TRUE(u.CHK3->isChecked());
    u.CHK5->setChecked(false);
    u.DTP2->setDate(QDate(2025, 2, 10));
    ASSERT_TRUE(u.PSHDRUCK->isEnabled());
    u.PSHDRUCK->click();

    ASSERT_EQ(desktop.dateien.size(), 1) << boxes().toStdString();
    const QString doc = desktop.dateien.first();
    EXPECT_TRUE(doc.startsWith(daten + QStringLiteral("Temp/Zeugnis_")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"), QStringLiteral("Davon konnten 1 Zeugniss/e")));
    EXPECT_EQ(u.BAR1->value(), 100);
    EXPECT_EQ(u.TXT103->text(), "1");
    EXPECT_FALSE(w->OWORD_);
    EXPECT_FALSE(w->LTURN_);
    EXPECT_TRUE(u.PSHDRUCK->isEnabled());

    QString roh;
    const QJsonObject s =
        peers::docxSummary(doc, edk::certdesk::DOKUMENTPASSWORT(testsupport::context()), &roh);
    ASSERT_FALSE(s.isEmpty()) << roh.toStdString();
    const QStringList absaetze = peers::strings(s["paragraphs"]);
    // The values the record gives at the bookmarks: salutation and name turned round, birth
    // date, trade area, place and day of the examination.
    for (const QString& erwartet :
         {QStringLiteral("Prüfling: Herr Max Mustermann"), QStringLiteral("geboren am 02.03.2004"),
          QStringLiteral("Musterstadt, 10.02.2025")})
        EXPECT_TRUE(absaetze.contains(erwartet)) << erwartet.toStdString() << "\n"
                                                 << absaetze.join("|").toStdString();
    EXPECT_TRUE(absaetze.contains(
        "Fachrichtung: " + testsupport::context().runTables().BERUFSLISTE.first().trimmed()));
    EXPECT_FALSE(absaetze.join("\n").contains(QStringLiteral("Ort, Datum")));
    EXPECT_EQ(s["protection"].toObject()["edit"].toString(), "comments");
    EXPECT_FALSE(s["secret_found"].toBool());
    EXPECT_FALSE(ui->shown(QStringLiteral("Formulardruck")));

    // A template without the bookmark "ORT": the document is still made, and one box after the
    // run names the candidate whose form did not take every value.
    const QString vorlage = daten + QStringLiteral("Formular/Zeugnis.dotx");
    ASSERT_EQ(testsupport::runProgram(
                  testsupport::systemPython(),
                  {QStringLiteral("-c"),
                   QStringLiteral(
                       "import sys, zipfile\n"
                       "src = zipfile.ZipFile(sys.argv[1]).infolist()\n"
                       "data = {i.filename: zipfile.ZipFile(sys.argv[1]).read(i) for i in src}\n"
                       "data['word/document.xml'] = data['word/document.xml'].replace("
                       "b'w:name=\"ORT\"', b'w:name=\"STADT\"')\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    [z.writestr(i, data[i.filename]) for i in src]\n"),
                   vorlage},
                  nullptr),
              0);
    ui->boxes.clear();
    u.PSHDRUCK->click();
    EXPECT_EQ(desktop.dateien.size(), 2);
    EXPECT_EQ(ui->log().filter(QStringLiteral("Formulardruck|")),
              QStringList{"Formulardruck|An das Formular für Mustermann, Max konnten nicht alle "
                          "Werte übergeben werden."});
}

TEST_F(CertdeskDruck, FormulareBearbeitenInfoAndPlaceField)
{
    auto& u = w->ui();
    int geoeffnet = 0;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        auto* vorlagen = dynamic_cast<edk::certdesk::VORL_WND*>(&d);
        EXPECT_NE(vorlagen, nullptr);
        if (!vorlagen)
            return 0;
        ++geoeffnet;
        // Trade area 1, Teil 1 minutes: the one row of that kind.
        QTreeWidget* liste = vorlagen->form().LISTVIEW1;
        EXPECT_EQ(liste->topLevelItemCount(), 1);
        if (liste->topLevelItemCount() == 1) {
            EXPECT_EQ(liste->topLevelItem(0)->text(1).trimmed(), "Niederschrift_T1.dotx");
        }
        return 0;
    });
    ASSERT_TRUE(u.PSHFORM->isEnabled());
    u.PSHFORM->click();
    EXPECT_EQ(geoeffnet, 1);
    EXPECT_EQ(ui->dialogs, std::vector<QString>{"Auswahl / Verwaltung der Winword-Druckvorlagen"});

    u.PSHHELPABOUT->click();
    auto* about = w->findChild<edk::HELPABOUT*>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    about->close();

    // Leaving the place field keeps a changed place in the settings.
    u.SLE2->setText(QStringLiteral("Beispielhausen"));
    QFocusEvent weg(QEvent::FocusOut);
    QCoreApplication::sendEvent(u.SLE2, &weg);
    EXPECT_EQ(testsupport::context().settings().PruefOrt, "Beispielhausen");
    EXPECT_EQ(get("PruefOrt"), "Beispielhausen");
}

// A weighting whose group does not add up to 100 % never gives a certificate: the print run
// refuses the period with a box that names the group and makes no document.
TEST_F(CertdeskDruck, PrintRunRefusesAWeightingWhoseGroupIsNot100)
{
    const struct {
        const char* name;
        const char* fg2; // beside the Kundenauftrag's sub-area of 100
        bool refused;
    } cases[] = {{"sound", "", false}, {"Kundenauftrag at 125", "25", true}};
    auto& u = w->ui();
    u.CHK2->click(); // Teil 2
    u.RDB4->click(); // Zeugnis
    u.CHK5->setChecked(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto db = testsupport::context().engine().open(
                daten + QStringLiteral("2024WI/24WI_WICHTUNG.DBF"), tables::Share::Exclusive);
            ASSERT_TRUE(db && db->isOpen() && db->goTo(1));
            ASSERT_TRUE(db->putStr(QStringLiteral("FG2"), QString::fromLatin1(c.fg2)));
            EXPECT_TRUE(db->close());
        }
        desktop.dateien.clear();
        ui->boxes.clear();
        const QStringList temp = QDir(daten + QStringLiteral("Temp")).entryList(QDir::Files);
        ASSERT_TRUE(u.PSHDRUCK->isEnabled());
        u.PSHDRUCK->click();
        EXPECT_EQ(ui->shown(QStringLiteral("Fehler: Gruppe 1 ist ungleich 100%"),
                            QStringLiteral("Gruppe 1 (inkl. Fachgespräch) sind 125 %")),
                  c.refused)
            << boxes().toStdString();
        EXPECT_EQ(desktop.dateien.size(), c.refused ? 0 : 1) << boxes().toStdString();
        EXPECT_FALSE(w->LTURN_);
        if (c.refused) {
            EXPECT_EQ(QDir(daten + QStringLiteral("Temp")).entryList(QDir::Files), temp);
        }
    }
}

// A certificate template that lost all its bookmarks: every form stays empty and counts as
// failed, the run names each candidate once, keeps no document, and the window then shows 0
// printed with its bar back at the start instead of the candidates it went through.
TEST_F(CertdeskDruck, FormsWithoutBookmarksShowNothingPrintedAndNameEachCandidateOnce)
{
    saetze(QStringLiteral("PRUEFUNG"),
           {teil2("8", "Beispiel, Berta", "75", "24"), teil2("9", "Probe, Paul", "70", "24")});
    bestanden({2, 3});
    indizes();
    const QString vorlage = daten + QStringLiteral("Formular/Zeugnis.dotx");
    ASSERT_EQ(testsupport::runProgram(
                  testsupport::systemPython(),
                  {QStringLiteral("-c"),
                   QStringLiteral(
                       "import re, sys, zipfile\n"
                       "src = zipfile.ZipFile(sys.argv[1]).infolist()\n"
                       "data = {i.filename: zipfile.ZipFile(sys.argv[1]).read(i) for i in src}\n"
                       "data['word/document.xml'] = re.sub(rb'<w:bookmark(Start|End)[^>]*/>', "
                       "b'', data['word/document.xml'])\n"
                       "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                       "    [z.writestr(i, data[i.filename]) for i in src]\n"),
                   vorlage},
                  nullptr),
              0);
    zeugnisseDrucken(3u);
    auto& u = w->ui();

    EXPECT_TRUE(desktop.dateien.isEmpty()) << boxes().toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fertig")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Formulardruck"), QStringLiteral("Textmarke")));
    // The boxes about the forms (the weight comparison of Teil 2 speaks of other things).
    const QString alles =
        ui->log()
            .filter(QRegularExpression(QStringLiteral("^(Formulardruck|Zeugnisdruck)\\|")))
            .join(QStringLiteral("\n"));
    for (const QString& name : {QStringLiteral("Mustermann, Max"),
                                QStringLiteral("Beispiel, Berta"), QStringLiteral("Probe, Paul")})
        EXPECT_EQ(alles.count(name), 1) << name.toStdString() << "\n" << alles.toStdString();
    EXPECT_EQ(u.TXT103->text(), "0");
    EXPECT_LT(u.BAR1->value(), 1);
    EXPECT_TRUE(QDir(daten + QStringLiteral("Temp")).entryList(QDir::Files).isEmpty());
}

// Through the window: a second candidate of the period whose Teil 1 has no result (an earlier
// program stored its pass flag) gets no certificate; the run names the candidate in its box and
// makes the certificate of the other one.
TEST_F(CertdeskDruck, DruckenLeavesOutACandidateWithoutAResultOfTeil1)
{
    saetze(QStringLiteral("PRUEFUNG"), {teil2("8", "Beispiel, Berta", "52,5", "")});
    bestanden({2});
    indizes();
    zeugnisseDrucken(2u);
    auto& u = w->ui();

    EXPECT_TRUE(ui->shown(QStringLiteral("Formulardruck"),
                          QStringLiteral("Beispiel, Berta\r\nkein Formulardruck möglich, Teil 1 "
                                         "hat kein Ergebnis.\r\nOhne Ergebnis aus Teil 1 wird "
                                         "kein Gesamtergebnis gebildet.")))
        << boxes().toStdString();
    ASSERT_EQ(desktop.dateien.size(), 1) << boxes().toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"), QStringLiteral("Davon konnten 1 Zeugniss/e")));
    EXPECT_EQ(u.TXT103->text(), "1");
    const QJsonObject s = peers::docxSummary(
        desktop.dateien.first(), edk::certdesk::DOKUMENTPASSWORT(testsupport::context()));
    const QString text =
        (peers::strings(s["paragraphs"]) + peers::strings(s["cells"])).join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Max Mustermann"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Berta"))) << text.toStdString();
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        EXPECT_TRUE(w->grab().save(
            QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath("certdesk_ohne_teil1.png")));
    }
}

// The import from the chamber software's exchange folder: PH tables written by python3-dbf
// (FoxPro with FPT memos), the import run against a real candidate table read back with
// dbfread, the protocol byte for byte, and the import window's folder test offscreen.
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "escape_fixture.h"
#include "examdesk/escape_odav/ESC_Import.h"
#include "examdesk/escape_odav/ESC_Ordner.h"
#include "examdesk/escape_odav/Window_ESC.h"
#include "examdesk/shell/Owner.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/failed_unlock.h"
#include "examdesk/support/stoer_engine.h"
#include "support/run_context.h"
#include "support/seek_fault_engine.h"
#include "ui_ESC_WND.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace edk;
using namespace edk::escape;

namespace
{

const QString kFix = QStringLiteral(EDK_FIXTURES "/escape/");

// An owner that counts the refreshes it is asked for.
struct Besitzer : QWidget, shell::HasUpdate {
    int updates = 0;
    void UPDATE() override { ++updates; }
};

class EscapeImport : public escapetest::EscapeTest
{
  protected:
    // Participants: `n` records of one examination (header values from the first), each with
    // its person.
    QByteArray teilnehmer(int n, const QString& periode = QStringLiteral("SOMMER"),
                          const QString& fach = QStringLiteral("Gebäudetechnik"))
    {
        QJsonArray ll, pt, adr;
        for (int i = 1; i <= n; ++i) {
            ll.append(QJsonObject{
                {"PERSNUMMER", QString::number(100 + i)}, {"BAV_NR", 500 + i}, {"BAV_INTERN", 1}});
            adr.append(QJsonObject{{"PERSNUMMER", QString::number(100 + i)},
                                   {"NAME1", QStringLiteral("Person%1").arg(i)},
                                   {"VNAME", "Paula"}});
            QJsonObject p{{"PERSNUMMER", QString::number(100 + i)}, {"P_NUMMER", 1}};
            if (i == 1) {
                p["PR_KREIS"] = "Nord";
                p["PRUEF_ART"] = "Zwischenprüfung";
                p["JAHR"] = "2024";
                p["PERIODE"] = periode;
                p["FACHRICHT"] = fach;
            }
            pt.append(p);
        }
        return QJsonDocument(QJsonObject{{"PHLLROLL", ll}, {"PHPRTEIL", pt}, {"PHADRESS", adr}})
            .toJson();
    }
    // A fresh candidate table: the one before goes with its index files.
    void neueTabelle()
    {
        tables::DATABASECLOSE(testsupport::context());
        for (const QString& n : QDir(dp).entryList({"PRUEFUNG.*", "*.CDX"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(dp + n)) << n.toStdString();
        ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, dp + "PRUEFUNG"));
    }
    // The exchange folder with one participant, an empty candidate table, and the run's order
    // for it in 2024 WINTER with `zusatz`.
    EscImportAuftrag einTeilnehmer(const QString& zusatz)
    {
        phTabellen(teilnehmer(1));
        neueTabelle();
        stored({});
        EscImportAuftrag a;
        a.ordner = ordner;
        a.art = QStringLiteral("Zwischenprüfung");
        a.jahr = "2024";
        a.periode = "WINTER";
        a.zusatz = zusatz;
        return a;
    }
    QMap<QString, QByteArray> phHashes()
    {
        QMap<QString, QByteArray> h;
        for (const QString& n : escapeDateien())
            h[n] = QCryptographicHash::hash(groupstest::readAll(ordner + n),
                                            QCryptographicHash::Sha256);
        return h;
    }
    static QJsonObject byAvnr(const QJsonArray& recs, const QString& avnr)
    {
        for (const QJsonValue& v : recs)
            if (v.toObject().value("AVNR").toString().trimmed() == avnr)
                return v.toObject();
        return {};
    }
};

TEST(EscapeRules, DigitsSeasonsAndPeriods)
{
    const std::pair<long long, int> ziffern[] = {{0, 1},  {-3, 1},  {9, 1},    {10, 2},
                                                 {41, 2}, {100, 3}, {99999, 5}};
    for (const auto& [x, n] : ziffern)
        EXPECT_EQ(stellen(x), n) << x;
    EXPECT_EQ(startBegrenzt(1, 40), 1);
    EXPECT_EQ(startBegrenzt(99990, 40), 99959);
    EXPECT_EQ(mitNullen(7, 2), "07");
    EXPECT_EQ(mitNullen(123, 2), "123"); // never cut

    QString v;
    EXPECT_EQ(saisonArt("Winter 2024"), SaisonArt::Passt);
    EXPECT_EQ(saisonArt("HERBST", &v), SaisonArt::Umwandeln);
    EXPECT_EQ(v, "WINTER");
    EXPECT_EQ(saisonArt(QStringLiteral("Frühjahr"), &v), SaisonArt::Umwandeln);
    EXPECT_EQ(v, "SOMMER");
    EXPECT_EQ(saisonArt("Fasching"), SaisonArt::Unbrauchbar);

    const std::pair<const char*, const char*> folge[] = {
        {"2024SO", "2025WI"}, {"2024WI", "2026SO"}, {"2024HE", ""}, {"", ""}};
    for (const auto& [t1, t2] : folge)
        EXPECT_EQ(teil2Zeitraum(t1), t2) << t1;
}

TEST_F(EscapeImport, RunWritesCandidatesProtocolAndRepeatDialogs)
{
    phTabellen(groupstest::readAll(kFix + QStringLiteral("teil2.json")));
    stored({{{"AVNR", "12345_2"},
             {"NAME", "Bekannt, Berta"},
             {"JAHR", "2022WI"},
             {"PP", "60"},
             {"INNUNG", "Alt-Innung"},
             {"PNR_G", "55"}},
            {{"AVNR", "20000_1"}, {"NAME", "Wieder, Willi"}, {"PERSNR", "5000_1"}},
            {{"AVNR", "99999_1"}, {"NAME", "Alt, Anton"}, {"PERSNR", "6000"}},
            {{"AVNR", "11111_1"}, {"NAME", QStringLiteral("Früher, Fritz")}, {"PERSNR", "4711_1"}},
            {{"AVNR", "77777_1"}, {"NAME", "Nahe, Nora"}, {"PERSNR", "47_1"}}});
    const auto vorher = phHashes();
    std::vector<std::pair<EscWiederholer, int>> dialoge;
    candidatestest::FakeCandidateServices dienste;
    dienste.answer = [&](const candidatestest::RepeatDialogCall& c) {
        dialoge.push_back({{c.recno, c.examNumber, c.reference, c.repetition}, c.mode});
        return 1;
    };
    Besitzer besitzer;
    QWidget fenster(&besitzer);
    EscImportAuftrag a;
    a.ordner = ordner;
    a.kreis = "Nord";
    a.art = QStringLiteral("Gesellenprüfung");
    a.jahr = "2024";
    a.periode = "SOMMER";
    bool laeuft = true;
    const EscImportErgebnis e =
        ESCAPEIMPORTLAUF(testsupport::context(), &fenster, a, &laeuft, &dienste);
    EXPECT_FALSE(laeuft);
    EXPECT_EQ(e.gelesen, 5);
    EXPECT_EQ(e.zugefuegt, 3); // two appended, one repeat record
    EXPECT_EQ(e.wiederholerZugefuegt, 1);
    EXPECT_EQ(besitzer.updates, 1);
    ASSERT_EQ(dialoge.size(), 1u);
    EXPECT_EQ(dialoge[0].first.recno, "2");
    EXPECT_EQ(dialoge[0].second, 2);
    EXPECT_TRUE(ui->shown("Wiederholungsprüfung", "2|07|2|1|"));
    EXPECT_TRUE(ui->shown("FERTIG !", QStringLiteral("5 Datensätze gelesen,\r\n3 Prüflings-"
                                                     "Datensätze zugefügt")));

    EXPECT_EQ(QFileInfo(e.protokoll).fileName(), "Prot_ESCAPE_IMP_20240502_101530.TXT");
    EXPECT_EQ(groupstest::readAll(e.protokoll),
              groupstest::readAll(kFix + QStringLiteral("Prot_ESCAPE_IMP_20240502_101530.TXT")));
    EXPECT_EQ(phHashes(), vorher); // the exchange tables are never changed

    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 7);
    const QJsonObject r1 = byAvnr(recs, "12345_2");
    const std::pair<const char*, QString> r1Felder[] = {
        {"ANREDE", "Herr"},
        {"NAME", QStringLiteral("Müller, Anna")},
        {"STRASSE", "Lindenweg 3"},
        {"PLZ", "12345"},
        {"ORT", QStringLiteral("Südhafen")},
        {"GEBDATUM", "2004-03-17"},
        {"LZ1DATUM", "2021-08-01"},
        {"LZ2DATUM", "2025-01-31"},
        {"FIRMA", "Beispiel & Sohn"},
        {"FIRMA2", "Elektroanlagen"},
        {"FINH", "Otto Beispiel"},
        {"PERSNR", "4711_2"},
        {"PNR_G", "03"}, // the ESCAPE number replaces 55
        {"PGRP_G", "4"},
        {"JAHR_G", "2024SO"},
        {"JAHR", "2022WI"},
        {"PP", "60"},
        {"INNUNG", "Alt-Innung"}, // an empty additional text leaves it
        {"VERSION", "VO2021"},
        {"BERUF", "1"}};
    for (const auto& [feld, wert] : r1Felder)
        EXPECT_EQ(r1.value(feld).toString(), wert) << feld;

    const QJsonObject r6 = byAvnr(recs, "30000_1");
    EXPECT_EQ(r6.value("PERSNR").toString(), "6000_1");
    EXPECT_EQ(r6.value("PNR_G").toString(), "04");  // automatic: start 1, position 4
    EXPECT_EQ(r6.value("PGRP_G").toString(), "12"); // GRUPPE2 first, padded, never cut
    EXPECT_EQ(r6.value("TINDEX").toString(), "20240502_101530_000004_00");
    EXPECT_EQ(r6.value("DATUM").toString(), "2024-05-02");

    const QJsonObject r7 = byAvnr(recs, "40000_1");
    EXPECT_EQ(r7.value("PLZ").toString(), "54321");     // P.O. box code ...
    EXPECT_EQ(r7.value("ORT").toString(), "Nordstadt"); // ... and the town kept
    EXPECT_EQ(r7.value("PP").toString(), "22,5");
    EXPECT_EQ(r7.value("PNR_G").toString(), "09");
    EXPECT_EQ(r7.value("VRECNO").toInt(), 0);
    EXPECT_EQ(r7.value("TINDEX").toString(), "20240502_101530_000005_00");
    EXPECT_EQ(byAvnr(recs, "21000_1"), QJsonObject()); // a repeater not found is never appended
}

TEST_F(EscapeImport, RepeatDialogsReloadTheOpenCandidateListInTheImportedPart)
{
    // The import window hangs below a main window whose open child windows include the
    // candidate search list; after the repeat dialogs the candidates' services reload it in
    // Teil 2, and no other child window.
    phTabellen(groupstest::readAll(kFix + QStringLiteral("teil2.json")));
    stored({{{"AVNR", "20000_1"}, {"NAME", "Wieder, Willi"}, {"PERSNR", "5000_1"}}});
    shell::STANDARDSHELLWINDOW haupt(testsupport::context());
    QWidget such(&haupt), anderes(&haupt), fenster(&haupt);
    such.setObjectName(QStringLiteral("Such_wnd"));
    anderes.setObjectName(QStringLiteral("Gp1_wnd"));
    haupt.REGISTERCHILD(&anderes).REGISTERCHILD(&such);
    candidatestest::FakeCandidateServices dienste;
    EscImportAuftrag a;
    a.ordner = ordner;
    a.art = QStringLiteral("Gesellenprüfung");
    a.jahr = "2024";
    a.periode = "SOMMER";
    const EscImportErgebnis e =
        ESCAPEIMPORTLAUF(testsupport::context(), &fenster, a, nullptr, &dienste);
    EXPECT_EQ(e.wiederholerZugefuegt, 1);
    ASSERT_EQ(dienste.calls.size(), 1u);
    ASSERT_EQ(dienste.reloadedLists.size(), 1u);
    EXPECT_EQ(dienste.reloadedLists[0].first, &such);
    EXPECT_TRUE(dienste.reloadedLists[0].second);
}

TEST_F(EscapeImport, RunVisitsEveryContractAndDerivesTheTeil2Period)
{
    // Three contracts, two participants: the third is read too, with a line on the counts.
    QJsonDocument d = QJsonDocument::fromJson(teilnehmer(3));
    QJsonObject o = d.object();
    QJsonArray pt = o["PHPRTEIL"].toArray();
    pt.removeLast();
    o["PHPRTEIL"] = pt;
    phTabellen(QJsonDocument(o).toJson());
    stored({{{"AVNR", "503_1"}, {"JAHR", "2024WI"}}});
    EscImportAuftrag a;
    a.ordner = ordner;
    a.art = QStringLiteral("Zwischenprüfung");
    a.jahr = "2024";
    a.periode = "WINTER";
    a.zusatz = " Innung Nord ";
    const EscImportErgebnis e = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
    EXPECT_EQ(e.gelesen, 3);
    EXPECT_EQ(e.zugefuegt, 2);
    const QString log = QString::fromLatin1(groupstest::readAll(e.protokoll));
    EXPECT_TRUE(log.contains("PHLLROLL enthält 3 Datensätze, PHPRTEIL 2.")) << log.toStdString();
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 3); // no phantom "0_0"
    EXPECT_EQ(byAvnr(recs, "501_1").value("JAHR").toString(), "2024WI");
    EXPECT_EQ(byAvnr(recs, "501_1").value("JAHR_G").toString(), "2026SO");
    EXPECT_EQ(byAvnr(recs, "501_1").value("INNUNG").toString(), "Innung Nord");
    // Without a participant record the period comes from the record's own JAHR.
    EXPECT_EQ(byAvnr(recs, "503_1").value("JAHR_G").toString(), "2026SO");
    EXPECT_EQ(byAvnr(recs, "503_1").value("PERSNR").toString(), "");
}

// A stored person number in the form the import writes ("101_1": ESCAPE person number and exam
// number) is the same person as the file's bare number 101 under another contract; "1011_1" and
// "10_1" are not.
TEST_F(EscapeImport, SamePersonUnderAnotherContractIsFoundInTheStoredForm)
{
    phTabellen(teilnehmer(1));
    stored({{{"AVNR", "900_1"}, {"NAME", "Alt, Anton"}, {"PERSNR", "1011_1"}},
            {{"AVNR", "901_1"}, {"NAME", "Alt, Berta"}, {"PERSNR", "10_1"}},
            {{"AVNR", "902_1"}, {"NAME", "Alt, Carl"}, {"PERSNR", "101_1"}}});
    EscImportAuftrag a;
    a.ordner = ordner;
    a.art = QStringLiteral("Zwischenprüfung");
    a.jahr = "2024";
    a.periode = "SOMMER";
    const EscImportErgebnis e = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
    const QString log = edk::fromAnsi(groupstest::readAll(e.protokoll));
    EXPECT_TRUE(log.contains("Ein Datensatz mit der Personal-Nummer 101_1 (Alt, Carl) ist unter "
                             "einer anderen AV-Nummer 902_1 gespeichert."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Alt, Anton") || log.contains("Alt, Berta")) << log.toStdString();
}

// A read that fails, once or for good, in what the run must read whole before its first write:
// the stored candidates (their AV numbers and exam numbers) and the exchange folder's tables
// (a participant's record). The run stops before it writes, names the table that could not be
// read, and never says "FERTIG !": no AV number is stored twice, no participant left out.
TEST_F(EscapeImport, AReadThatFailsStopsTheRunBeforeItWritesAndNamesTheTable)
{
    const struct {
        const char* what;
        const char* table; // whose record 1 cannot be read
        testsupport::Fault::Span span;
    } faelle[] = {
        {"a stored candidate's record fails once", "PRUEFUNG", testsupport::Fault::Once},
        {"a stored candidate's record fails for good", "PRUEFUNG", testsupport::Fault::ForGood},
        {"a participant's record fails once", "PHLLROLL", testsupport::Fault::Once},
        {"a participant's record fails for good", "PHLLROLL", testsupport::Fault::ForGood},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.what);
        phTabellen(teilnehmer(2));
        neueTabelle();
        stored({{{"AVNR", "501_1"}, {"NAME", "Person1, Paula"}, {"JAHR", "2024WI"}}});
        EscImportAuftrag a;
        a.ordner = ordner;
        a.art = QStringLiteral("Zwischenprüfung");
        a.jahr = "2024";
        a.periode = "WINTER";
        a.zusatz = "Innung Nord";
        ui->boxes.clear();
        EscImportErgebnis e;
        {
            testsupport::SeekFaultEngine fault(testsupport::context(),
                                               QString::fromLatin1(f.table) + "\\.DBF",
                                               {testsupport::Fault::Read, f.span, 1});
            e = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
        }
        const QString boxes = ui->log().join('\n');
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        EXPECT_EQ(recs.size(), 1) << "written after a read that failed\n" << boxes.toStdString();
        EXPECT_FALSE(ui->shown("FERTIG !")) << boxes.toStdString();
        const QString named = QString::fromLatin1(f.table) + ".DBF kann nicht gelesen werden";
        EXPECT_TRUE(ui->shown("Problem", named)) << boxes.toStdString();
        EXPECT_TRUE(ui->shown("Problem", "Der Import wurde nicht ausgeführt"))
            << boxes.toStdString();
        const QString log = edk::fromAnsi(groupstest::readAll(e.protokoll));
        EXPECT_TRUE(log.contains(named)) << log.toStdString();
    }
}

// One test of the examination kind for the import and the export: "GESELLE" in any case is
// Teil 2, everything else Teil 1.
TEST(EscapeRules, KindOfExaminationIsOneTestForImportAndExport)
{
    const std::pair<const char*, bool> arten[] = {{"Gesellenprüfung", true},
                                                  {"GESELLENPRUEFUNG", true},
                                                  {"Geselle", true},
                                                  {"Zwischenprüfung", false},
                                                  {"", false}};
    for (const auto& [art, teil2] : arten)
        EXPECT_EQ(istTeil2Art(QString::fromUtf8(art)), teil2) << art;
}

// A record whose values cannot all be written is logged as such, never as written.
TEST_F(EscapeImport, RecordThatCannotBeWrittenIsLoggedAsNotWritten)
{
    struct Fall {
        const char* feld; // writes of this field fail
        const char* innung;
        bool geschrieben;
    } faelle[] = {{"", "Innung Nord", true}, {"INNUNG", "Innung Sued", false}};
    for (const Fall& f : faelle) {
        const EscImportAuftrag a = einTeilnehmer(f.innung);
        importstest::StoerEngine e(testsupport::context().engine());
        e.s.feld = QString::fromLatin1(f.feld);
        testsupport::context().setEngine(&e);
        const EscImportErgebnis r = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
        testsupport::context().setEngine(nullptr);
        const QString log = QString::fromLatin1(groupstest::readAll(r.protokoll));
        EXPECT_EQ(log.contains("AVNr.>501_1< die Daten konnten nicht vollständig geschrieben "
                               "werden: "),
                  !f.geschrieben)
            << log.toStdString();
        EXPECT_EQ(log.contains("< Daten wurden geschrieben: "), f.geschrieben) << f.feld;
        EXPECT_EQ(byAvnr(dbfread(dp + "PRUEFUNG.DBF"), "501_1").value("INNUNG").toString() ==
                      f.innung,
                  f.geschrieben)
            << f.feld;
    }
}

// The unlock is where a written record reaches the disk: a run whose unlock fails names the
// record as not written in its protocol and reports nothing of it as written (see
// examdesk/support/failed_unlock.h).
TEST_F(EscapeImport, AFailedUnlockIsNoSuccess)
{
    EscImportErgebnis r;
    // The run over one participant (stored before as a known candidate when `bekannt`), its
    // first unlock failing.
    auto lauf = [&](bool bekannt) {
        return [&, bekannt](importstest::Stoerung& s) {
            const EscImportAuftrag a = einTeilnehmer("Innung Nord");
            if (bekannt)
                stored({{{"AVNR", "501_1"}, {"NAME", "Bekannt, Berta"}}});
            s.unlocks = 1;
            r = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
            return QString::fromLatin1(groupstest::readAll(r.protokoll));
        };
    };
    const unlocktest::Fall faelle[] = {
        {"ESC import, new candidate", lauf(false),
         "konnte kein neuer Satz angehängt werden, der Datensatz wurde übergangen !",
         [&] { EXPECT_EQ(r.zugefuegt, 0); }},
        {"ESC import, known candidate",
         lauf(true),
         "AVNr.>501_1< die Daten konnten nicht vollständig geschrieben werden: ",
         {}},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
}

// An empty additional text empties INNUNG of every written candidate, the known one and the
// appended one, once the user has said so before the run; the default answer keeps it.
TEST_F(EscapeImport, EmptyAdditionalTextEmptiesInnungOnlyAfterTheQuestion)
{
    const QString frage =
        QStringLiteral("Das Feld Zusatztext ist leer, das Feld 'INNUNG' der übernommenen Prüflinge "
                       "wird geleert.\r\nEin dort gespeicherter Text geht dabei verloren.\r\n\r\n"
                       "Soll das Feld 'INNUNG' geleert werden ?\r\nMit 'Nein' bleibt der "
                       "gespeicherte Text erhalten.");
    const struct Fall {
        QString zusatz;
        std::vector<ui::Reply> antworten; // none: the box's default
        bool gefragt;
        QString bekannt, neu; // INNUNG of the known and of the appended candidate afterwards
    } faelle[] = {
        {"", {ui::Reply::Yes}, true, "", ""},
        {"  ", {ui::Reply::No}, true, "Alt-Innung", ""},
        {"", {}, true, "Alt-Innung", ""},
        {" Innung Nord ", {}, false, "Innung Nord", "Innung Nord"},
    };
    for (const Fall& f : faelle) {
        phTabellen(teilnehmer(2));
        neueTabelle();
        stored({{{"AVNR", "501_1"}, {"NAME", "Bekannt, Berta"}, {"INNUNG", "Alt-Innung"}}});
        ui->boxes.clear();
        for (ui::Reply r : f.antworten)
            ui->replies.push_back(r);
        EscImportAuftrag a;
        a.ordner = ordner;
        a.art = QStringLiteral("Zwischenprüfung");
        a.jahr = "2024";
        a.periode = "SOMMER";
        a.zusatz = f.zusatz;
        const EscImportErgebnis e = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
        EXPECT_TRUE(ui->replies.empty());
        EXPECT_EQ(e.zugefuegt, 1);
        EXPECT_EQ(ui->shown("Zusatztext"), f.gefragt) << f.zusatz.toStdString();
        if (f.gefragt) {
            ASSERT_EQ(ui->boxes[0].caption, "Zusatztext"); // before anything of the run
            EXPECT_EQ(ui->boxes[0].text, frage);
            EXPECT_EQ(ui->boxes[0].buttons, ui::Buttons::YesNo);
        }
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 2);
        EXPECT_EQ(byAvnr(recs, "501_1").value("INNUNG").toString(), f.bekannt)
            << f.zusatz.toStdString();
        EXPECT_EQ(byAvnr(recs, "502_1").value("INNUNG").toString(), f.neu);
    }
}

// Declining the conversion of the season "HERBST" leaves a period no run can store: the window
// says so, names the period and how to go on, and the folder chosen again with "Ja" opens the run.
TEST_F(EscapeImport, DeclinedSeasonConversionSaysWhyTheRunStaysClosed)
{
    phTabellen(teilnehmer(5, QStringLiteral("HERBST")));
    ESC_WND w(testsupport::context(), nullptr);
    ui->replies.push_back(ui::Reply::No);
    ASSERT_TRUE(w.SETUP());
    EXPECT_FALSE(w.form().PSHOK->isEnabled());
    ASSERT_EQ(ui->boxes.size(), 2u);
    EXPECT_EQ(ui->boxes[0].caption, "Umgehung !");
    EXPECT_EQ(ui->boxes[1].caption, "Hinweis");
    EXPECT_EQ(ui->boxes[1].text,
              QStringLiteral("Der Prüfungszeitraum >2024HE< kann im Torvex-Programm nicht "
                             "verarbeitet werden, der Import ist nicht möglich.\r\n\r\n"
                             "Wählen Sie über 'Pfadauswahl' den Ordner erneut und beantworten "
                             "Sie die Frage mit 'Ja', um die Prüfung als WINTER-Prüfung zu "
                             "importieren."));

    ui->boxes.clear();
    ui->paths.push_back(ordner);
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHPFAD();
    EXPECT_TRUE(w.form().PSHOK->isEnabled());
    EXPECT_EQ(w.form().TXT107->text(), "WINTER");
    EXPECT_FALSE(ui->shown("Hinweis"));
}

TEST_F(EscapeImport, WindowTestsTheFolder)
{
    // A folder without one file: the notice names it, the run stays closed; the folder choice
    // offers no new-folder button.
    phTabellen(teilnehmer(40));
    QFile::remove(ordner + "PHPRNIED.FPT");
    ESC_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    auto& f = w.form();
    EXPECT_TRUE(ui->shown("Hinweis", QStringLiteral("nicht gefunden:\r\nPHPRNIED.FPT\r\n")));
    EXPECT_FALSE(f.PSHOK->isEnabled());
    w.PSHPROT(); // before any run: nothing
    EXPECT_TRUE(ui->dialogs.empty());

    phTabellen(teilnehmer(40));
    ui->paths.push_back(ordner);
    w.PSHPFAD();
    ASSERT_EQ(ui->folderNewButton, std::vector<bool>{false});
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_EQ(f.TXT101->text(), "40");
    EXPECT_EQ(f.SLE5->text(), "2");
    EXPECT_EQ(f.SLE6->text(), "2");
    EXPECT_EQ(f.TXT104->text(), "Nord");
    f.SLE1->setText("99990");
    EXPECT_EQ(f.SLE1->text(), "99959");
    EXPECT_EQ(f.SLE5->text(), "5");

    // 99 participants with start 1: three digits for the automatic number, two for ESCAPE's.
    struct Fall {
        int anzahl;
        QString periode, fach;
        std::vector<ui::Reply> antworten;
        bool frei;
        QString saison, autoStellen;
    };
    const Fall faelle[] = {
        {99, "SOMMER", QStringLiteral("Gebäudetechnik"), {}, true, "SOMMER", "3"},
        {5, "HERBST", QStringLiteral("Gebäudetechnik"), {ui::Reply::Yes}, true, "WINTER", "1"},
        {5, "HERBST", QStringLiteral("Gebäudetechnik"), {ui::Reply::No}, false, "HERBST", "1"},
        {5, "Fasching", QStringLiteral("Gebäudetechnik"), {}, false, "Fasching", "1"},
        {5, "SOMMER", "", {ui::Reply::No}, false, "SOMMER", ""}, // empty area: another area
        {5, "SOMMER", "Kfz-Technik", {ui::Reply::Yes}, true, "SOMMER", "1"},
    };
    for (const Fall& fall : faelle) {
        phTabellen(teilnehmer(fall.anzahl, fall.periode, fall.fach));
        ESC_WND x(testsupport::context(), nullptr);
        ui->boxes.clear();
        for (ui::Reply r : fall.antworten)
            ui->replies.push_back(r);
        x.SETUP();
        EXPECT_EQ(x.form().PSHOK->isEnabled(), fall.frei) << fall.periode.toStdString();
        EXPECT_EQ(x.form().TXT107->text(), fall.saison);
        EXPECT_EQ(x.form().SLE5->text() == fall.autoStellen || fall.autoStellen.isEmpty(), true)
            << x.form().SLE5->text().toStdString();
        EXPECT_TRUE(ui->replies.empty());
    }
}

TEST_F(EscapeImport, WindowRunRefreshesTheOwnerAndOpensTheProtocol)
{
    phTabellen(teilnehmer(3));
    Besitzer besitzer;
    ESC_WND w(testsupport::context(), &besitzer);
    ASSERT_TRUE(w.SETUP());
    ASSERT_TRUE(w.form().PSHOK->isEnabled());
    w.PSHOK();
    EXPECT_EQ(besitzer.updates, 1);
    EXPECT_EQ(w.form().TXT102->text(), "3");
    EXPECT_EQ(w.form().TXT103->text(), "3");
    EXPECT_TRUE(w.form().PSHPROT->isEnabled());
    EXPECT_FALSE(w.form().PSHOK->isEnabled()); // until the folder is tested again
    EXPECT_TRUE(w.form().SLE2->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(w.protokoll()));
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 3);
    EXPECT_EQ(byAvnr(recs, "502_1").value("PNR").toString(), "2"); // digits of 3 + 1
    EXPECT_EQ(byAvnr(recs, "502_1").value("JAHR").toString(), "2024SO");
    EXPECT_EQ(byAvnr(recs, "502_1").value("JAHR_G").toString(), "2025WI");
}

TEST_F(EscapeImport, WindowRunHoldsBackAContractWhoseExamNumberIsTakenInItsPeriod)
{
    // Three contracts of 2024SO (Teil 1) through the window: the automatic number (start 1, one
    // digit) or the file's own (LFD_NUMMER) that a stored record or an earlier contract holds in
    // the period keeps its contract out, named; the contract's own record keeps its number.
    struct Fall {
        const char* name;
        std::vector<groupstest::Fields> gespeichert;
        std::vector<int> lfd; // LFD_NUMMER of contracts 501_1..503_1, 0: none
        QString zurueck;      // the contract held back, empty for none
        QString inhaber;      // the holder its line names
        std::vector<std::pair<QString, QString>> nummern; // AVNR -> stored PNR
        qsizetype saetze;                                 // records afterwards
    };
    const Fall faelle[] = {
        {"automatic number held by a stored record",
         {{{"AVNR", "900_1"}, {"NAME", "Alt, Anna"}, {"JAHR", "2024SO"}, {"PNR", "2"}}},
         {0, 0, 0},
         "502_1",
         "Satz 1 (Alt, Anna)",
         {{"501_1", "1"}, {"503_1", "3"}, {"900_1", "2"}},
         3},
        {"file's number held by a stored record",
         {{{"AVNR", "900_1"}, {"NAME", "Alt, Anna"}, {"JAHR", "2024SO"}, {"PNR", "07"}}},
         {7, 8, 9},
         "501_1",
         "Satz 1 (Alt, Anna)",
         {{"502_1", "8"}, {"503_1", "9"}, {"900_1", "07"}},
         3},
        {"two contracts of the file with one number",
         {},
         {5, 5, 6},
         "502_1",
         "Datensatz 1 der ESCAPE-Dateien (Ausb.VertragNr. 501_1)",
         {{"501_1", "5"}, {"503_1", "6"}},
         2},
        {"the contract's own record keeps its number",
         {{{"AVNR", "501_1"}, {"NAME", "Person1, Paula"}, {"JAHR", "2024SO"}, {"PNR", "1"}}},
         {0, 0, 0},
         "",
         "",
         {{"501_1", "1"}, {"502_1", "2"}, {"503_1", "3"}},
         3},
        {"a number of another period is free",
         {{{"AVNR", "900_1"}, {"NAME", "Alt, Anna"}, {"JAHR", "2024WI"}, {"PNR", "2"}}},
         {0, 0, 0},
         "",
         "",
         {{"501_1", "1"}, {"502_1", "2"}, {"503_1", "3"}},
         4},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        QFile::remove(dp + "PRUEFUNG.DBF");
        ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, dp + "PRUEFUNG"));
        stored(fall.gespeichert);
        QJsonObject o = QJsonDocument::fromJson(teilnehmer(3)).object();
        QJsonArray pt = o["PHPRTEIL"].toArray();
        for (qsizetype i = 0; i < pt.size(); ++i)
            if (fall.lfd[size_t(i)]) {
                QJsonObject t = pt[i].toObject();
                t["LFD_NUMMER"] = fall.lfd[size_t(i)];
                pt[i] = t;
            }
        o["PHPRTEIL"] = pt;
        phTabellen(QJsonDocument(o).toJson());
        ui->boxes.clear();
        ESC_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        w.PSHOK();
        const QString log = edk::fromAnsi(groupstest::readAll(w.protokoll()));
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        for (const auto& [avnr, pnr] : fall.nummern)
            EXPECT_EQ(byAvnr(recs, avnr).value("PNR").toString(), pnr) << avnr.toStdString();
        EXPECT_EQ(recs.size(), fall.saetze);
        if (fall.zurueck.isEmpty()) {
            EXPECT_FALSE(log.contains("schon vergeben")) << log.toStdString();
            continue;
        }
        EXPECT_EQ(byAvnr(recs, fall.zurueck), QJsonObject()); // nothing written for it
        const size_t i = fall.zurueck == "502_1" ? 1 : 0;
        const QString nr = QString::number(fall.lfd[i] ? fall.lfd[i] : int(i) + 1);
        EXPECT_TRUE(log.contains(QStringLiteral(": Für Ausb.VertragNr. > ") + fall.zurueck +
                                 QStringLiteral(" Prüfnummer Teil 1 >") + nr +
                                 QStringLiteral("< ist im Zeitraum 2024SO schon vergeben an ") +
                                 fall.inhaber +
                                 QStringLiteral(". Der Datensatz wurde nicht übernommen !")))
            << log.toStdString();
        EXPECT_TRUE(ui->shown("FERTIG !", QStringLiteral("3 Datensätze gelesen,\r\n2 Prüflings-"
                                                         "Datensätze zugefügt")));
        EXPECT_TRUE(ui->shown("FERTIG !", QStringLiteral("Prüfnummer im Zeitraum schon vergeben")));
    }
}

TEST_F(EscapeImport, AnotherHolderOfTheTableKeepsItsIndexesWhole)
{
    // A second open of the candidate table (another workstation): the import cannot rebuild
    // INAVNR under it, so it attaches the file and keeps it current with every write.
    phTabellen(teilnehmer(3));
    stored({{{"AVNR", "777_1"}}});
    {
        auto db =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->createIndex(dp + "INAVNR.CDX", "AVNR", {}));
    }
    auto anderer = testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(anderer && anderer->isOpen());
    EscImportAuftrag a;
    a.ordner = ordner;
    a.art = QStringLiteral("Zwischenprüfung");
    a.jahr = "2024";
    a.periode = "SOMMER";
    const EscImportErgebnis e = ESCAPEIMPORTLAUF(testsupport::context(), nullptr, a);
    EXPECT_EQ(e.zugefuegt, 3);
    EXPECT_TRUE(anderer->close());
    QString keys;
    ASSERT_EQ(
        testsupport::runProgram(
            "perl",
            {QStringLiteral(EDK_SOURCE_DIR "/tests/common/tables/scripts/tables_index_dump.pl"),
             dp + "INAVNR.CDX", "C", "INAVNR"},
            &keys),
        0)
        << keys.toStdString();
    QStringList avnrs;
    for (const QString& line : keys.split('\n', Qt::SkipEmptyParts))
        avnrs << line.section('\t', 0, 0).trimmed();
    EXPECT_EQ(avnrs, QStringList({"501_1", "502_1", "503_1", "777_1"}));
}

} // namespace

// The print run end to end on a temporary data path: candidates and templates in real tables,
// the document read back with python-docx and lxml, the boxes read from the ScriptedUi.
#include "common/foundation/RunContext.h"
#include "druckausgabe_fixture.h"
#include "platform/wordproc/docx_peers.h"
#include "support/bestandene_teile.h"
#include "support/fake_office.h"
#include "support/forwarding_db.h"
#include "support/run_context.h"
#include "support/seek_fault_engine.h"
#include "support/slot_reopening_ui.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

using namespace docs;
using edk::certdesk::FormularArt;

using peers::strings;

class DocsRun : public DocsFixture
{
  public:
    Fenster w;
    void SetUp() override
    {
        DocsFixture::SetUp();
        vorlagenZeilen();
    }
    void vorlagenZeilen()
    {
        vorlage(QStringLiteral("Zeugnis T2"), QStringLiteral("Zeugnis.dotx"), "1", "22");
        vorlage(QStringLiteral("Zeugnis nb"), QStringLiteral("Zeugnis_nb.dotx"), "1", "23");
        vorlage(QStringLiteral("Niederschrift T1"), QStringLiteral("Niederschrift_T1.dotx"), "1",
                "11");
    }
    // A candidate with Teil-1 and Teil-2 credits `pp`; passed (`ok`) with the stored results of
    // a pass (the run goes by them), else without results; its flag OK is `flag` (by default
    // what the results give).
    uint32_t pruefling(const QString& name, const QString& pp, bool ok, const QString& grp = "1",
                       std::optional<bool> flag = std::nullopt)
    {
        Felder f{{"NAME", name},         {"PP_G", pp},   {"PP", pp},
                 {"PGRP_G", grp},        {"PGRP", grp},  {"JAHR_G", "2024SO"},
                 {"AVNR", "AV-" + name}, {"BERUF", "1"}, {"VERSION", "VO2021"}};
        if (ok)
            testsupport::alsBestandenGespeichert(f);
        f["OK"] = flag.value_or(ok) ? "T" : "F";
        return kandidat(f);
    }
    QString fertig()
    {
        for (const auto& b : ui->boxes)
            if (b.caption == QLatin1String("Fertig"))
                return b.text;
        return {};
    }
};

TEST_F(DocsRun, CertificatesOfPassedAndFailedCandidatesMakeOneProtectedDocument)
{
    w.liste_aus({pruefling("Anna Alt", "80", true), pruefling("Bert Bach", "40", false),
                 pruefling("Cora Cent", "90", true)});
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    const QString doc = w.geoeffnet.first();
    // The final name takes the base of the last candidate's template and a time stamp.
    EXPECT_TRUE(QFileInfo(doc).fileName().startsWith(QLatin1String("Zeugnis_")));
    EXPECT_TRUE(doc.endsWith(QLatin1String(".DOCX")));
    // The working copies of both templates are gone; the finished document stays.
    EXPECT_EQ(tempFiles(), QStringList{QFileInfo(doc).fileName()});
    EXPECT_EQ(fertig(),
              QStringLiteral("Druckvorgang mit 3 Prüflingen ausgeführt\r\nDavon konnten 3 "
                             "Zeugniss/e erstellt werden.\r\n0 Datensätze sind fehlerhaft.\r\n\r\n"
                             "Gespeichert unter:\r\n") +
                  QDir::toNativeSeparators(doc) +
                  QStringLiteral("\r\n\r\nNach OK wird die Datei mit dem dafür eingerichteten "
                                 "Programm geöffnet, falls eines eingerichtet ist."));
    EXPECT_TRUE(ui->shown(QStringLiteral("Dokumentausgabe"), QStringLiteral("Version: ")));
    // No word processor runs: no box of the run speaks of one.
    for (const ui::ShownBox& b : ui->boxes)
        for (const char* wort : {"Winword", "Word-", "Automation"})
            EXPECT_FALSE(b.caption.contains(QLatin1String(wort)) ||
                         b.text.contains(QLatin1String(wort)))
                << b.caption.toStdString() << ": " << b.text.toStdString();
    const QJsonObject s = peers::docxSummary(doc, QStringLiteral("Test-Kennwort-12345!"));
    ASSERT_FALSE(s.isEmpty());
    EXPECT_EQ(s["page_breaks"].toInt(), 2);
    EXPECT_EQ(s["margins"].toArray(), QJsonArray({567, 567, 850, 567}));
    EXPECT_EQ(s["default_tab"].toInt(), 2268);
    EXPECT_EQ(strings(s["run_fonts"]), QStringList({"Arial"}));
    EXPECT_EQ(s["protection"].toObject()["edit"].toString(), "comments");
    EXPECT_FALSE(s["secret_found"].toBool());
    const QStringList paras = strings(s["paragraphs"]);
    EXPECT_TRUE(paras.contains("Prüfling: Anna Alt"));
    EXPECT_TRUE(strings(s["cells"]).contains("Bert Bach"));
    EXPECT_TRUE(paras.contains("Musterstadt, 01.07.2024"));
    // Each candidate got the template of its own result.
    EXPECT_EQ(paras.filter("nicht bestanden").size(), 1);
    EXPECT_EQ(paras.filter("mit dem Gesamtergebnis").size(), 2);
    EXPECT_EQ(w.fortschritte.back(), std::make_pair(100, QStringLiteral("3")));
    EXPECT_FALSE(w.LTURN_);
    EXPECT_FALSE(w.cancel.requested());
}

// The certificate or the notice of failure goes by the candidate's stored results, never by
// the flag OK: a passed candidate whose flag says failed gets the certificate, a failed one whose
// flag says passed the notice.
TEST_F(DocsRun, TheTemplateGoesByTheResultsNotByTheStoredFlag)
{
    w.liste_aus({pruefling("Anna Alt", "80", true, "1", false),
                 pruefling("Bert Bach", "40", false, "1", true)});
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    const QJsonObject s =
        peers::docxSummary(w.geoeffnet.first(), QStringLiteral("Test-Kennwort-12345!"));
    ASSERT_FALSE(s.isEmpty());
    const QStringList paras = strings(s["paragraphs"]);
    // Anna's certificate names her result, Bert's notice that he has not passed.
    EXPECT_EQ(paras.filter("mit dem Gesamtergebnis").size(), 1);
    EXPECT_EQ(paras.filter("nicht bestanden").size(), 1);
    EXPECT_TRUE(paras.contains("Prüfling: Anna Alt"));
}

// Certificates from .dot templates: LibreOffice (a stand-in here) converts each template once
// for the whole run, not once per candidate.
TEST_F(DocsRun, LegacyTemplatesAreConvertedOncePerTemplateForTheWholeRun)
{
    bereite(); // a register of .dot templates only
    vorlage(QStringLiteral("Zeugnis T2"), QStringLiteral("Zeugnis.dot"), "1", "22");
    vorlage(QStringLiteral("Zeugnis nb"), QStringLiteral("Zeugnis_nb.dot"), "1", "23");
    for (const char* f : {"Zeugnis.dot", "Zeugnis_nb.dot"}) {
        QFile dot(dp + QStringLiteral("Formular/") + QLatin1String(f));
        ASSERT_TRUE(dot.open(QIODevice::WriteOnly));
        dot.write("\xD0\xCF\x11\xE0");
    }
    const testsupport::FakeOffice office(root, dp + QStringLiteral("Formular/Zeugnis.dotx"));
    w.liste_aus({pruefling("Anna Alt", "80", true), pruefling("Bert Bach", "40", false),
                 pruefling("Cora Cent", "90", true), pruefling("Dora Dorn", "30", false)});
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    EXPECT_TRUE(fertig().contains(QStringLiteral("Davon konnten 4 Zeugniss/e erstellt werden.")))
        << fertig().toStdString();
    EXPECT_EQ(office.starts(), 2);
    const QStringList text = strings(peers::docxSummary(w.geoeffnet.first())["paragraphs"]);
    for (const char* name : {"Anna Alt", "Bert Bach", "Cora Cent", "Dora Dorn"})
        EXPECT_TRUE(text.join(QLatin1Char('\n')).contains(QLatin1String(name))) << name;
}

TEST_F(DocsRun, EdgeCasesOfSelectionAndPrintableTest)
{
    struct Case {
        const char* name;
        bool nurAuswahl;
        std::vector<bool> auswahl;
        QString gruppe;
        std::vector<QString> punkte; // PP_G per candidate
        bool fertigErwartet;
        QString fertigTeil; // part of the "Fertig" text
        int formulardruckBoxen;
    };
    const Case cases[] = {
        {"keiner gewaehlt",
         true,
         {false, false},
         "",
         {"50", "60"},
         true,
         "Druckvorgang mit 0 Prüflingen ausgeführt\r\nDavon konnten 0  erstellt werden.",
         0},
        {"einer gewaehlt, nicht druckbar", true, {true, false}, "", {"0", "60"}, false, "", 1},
        {"zwei gewaehlt, einer nicht druckbar",
         true,
         {true, true},
         "",
         {"0", "60"},
         true,
         "mit 1 Prüflingen ausgeführt\r\nDavon konnten 1 Zeugniss/e erstellt werden.\r\n0 "
         "Datensätze",
         1},
        {"Gruppe 07 trifft 7", false, {}, "07", {"50", "60"}, true, "mit 1 Prüflingen", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        w.geoeffnet.clear();
        QDir(dp + QStringLiteral("Temp")).removeRecursively();
        w.nurAuswahl = c.nurAuswahl;
        w.auswahl = c.auswahl;
        w.gruppe = c.gruppe;
        w.liste_aus({pruefling("Erster", c.punkte[0], true, "7"),
                     pruefling("Zweiter", c.punkte[1], true, "3")});
        edk::certdesk::FORMULARDRUCK(w, einstellungen());
        EXPECT_EQ(ui->shown(QStringLiteral("Formulardruck")), c.formulardruckBoxen > 0);
        if (c.fertigErwartet) {
            EXPECT_TRUE(fertig().contains(c.fertigTeil)) << fertig().toStdString();
            EXPECT_EQ(w.geoeffnet.size(), 1);
        } else {
            EXPECT_TRUE(
                ui->shown(QStringLiteral("Abbruch"), QStringLiteral("Druckvorgang abgebrochen")));
            EXPECT_TRUE(w.geoeffnet.isEmpty());
            EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
        }
        EXPECT_FALSE(w.cancel.requested());
    }
    // No candidate printed: the document is saved under the base "!".
    ui->boxes.clear();
    w.geoeffnet.clear();
    w.nurAuswahl = true;
    w.auswahl = {false};
    w.liste_aus({pruefling("X", "50", true)});
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1);
    EXPECT_TRUE(QFileInfo(w.geoeffnet.first()).fileName().startsWith(QLatin1String("!_")));
}

TEST_F(DocsRun, FailuresEndTheRunWithAReasonAndLeaveNoDocument)
{
    struct Case {
        const char* name;
        std::function<void(DocsRun&)> vorbereiten;
        QString caption;
        QString textTeil;
    };
    const Case cases[] = {
        {"Gewichtsdatei fehlt", [](DocsRun& t) { t.w.definitionFehlt = true; }, "Fehler",
         "die Gruppendefinitionsdatei fehlt"},
        {"Vorlage fuer nicht bestanden fehlt",
         [](DocsRun& t) {
             auto db = testsupport::context().engine().open(t.dp + QStringLiteral("VORLAGEN.DBF"),
                                                            tables::Share::Exclusive);
             db->goTo(2);
             EXPECT_TRUE(db->putStr("ART", "99"));
             EXPECT_TRUE(db->close());
         },
         "Hinweis", "Teil 2  Zeugnis (nicht bestanden)"},
        {"Vorlage beschaedigt",
         [](DocsRun& t) {
             QFile f(t.dp + "Formular/Zeugnis_nb.dotx");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("kein Dokument");
         },
         "Fehler", "nicht einfügen. Abbruch!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bereite();
        vorlagenZeilen();
        ui->boxes.clear();
        w.geoeffnet.clear();
        w.definitionFehlt = false;
        c.vorbereiten(*this);
        w.liste_aus({pruefling("Anna", "80", true), pruefling("Bert", "40", false)});
        edk::certdesk::FORMULARDRUCK(w, einstellungen());
        EXPECT_TRUE(ui->shown(c.caption, c.textTeil)) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(fertig().isEmpty());
        EXPECT_TRUE(w.geoeffnet.isEmpty());
        EXPECT_FALSE(w.LTURN_);
        // Neither a final document nor the working files of the run stay behind.
        EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
        EXPECT_FALSE(testsupport::context().runTables().SERVER_PRUEFUNG &&
                     testsupport::context().runTables().SERVER_PRUEFUNG->isOpen());
    }
}

// A template without the bookmark of the candidate's name gives blank forms: each counts as
// failed, the run says so before any success, and a run of nothing but blank forms keeps no
// document.
TEST_F(DocsRun, FormsWithoutTheNameBookmarkCountAsFailed)
{
    struct Case {
        const char* name;
        QStringList leer;   // templates whose bookmarks are stripped
        QString fehlerTeil; // the names the error box lists
        QString fertigTeil; // part of "Fertig"; empty: no success and no document
    };
    const Case cases[] = {
        {"every form blank", {"Zeugnis.dotx", "Zeugnis_nb.dotx"}, "Anna\r\nBert", ""},
        {"the notice blank",
         {"Zeugnis_nb.dotx"},
         "fehlerhaft:\r\nBert",
         "Davon konnten 1 Zeugniss/e erstellt werden.\r\n1 Datensätze sind fehlerhaft."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bereite();
        vorlagenZeilen();
        for (const QString& v : c.leer) {
            const QString datei = dp + "Formular/" + v;
            QString out;
            ASSERT_EQ(
                testsupport::runProgram(
                    testsupport::systemPython(),
                    {"-c",
                     "import re,sys,zipfile\n"
                     "src=zipfile.ZipFile(sys.argv[1]); dst=zipfile.ZipFile(sys.argv[2],'w')\n"
                     "for i in src.infolist():\n"
                     "  d=src.read(i.filename)\n"
                     "  if i.filename=='word/document.xml':\n"
                     "    d=re.sub(rb'<w:bookmark(Start|End)[^>]*/>',b'',d)\n"
                     "  dst.writestr(i,d)\n"
                     "dst.close()",
                     peers::sample(v), datei + ".neu"},
                    &out),
                0)
                << out.toStdString();
            ASSERT_TRUE(QFile::remove(datei) && QFile::rename(datei + ".neu", datei));
        }
        ui->boxes.clear();
        w.geoeffnet.clear();
        w.liste_aus({pruefling("Anna", "80", true), pruefling("Bert", "40", false)});
        edk::certdesk::FORMULARDRUCK(w, einstellungen());
        const QStringList log = ui->log();
        const int fehler = static_cast<int>(log.indexOf(
            QRegularExpression("(?s)^Formulardruck\\|Der Vorlage fehlt die Textmarke.*")));
        ASSERT_GE(fehler, 0) << log.join("\n").toStdString();
        EXPECT_TRUE(log[fehler].contains(c.fehlerTeil)) << log[fehler].toStdString();
        if (c.fertigTeil.isEmpty()) {
            EXPECT_TRUE(fertig().isEmpty());
            EXPECT_TRUE(w.geoeffnet.isEmpty());
            EXPECT_EQ(w.fortschritte.back(), std::make_pair(0, QStringLiteral("0")));
            EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
        } else {
            EXPECT_TRUE(fertig().contains(c.fertigTeil)) << fertig().toStdString();
            const int fertigBox =
                static_cast<int>(log.indexOf(QRegularExpression("(?s)^Fertig\\|.*")));
            EXPECT_LT(fehler, fertigBox);
            EXPECT_EQ(w.geoeffnet.size(), 1);
            EXPECT_EQ(w.fortschritte.back(), std::make_pair(100, QStringLiteral("1")));
        }
        EXPECT_FALSE(w.cancel.requested());
        EXPECT_FALSE(w.LTURN_);
    }
}

TEST_F(DocsRun, TakenFinalNameGetsAFreeSuffixAndDocOutputWithoutOfficeSaysWhy)
{
    w.liste_aus({pruefling("Anna", "80", true)});
    // A final name taken: the run reports it and saves under a free second name.
    QDir().mkpath(dp + QStringLiteral("Temp"));
    // The names of this second and the next two are taken (the run ends within them).
    for (int s = 0; s < 3; ++s) {
        const QString t =
            QDateTime::currentDateTime().addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss"));
        QFile f(dp + QStringLiteral("Temp/Zeugnis_") + t + QStringLiteral(".DOCX"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt");
    }
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1);
    EXPECT_TRUE(ui->shown(QStringLiteral("Datei-Speichern"),
                          QStringLiteral("da diese bereits vorhanden ist.")));
    EXPECT_TRUE(w.geoeffnet.first().endsWith(QLatin1String("_2.DOCX")));
    EXPECT_FALSE(fertig().isEmpty());
    EXPECT_FALSE(peers::docxSummary(w.geoeffnet.first()).isEmpty());

    // DOC output with no LibreOffice: the question, then the save fails with the reason.
    ui->boxes.clear();
    w.geoeffnet.clear();
    QDir(dp + QStringLiteral("Temp")).removeRecursively();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", root.path().toLocal8Bit());
    ui->replies.push_back(ui::Reply::Yes);
    edk::certdesk::FORMULARDRUCK(w, einstellungen(false));
    qputenv("PATH", path);
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Möchten Sie die Methode dennoch ausführen ?")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Datei-Speichern"), QStringLiteral("LibreOffice")));
    EXPECT_TRUE(fertig().isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(DocsRun, MinutesWithStartDocumentAndNoPlace)
{
    w.art = FormularArt::Niederschrift;
    w.teil2 = false;
    w.ortDrucken = false;
    w.vorlageDrucken = true;
    w.liste_aus({pruefling("Anna", "80", true), pruefling("Bert", "70", true)});
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    const QJsonObject s = peers::docxSummary(w.geoeffnet.first());
    const QStringList paras = strings(s["paragraphs"]);
    // The forms went into the start document (its style is there); the place holds four blanks.
    EXPECT_TRUE(strings(s["styles"]).contains("Startvorgabe"));
    EXPECT_EQ(paras.filter(QRegularExpression("^    $")).size(), 2);
    EXPECT_TRUE(strings(s["cells"]).contains("AV-Bert"));
    EXPECT_TRUE(
        QFileInfo(w.geoeffnet.first()).fileName().startsWith(QLatin1String("Niederschrift_T1_")));
    EXPECT_TRUE(fertig().contains("2 Niederschrift/en erstellt"));
}

TEST_F(DocsRun, CancelStopsAtTheNextCandidateAndLeavesNothing)
{
    for (FormularArt art : {FormularArt::Zeugnis, FormularArt::TabelleCsv}) {
        bereite();
        vorlagenZeilen();
        ui->boxes.clear();
        w.geoeffnet.clear();
        w.fortschritte.clear();
        w.art = art;
        w.abbrechenNach = 1;
        w.liste_aus({pruefling("Anna", "80", true), pruefling("Bert", "70", true),
                     pruefling("Cora", "60", true)});
        edk::certdesk::FORMULARDRUCK(w, einstellungen());
        EXPECT_TRUE(
            ui->shown(QStringLiteral("Abbruch"), QStringLiteral("Druckvorgang abgebrochen")));
        // the reset, the first candidate, and nothing printed at the end
        ASSERT_EQ(w.fortschritte.size(), 3u);
        EXPECT_EQ(w.fortschritte.back(), std::make_pair(0, QStringLiteral("0")));
        EXPECT_TRUE(w.geoeffnet.isEmpty());
        EXPECT_TRUE(tempFiles().isEmpty());
        EXPECT_FALSE(w.cancel.requested());
        EXPECT_FALSE(w.LTURN_);
    }
}

TEST_F(DocsRun, RealGradingChecksTheWeightingOfTeil2)
{
    w.echteBewertung = true;
    w.liste_aus({pruefling("Anna", "80", true)});
    // No weighting table for the period: its box, the "Fehler" box, and the run is cancelled.
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehlende Wichtungs-Parameter-Datei")));
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Fehler"), QStringLiteral("die Gruppendefinitionsdatei fehlt")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Abbruch")));
    EXPECT_TRUE(w.geoeffnet.isEmpty());

    // With the table: the stored weights (none) differ from the definition's; reported, printed.
    const QString file = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
    QDir().mkpath(dp + QStringLiteral("2024SO"));
    ASSERT_TRUE(testsupport::context().engine().create(file, tables::DBSTRUC_WICHTUNG(), false));
    append(file, {{"VO", "VO2021"},
                  {"TEIL", "2"},
                  {"KZ", "1"},
                  {"GW1", "50"},
                  {"GW2", "20"},
                  {"GW3", "20"},
                  {"GW4", "10"},
                  {"G11", "100"}});
    ui->boxes.clear();
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler im Wichtungsvergleich"),
                          QStringLiteral("Die Werte der Wichtungen stimmen nicht.")))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(fertig().contains(QStringLiteral("Davon konnten 1 Zeugniss/e")));
    EXPECT_EQ(w.geoeffnet.size(), 1);

    // The result table from the real matrix: 13 rows in Teil 2.
    w.geoeffnet.clear();
    w.art = FormularArt::TabelleCsv;
    edk::certdesk::FORMULARDRUCK(w, einstellungen());
    ASSERT_EQ(w.geoeffnet.size(), 1);
    QFile csv(w.geoeffnet.first());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 13 + 5);
}

// While the run's boxes wait for the user, or while the run lets events through, another window
// opens and closes the candidate table through its shared slot: the run goes on with its own
// table, gives every printable candidate its form or table block, and leaves the slot as the
// other window left it.
TEST_F(DocsRun, EveryOutputKeepsItsTableWhileAnotherWindowReopensTheSlot)
{
    const struct Case {
        const char* name;
        FormularArt art;
        bool teil2;
        const char* caption; // of the box during which the slot is reopened
        bool inEvents;       // also in the passes of events the run lets through
        QString differenz;   // the weight comparison's finding (a box per Teil-2 candidate)
        QString fertigTeil;  // part of the "Fertig" box
    } cases[] = {
        {"Zeugnis, Box ohne Punkte", FormularArt::Zeugnis, true, "Formulardruck", false, "",
         "Davon konnten 2 Zeugniss/e erstellt werden."},
        {"Zeugnis, Wichtungsvergleich", FormularArt::Zeugnis, true, "Fehler im Wichtungsvergleich",
         false, "GW1 50 <> 25", "Davon konnten 2 Zeugniss/e erstellt werden."},
        {"Niederschrift Teil 1, Ereignisse", FormularArt::Niederschrift, false, "", true, "",
         "Davon konnten 2 Niederschrift/en erstellt werden."},
        {"CSV-Tabelle, Ereignisse", FormularArt::TabelleCsv, true, "", true, "",
         "Druckvorgang mit 2 Prüflingen ausgeführt."},
        {"Escape-Tabelle, Wichtungsvergleich", FormularArt::TabelleEscape, true,
         "Fehler im Wichtungsvergleich", false, "GW1 50 <> 25",
         "Druckvorgang mit 2 Prüflingen ausgeführt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bereite();
        vorlagenZeilen();
        Fenster w;
        w.art = c.art;
        w.teil2 = c.teil2;
        w.gewichtsDifferenz = c.differenz;
        w.matrix.resize(2);
        w.liste_aus({pruefling("Anna Alt", "80", true), pruefling("Bert Bach", "0", false),
                     pruefling("Cora Cent", "90", true)});
        int reopened = 0;
        QStringList log;
        {
            testsupport::SlotReopeningUi fenster(QString::fromUtf8(c.caption), ui.get());
            fenster.inEvents = c.inEvents;
            edk::certdesk::FORMULARDRUCK(w, einstellungen());
            reopened = fenster.reopened;
            log = fenster.log();
        }
        EXPECT_GE(reopened, 1);
        const QString text = log.join("\n");
        EXPECT_TRUE(text.contains(QStringLiteral("Bert Bach\r\nkein Formulardruck möglich")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Fertig|")) && text.contains(c.fertigTeil))
            << text.toStdString();
        ASSERT_EQ(w.geoeffnet.size(), 1) << text.toStdString();
        EXPECT_EQ(w.fortschritte.back(), std::make_pair(100, QStringLiteral("2")));
        EXPECT_FALSE(w.LTURN_);
        // Both printable candidates reached the output, read from their own records.
        QFile aus(w.geoeffnet.first());
        if (c.art == FormularArt::TabelleCsv || c.art == FormularArt::TabelleEscape) {
            ASSERT_TRUE(aus.open(QIODevice::ReadOnly));
            const QByteArray inhalt = aus.readAll();
            EXPECT_TRUE(inhalt.contains("Anna Alt") && inhalt.contains("Cora Cent"))
                << inhalt.toStdString();
            EXPECT_FALSE(inhalt.contains("Bert Bach"));
        } else {
            const QJsonObject d =
                peers::docxSummary(w.geoeffnet.first(), QStringLiteral("Test-Kennwort-12345!"));
            const QString alles =
                (strings(d["paragraphs"]) + strings(d["cells"])).join(QLatin1Char('\n'));
            EXPECT_TRUE(alles.contains("Anna Alt") && alles.contains("Cora Cent"))
                << alles.toStdString();
            EXPECT_FALSE(alles.contains("Bert Bach"));
        }
    }
}

// A table that another window holds open in the shared slot stays open through a run, the
// same object: the run neither closes nor replaces it.
TEST_F(DocsRun, TheRunLeavesTheTableOfTheSharedSlotAlone)
{
    // The other window's table, which says when it is closed or destroyed.
    struct Gehalten : testsupport::ForwardingDb {
        using ForwardingDb::ForwardingDb;
        std::shared_ptr<bool> zerstoert = std::make_shared<bool>(false);
        ~Gehalten() override { *zerstoert = true; }
    };
    for (FormularArt art : {FormularArt::Zeugnis, FormularArt::TabelleCsv}) {
        SCOPED_TRACE(static_cast<int>(art));
        bereite();
        vorlagenZeilen();
        Fenster w;
        w.art = art;
        w.liste_aus({pruefling("Anna Alt", "80", true)});
        auto gehalten = std::make_unique<Gehalten>(testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared));
        ASSERT_TRUE(gehalten->isOpen());
        const std::shared_ptr<bool> zerstoert = gehalten->zerstoert;
        testsupport::context().runTables().SERVER_PRUEFUNG = std::move(gehalten);
        edk::certdesk::FORMULARDRUCK(w, einstellungen());
        EXPECT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
        EXPECT_FALSE(*zerstoert);
        EXPECT_TRUE(!*zerstoert && testsupport::context().runTables().SERVER_PRUEFUNG->isOpen());
        testsupport::context().runTables().SERVER_PRUEFUNG.reset();
    }
}

// A Teil-2 candidate without a result of Teil 1 (PP empty: group 5 of Teil 1 holds no points)
// has no whole result, even with a pass flag an earlier program stored: the certificate, the
// minutes and the CSV table leave the candidate out and name it in a box, and the run goes on
// with the others. The escape table hands over the examiners' points only and keeps the
// candidate.
TEST_F(DocsRun, ACandidateWithoutAResultOfTeil1GetsNoFormWithAWholeResult)
{
    struct Case {
        FormularArt art;
        bool ausgelassen;
    };
    const Case cases[] = {{FormularArt::Zeugnis, true},
                          {FormularArt::Niederschrift, true},
                          {FormularArt::TabelleCsv, true},
                          {FormularArt::TabelleEscape, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.art));
        bereite();
        vorlagenZeilen();
        vorlage(QStringLiteral("Niederschrift T2"), QStringLiteral("Niederschrift_T2.dotx"), "1",
                "21");
        ui->boxes.clear();
        w.geoeffnet.clear();
        w.art = c.art;
        w.matrix = std::vector<edk::Matrixzeile>(13);
        const uint32_t ohne = kandidat({{"NAME", "Bert Bach"},
                                        {"PP_G", "52,5"},
                                        {"OK", "T"},
                                        {"G1", " 50 50 50"},
                                        {"G2", " 50 50 50"},
                                        {"G3", " 50 50 50"},
                                        {"G4", " 50 50 50"},
                                        {"PGRP_G", "1"},
                                        {"JAHR_G", "2024SO"},
                                        {"AVNR", "AV-Bert Bach"},
                                        {"BERUF", "1"},
                                        {"VERSION", "VO2021"}});
        w.liste_aus({pruefling("Anna Alt", "80", true), ohne, pruefling("Cora Cent", "70", true)});
        edk::certdesk::FORMULARDRUCK(w, einstellungen());

        ASSERT_EQ(w.geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
        const QString datei = w.geoeffnet.first();
        QString inhalt;
        if (c.art == FormularArt::Zeugnis || c.art == FormularArt::Niederschrift) {
            const QJsonObject s = peers::docxSummary(datei, QStringLiteral("Test-Kennwort-12345!"));
            inhalt = (strings(s["paragraphs"]) + strings(s["cells"])).join(QLatin1Char('\n'));
        } else {
            QFile f(datei);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            inhalt = QString::fromLatin1(f.readAll());
        }
        EXPECT_TRUE(inhalt.contains(QLatin1String("Anna Alt"))) << inhalt.toStdString();
        EXPECT_TRUE(inhalt.contains(QLatin1String("Cora Cent"))) << inhalt.toStdString();
        EXPECT_EQ(inhalt.contains(QLatin1String("Bert Bach")), !c.ausgelassen)
            << inhalt.toStdString();
        EXPECT_EQ(ui->shown(QStringLiteral("Formulardruck"),
                            QStringLiteral("Bert Bach\r\nkein Formulardruck möglich, Teil 1 hat "
                                           "kein Ergebnis.\r\nIn der GP1 hat die Gruppe 5 keine "
                                           "Punkte.\r\nOhne Ergebnis aus Teil 1 wird kein "
                                           "Gesamtergebnis gebildet.")),
                  c.ausgelassen)
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(fertig().contains(c.ausgelassen ? QStringLiteral("mit 2 Prüflingen")
                                                    : QStringLiteral("mit 3 Prüflingen")))
            << fertig().toStdString();
        EXPECT_FALSE(w.cancel.requested());
        EXPECT_FALSE(w.LTURN_);
    }
}

// A candidate whose record cannot be read (once or for good) is no candidate without points:
// the run stops on him with a box that names the record and its table, and nothing is handed
// over without him: no document, no table file, no working file left behind.
TEST_F(DocsRun, ACandidateThatCannotBeReadEndsTheRunAndNothingIsHandedOver)
{
    for (const FormularArt art : {FormularArt::Zeugnis, FormularArt::Niederschrift,
                                  FormularArt::TabelleCsv, FormularArt::TabelleEscape})
        for (const testsupport::ReadFaultCase& c : testsupport::readFaults(2)) {
            if (c.fault.kind != testsupport::Fault::Read)
                continue; // the run takes no step through an order
            SCOPED_TRACE(std::to_string(static_cast<int>(art)) + ", " + c.what);
            bereite();
            vorlagenZeilen();
            vorlage(QStringLiteral("Niederschrift T2"), QStringLiteral("Niederschrift_T2.dotx"),
                    "1", "21");
            ui->boxes.clear();
            w.geoeffnet.clear();
            w.art = art;
            w.liste_aus({pruefling("Anna Alt", "80", true), pruefling("Bert Bach", "40", false),
                         pruefling("Cora Cent", "90", true)});
            std::optional<testsupport::SeekFaultEngine> fault;
            testsupport::underFault(fault, testsupport::context(), c, {});
            edk::certdesk::FORMULARDRUCK(w, einstellungen());
            const bool failed = fault->failed();
            fault.reset();
            const std::string log = ui->log().join("\n").toStdString();
            EXPECT_TRUE(failed) << "the run never read record 2";
            EXPECT_TRUE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
                return b.text.contains(QStringLiteral("Der Datensatz 2 der Tabelle ")) &&
                       b.text.contains(QStringLiteral("PRUEFUNG.DBF kann nicht gelesen werden"));
            })) << log;
            EXPECT_FALSE(std::any_of(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
                return b.text.contains(QStringLiteral("kein Formulardruck möglich"));
            })) << log;
            EXPECT_TRUE(fertig().isEmpty()) << log;
            EXPECT_TRUE(w.geoeffnet.isEmpty()) << log;
            EXPECT_FALSE(w.LTURN_);
            EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(",").toStdString();
            const QStringList tabellen = QDir(dp + QStringLiteral("2024SO")).entryList(QDir::Files);
            EXPECT_TRUE(tabellen.isEmpty()) << tabellen.join(",").toStdString();
        }
}

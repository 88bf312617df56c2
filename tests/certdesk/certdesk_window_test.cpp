// certdesk's main window offscreen: the set-up, the click rules, the candidate list with its
// counters, sorts and selection, the checks before a run, a cancel during a run, and the end
// with the clean-up questions and the restart of examdesk.
#include "certdesk_fixture.h"
#include "common/foundation/RunContext.h"
#include "support/help_pages.h"
#include "support/run_context.h"

#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Startformate.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/help/Window_HILFE.h"
#include "platform/system/instance.h"
#include "ui_CERTDESK_DRUCK_WND.h"

#include <QHeaderView>
#include <QTest>
#include <QWindow>
#include <functional>

using namespace certdesktest;
using edk::certdesk::DRUCK_WND;

namespace
{

Felder kandidat(const char* pnr, const char* name, const char* beruf, const char* pp,
                const char* gruppe = "1", const char* jahr = "2024WI")
{
    return {{"JAHR", jahr}, {"PNR", pnr},       {"NAME", name}, {"BERUF", beruf},
            {"PP", pp},     {"PGRP", gruppe},   {"WH", "12"},   {"JAHR_G", "2026SO"},
            {"PNR_G", pnr}, {"PGRP_G", gruppe}, {"PP_G", ""}};
}

class CertdeskWindow : public CertdeskTest
{
  protected:
    // 14 February 2025: the current period is the winter of 2024.
    edk::ScopedJetzt uhr{QDateTime(QDate(2025, 2, 14), QTime(9, 30))};
    std::unique_ptr<DRUCK_WND> w;

    void SetUp() override
    {
        CertdeskTest::SetUp();
        grundtabellen();
        // A period of 12 records: 5 of another trade area, 3 without a result, 4 printable;
        // two records of other periods.
        saetze("PRUEFUNG",
               {kandidat("10", "Zeller, Ute", "1", "86,50", "2"),
                kandidat("9", "Adam, Bea", "1", "55", "10"), kandidat("3", "Otto, Carl", "2", "70"),
                kandidat("4", "Berg, Dana", "2", "71"), kandidat("5", "Kurz, Emil", "3", "72"),
                kandidat("6", "Lang, Fred", "8", "73"), kandidat("7", "Mai, Gina", "2", "74"),
                kandidat("8", "Nord, Hans", "1", ""), kandidat("11", "Ost, Ida", "1", "0"),
                kandidat("12", "Sued, Jan", "1", "   "),
                kandidat("13", "Adam, Bea", "1", "60", "2"),
                kandidat("2", "Kern, Kai", "1", "99", "2"),
                kandidat("1", "Alt, Lea", "1", "80", "1", "2024SO"),
                kandidat("1", "Neu, Max", "1", "80", "1", "2025SO")});
        indizes();
        testsupport::context().settings().PruefOrt = "Musterstadt";
        testsupport::context().setTempFolder(root.file("tmp") + "/");
        QDir().mkpath(testsupport::context().tempFolder());
        testsupport::context().PROGRAMMPFAD = root.file("programm") + "/";
        w = std::make_unique<DRUCK_WND>(kontext);
        w->FORMULARDRUCK = [this](DRUCK_WND&) { ++laeufe; };
        w->slotsGeaendert();
        ASSERT_TRUE(w->SETUP());
    }
    void TearDown() override
    {
        w.reset();
        CertdeskTest::TearDown();
    }
    int laeufe = 0;

    QStringList spalte(int c)
    {
        QStringList r;
        for (int i = 0; i < w->ui().LISTVIEW1->rowCount(); ++i)
            r << w->ui().LISTVIEW1->item(i, c)->text();
        return r;
    }
};

} // namespace

TEST_F(CertdeskWindow, SetupInFebruaryListsThePeriod)
{
    auto& u = w->ui();
    EXPECT_EQ(w->windowTitle(),
              "Vizozazu-Varav IV21 * Version 23/11/20 * aktueller Datenpfad = " + daten);
    EXPECT_EQ(u.DTP1->date(), QDate(2024, 1, 1));
    EXPECT_EQ(u.DTP1->minimumDate(), QDate(1990, 1, 1));
    EXPECT_EQ(u.DTP1->maximumDate(), QDate(2025, 2, 14));
    EXPECT_TRUE(u.CHK1->isChecked());
    EXPECT_EQ(u.CHK1->text(), "WINTER [S]");
    EXPECT_EQ(u.CHK2->text(), "Gesellenprüfung Teil 1  [2]");
    EXPECT_TRUE(u.RDB5->isChecked());
    EXPECT_FALSE(u.CHK3->isChecked());
    EXPECT_TRUE(u.CHK4->isChecked());
    EXPECT_TRUE(u.CHK5->isChecked());
    EXPECT_EQ(u.SLE2->text(), "Musterstadt");
    EXPECT_EQ(u.DTP2->date(), QDate(2025, 2, 14));
    EXPECT_TRUE(u.RDB2->isChecked());
    EXPECT_FALSE(u.RDB1->isEnabled());

    // 12 records of the period, 4 printable ones, in exam-number order (as text).
    EXPECT_EQ(u.TXT102->text(), "12");
    EXPECT_EQ(u.TXT104->text(), "4");
    EXPECT_EQ(spalte(1), QStringList({"10", "13", "2", "9"}));
    EXPECT_EQ(spalte(4), QStringList({"2", "2", "2", "2"}));
    EXPECT_EQ(spalte(5), QStringList({"1", "1", "1", "1"}));
    EXPECT_EQ(w->ALIST_.size(), 4u);
    EXPECT_EQ(w->ALIST_[0].satz, 1u);
    EXPECT_TRUE(w->ui().LISTVIEW1->isColumnHidden(6));
    EXPECT_TRUE(u.PSHDRUCK->isEnabled());
    // The window fills its own slots; an emptied slot disables its button.
    EXPECT_TRUE(u.PSHFORM->isEnabled());
    EXPECT_TRUE(u.PSHHELPABOUT->isEnabled());
    w->HELPABOUT = nullptr;
    w->slotsGeaendert();
    EXPECT_FALSE(u.PSHHELPABOUT->isEnabled());

    // The earliest Teil-1 period bounds the years.
    testsupport::context().settings().ZeitGP1 = "2019SO";
    w->SETUP();
    EXPECT_EQ(u.DTP1->minimumDate(), QDate(2019, 1, 1));
}

TEST_F(CertdeskWindow, ClickRules)
{
    auto& u = w->ui();
    u.BAR1->setValue(50);
    u.TXT103->setText("7");
    u.RDB4->click();
    EXPECT_TRUE(u.CHK3->isChecked());
    EXPECT_TRUE(u.TXT103->text().isEmpty());
    EXPECT_EQ(u.BAR1->minimum(), 1);
    EXPECT_EQ(u.BAR1->maximum(), 100);
    EXPECT_LT(u.BAR1->value(), 1);
    u.RDB6->click();
    EXPECT_FALSE(u.CHK3->isChecked());
    u.RDB3->click();
    EXPECT_TRUE(u.CHK3->isChecked());

    // The ".DOCX" box is stored at once.
    u.CHK4->click();
    EXPECT_EQ(get("Office_DOCX"), "FALSE");
    EXPECT_FALSE(kontext.einstellungen().Office_DOCX);
    u.CHK4->click();
    EXPECT_EQ(get("Office_DOCX"), "TRUE");

    // Season and part reload the list (the missing weighting table is reported).
    u.CHK1->click();
    EXPECT_EQ(u.CHK1->text(), "SOMMER [W]");
    EXPECT_EQ(w->zeitraum(), "2024SO");
    EXPECT_EQ(u.TXT102->text(), "1");
    EXPECT_TRUE(ui->shown("Fehlende Wichtungs-Parameter-Datei"));
    ui->boxes.clear();
    u.CHK2->click();
    EXPECT_EQ(u.CHK2->text(), "Gesellenprüfung Teil 2  [1]");
    // Teil 2 lists by JAHR_G: no record of 2024SO, the "kein Eintrag" row, printing off.
    EXPECT_EQ(u.TXT102->text(), "");
    EXPECT_EQ(spalte(2), QStringList({"kein Eintrag"}));
    EXPECT_FALSE(u.LISTVIEW1->isEnabled());
    EXPECT_FALSE(u.PSHDRUCK->isEnabled());
    // Browsing to a period without candidates looks for no weighting: no box at all.
    EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
    u.DTP1->setDate(QDate(2019, 1, 1));
    EXPECT_EQ(spalte(2), QStringList({"kein Eintrag"}));
    EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
}

TEST_F(CertdeskWindow, SortsAndSelection)
{
    auto& u = w->ui();
    u.LISTVIEW1->horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(spalte(1), QStringList({"2", "9", "10", "13"}));
    u.LISTVIEW1->horizontalHeader()->sectionClicked(2);
    // Equal names keep their order (13 stood after 9).
    EXPECT_EQ(spalte(1), QStringList({"9", "13", "2", "10"}));
    u.LISTVIEW1->horizontalHeader()->sectionClicked(3);
    EXPECT_EQ(spalte(3), QStringList({"10", "2", "2", "2"}));
    EXPECT_EQ(spalte(2), QStringList({"Adam, Bea", "Adam, Bea", "Kern, Kai", "Zeller, Ute"}));
    // The rows follow the list: element 7 is still the record of the shown row.
    for (size_t i = 0; i < w->ALIST_.size(); ++i)
        EXPECT_EQ(spalte(6)[int(i)], QString::number(w->ALIST_[i].satz));

    // A click on a row selects it and switches to the selected-rows mode; the "WH" header keeps
    // the order and clears the selection.
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QWidget* feld = u.LISTVIEW1->viewport();
    QTest::mouseClick(feld, Qt::LeftButton, {},
                      u.LISTVIEW1->visualItemRect(u.LISTVIEW1->item(1, 0)).center());
    EXPECT_TRUE(u.RDB1->isEnabled());
    EXPECT_TRUE(u.RDB1->isChecked());
    EXPECT_EQ(w->auswahl(), std::vector<bool>({false, true, false, false}));
    const QStringList vorher = spalte(1);
    u.LISTVIEW1->horizontalHeader()->sectionClicked(4);
    EXPECT_EQ(spalte(1), vorher);
    EXPECT_TRUE(u.LISTVIEW1->selectionModel()->selectedRows().isEmpty());

    // A click beside the rows.
    QTest::mouseClick(feld, Qt::LeftButton, {}, QPoint(5, feld->height() - 5));
    EXPECT_TRUE(ui->shown("Hinweis", "Warum klicken Sie in ein leeres Feld ?"));
    EXPECT_TRUE(u.RDB2->isChecked());
    EXPECT_FALSE(u.RDB1->isEnabled());

    // "alle Prüflinge" deselects every row.
    u.LISTVIEW1->selectRow(0);
    u.RDB1->setEnabled(true);
    u.RDB2->click();
    EXPECT_TRUE(u.LISTVIEW1->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(u.RDB1->isEnabled());
}

TEST_F(CertdeskWindow, ChecksBeforeARun)
{
    struct Fall {
        bool ortDrucken;
        const char* ort;
        QDate tag;
        ui::Reply antwort;
        const char* box;
        bool lauf;
    } faelle[] = {
        {true, "   ", QDate(2025, 2, 14), ui::Reply::Yes, "Fehler", false},
        {true, "Musterstadt", QDate(2025, 2, 14), ui::Reply::No, "Anfrage", false},
        {true, "Musterstadt", QDate(2025, 2, 14), ui::Reply::Yes, "Anfrage", true},
        {true, "Musterstadt", QDate(2025, 2, 10), ui::Reply::Yes, nullptr, true},
        {false, "", QDate(2025, 2, 14), ui::Reply::Yes, nullptr, true},
    };
    auto& u = w->ui();
    for (const Fall& f : faelle) {
        ui->boxes.clear();
        ui->replies = {f.antwort};
        laeufe = 0;
        u.CHK3->setChecked(f.ortDrucken);
        u.SLE2->setText(QString::fromLatin1(f.ort));
        {
            const QSignalBlocker still(u.DTP2);
            u.DTP2->setDate(f.tag);
        }
        w->PSHDRUCK();
        EXPECT_EQ(laeufe, f.lauf ? 1 : 0) << f.ort;
        EXPECT_EQ(ui->boxes.size(), f.box ? 1u : 0u) << boxes().toStdString();
        if (f.box) {
            EXPECT_EQ(ui->boxes.front().caption, QString::fromLatin1(f.box));
            EXPECT_EQ(ui->boxes.front().text,
                      f.lauf || f.antwort == ui::Reply::No
                          ? "Ist der Eintrag ORT und DATUM TAG DER PRÜFUNG korrekt ?"
                          : "Bitte geben Sie den Prüfungsort ein !");
        }
        EXPECT_EQ(testsupport::context().settings().PruefOrt, QString::fromLatin1(f.ort));
        EXPECT_TRUE(u.PSHDRUCK->isEnabled());
    }
}

TEST_F(CertdeskWindow, CancelDuringARunClosesAfterIt)
{
    auto& u = w->ui();
    bool offenImLauf = false;
    w->FORMULARDRUCK = [&](DRUCK_WND& f) {
        // The list and its reloads are shielded while the run reads them.
        EXPECT_TRUE(f.LTURN_);
        EXPECT_FALSE(u.CHK1->isEnabled());
        EXPECT_FALSE(u.PSHDRUCK->isEnabled());
        const QStringList vorher = spalte(1);
        f.LISTVIEWCOLUMNCLICK(1);
        EXPECT_EQ(spalte(1), vorher);
        f.reject(); // Esc: asks the run to stop
        EXPECT_TRUE(f.cancel.requested());
        f.PSHCANCEL(); // a second press: close once the run has returned
        offenImLauf = !f.beendet();
        f.fehlmeldungen().push_back(edk::certdesk::zeugnisFehlmeldung("Adam, Bea"));
        f.fehlmeldungen().push_back(edk::certdesk::formularFehlmeldung("Adam, Bea"));
        f.fehlmeldungen().push_back(edk::certdesk::zeugnisFehlmeldung("Kern, Kai"));
        f.fehlmeldungen().push_back(edk::certdesk::formularFehlmeldung("Kern, Kai"));
    };
    ui->replies = {ui::Reply::No};
    u.RDB6->click();
    w->PSHDRUCK();
    EXPECT_TRUE(offenImLauf);
    EXPECT_TRUE(w->beendet());
    EXPECT_EQ(w->result(), 2);
    // The missing-bookmark texts of the run in one box, each candidate once (a form without
    // bookmarks misses its values and its place), then the end's question.
    ASSERT_GE(ui->boxes.size(), 2u);
    EXPECT_EQ(ui->boxes[0].caption, "Zeugnisdruck");
    EXPECT_EQ(ui->boxes[0].text, "An das Zeugnis für Adam, Bea konnten nicht alle Werte übergeben "
                                 "werden.\r\nAn das Zeugnis für Kern, Kai konnten nicht alle Werte "
                                 "übergeben werden.");
    EXPECT_EQ(ui->boxes[1].caption, "Torvex-Programm starten");
}

TEST_F(CertdeskWindow, EndOffersOwnTemporaryFilesAndRestarts)
{
    const QString temp = daten + "Temp/";
    // Two tables of this run; a table of an earlier run, examdesk's export and another
    // program's file are no files of this run and stay.
    for (const char* n :
         {"Prot_AusgabeMatrix_2024WI.csv", "Prot_AusgabeMatrix_2024WI_2.csv",
          "Prot_AusgabeMatrix_2023SO.csv", "Ergebnis_2024WI_Torvex.CSV", "fremd.csv"})
        datei(testsupport::context().tempFolder() + n);
    kontext.tempDateien() = {testsupport::context().tempFolder() + "Prot_AusgabeMatrix_2024WI.csv",
                             testsupport::context().tempFolder() +
                                 "Prot_AusgabeMatrix_2024WI_2.csv"};
    for (const char* n : {"a.DOC", "b.doc", "c.Doc", "d.docx"})
        datei(temp + n);
    // The registration the start-up would hold.
    ASSERT_FALSE(edk::PRUEFTASK(testsupport::context(), nullptr, edk::CERTDESK_SUCHTEXT, 50));

    QStringList gestartet;
    w->starter = [&](const QString& p, const QStringList& a, const QString& o) {
        // examdesk's check must pass: certdesk is no longer registered.
        for (const sys::TopWindow& t : sys::topLevelWindows())
            EXPECT_FALSE(t.caption.contains(edk::CERTDESK_SUCHTEXT)) << t.caption.toStdString();
        gestartet << p << a.join(",") << o;
        return true;
    };
    ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::No, ui::Reply::Yes};
    w->ui().PSHCANCEL->click();

    ASSERT_EQ(ui->boxes.size(), 4u) << boxes().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, "Temporäre csv-Dateien löschen");
    EXPECT_EQ(ui->boxes[0].text,
              "Möchten Sie die 2 der im Verzeichnis\r\n" + testsupport::context().tempFolder() +
                  "\r\ntemporär erstellten und verbliebenen csv-Dateien löschen?");
    EXPECT_EQ(ui->boxes[1].caption, "Temporäre DOC-Dateien löschen");
    EXPECT_TRUE(ui->boxes[1].text.startsWith("Möchten Sie die 3 der im Verzeichnis"));
    EXPECT_EQ(ui->boxes[2].caption, "Temporäre DOCX-Dateien löschen");
    EXPECT_EQ(ui->boxes[3].caption, "Torvex-Programm starten");
    EXPECT_EQ(
        QDir(testsupport::context().tempFolder()).entryList(QDir::Files),
        QStringList({"Ergebnis_2024WI_Torvex.CSV", "fremd.csv", "Prot_AusgabeMatrix_2023SO.csv"}));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files), QStringList({"d.docx"}));
    EXPECT_EQ(gestartet, QStringList({testsupport::context().PROGRAMMPFAD + "examdesk", "",
                                      testsupport::context().PROGRAMMPFAD}));
    EXPECT_EQ(w->result(), 2);

    // No files left: only the restart question; a failed start is told, the end goes on.
    QFile::remove(temp + "d.docx");
    auto zweites = std::make_unique<DRUCK_WND>(kontext);
    zweites->starter = [](const QString&, const QStringList&, const QString&) { return false; };
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    zweites->close();
    EXPECT_EQ(ui->log(), QStringList({"Torvex-Programm starten|Möchten Sie das "
                                      "Torvex-Erfassungsprogramm jetzt wieder starten?",
                                      "Torvex-Erfassungsprogramm|Das Torvex-Erfassungsprogramm "
                                      "konnte nicht gestartet werden!"}));
    EXPECT_TRUE(zweites->beendet());
}

// The finished minutes and certificates exist only in "Temp/": the end offers only the run's
// working copies for deletion and keeps the finished documents whatever is answered.
TEST_F(CertdeskWindow, EndNeverOffersFinishedDocuments)
{
    const QString temp = daten + "Temp/";
    const QStringList arbeit = {"Niederschrift_T1.DOCX", "Zeugnis.DOCX"};
    const QStringList fertig = {"Zeugnis_20240701_120000.DOC", "Zeugnis_20240701_120000.DOCX",
                                "Zeugnis_20240701_120000_2.DOCX"};
    for (const QString& n : arbeit + fertig)
        datei(temp + n);
    w->starter = [](const QString&, const QStringList&, const QString&) { return true; };
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    w->ui().PSHCANCEL->click();

    ASSERT_EQ(ui->boxes.size(), 2u) << boxes().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, "Temporäre DOCX-Dateien löschen");
    EXPECT_TRUE(ui->boxes[0].text.startsWith("Möchten Sie die 2 der im Verzeichnis"));
    EXPECT_EQ(QDir(temp).entryList(QDir::Files, QDir::Name), fertig);
    for (const QString& n : fertig)
        EXPECT_TRUE(edk::certdesk::fertigesDokument(n)) << n.toStdString();
    for (const QString& n : arbeit + QStringList{"Zeugnis_2024.DOCX", "Start_1_2.DOCX"})
        EXPECT_FALSE(edk::certdesk::fertigesDokument(n)) << n.toStdString();
}

// Return on a deletion question keeps the files: every question of the end has "Nein" as its
// default, so that no key press deletes what the user did not choose to delete.
TEST_F(CertdeskWindow, EndDeletesNothingOnTheDefaultAnswer)
{
    const QString temp = daten + "Temp/";
    for (const char* n : {"a.CSV", "b.DOCX"})
        datei(temp + n);
    w->starter = [](const QString&, const QStringList&, const QString&) { return true; };
    ui->replies.clear(); // every question takes its default
    w->ui().PSHCANCEL->click();
    ASSERT_GE(ui->boxes.size(), 2u) << boxes().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, "Temporäre CSV-Dateien löschen");
    EXPECT_EQ(ui->boxes[0].reply, ui::Reply::No);
    EXPECT_EQ(ui->boxes[1].reply, ui::Reply::No);
    EXPECT_EQ(QDir(temp).entryList(QDir::Files, QDir::Name), QStringList({"a.CSV", "b.DOCX"}));
}

// A picture of the window with a loaded list for review: saved as certdesk_window.png when
// EDK_SCREENSHOT_DIR names a folder (for example under xvfb-run).
TEST_F(CertdeskWindow, Screenshot)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    const QImage bild = w->grab().toImage();
    ASSERT_FALSE(bild.isNull());
    EXPECT_EQ(bild.size(), w->size() * w->devicePixelRatio());
    // The counters stand on their white background.
    const QWidget* zaehler = w->ui().TXT102;
    const QColor c = bild.pixelColor(zaehler->mapTo(w.get(), QPoint(2, 2)) * w->devicePixelRatio());
    EXPECT_EQ(c, QColor(Qt::white));
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        EXPECT_TRUE(bild.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR"))
                                  .filePath(QStringLiteral("certdesk_window.png"))));
    }
}

// Records marked as deleted are neither counted nor listed. The rows come in the order of the
// exam-number index: while that file is missing or another order's copy, no row is listed (not
// a part of the period read some other way, nor the rows of the window's earlier load) and a box
// names the file.
TEST_F(CertdeskWindow, DeletedRecordsAndMissingIndex)
{
    edk::setRunWideFormats();
    {
        auto db =
            testsupport::context().engine().open(daten + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db->goTo(2) && db->deleteRecord()); // "Adam, Bea", 9
        EXPECT_TRUE(db->close());
    }
    const struct {
        const char* index;
        std::function<void()> make;
        int prueflinge;
        QStringList pnr;
    } cases[] = {
        {"in place", [] {}, 11, {"10", "13", "2"}},
        {"missing", [this] { ASSERT_TRUE(QFile::remove(daten + "INNR.CDX")); }, 0, {}},
        {"another order's copy",
         [this] {
             ASSERT_TRUE(QFile::remove(daten + "INNR.CDX"));
             ASSERT_TRUE(QFile::copy(daten + "INNRG2.CDX", daten + "INNR.CDX"));
         },
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        indizes();
        c.make();
        ui->boxes.clear();
        const auto e = edk::certdesk::ladeZeilen(testsupport::context(), "2024WI", false, "1");
        EXPECT_EQ(e.geoeffnet, c.pnr.size() > 0);
        EXPECT_EQ(e.prueflinge, c.prueflinge);
        QStringList pnr;
        for (const auto& z : e.zeilen)
            pnr << z.pnr.trimmed();
        EXPECT_EQ(pnr, c.pnr);
        EXPECT_EQ(ui->shown("Problem", daten + "INNR.CDX"), c.pnr.isEmpty())
            << boxes().toStdString();
        // The window loads the same rows, and keeps none of an earlier load instead.
        w->HOLEDATEN();
        EXPECT_EQ(w->liste().size(), size_t(c.pnr.size()));
    }
    indizes();
}

TEST_F(CertdeskWindow, HelpKeyOpensTheWindowsHelpPage)
{
    testsupport::installHelp(testsupport::context().PROGRAMMPFAD);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QTest::keyClick(w.get(), Qt::Key_F1);
    ASSERT_NE(w->hilfe()->window(), nullptr);
    EXPECT_EQ(w->hilfe()->window()->currentPage(), "Formular-Druck.html");
    EXPECT_TRUE(w->hilfe()->window()->isVisible());
}

// Return in the period's year and in the examination day takes what was typed and presses
// nothing: no print run starts (with "Tabelle CSV" chosen a run would write its file at once).
// The keys reach the window as a real one gets them: through the shown, active window to its
// focus widget, so that the dialog's own Return handling (its default button) has its chance. A
// year outside the field's range is refused where the user sees it (the field keeps its year and
// names its limits), and a print asked for then names it.
TEST_F(CertdeskWindow, ReturnInADateFieldStartsNoRun)
{
    auto& u = w->ui();
    ASSERT_TRUE(u.RDB5->isChecked());
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWindow* fenster = w->windowHandle();
    ASSERT_NE(fenster, nullptr);
    struct Fall {
        const char* name;
        edk::Datumsfeld* feld;
        const char* text;
        Qt::Key taste;
        QDate datum;    // the field's date afterwards
        bool abgelehnt; // the text is refused
    };
    const Fall faelle[] = {
        {"year in range", u.DTP1, "2023", Qt::Key_Return, QDate(2023, 1, 1), false},
        {"year in range, Enter", u.DTP1, "2024", Qt::Key_Enter, QDate(2024, 1, 1), false},
        {"nothing typed", u.DTP1, "", Qt::Key_Return, QDate(2024, 1, 1), false},
        {"year before the range", u.DTP1, "1980", Qt::Key_Return, QDate(2024, 1, 1), true},
        {"year after the range", u.DTP1, "2031", Qt::Key_Return, QDate(2024, 1, 1), true},
        {"year half typed", u.DTP1, "20", Qt::Key_Return, QDate(2024, 1, 1), true},
        {"examination day", u.DTP2, "10.02.2025", Qt::Key_Return, QDate(2025, 2, 10), false},
        {"examination day, nothing typed", u.DTP2, "", Qt::Key_Enter, QDate(2025, 2, 10), false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        laeufe = 0;
        ui->boxes.clear();
        f.feld->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.feld->hasFocus(); }));
        for (const char* c = f.text; *c; ++c)
            QTest::keyClick(fenster, *c);
        QTest::keyClick(fenster, f.taste);
        QCoreApplication::processEvents();
        EXPECT_EQ(laeufe, 0);
        EXPECT_TRUE(f.feld->hasFocus());
        EXPECT_EQ(f.feld->date(), f.datum);
        EXPECT_EQ(f.feld->abgelehnt().isEmpty(), !f.abgelehnt);
        if (f.abgelehnt) {
            EXPECT_TRUE(f.feld->toolTip().contains(f.feld->grenzen()))
                << f.feld->toolTip().toStdString();
            w->PSHDRUCK();
            EXPECT_EQ(laeufe, 0);
            EXPECT_TRUE(ui->shown("Hinweis", "Zeitraum")) << boxes().toStdString();
        }
    }
    // The print button itself still starts the run once the year is one the field takes.
    u.DTP1->setDate(QDate(2024, 1, 1));
    u.PSHDRUCK->click();
    EXPECT_EQ(laeufe, 1);
}

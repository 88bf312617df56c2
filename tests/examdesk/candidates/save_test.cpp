// Saving a candidate: which check wins with its text, what a new record gets, the mended faults
// (birth date of the default day, padded exam numbers, declined locks, renumbered records, a new
// record whose index cannot be changed, a table held by another workstation) and the task-table
// upkeep; PRUEFUNG and its index files are read back by dbfread and XBase::Index.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/support/candidate_form.h"
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Speichern.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/support/failed_unlock.h"
#include "examdesk/support/stoer_engine.h"
#include "support/satz_hinter_der_zahl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <functional>
#include <utility>

using namespace edk::candidates;
using ui::Reply;

namespace
{

class CandidateSave : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto k = kandidat;
        std::vector<candtest::Fields> recs = {
            k("1001", "Adler, Anna", "2024SO", "05", "2025WI", "01"),
            k("1002", "Berg, Bernd", "2024SO", "06", "2025WI", "02"),
            k("1003", "Cramer, Carl", "2024SO", "07", "2025WI", "03"),
            k("1004", "Weiß, Jörg", "2024SO", "08", "2025WI", "04"),
        };
        recs[0]["PP"] = "12,5";
        recs[1]["ZU1"] = "T";
        recs[1]["ZU2"] = "T";
        recs[2]["WH"] = "21";
        add("PRUEFUNG", recs);
    }

    static PrueflingFormular form(const QString& avnr, const QString& name,
                                  const QString& pnr = "20", const QString& pnrG = "20")
    {
        return candtest::neuesFormular(avnr, name, pnr, pnrG, "2024SO", "2025WI");
    }
    // The form state of record n as the window loads it.
    FormZustand loaded(uint32_t n)
    {
        tables::OPENDB(context(), "PRUEFUNG");
        tables::Db& db = *context().runTables().SERVER_PRUEFUNG;
        db.goTo(n);
        FormZustand st;
        st.recno = n;
        st.cAvnr = db.str("AVNR").trimmed();
        st.cName = db.str("NAME").trimmed();
        st.cPrnr = db.str("JAHR").trimmed() + db.str("PNR").trimmed();
        st.cPrnrG = db.str("JAHR_G").trimmed() + db.str("PNR_G").trimmed();
        st.cTindex = db.str("TINDEX");
        st.geladen = tables::Satzstand(db, formFelder());
        EXPECT_TRUE(db.close());
        return st;
    }
};

TEST_F(CandidateSave, TheFirstFailingCheckEndsTheSaveWithItsText)
{
    const FormZustand neu{.neu = true};
    auto untouched = form("2000", "Neu, Nina");
    untouched.gebDatum = gebDefault();
    untouched.gebGewaehlt = false;
    untouched.gebEingabe = false; // "Eingabe" not ticked: no birth date on show
    auto changedAvnr = form("9999", "Adler, Anna", "05", "01");
    struct Case {
        const char* what;
        PrueflingFormular f;
        FormZustand st;
        const char* caption;
        const char* text;
        const char* focus;
    } cases[] = {
        {"no AVNR", form("", "X"), neu, "Fehler",
         "Es ist keine Ausbildungsvertragsnummer erfasst !", "SLE1"},
        {"blank inside", form("12 34", "X"), neu, "Fehler",
         "Es ist ein unzulässiges Leerzeichen in der Ausbildungsvertragsnummer !", "SLE1"},
        {"name of blanks only", form("2000", "   "), neu, "Fehler",
         "Es ist kein Name des Prüflings erfasst !", "SLE2"},
        {"birth date untouched", untouched, neu, "Fehler",
         "Das Geburtsdatum des Prüflings muss erfasst sein !", "DTP1"},
        {"neither new nor stored",
         form("2000", "X"),
         {},
         "Hinweis",
         "Es ist kein Prüfling zum Speichern ausgewählt.",
         ""},
        {"points fix the AVNR", changedAvnr, loaded(1), "Problem- Das geht so nicht !",
         "Sie haben die Ausbildungsvertrags-Nummer von\r\nAdler, Anna\r\ngeändert", "SLE1"},
        {"three characters", form("123", "X"), neu, "Hinweis",
         "Die AVNR (Nr. des Ausbildungsvertrags) muss mindestens 4 Zeichen beinhalten.", "SLE1"},
        {"AVNR in use", form("1001", "X"), neu, "Suche",
         "Ein Datensatz mit der AVNR : 1001 ist bereits vorhanden !", "SLE1"},
        {"same name asks, upper-cased as the index", form("2000", "weiß, jörg"), neu,
         "Hinweis und Anfrage",
         "Es ist noch mindestens ein weiterer Datensatz mit dem Namen : WEIß, JÖRG, aber anderer "
         "AVNr. (1004) vorhanden !",
         "SLE2"},
        {"padded number in use", form("2000", "Neu, Nina", "5"), neu, "Suche im Index GP1",
         "WARNUNG ! Es ist bereits 1 Prüflingsdaten mit gleicher Prüfnummer im Teil1 2024SO "
         "vorhanden.\r\nSatz: 1 - Prüfnr: 05 - Satz  aktiv\r\nName: Adler, Anna\r\n\r\n\r\nSoll "
         "die Prüfnummer Teil 1 > 5< trotzdem",
         "SLE9"},
        {"Teil-2 number in use", form("2000", "Neu, Nina", "20", "2"), neu, "Suche im Index GP2",
         "WARNUNG ! Es ist bereits 1 Prüflingsdaten mit gleicher Prüfnummer im Teil2 2025WI",
         "SLE11"},
        {"Teil 1 and Teil 2 closed", form("1002", "Berg, Bernd", "06", "02"), loaded(2),
         "Prüfungsabschluss",
         "GP1 und GP2 sind abgeschlossen !\r\nDaten können nicht mehr gespeichert werden !", ""},
    };
    for (Case& c : cases) {
        ui->boxes.clear();
        ui->replies = {Reply::No};
        const SpeicherErgebnis r = PSHSAVE(context(), &groups, nullptr, c.f, c.st);
        EXPECT_EQ(r.art, SpeicherErgebnis::Abbruch) << c.what;
        ASSERT_FALSE(ui->boxes.empty()) << c.what;
        EXPECT_EQ(ui->boxes.back().caption, QString::fromUtf8(c.caption)) << c.what;
        EXPECT_TRUE(ui->boxes.back().text.startsWith(QString::fromUtf8(c.text)))
            << c.what << ": " << ui->boxes.back().text.toStdString();
        EXPECT_EQ(r.fokus, QString::fromUtf8(c.focus)) << c.what;
    }
    // The AVNR of a candidate with points is shown as stored again; a refused number is emptied.
    EXPECT_EQ(cases[5].f.avnr, "1001");
    EXPECT_EQ(cases[9].f.pnr, "");
    EXPECT_EQ(records().size(), 4);
}

TEST_F(CandidateSave, NewCandidateGetsPersonNumberTimeIndexAndPaddedNumbers)
{
    PrueflingFormular f = form("2000", "  Neu, Nina ", "7", "");
    f.auto2 = true;
    f.stellen2 = "3";
    f.name = QString::fromUtf8("  Müller-Weiß, Nina ");
    ui->replies = {Reply::Yes}; // the number of Cramer, Carl, given a second time on purpose
    const SpeicherErgebnis r = PSHSAVE(context(), &groups, nullptr, f, {.neu = true});
    ASSERT_EQ(r.art, SpeicherErgebnis::Gespeichert) << ui->log().join("\n").toStdString();
    EXPECT_EQ(r.recno, 5u);
    EXPECT_TRUE(ui->shown("Hinweis", "Ein neuer Prüfling wurde gespeichert."));
    const QJsonArray recs = records();
    ASSERT_EQ(recs.size(), 5);
    EXPECT_EQ(val(recs, 4, "NAME"), QString::fromUtf8("Müller-Weiß, Nina"));
    EXPECT_EQ(val(recs, 4, "PERSNR"), "A2000_000");
    EXPECT_EQ(val(recs, 4, "TINDEX"), "20240502_101530_000005_00");
    EXPECT_EQ(val(recs, 4, "PNR"), "07");
    EXPECT_EQ(val(recs, 4, "PNR_G"), "005"); // "auto": number of records + 1, three digits
    EXPECT_EQ(val(recs, 4, "JAHR"), "2024SO");
    EXPECT_EQ(val(recs, 4, "JAHR_G"), "2025WI");
    EXPECT_EQ(val(recs, 4, "BERUF"), "1");
    EXPECT_EQ(val(recs, 4, "VERSION"), "VO2021");
    EXPECT_EQ(val(recs, 4, "GEBDATUM"), "2001-03-04");
    expectIndexesMatch();
}

TEST_F(CandidateSave, ARealBirthDateOnTheDefaultDayIsSaved)
{
    PrueflingFormular f = form("2000", "Neu, Nina");
    f.gebDatum = gebDefault(); // picked by the user
    ASSERT_EQ(PSHSAVE(context(), &groups, nullptr, f, {.neu = true}).art,
              SpeicherErgebnis::Gespeichert);
    EXPECT_EQ(val(records(), 4, "GEBDATUM"), "2004-01-01");
}

TEST_F(CandidateSave, ADeclinedLockWritesNothingAndSaysSo)
{
    const FormZustand st = loaded(4);
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other && other->goTo(4) && other->lockRecord());
    ui->replies = {Reply::No};
    PrueflingFormular f = form("1004", "Weiß, Jörg", "08", "04");
    f.ort = "Neustadt";
    EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, st).art, SpeicherErgebnis::NichtGespeichert);
    EXPECT_TRUE(ui->shown("Problem", "Der Datensatz ist an einem anderen Arbeitsplatz gesperrt.\r\n"
                                     "Die Daten wurden NICHT gespeichert."))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_EQ(val(records(), 3, "ORT"), "");
}

TEST_F(CandidateSave, AFailedAppendWritesNoRecord)
{
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
    ASSERT_TRUE(other && other->lockFile());
    ui->replies = {Reply::No};
    PrueflingFormular f = form("2000", "Neu, Nina");
    EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, {.neu = true}).art,
              SpeicherErgebnis::NichtGespeichert);
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    EXPECT_TRUE(ui->shown("Problem", "Der neue Datensatz konnte nicht angelegt werden."));
    EXPECT_EQ(records().size(), 4);
}

TEST_F(CandidateSave, WritingCommandsCheckTheRightsThemselves)
{
    context().RECHTESTRING = "NJNN"; // capture and lists only
    PrueflingFormular f = form("1004", "Weiß, Jörg", "08", "04");
    f.ort = "Neustadt";
    EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, loaded(4)).art, SpeicherErgebnis::Abbruch);
    EXPECT_EQ(val(records(), 3, "ORT"), "");
    EXPECT_FALSE(ui->boxes.empty());
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true));
    w.listClick(0);
    w.control<QLineEdit>("SLE5")->setText("Neustadt");
    EXPECT_FALSE(w.control<QPushButton>("PSHSAVE")->isEnabled());
}

TEST_F(CandidateSave, ARecordRenumberedElsewhereIsNotOverwritten)
{
    FormZustand st = loaded(3);
    st.cTindex = "20230101_000000_000009_00"; // the record shown was another one
    PrueflingFormular f = form("1003", "Cramer, Carl", "07", "03");
    f.ort = "Falsch";
    EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, st).art, SpeicherErgebnis::NichtGespeichert);
    EXPECT_TRUE(ui->shown("Problem", "an einem anderen Arbeitsplatz geändert oder entfernt"));
    EXPECT_EQ(val(records(), 2, "ORT"), "");
}

// Another workstation saved the record after this form loaded it: the form's older state is not
// written over that save (its fields stay), while the form's own saves follow one another.
TEST_F(CandidateSave, AFormLoadedBeforeAnotherWorkstationsSaveDoesNotOverwriteIt)
{
    struct Case {
        const char* what;
        std::function<void(PrueflingFormular&)> dort;
        const char* feld;
        const char* wert;
    } cases[] = {
        {"street", [](PrueflingFormular& f) { f.strasse = "Hauptweg 2"; }, "STRASSE", "Hauptweg 2"},
        {"town", [](PrueflingFormular& f) { f.ort = "Altdorf"; }, "ORT", "Altdorf"},
        {"company", [](PrueflingFormular& f) { f.firma = "Werkstatt Ost"; }, "FIRMA",
         "Werkstatt Ost"},
        {"exam number", [](PrueflingFormular& f) { f.pnr = "21"; }, "PNR", "21"},
    };
    for (const Case& c : cases) {
        const FormZustand hierGeladen = loaded(3);
        PrueflingFormular dort = form("1003", "Cramer, Carl", "07", "03");
        c.dort(dort);
        ASSERT_EQ(PSHSAVE(context(), &groups, nullptr, dort, loaded(3)).art,
                  SpeicherErgebnis::Gespeichert)
            << c.what;
        PrueflingFormular hier = form("1003", "Cramer, Carl", "07", "03");
        hier.zusatz = "von hier";
        ui->boxes.clear();
        EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, hier, hierGeladen).art,
                  SpeicherErgebnis::NichtGespeichert)
            << c.what;
        EXPECT_TRUE(ui->shown("Problem", "an einem anderen Arbeitsplatz geändert oder entfernt"))
            << c.what;
        EXPECT_EQ(val(records(), 2, c.feld), QString::fromUtf8(c.wert)) << c.what;
        EXPECT_EQ(val(records(), 2, "ZUSATZ"), "") << c.what;
    }
    // The stand a save hands back is the form's for its next save of the same record.
    PrueflingFormular f = form("1003", "Cramer, Carl", "07", "03");
    f.zusatz = "erste";
    const FormZustand vorher = loaded(3);
    const SpeicherErgebnis erste = PSHSAVE(context(), &groups, nullptr, f, vorher);
    ASSERT_EQ(erste.art, SpeicherErgebnis::Gespeichert);
    FormZustand weiter = vorher; // as the window keeps it: loaded once, saved since
    weiter.geladen = erste.stand;
    f.zusatz = "zweite";
    EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, weiter).art, SpeicherErgebnis::Gespeichert);
    EXPECT_EQ(val(records(), 2, "ZUSATZ"), "zweite");
    expectIndexesMatch();
}

// Another workstation saves while this save's question is open: the clash it stored between
// this save's checks and its write is found again under the file lock, and nothing is written.
TEST_F(CandidateSave, AClashSavedElsewhereDuringTheQuestionsIsRefusedUnderTheLock)
{
    class Zwischendurch : public ui::ScriptedUi
    {
      public:
        std::function<void()> waehrendFrage;
        ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                      ui::Buttons buttons, ui::Reply defaultReply) override
        {
            if (buttons != ui::Buttons::Ok && waehrendFrage)
                std::exchange(waehrendFrage, nullptr)();
            return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        }
    };
    struct Case {
        const char* what;
        PrueflingFormular hier, dort; // "hier" asks a question, "dort" saves meanwhile
        const char* text;
        const char* focus;
    } cases[] = {
        {"AVNR", form("2000", "Weiß, Jörg"), form("2000", "Neu, Nina", "30", "30"),
         "ein Datensatz mit der AVNR : 2000", "SLE1"},
        {"name", form("2001", "Zeh, Zora", "5"), form("2002", "Zeh, Zora", "31", "31"),
         "ein weiterer Datensatz mit dem Namen : Zeh, Zora", "SLE2"},
        {"exam number", form("2003", "Pohl, Paul", "33", "01"),
         form("2004", "Ohm, Otto", "33", "34"), "ein Datensatz mit der Prüfnummer Teil 1 33",
         "SLE9"},
    };
    for (Case& c : cases) {
        Zwischendurch zw;
        context().setUi(&zw);
        const int vorher = records().size();
        const PrueflingFormular eingabe = c.hier;
        SpeicherErgebnis dort;
        zw.waehrendFrage = [&] {
            dort = PSHSAVE(context(), &groups, nullptr, c.dort, {.neu = true});
        };
        zw.replies = {Reply::Yes};
        const SpeicherErgebnis hier = PSHSAVE(context(), &groups, nullptr, c.hier, {.neu = true});
        context().setUi(&ui.get());
        EXPECT_EQ(dort.art, SpeicherErgebnis::Gespeichert) << c.what;
        EXPECT_EQ(hier.art, SpeicherErgebnis::Abbruch) << c.what;
        EXPECT_EQ(hier.fokus, QString::fromUtf8(c.focus)) << c.what;
        EXPECT_TRUE(zw.shown("Problem", "Inzwischen wurde an einem anderen Arbeitsplatz " +
                                            QString::fromUtf8(c.text) + " gespeichert !"))
            << c.what << ": " << zw.log().join("\n").toStdString();
        EXPECT_EQ(records().size(), vorher + 1) << c.what;
        // The input stays as typed.
        EXPECT_EQ(c.hier.avnr + c.hier.name + c.hier.pnr + c.hier.pnrG,
                  eingabe.avnr + eingabe.name + eingabe.pnr + eingabe.pnrG)
            << c.what;
    }
    expectIndexesMatch();
}

TEST_F(CandidateSave, ChangesOfNameAndPeriodReachTheTaskTables)
{
    PrueflingFormular f = form("1003", "Cramer, Clara", "07", "03");
    f.jahr2 = 2026;
    f.winter2 = false;
    ASSERT_EQ(PSHSAVE(context(), &groups, nullptr, f, loaded(3)).art,
              SpeicherErgebnis::Gespeichert);
    EXPECT_EQ(groups.saved,
              (QStringList{"Cramer, Carl/1003 2024SO,2025WI -> Cramer, Clara/1003 2024SO,2026SO"}));
    expectIndexesMatch();
}

TEST_F(CandidateSave, WindowWarnsOnAClickWithUnsavedEditsAndSavesWithTheFlag)
{
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 1, {}, false));
    ASSERT_EQ(w.rows().size(), 3u); // the locked record is hidden
    w.listClick(0);
    ASSERT_NE(w.recordNumber(), 0u);
    auto* ort = w.control<QLineEdit>("SLE5");
    ort->setText("Neustadt");
    EXPECT_TRUE(w.changed());
    const uint32_t shown = w.recordNumber();
    w.listClick(1);
    EXPECT_TRUE(ui->shown("Hinweis", "Es wurden Änderungen in den Eingabefeldern durchgeführt"));
    EXPECT_EQ(w.recordNumber(), shown);
    EXPECT_EQ(ort->text(), "Neustadt");
    ASSERT_TRUE(w.control<QPushButton>("PSHSAVE")->isEnabled());
    w.control<QPushButton>("PSHSAVE")->click();
    EXPECT_TRUE(context().mainWindow().dataSaved());
    EXPECT_EQ(val(records(), int(shown) - 1, "ORT"), "Neustadt");
}

// Leaving a half-typed new candidate (Escape) asks before the typed values are dropped; the
// title-bar close box of the window (a close event as a window manager sends it) takes the
// same road.
TEST_F(CandidateSave, LeavingAHalfTypedNewCandidateAsksFirst)
{
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 1, {}, false));
    w.show();
    w.control<QPushButton>("PSHNEU")->click();
    ASSERT_TRUE(w.newRecord());
    QTest::keyClicks(w.control<QLineEdit>("SLE2"), "Neumann, Nora");
    ui->replies = {Reply::No}; // keep the input
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(ui->shown("Neuer Datensatz", "Möchten Sie die Eingaben verwerfen ?"));
    EXPECT_TRUE(w.newRecord());
    EXPECT_EQ(w.control<QLineEdit>("SLE2")->text(), "Neumann, Nora");
    EXPECT_TRUE(w.isVisible());
    ui->replies = {Reply::No};
    QCloseEvent closeBox;
    QApplication::sendEvent(w.windowHandle(), &closeBox);
    EXPECT_EQ(ui->boxes.size(), 2u);
    EXPECT_TRUE(w.newRecord());
    EXPECT_TRUE(w.isVisible());
    ui->replies = {Reply::Yes}; // drop it: the form locks, the window stays
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.newRecord());
    EXPECT_TRUE(w.isVisible());
    // an untouched new record ends with the plain notice
    w.control<QPushButton>("PSHNEU")->click();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(ui->shown("Neuer Datensatz", "wurde abgebrochen"));
    EXPECT_EQ(ui->boxes.size(), 4u);
}

// The close box on a shown record with unsaved edits warns like "Ende" and keeps the window.
TEST_F(CandidateSave, CloseBoxWarnsAboutUnsavedEditsOfAShownRecord)
{
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 1, {}, false));
    w.show();
    w.listClick(0);
    w.control<QLineEdit>("SLE5")->setText("Neustadt");
    QCloseEvent closeBox;
    QApplication::sendEvent(w.windowHandle(), &closeBox);
    EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."));
    EXPECT_TRUE(w.isVisible());
}

} // namespace

// An index that cannot be changed (left marked by a writer that died in the middle of a change,
// without a journal, its record behind the count: only the next start's repair can put it
// right): the save of a new candidate and of a stored one says why, asks no lock question that
// no retry could answer, does not blame another workstation for the lock, and leaves the table
// as it was: no record behind, neither filled nor blank, no field of the form stored.
TEST_F(CandidateSave, ASaveWhoseIndexCannotBeChangedNamesTheCauseAndLeavesTheTableAsItWas)
{
    const FormZustand gespeichert = loaded(4);
    {
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->markIndexStale(dp + "INNR.CDX")) << db->lastError().toStdString();
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(testsupport::satzHinterDerZahl(dp + "PRUEFUNG.DBF"));
    PrueflingFormular neu = form("2000", "Neu, Nina");
    PrueflingFormular geaendert = form("1004", "Weiß, Jörg", "08", "04");
    geaendert.ort = "Neustadt";
    struct Case {
        const char* what;
        PrueflingFormular f;
        FormZustand st;
    } const cases[] = {{"new candidate", neu, {.neu = true}},
                       {"stored candidate", geaendert, gespeichert}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        const size_t vorher = records().size();
        ui->replies = {Reply::No, Reply::No, Reply::No};
        PrueflingFormular f = c.f;
        EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, c.st).art,
                  SpeicherErgebnis::NichtGespeichert);
        EXPECT_TRUE(ui->shown("Problem", "INNR.CDX")) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Problem", "Die Daten wurden NICHT gespeichert."));
        for (const char* frage : {"Satz-Verriegelung", "Datei-Verriegelung"})
            EXPECT_FALSE(ui->shown(frage)) << "a retry that cannot work was offered";
        EXPECT_FALSE(ui->shown("Problem", "anderen Arbeitsplatz gesperrt"))
            << ui->log().join("\n").toStdString();
        EXPECT_FALSE(ui->shown("Problem", "leere Satz"));
        EXPECT_EQ(records().size(), vorher) << "a record of the failed save stays in the table";
        EXPECT_EQ(val(records(), 3, "ORT"), "");
    }
}

// A record lock refused for a cause waiting cannot end, which LOCK names in its own box: the side
// windows of a candidate say what became of the input without blaming another workstation for
// the lock, and keep the input for another try.
TEST_F(CandidateSave, ARecordLockRefusedForGoodBlamesNoOtherWorkstation)
{
    MEMO_WND memo(context(), nullptr, OpenFile());
    PRZU_WND zusatz(context(), nullptr, nullptr);
    auto notiz = [&] { return memo.control<QPlainTextEdit>("MLE1"); };
    auto ort = [&] { return zusatz.control<QLineEdit>("SLE4"); };
    struct Case {
        const char* what;
        std::function<bool()> speichern;
        const char* folge;
        std::function<void()> danach;
    } const cases[] = {
        {"note",
         [&] {
             EXPECT_TRUE(memo.SETUP(1));
             notiz()->setPlainText("Neue Notiz");
             return memo.PSHSAVE();
         },
         "Die Notiz wurde NICHT gespeichert.",
         [&] { EXPECT_EQ(notiz()->toPlainText(), "Neue Notiz"); }},
        {"additional data",
         [&] {
             EXPECT_TRUE(zusatz.SETUP(1));
             ort()->setText("Neustadt");
             return zusatz.PSHSAVE();
         },
         "geänderte Daten wurden NICHT geschrieben !",
         [&] { EXPECT_EQ(ort()->text(), "Neustadt"); }},
    };
    importstest::StoerEngine stoer(context().engine());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        stoer.s = {};
        stoer.s.locks = 1;
        stoer.s.fuerImmer = true;
        context().setEngine(&stoer);
        EXPECT_FALSE(c.speichern());
        context().setEngine(nullptr);
        const QString boxen = ui->log().join("\n");
        EXPECT_TRUE(
            ui->shown("Problem", "Der Satz konnte zur Speicherung nicht verriegelt werden:"))
            << boxen.toStdString();
        EXPECT_FALSE(ui->shown("Satz-Verriegelung")) << "a retry that cannot work was offered";
        EXPECT_TRUE(boxen.contains(QString::fromUtf8(c.folge))) << boxen.toStdString();
        EXPECT_FALSE(boxen.contains("anderen Arbeitsplatz gesperrt")) << boxen.toStdString();
        c.danach();
    }
    EXPECT_EQ(val(records(), 0, "ORT"), "");
}

// A save while another workstation holds the table for itself (its "Index neu") says so, not
// only that the file could not be opened.
TEST_F(CandidateSave, ASaveWhileAnotherWorkstationRebuildsTheIndexesSaysSo)
{
    const FormZustand st = loaded(4);
    std::unique_ptr<tables::Db> other =
        context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
    ASSERT_TRUE(other && other->isOpen());
    PrueflingFormular f = form("1004", "Weiß, Jörg", "08", "04");
    f.ort = "Neustadt";
    EXPECT_EQ(PSHSAVE(context(), &groups, nullptr, f, st).art, SpeicherErgebnis::NichtGespeichert);
    EXPECT_TRUE(other->close());
    EXPECT_TRUE(ui->shown("Tabelle öffnen", "Datei-Öffnungs-Fehler"));
    EXPECT_TRUE(
        ui->shown("Tabelle öffnen", "wird gerade an einem anderen Arbeitsplatz neu indiziert"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(val(records(), 3, "ORT"), "");
}

TEST_F(CandidateSave, AFailedFlushStoresNoFieldOfTheForm)
{
    struct Case {
        const char* what;
        bool neu;
        int field; // a write that fails: none (0) or the PLZ (1)
    } const cases[] = {{"stored record, flush", false, 0},
                       {"stored record, one field", false, 1},
                       {"new record, flush", true, 0}};
    for (const Case& c : cases) {
        ui->boxes.clear();
        importstest::StoerEngine stoer(context().engine());
        if (c.field)
            stoer.s.feld = "PLZ";
        else
            stoer.s.flushes = 100; // every flush of the save fails
        context().setEngine(&stoer);
        PrueflingFormular f =
            c.neu ? form("2000", "Neu, Nina") : form("1004", "Weiß, Jörg", "08", "04");
        f.ort = "Neustadt";
        const SpeicherErgebnis r =
            PSHSAVE(context(), &groups, nullptr, f, c.neu ? FormZustand{.neu = true} : loaded(4));
        context().setEngine(nullptr);
        EXPECT_EQ(r.art, SpeicherErgebnis::NichtGespeichert) << c.what;
        EXPECT_TRUE(ui->shown("Problem", "Die Daten wurden NICHT gespeichert.")) << c.what;
        EXPECT_FALSE(ui->shown("Hinweis", "Ein neuer Prüfling wurde gespeichert.")) << c.what;
        const QJsonArray recs = records();
        // the stored record keeps every field; a new record leaves no filled record behind
        EXPECT_EQ(val(recs, 3, "ORT"), "") << c.what;
        for (int i = 4; i < recs.size(); ++i)
            EXPECT_NE(val(recs, i, "ORT"), "Neustadt") << c.what;
    }
}

// The unlock is where a record appended under the file lock reaches the table (and where an
// edited record's keys reach its index files): every save of the candidate windows whose unlock
// fails says so, reports no success and keeps the input. One row is the real failure: another
// member's journal of the exam-number index left as a link, which makes the unlock refuse to
// write through it.
TEST_F(CandidateSave, AFailedUnlockIsNoSuccessInEveryCandidateWindow)
{
    PrueflingFormular f;
    SpeicherErgebnis ergebnis;
    // F7 with the unlock failing `n` times (the real engine with the journal link at 0).
    auto f7 = [&](bool neu, int n) {
        return [&, neu, n](importstest::Stoerung& s) {
            f = neu ? form("2000", "Neu, Nina") : form("1004", "Weiß, Jörg", "08", "04");
            f.ort = "Neustadt";
            const FormZustand st = neu ? FormZustand{.neu = true} : loaded(4);
            s.unlocks = n;
            ergebnis = PSHSAVE(context(), &groups, nullptr, f, st);
            return QString();
        };
    };
    auto f7Danach = [&](const char* name) {
        return [&, name] {
            EXPECT_EQ(ergebnis.art, SpeicherErgebnis::NichtGespeichert);
            EXPECT_EQ(f.name, QString::fromUtf8(name)) << "the typed input stays";
            EXPECT_EQ(f.ort, "Neustadt");
            EXPECT_FALSE(context().mainWindow().dataSaved());
        };
    };
    const QString journal = dp + "INNR.CDX.JNL";
    const QString fremd = dp + "fremd.jnl";
    auto memo = std::make_unique<MEMO_WND>(context(), nullptr, OpenFile());
    auto zusatz = std::make_unique<PRZU_WND>(context(), nullptr, nullptr);
    auto memoText = [&] { return memo->control<QPlainTextEdit>("MLE1"); };
    auto ort = [&] { return zusatz->control<QLineEdit>("SLE4"); };
    // A side window on record 1: its input made by `eingeben`, saved with one failing unlock.
    auto dialog = [](auto& fenster, std::function<void()> eingeben) {
        return [&fenster, eingeben](importstest::Stoerung& s) {
            EXPECT_TRUE(fenster.SETUP(1));
            eingeben();
            s.unlocks = 1;
            EXPECT_FALSE(fenster.PSHSAVE());
            return QString();
        };
    };
    std::unique_ptr<PRUEFER_WND> pruefer;
    const unlocktest::Fall faelle[] = {
        {"F7, new record, journal left as a link",
         [&](importstest::Stoerung& s) {
             QFile datei(fremd);
             EXPECT_TRUE(datei.open(QIODevice::WriteOnly));
             datei.close();
             EXPECT_TRUE(QFile::link(fremd, journal));
             const QString p = f7(true, 0)(s);
             QFile::remove(journal);
             QFile::remove(fremd);
             return p;
         },
         "Die Daten wurden NICHT gespeichert.",
         [&] {
             f7Danach("Neu, Nina")();
             EXPECT_EQ(records().size(), 4) << "nothing reached the table";
         }},
        {"F7, new record", f7(true, 1), "Die Daten wurden NICHT gespeichert.",
         f7Danach("Neu, Nina")},
        {"F7, stored record", f7(false, 1), "Die Daten wurden NICHT gespeichert.",
         f7Danach("Weiß, Jörg")},
        {"note", dialog(*memo, [&] { memoText()->setPlainText("Neue Notiz"); }),
         "Die Notiz wurde NICHT gespeichert.",
         [&] {
             EXPECT_EQ(memoText()->toPlainText(), "Neue Notiz");
             EXPECT_TRUE(memo->control<QPushButton>("PSHSAVE")->isEnabled());
         }},
        {"additional data", dialog(*zusatz, [&] { ort()->setText("Neustadt"); }),
         "geänderte Daten wurden NICHT geschrieben !",
         [&] {
             EXPECT_EQ(ort()->text(), "Neustadt");
             EXPECT_TRUE(zusatz->control<QPushButton>("PSHSAVE")->isEnabled());
         }},
        {"examiner",
         [&](importstest::Stoerung& s) {
             add("PRUEFER", {{{"PRNAME", "Ernst, Eva"}, {"GRUPPE", "1"}}});
             pruefer = std::make_unique<PRUEFER_WND>(context(), nullptr);
             EXPECT_TRUE(pruefer->SETUP());
             pruefer->listClick(0);
             pruefer->control<QLineEdit>("SLE1")->setText("Ernst, Eva Maria");
             s.unlocks = 1;
             pruefer->PSHSAVE();
             return QString();
         },
         "Der Prüfer konnte nicht gespeichert werden.",
         [&] {
             EXPECT_EQ(pruefer->control<QLineEdit>("SLE1")->text(), "Ernst, Eva Maria");
             EXPECT_TRUE(pruefer->control<QPushButton>("PSHSAVE")->isEnabled());
             EXPECT_FALSE(context().mainWindow().dataSaved());
         }},
    };
    importstest::StoerEngine stoer(context().engine());
    unlocktest::pruefeFaelle(context(), ui.get(), stoer, faelle);
    memo.reset();
    zusatz.reset();
    pruefer.reset();
}

// The database tools' writes with the unlock of their table failing: the table browser's edit,
// the bulk pass, the personal number and the change of the AVNR (see
// examdesk/support/failed_unlock.h).
#include "browser_fixture.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/failed_unlock.h"
#include "support/run_context.h"

#include "examdesk/tools/Personalnummer.h"
#include "examdesk/tools/Window_AVNRDAT.h"
#include "examdesk/tools/Window_DBTOOLS.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace edk::tools;

namespace browsertest
{

// Every case gives a label, an action, a text expected in the message and an optional check of the
// state afterwards. The action sets up its window first and sets unlocks to 1 just before the
// write, so that the failure is meant for the write and not for the preparation. The windows live
// outside the lambdas because the checks look at them after the action has returned.
TEST_F(Browser, AFailedUnlockIsNoSuccess)
{
    const QString datei = standard();
    // The two records differ only in the number passed in. That is why the personal number case,
    // started from record 1, expects two lines.
    auto muster = [](const QString& pnr) {
        return toolstest::kandidat(
            "2024SO", pnr, {{"AVNR", "12345"}, {"NAME", "Muster, Max"}, {"JAHR_G", "2025WI"}});
    };
    makeCandidates({muster("001"), muster("002")});
    std::unique_ptr<STDDATAWINDOW> browser;
    toolstest::FakeOwner owner;
    std::unique_ptr<TOOL_WND> werkzeuge;
    // The pick of the AVNR window hands back record 1.
    edk::candidatestest::FakeCandidateServices kandidaten;
    // The fake answers at once, calling UPDATE1 on the owner before pick returns, so the case can
    // go on without waiting for a window. The owner has to implement HasUpdate1.
    kandidaten.pick = [](QWidget* owner, int, const QString&, bool) {
        dynamic_cast<edk::candidates::HasUpdate1*>(owner)->UPDATE1({"Muster, Max", "12345", "1"});
    };
    std::unique_ptr<AVNRDAT_WND> avnr;
    const unlocktest::Fall faelle[] = {
        {"table browser, edit in the form",
         [&](importstest::Stoerung& s) {
             browser =
                 std::make_unique<STDDATAWINDOW>(testsupport::context(), nullptr, datei, false);
             browser->VIEWFORM();
             QLineEdit* name = browser->daten().form()->edit(0);
             name->setText("Geändert");
             // setText clears the modified flag and does not emit editingFinished. Both are
             // supplied by hand so that the field looks as if a user had typed in it and left it.
             name->setModified(true);
             s.unlocks = 1;
             emit name->editingFinished();
             return QString();
         },
         "Die Änderung des Satzes 1 wurde NICHT gespeichert.",
         [&] {
             // The typed text must survive the failed write and still be marked as modified, or
             // the user would lose the entry and could not save it again.
             EXPECT_EQ(browser->daten().form()->edit(0)->text(), "Geändert");
             EXPECT_TRUE(browser->daten().form()->edit(0)->isModified()) << "ready to be saved";
         }},
        {"bulk pass",
         [&](importstest::Stoerung& s) {
             werkzeuge = std::make_unique<TOOL_WND>(testsupport::context(), groups, &owner);
             werkzeuge->SETUP();
             // click() also emits clicked, which setChecked() would not, so handlers tied to
             // either signal run as they do for a user.
             werkzeuge->findChild<QCheckBox*>("CHK7")->click();
             werkzeuge->findChild<QLineEdit*>("SLE4")->setText("Innung Mitte");
             s.unlocks = 1;
             werkzeuge->findChild<QPushButton*>("PSHOK")->click();
             return QString();
         },
         " konnte nicht geschrieben werden:",
         [&] {
             // The choice and the value stay in the window, so the pass can be repeated without
             // entering them again.
             EXPECT_TRUE(werkzeuge->findChild<QCheckBox*>("CHK7")->isChecked());
             EXPECT_EQ(werkzeuge->findChild<QLineEdit*>("SLE4")->text(), "Innung Mitte");
         }},
        {"personal number",
         [&](importstest::Stoerung& s) {
             // The model is local and has no window, so this case checks the returned result on
             // the spot and leaves the check afterwards empty.
             PersnrModell m;
             m.setup(testsupport::context(), nullptr, 1);
             EXPECT_EQ(m.zeilen().size(), 2u);
             s.unlocks = 1;
             EXPECT_FALSE(m.schreiben(testsupport::context(), nullptr, "12345", false)
                              .nichtGeschrieben.isEmpty());
             return QString();
         },
         "Folgende Datensätze wurden nicht geschrieben:",
         {}},
        {"change of the AVNR, manual copy",
         [&](importstest::Stoerung& s) {
             avnr = std::make_unique<AVNRDAT_WND>(testsupport::context(), &kandidaten, groups,
                                                  nullptr);
             avnr->SETUP();
             avnr->PSHPRUEFLALT(); // picks record 1
             avnr->PSHMANUELL();
             avnr->control<QLineEdit>("SLE1")->setText("9999");
             // The answer has to be in place before PSHOK, since the question is asked while that
             // call is running.
             ui->replies = {ui::Reply::Yes}; // the safety question
             s.unlocks = 1;
             avnr->PSHOK();
             return QString();
         },
         "Die Daten aus dem vorherigen Datensatz konnten nicht in den neuen Datensatz "
         "übernommen werden.",
         [&] { EXPECT_EQ(avnr->control<QLineEdit>("SLE1")->text(), "9999"); }},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
    // Locals are destroyed in reverse order, so stoer, declared last, would go before the windows.
    // Resetting them here destroys them while stoer, the fake services and the owner still exist.
    browser.reset();
    werkzeuge.reset();
    avnr.reset();
}

} // namespace browsertest

namespace
{

// The table's judge of a box: the program's own success texts count as successes, its failure
// texts (the same words, said not to have happened) do not.
TEST(FailedUnlockJudge, TheProgramsOwnSuccessTextsAreSuccesses)
{
    // Success cannot be judged by a single word: "wurde gelöscht" with a later "nicht" counts as
    // no success, and so do "NICHT" in capitals and "nichts". Texts with a name, a number or line
    // breaks in them must still be recognised.
    const struct {
        const char* text;
        bool erfolg;
    } faelle[] = {
        {"Die Ordner mit Namen >EnGeb< wurden mit dem gesamten Inhalt entfernt.", true},
        {"Die Datei PRUEFUNG.DBF\r\nwurde aus der Kopie PRUEFUNG.BAK\r\nwiederhergestellt.", true},
        {"Die Tabelle wurde wiederhergestellt.", true},
        {"Die bereits durchgeführten mündl.Ergänzungsprüfungen wurden gelöscht.", true},
        {"Satz 3: 100 Punkte-Ergebnis Teil1 wurde neu berechnet.", true},
        {"Tabelle 21WI1GP1_A@1.TAB wurde kopiert und im Stammordner gelöscht", true},
        {"Es wurden 3 Prüflings-Datensätze ausgelagert.", true},
        {"Die Datei PRUEFUNG.DBF wurde reorganisiert.", true},
        {"Das Programm >x< wurde durchgeführt.", true},
        {"2 Prüfling/en exportiert.", true},
        {"Die Ordner konnten nicht entfernt werden.", false},
        {"Die Tabelle konnte nicht wiederhergestellt werden.", false},
        {"Die Datei wurde gelöscht und wird nicht gestartet.", false},
        {"ACHTUNG: 2 Prüflings-Datensätze konnten NICHT ausgelagert werden !", false},
        {"Es wurde nichts exportiert.", false},
    };
    // EXPECT lets the loop go through the remaining rows after a mismatch, and the streamed text
    // shows which row failed.
    for (const auto& f : faelle)
        EXPECT_EQ(unlocktest::meldetErfolg(QString::fromUtf8(f.text)), f.erfolg) << f.text;
}

} // namespace

// Return on every question of the candidate and examiner windows whose "Ja" deletes or
// overwrites: the box offers "Nein" as its default, and the tables stay as they were (read back
// with dbfread).
#include "examdesk/support/candidates_fixture.h"
#include "support/return_answers.h"

#include "examdesk/candidates/Pruefer_Modell.h"
#include "examdesk/candidates/Pruefling_Loeschen.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PSET.h"

#include <QCheckBox>
#include <QSpinBox>
#include <functional>

using namespace edk::candidates;
using ui::Reply;

namespace
{

// Every case works on the same three candidates and three examiners, so the record numbers, names
// and numbers typed in the cases have to match what SetUp adds, in that order.
class ReturnKeeps : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto a = kandidat("1001", "Adler, Anna");
        auto b = kandidat("1002", "Berg, Bernd", "2024SO", "02");
        // The entry in DATEI makes record 2 a candidate with external files, which the third case
        // needs to reach its second question.
        b["DATEI"] = "/daten/brief.pdf";
        auto c = kandidat("1003", "Cleve, Clara", "2024SO", "03");
        c["BERUF"] = "2"; // of another trade area: the window asks to take it over
        add("PRUEFUNG", {a, b, c});
        add("PRUEFER", {{{"PRNAME", "Arndt, Anton"}, {"GRUPPE", "1"}, {"SET", "A1"}},
                        {{"PRNAME", "Bode, Berta"}, {"GRUPPE", "2"}, {"SET", "A1"}},
                        {{"PRNAME", "Cleve, Carl"}, {"GRUPPE", "3"}, {"SET", "A1"}}});
    }
    // Builds a list row by hand, without a window: of the 11 columns just name (3), AVNr. (8) and
    // record number (10) are filled, so zeile("Berg, Bernd", "1002", 2) has "2" in the last one.
    static ListenZeile zeile(const QString& name, const QString& avnr, int recno)
    {
        ListenZeile z(11);
        z[3] = name;
        z[8] = avnr;
        z[10] = QString::number(recno);
        return z;
    }
    // Joins both tables into one JSON text, so a single comparison notices a changed, added or
    // missing record in either.
    QString beide()
    {
        return QJsonDocument(records()).toJson() + QJsonDocument(records("PRUEFER")).toJson();
    }
};

TEST_F(ReturnKeeps, EveryDeletingQuestionAnswersNeinToReturn)
{
    const struct {
        const char* name;
        const char* caption;
        const char* text;          // a part of the question's text
        // Holds no answer for the question under test itself; a Yes here only leads up to it.
        std::vector<Reply> before; // answers to the questions before it
        std::function<void()> run;
    } cases[] = {
        {"single deletion",
         "Anfrage",
         "Möchten Sie den Satz wirklich löschen ?",
         {},
         [this] {
             // Record numbers count from 1 but the JSON array from 0, so record 2 takes its TINDEX
             // from entry 1.
             loescheSatz(context(), &groups, nullptr, 2, val(records(), 1, "TINDEX"), "1002");
         }},
        {"list deletion",
         "Anfrage",
         "Der Lösch-Vorgang entfernt alle",
         {},
         [this] {
             loescheListe(context(), &groups, nullptr,
                          {zeile("Adler, Anna", "1001", 1), zeile("Berg, Bernd", "1002", 2)});
         }},
        {"list deletion of a candidate with files",
         "Anfrage",
         "< externe Dateien !",
         {Reply::Yes},
         [this] { loescheListe(context(), &groups, nullptr, {zeile("Berg, Bernd", "1002", 2)}); }},
        {"candidate of another trade area",
         "Hinweis",
         "in den aktuellen Fachbereich übernommen",
         {},
         [this] {
             SUCH_WND w(context(), neighbours(), nullptr);
             // If SETUP fails, no question comes up and the check for the shown text below fails,
             // so the case cannot pass unnoticed.
             if (w.SETUP(true))
                 w.UPDATE(QStringLiteral("3"));
         }},
        {"examiner deletion",
         "Anfrage",
         "Möchten Sie den Satz wirklich löschen ?",
         {},
         [] { loeschePruefer(context(), nullptr, 2, "Bode, Berta"); }},
        {"examiner set deletion",
         "Anfrage",
         "in Set-Satz A1 wirklich löschen ?",
         {},
         [] {
             // Declared before the set window, the owner is destroyed after it, so the pointer
             // handed over stays valid.
             PRUEFER_WND owner(context(), nullptr);
             SET_WND w(context(), &owner);
             if (!w.SETUP())
                 return;
             w.listClick(0);
             w.control<QCheckBox>("CHK2")->setChecked(true);
             w.control<QSpinBox>("VSPIN1")->setValue(2);
             w.PSHDEL();
         }},
    };
    // The cases share one fixture without a new SetUp between them; each finds the full tables
    // because the ones before it changed nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString vorher = beide();
        // Single deletion and examiner deletion ask with the same words, so a box left from an
        // earlier case could satisfy the check for a later one.
        ui->boxes.clear();
        ui->replies = std::deque<Reply>(c.before.begin(), c.before.end());
        c.run();
        testsupport::expectReturnAnsweredNein(ui.get(), QString::fromUtf8(c.text));
        EXPECT_TRUE(ui->shown(QString::fromUtf8(c.caption), QString::fromUtf8(c.text)));
        EXPECT_EQ(beide(), vorher);
        // Never reset between cases, so a deletion passed on to the groups by an earlier case
        // still shows here.
        EXPECT_TRUE(groups.deleted.isEmpty());
    }
}

} // namespace

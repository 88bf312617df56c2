// The Teil-1 capture window's model on a real data path, with the helpers its tests load
// candidates, type points and read records with.
#pragma once

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/support/capture_gp1_fixture.h"

#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/support/stoer_engine.h"

using namespace edk;
using namespace edk::gp1;
using namespace capturetest;

namespace coretest
{

class CoreTest : public CaptureTest
{
  protected:
    std::unique_ptr<ErfassungGP1> w;
    QStringList calls;
    QList<QStringList> listed;

    void open()
    {
        Gp1Services d;
        d.tabellenSchluessel = [this](const QString& name, const QString& avnr) {
            return groups.taskTableKey(name, avnr);
        };
        d.auswahl = [this](const QList<AuswahlSpalte>&, const QList<QStringList>& rows,
                           const QString&) {
            listed = rows;
            return rows.last().last(); // Esc: the last row
        };
        d.hinweis = [this](const QString& c, const QString& t) { calls << c + "|" + t; };
        d.anmelden = [this](bool on) { calls << QStringLiteral("anmelden %1").arg(on); };
        d.menue = [this](bool on) { calls << QStringLiteral("menue %1").arg(on); };
        d.schliessen = [this]() { calls << "schliessen"; };
        w = std::make_unique<ErfassungGP1>(context(), d);
        ASSERT_TRUE(w->SETUP());
    }
    // Candidate 1 loaded with 80 points everywhere but one examiner's value of row 2 of page 2.
    void missingExaminerValue()
    {
        candidates({candidate("1", "Abel")});
        open();
        byNumber("1");
        typeAll("80");
        Gruppenseite& s = w->seite(2);
        s.feldBetreten(6);
        s.getippt(6, "");
        s.feldVerlassen(6);
    }
    Fields candidate(const QString& pnr, const QString& name, const QString& jahr = "2024SO")
    {
        return {{"PNR", pnr},     {"NAME", name},    {"JAHR", jahr},    {"AVNR", "AV-" + pnr},
                {"P1", "Lehrer"}, {"P2", "Meister"}, {"P3", "Geselle"}, {"BERUF", "1"}};
    }
    void byNumber(const QString& pnr)
    {
        w->EDITCHANGE("SLE2", pnr);
        w->taste_Enter();
    }
    // Every points field of the rows in use on every page (or on page `only`) of window `m`
    // (default: w) gets `v`.
    void typeAll(const QString& v, int only = 0, ErfassungGP1* m = nullptr)
    {
        for (int g = 1; g <= 5; ++g) {
            if (only && g != only)
                continue;
            Gruppenseite& s = (m ? m : w.get())->seite(g);
            for (int n = 1; n <= 3 * s.zeilen(); ++n) {
                s.feldBetreten(n);
                s.getippt(n, v);
                s.feldVerlassen(n);
            }
        }
    }
};

} // namespace coretest

using coretest::CoreTest;

// One verdict, whatever the stored pass flag says: a Teil-2 candidate whose stored results pass
// with its flag OK left false, or fail with it left true, is called passed or failed by its
// results in the tools' list without contract number and the move-out's choice of finished
// candidates; the plausibility check names the flag that contradicts them.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"
#include "examdesk/tools/moveout_fixture.h"
#include "support/bestandene_teile.h"

#include <functional>

using namespace toolstest;

namespace
{

class Bestehensleser : public MoveOutTest
{
  protected:
    // A candidate of 2021WI without contract number whose stored Teil-2 results pass, or with
    // a Teil-2 credit of 20 beside the Teil-1 credit of 20 fail by the total; its flag says the
    // opposite.
    static Satz satz(bool bestanden)
    {
        Satz s = kandidat("2021WI", "001",
                          {{"NAME", "Anna"},
                           {"JAHR_G", "2021WI"},
                           {"PNR_G", "001"},
                           {"TINDEX", "T-A"},
                           {"VERSION", "VO2021"}});
        testsupport::alsBestandenGespeichert(s);
        if (!bestanden)
            s["PP_G"] = "20";
        s["OK"] = bestanden ? "F" : "T";
        return s;
    }
};

} // namespace

TEST_F(Bestehensleser, EveryReaderGoesByTheResultsNotByTheStoredFlag)
{
    struct Leser {
        const char* name;
        std::function<bool()> urteil; // the verdict the reader gives the candidate
    };
    const Leser leser[] = {
        {"candidates without contract number",
         [] {
             FakeOwner owner;
             EXPECT_TRUE(edk::tools::listeOhneAvnr(testsupport::context(), nullptr, owner));
             EXPECT_EQ(owner.filled.size(), 1u);
             return !owner.filled.empty() && !owner.filled[0].empty() &&
                    owner.filled[0][0].value(7) == QLatin1String("OK");
         }},
        {"plausibility check",
         [this] {
             edk::tools::PlausOptionen o;
             o.alle = true;
             const edk::tools::PlausLauf l =
                 edk::tools::plausibilitaet(testsupport::context(), nullptr, o, abbruch);
             const QString text = edk::fromAnsi(importstest::readAll(l.protokoll));
             // The flag is named as contradicting the stored results.
             const bool bestanden = text.contains(QStringLiteral(
                 "Das Datenbank-Feld OK sagt NICHT BESTANDEN, die gespeicherten Ergebnisse "
                 "ergeben BESTANDEN."));
             EXPECT_TRUE(bestanden || text.contains(QStringLiteral(
                                          "Das Datenbank-Feld OK sagt BESTANDEN, die gespeicherten "
                                          "Ergebnisse ergeben NICHT BESTANDEN.")))
                 << text.toStdString();
             return bestanden;
         }},
        {"move-out's choice of finished candidates",
         [this] {
             QDir(ziel()).removeRecursively(); // the folder of an earlier run of the table
             run();
             std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
                 tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
                 tables::Share::Shared);
             // A finished candidate has left the table.
             const bool weg = db && db->isOpen() && db->recordCount() == 0;
             if (db)
                 db->closeUnchanged();
             return weg;
         }},
    };
    for (const Leser& l : leser) {
        for (const bool bestanden : {true, false}) {
            SCOPED_TRACE(std::string(l.name) + (bestanden ? " / passed, flag F"
                                                          : " / failed, "
                                                            "flag T"));
            makeCandidates({satz(bestanden)});
            ui->boxes.clear();
            ui->replies.clear();
            EXPECT_EQ(l.urteil(), bestanden) << ui->log().join("\n").toStdString();
        }
    }
}

// The result list as the print window prints it into a file, read back with pdftotext and
// rasterised: no word over another and every word of a group block in a row and a cell of its
// table, for both parts, with one and with several task lines, talk phases and oral supplements,
// a repeater who keeps areas of an earlier attempt, and zeros shown.
#include "common/foundation/RunContext.h"
#include "ergebnisliste_layout.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "printing_fixture.h"
#include "support/run_context.h"

using namespace printingtest;
using edk::printing::DRUCK_WND;

namespace
{

class ListenLayoutTest : public PrintingTest
{
  protected:
    // Prints the list of `rec` through the window into `pdf`, as a user does.
    void drucke(int rec, bool teil2, const QString& pdf)
    {
        druckInDatei(pdf);
        DRUCK_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(rec, QStringLiteral("2024SO"), teil2));
        w.PSHDRUCK();
        ASSERT_TRUE(w.letzterLauf().ausgegeben) << log().toStdString();
    }
};

// Packed points of a Teil-2 area with an oral supplement (first extra row held).
QString mitMuendlich(int punkte, int muendlich, const QString& gewicht)
{
    return gruppe(printingtest::punkte(punkte, muendlich), QStringLiteral("TF"), gewicht);
}

} // namespace

TEST_F(ListenLayoutTest, EveryWordInItsTableAndNoneOverAnother)
{
    const auto muendlich = [](Fields& k) {
        k["G2_G"] = mitMuendlich(40, 70, QStringLiteral("12"));
        k["G3_G"] = mitMuendlich(45, 60, QStringLiteral("12"));
    };
    const auto wiederholer = [](Fields& k) {
        k["WH"] = "21";
        k["G5_G"] = "1100";
        k["G1_G"] = gruppe({}, QStringLiteral("TF"), QStringLiteral("36"), QStringLiteral("75,6"));
        k["G2_G"] = gruppe({}, QStringLiteral("FF"), QStringLiteral("12"), QStringLiteral("21,6"));
        k["GGW_G"] =
            QStringLiteral("   56,0   56,0   56,0   70,0   70,0   70,0   60,0   50,0   70,0");
    };
    const struct Fall {
        const char* name;
        bool teil2;
        int subs1, subsKa; // task lines of the Teil-1 groups and of the Kundenauftrag
        QStringList flags; // Teil 1: the talk phases held per group
        bool nullen;       // DisplayNull
        std::function<void(Fields&)> anpassen;
        const char* fachgespraech = nullptr; // the Fachgespräch's row: weight, points, averages
    } faelle[] = {
        {"Teil 1, one task line, talk phases",
         false,
         1,
         2,
         {"FF", "TF", "FT", "TT", "FF"},
         false,
         {}},
        {"Teil 1, five task lines, talk phases",
         false,
         5,
         2,
         {"TF", "FF", "TT", "FT", "TF"},
         true,
         {}},
        // 70 from each examiner weighs 63 at 30 %, a third of which is 21, as the capture shows.
        {"Teil 2, one task line", true, 2, 1, {}, false, {}, "30 70 70 70 63 21 *M"},
        {"Teil 2, one task line, oral supplements, zeros shown", true, 2, 1, {}, true, muendlich},
        {"Teil 2, two task lines, oral supplements", true, 2, 2, {}, false, muendlich},
        {"Teil 2, repeater keeping the Kundenauftrag and area 2",
         true,
         2,
         1,
         {},
         false,
         wiederholer},
        {"Teil 2, Kundenauftrag with its second extra row only",
         true,
         2,
         1,
         {},
         false,
         [](Fields& k) {
             k["G1_G"] = gruppe(punkte(70, 70, 60), QStringLiteral("FT"), QStringLiteral("36"));
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        testsupport::context().settings().DisplayNull = f.nullen;
        wichtung(QStringLiteral("30"), f.subs1, f.subsKa);
        Fields k = f.teil2 ? teil2(QStringLiteral("Anna Alpha"), QStringLiteral("1"))
                           : teil1(QStringLiteral("Erika Muster"), QStringLiteral("1"), f.flags);
        if (f.anpassen)
            f.anpassen(k);
        const int rec = kandidat(k);
        const QString pdf = root.file(QStringLiteral("liste%1.pdf").arg(rec));
        drucke(rec, f.teil2, pdf);
        const ListenLayout l = pruefeListenLayout(pdf);
        EXPECT_TRUE(l.fehler.isEmpty()) << l.fehler.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(l.tabellen, f.teil2 ? 4 : 5);
        EXPECT_GT(l.inTabellen, 40);
        if (f.fachgespraech) {
            EXPECT_EQ(rowAt(pdfprobe::read(pdf), QStringLiteral("*M")), f.fachgespraech);
        }
    }
}

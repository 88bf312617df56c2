// One verdict: the Teil-2 result list prints, word for word, the verdict the Teil-2 capture gives
// the same candidate (a pass, each of the six rules failing, a WiSo-exempt candidate, a repeater
// who keeps the Kundenauftrag), and the capture's own "Drucken" prints that same list.
#include "common/foundation/RunContext.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Reindex.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/printing_fixture.h"
#include "support/run_context.h"

#include <QLineEdit>
#include <QRegularExpression>

using namespace printingtest;

namespace
{

QStringList worte(const QString& text)
{
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

class UrteilTest : public PrintingTest
{
  protected:
    // A Teil-2 candidate of 2024SO: every examiner gives an area the same percentage; the
    // Kundenauftrag (36) has two sub-areas and the Fachgespräch, the others (12, 12, 10) one.
    // A WiSo percentage below 0 marks the exemption; PP is the Teil-1 credit.
    Fields kandidat2(const QString& name, int ka, int se, int fa, int wiso, const QString& pp)
    {
        Fields f = teil2(name, QStringLiteral("1"), ka, wiso < 0);
        f["G2_G"] = gruppe({se, se, se}, QStringLiteral("FF"), QStringLiteral("12"));
        f["G3_G"] = gruppe({fa, fa, fa}, QStringLiteral("FF"), QStringLiteral("12"));
        if (wiso >= 0)
            f["G4_G"] = gruppe({wiso, wiso, wiso}, QStringLiteral("FF"), QStringLiteral("10"));
        f["PP"] = pp;
        f["PP100"] = QString();
        f["PP_G"] = QStringLiteral("40"); // the list prints a candidate with a stored credit
        f["OK"] = QStringLiteral("F");
        f["P1_G"] = QStringLiteral("Lehrer");
        f["P2_G"] = QStringLiteral("Meister");
        f["P3_G"] = QStringLiteral("Geselle");
        return f;
    }

    std::unique_ptr<edk::gp2::ErfassungGP2> erfassung(std::function<void(int)> drucken = {})
    {
        edk::gp2::Gp2Services d;
        d.hinweis = [](const QString&, const QString&) {};
        if (drucken)
            d.drucken = [drucken](int recno, const QString&) { drucken(recno); };
        auto w = std::make_unique<edk::gp2::ErfassungGP2>(testsupport::context(), d);
        EXPECT_TRUE(w->SETUP(QStringLiteral("2024SO")));
        return w;
    }

    // The verdict the capture decides for the loaded candidate, as its panel and save word it.
    static QString erfasstesUrteil(edk::gp2::ErfassungGP2& w)
    {
        return edk::ERGEBNIS(testsupport::context(), nullptr, edk::gp2::ergebniswerte(w.z()),
                             edk::gp2::ergebnisOptionen(testsupport::context(), w.wichtung,
                                                        w.panel().lwiso, true))
            .text;
    }

    // The words of the verdict printed in `pdf`: from the line that begins it to the end, the
    // page footer left out.
    static QStringList gedrucktesUrteil(const QString& pdf)
    {
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        EXPECT_TRUE(l.ok) << l.error.toStdString();
        QStringList out;
        bool drin = false;
        for (const pdfprobe::Box& b : l.lines) {
            drin = drin || b.text.startsWith(QStringLiteral("Die Prüfung ist"));
            if (drin && !b.text.startsWith(QStringLiteral("Seite ")))
                out << worte(b.text);
        }
        return out;
    }

    QStringList liste(int rec, const QString& pdf)
    {
        druckInDatei(pdf);
        EXPECT_EQ(einzelErgebnisDrucken(rec), 1) << log().toStdString();
        return gedrucktesUrteil(pdf);
    }
};

} // namespace

TEST_F(UrteilTest, TheListPrintsTheCapturesVerdictWordForWord)
{
    // The repeater keeps the Kundenauftrag of an earlier attempt: 70 % with every examiner
    // (stored as 56 weighted points plus 70 in the Fachgespräch, 20 %), 75,6 points.
    Fields wiederholer = kandidat2(QStringLiteral("Wiederholer"), 0, 40, 40, 80, "21");
    wiederholer["WH"] = "21";
    wiederholer["G5_G"] = "1   ";
    wiederholer["G1_G"] = gruppe({}, QStringLiteral("FF"), QStringLiteral("36"), "75,6");
    wiederholer["GGW_G"] = QStringLiteral("  56,00  56,00  56,00  70,00  70,00  70,00");
    // A repeater of Teil 1 whose new Teil 1 is not captured yet (the old percentage still in
    // PP100, as older repeat records kept it).
    Fields teil1Offen = kandidat2(QStringLiteral("Teil 1 offen"), 70, 60, 50, 80, "");
    teil1Offen["WH"] = "11";
    teil1Offen["PP100"] = "40";
    const struct {
        const char* was;
        Fields f;
        const char* steht; // a part of the verdict that says what the case is
    } cases[] = {
        {"bestanden", kandidat2("A", 70, 60, 50, 80, "18"), "Die Prüfung ist bestanden !"},
        {"Regel 1", kandidat2("B", 0, 80, 80, 80, "21"), "sind noch keine Punkte erfasst"},
        {"Regel 2", kandidat2("C", 40, 80, 80, 80, "21"), "Es wurden 43,2 Punkte = 40 % von 108"},
        {"Regel 3", kandidat2("D", 80, 40, 40, 80, "21"), "Note 5 wurde in SYSTEMENTWURF"},
        {"Regel 4", kandidat2("E", 80, 20, 80, 80, "21"), "darf keine Note 6=UNGENÜGEND"},
        {"Regel 5", kandidat2("F", 50, 50, 50, 30, "21"),
         "Es wurden 99 Punkte = 47,143 % von 210 Punkten erreicht."},
        {"Regel 6", kandidat2("G", 55, 55, 55, 55, "9"), "T2=38,5 T1=9 = 47,5"},
        {"WiSo befreit", kandidat2("H", 50, 50, 50, -1, "9"), "T2=33,333 T1=10 = 43,333"},
        {"Wiederholer", wiederholer, "Note 5 wurde in FUNKTIONS- UND SYSTEMANALYSE"},
        {"Teil 1 wiederholt", teil1Offen, "T2=46,4 T1= = 46,4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.was);
        const int rec = kandidat(c.f);
        auto w = erfassung();
        w->laden(rec);
        ASSERT_EQ(w->SATZNUMMER(), rec) << log().toStdString();
        const QString erfasst = erfasstesUrteil(*w);
        EXPECT_TRUE(erfasst.contains(QString::fromUtf8(c.steht))) << erfasst.toStdString();
        const QStringList gedruckt = liste(rec, root.file(QString::fromUtf8(c.was) + ".pdf"));
        if (QString::fromUtf8(c.was) != "Teil 1 wiederholt") {
            EXPECT_EQ(gedruckt, worte(erfasst));
        } else {
            // Without a result of Teil 1 the list prints no verdict at all.
            EXPECT_TRUE(gedruckt.isEmpty()) << gedruckt.join(' ').toStdString();
            continue;
        }
        // The panel's own box words the reasons alike.
        ui->boxes.clear();
        w->panel().PSHWERT(nullptr);
        ASSERT_EQ(ui->boxes.size(), 1u);
        // Without Teil-1 points the box adds a request to check them; the list has no such line.
        QStringList box = worte(ui->boxes[0].text);
        const QStringList bitte =
            worte(QStringLiteral("In GP1 sind keine Punkte erfasst, bitte überprüfen."));
        if (box.size() > bitte.size() && box.mid(box.size() - bitte.size()) == bitte)
            box = box.mid(0, box.size() - bitte.size());
        if (gedruckt.size() == 5) {
            EXPECT_EQ(box.mid(0, 5), gedruckt);
        } else {
            ASSERT_GE(gedruckt.size(), 6);
            EXPECT_EQ(box, gedruckt.mid(6));
        }
    }
    // The kept Kundenauftrag shows the examiners' values the capture shows: 56 + 70 x 0,2.
    const int rec = kandidat(wiederholer);
    const QString pdf = root.file(QStringLiteral("kept.pdf"));
    liste(rec, pdf);
    EXPECT_EQ(rowAt(pdfprobe::read(pdf), QStringLiteral("Gruppe bewertet 36%")),
              "Gruppe bewertet 36% 70 70 70 75,6 25,2");
}

// The capture's "Drucken" opens the print dialog for the candidate shown; its list carries the
// verdict the capture shows.
TEST_F(UrteilTest, TheCapturesPrintButtonPrintsItsVerdict)
{
    const int rec = kandidat(kandidat2(QStringLiteral("F"), 50, 50, 50, 30, "21"));
    const QString pdf = root.file(QStringLiteral("drucken.pdf"));
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<edk::printing::DRUCK_WND&>(d);
        w.PSHDRUCK();
        return w.result();
    });
    druckInDatei(pdf);
    auto w = erfassung([](int recno) {
        edk::printing::DRUCKEN(testsupport::context(), nullptr, recno, QStringLiteral("2024SO"),
                               true);
    });
    w->laden(rec);
    ASSERT_EQ(w->SATZNUMMER(), rec);
    w->PSHDRUCK();
    ASSERT_TRUE(QFileInfo::exists(pdf)) << log().toStdString();
    const QStringList gedruckt = gedrucktesUrteil(pdf);
    EXPECT_EQ(gedruckt, worte(erfasstesUrteil(*w)));
    EXPECT_EQ(gedruckt.mid(0, 6).join(' '), "Die Prüfung ist nicht bestanden !");
}

// The next season of a candidate who failed both parts: the repeat record of "Teil 1 und Teil 2"
// made in the real window, the repeated areas captured anew, then the period's result list.
// Nothing of the repeated Teil 1 counts (no old credit in the total or the verdict), the kept
// Kundenauftrag shows the examiners' values the capture shows, and the list's verdict is the
// capture's.
TEST_F(UrteilTest, SecondSeasonRepeatOfBothPartsCountsNothingOfTheRepeatedAttempt)
{
    // The first attempt, 2023WI: Teil 1 40 % (credit 12), Kundenauftrag 70 % (56 weighted
    // points plus 70 in the Fachgespräch per examiner), Systementwurf and Funktionsanalyse
    // 40 % (grade 5), WiSo 80 %.
    Fields f = teil2(QStringLiteral("Zweiter Anlauf"), QStringLiteral("3"));
    f["AVNR"] = "4711";
    f["PERSNR"] = "C4711_000";
    f["TINDEX"] = "20231101_101010_000001_00";
    f["JAHR"] = "2023WI";
    f["PNR"] = "3";
    f["JAHR_G"] = "2023WI";
    f["PP"] = "12";
    f["PP100"] = "40";
    f["GGW"] = QStringLiteral("  40,00  40,00  40,00");
    f["G1"] = gruppe(punkte(40, 40));
    f["G1_G"] = mitErgebnis(f["G1_G"], 75.6, 108, '3');
    f["G2_G"] = mitErgebnis(gruppe({40, 40, 40}, "FF", "12"), 14.4, 36, '5');
    f["G3_G"] = mitErgebnis(gruppe({40, 40, 40}, "FF", "12"), 14.4, 36, '5');
    f["G4_G"] = mitErgebnis(gruppe({80, 80, 80}, "FF", "10"), 24, 30, '3');
    f["GGW_G"] = QStringLiteral("  56,00  56,00  56,00  70,00  70,00  70,00  40,00  40,00  40,00"
                                "  40,00  40,00  40,00  80,00  80,00  80,00");
    f["G5_G"] = QString(65, ' ') + QStringLiteral(" 30  12,005");
    f["PP_G"] = "36,4";
    f["OK"] = "F";
    const int erster = kandidat(f);
    ASSERT_TRUE(tables::REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", {}, false));

    edk::candidates::WIEDER_WND wh(testsupport::context(), nullptr);
    ASSERT_TRUE(wh.SETUP(QString::number(erster), "8")) << log().toStdString();
    ASSERT_EQ(wh.modus(), edk::candidates::WhModus::Beide);
    wh.control<QLineEdit>("SLE1")->setText("9");
    wh.control<QLineEdit>("SLE2")->setText("07");
    wh.control<QLineEdit>("SLE4")->setText("07");
    wh.PSHOK();
    ASSERT_EQ(wh.result(), 1) << log().toStdString();
    const int neu = erster + 1;
    EXPECT_EQ(dbfread(neu - 1, "JAHR_G"), "2024SO");
    EXPECT_EQ(dbfread(neu - 1, "PP100"), "") << "the repeated attempt's percentage goes";
    EXPECT_EQ(dbfread(neu - 1, "G5_G"), "1  1");

    // The repeated areas captured in 2024SO: 60 % each.
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(neu));
        EXPECT_TRUE(db->putStr("G2_G", gruppe({60, 60, 60}, "FF", "12")));
        EXPECT_TRUE(db->putStr("G3_G", gruppe({60, 60, 60}, "FF", "12")));
        EXPECT_TRUE(db->putStr("PP_G", "47,6"));
        EXPECT_TRUE(db->close());
    }
    auto w = erfassung();
    w->laden(neu);
    ASSERT_EQ(w->SATZNUMMER(), neu) << log().toStdString();
    EXPECT_EQ(w->z().text("TXT7"), "47,6");
    // Teil 1 has no result yet: the panel shows no total of both parts and says why.
    EXPECT_EQ(w->z().text("TXT28"), "") << "no total without a result of Teil 1";
    EXPECT_TRUE(w->z().text("TXT71").contains(QStringLiteral("Teil 1 hat kein Ergebnis")));
    const QString erfasst = erfasstesUrteil(*w);
    EXPECT_TRUE(erfasst.contains(QStringLiteral("Es wurden nur T2=47,6 T1= = 47,6 Punkte")))
        << erfasst.toStdString();

    // Teil 1 is repeated and has no result yet: the list prints no total and no verdict.
    const QString pdf = root.file(QStringLiteral("zweite.pdf"));
    EXPECT_TRUE(liste(neu, pdf).isEmpty());
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    EXPECT_EQ(rowAt(l, QStringLiteral("Gesamtergebnis der Gesellenprüfung")), "");
    EXPECT_EQ(rowAt(l, QStringLiteral("Anrechnung zur Gesellenprüfung aus Teil 1")),
              "Anrechnung zur Gesellenprüfung aus Teil 1 kein Ergebnis");
    EXPECT_EQ(rowAt(l, QStringLiteral("Gruppe bewertet 36%")),
              "Gruppe bewertet 36% 70 70 70 75,6 25,2");

    // A repeat record made before the repeat emptied PP100 still holds the old percentage: it
    // does not count either, as long as Teil 1 has no credit of its own.
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(neu) && db->putStr("PP100", "40"));
        EXPECT_TRUE(db->close());
    }
    const QString alt = root.file(QStringLiteral("alt.pdf"));
    EXPECT_TRUE(liste(neu, alt).isEmpty());
    EXPECT_EQ(rowAt(pdfprobe::read(alt), QStringLiteral("Gesamtergebnis der Gesellenprüfung")), "");
}

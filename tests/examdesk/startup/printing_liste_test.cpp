// The result list: the candidates collected by the dialog, the print run through the print
// dialog into a PDF read back with pdftotext (texts and positions), the run's notices, output and
// dialog state, and the Teil-1 tail of G5_G read back with dbfread.
#include "common/foundation/Kastenliste.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Tabellenadapter.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Services.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/printing_fixture.h"
#include "examdesk/startup/Composition.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <map>

using namespace printingtest;
using edk::printing::DRUCK_WND;
using edk::printing::Ergebnisliste;
using edk::printing::Listenauftrag;

namespace
{

constexpr double kTol = 6;             // 0.6 mm
constexpr int kLeft = 200, kTop = 100; // default margins

class ListeTest : public PrintingTest
{
  protected:
    edk::printing::Listenergebnis drucke(Listenauftrag a, const QString& pdf)
    {
        druckInDatei(pdf);
        edk::Tabellenadapter db(testsupport::context());
        Ergebnisliste run(testsupport::context(), nullptr, db);
        if (a.druckdatum.isNull())
            a.druckdatum = QDate(2024, 5, 3);
        return run.DRUCKLISTE(a);
    }
    static int count(const pdfprobe::Layout& l, const QString& part)
    {
        int n = 0;
        for (const pdfprobe::Box& b : l.lines)
            n += b.text.contains(part) ? 1 : 0;
        return n;
    }
    // Every text of every page lies above the footer line (the footer itself excepted).
    static void expectNothingBelowFooter(const pdfprobe::Layout& l)
    {
        const double footerY = kTop + 2680;
        for (const pdfprobe::Box& b : l.words)
            if (!b.text.startsWith(QLatin1String("Seite")) && b.text != QLatin1String("von") &&
                !(b.yMin >= footerY - kTol && b.text.toInt() > 0)) {
                EXPECT_LE(b.yMax, footerY + kTol) << b.text.toStdString() << " page " << b.page;
            }
    }
};

} // namespace

TEST_F(ListeTest, Teil1SingleCandidateHeadFlagsFooterAndWriteBack)
{
    const int rec = kandidat(teil1(QStringLiteral("Erika Muster"), QStringLiteral("17"),
                                   {"FF", "TF", "FT", "TT", "FF"}));
    const QString pdf = root.file(QStringLiteral("t1.pdf"));
    Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.einzeln = true;
    a.recno = rec;
    const auto res = drucke(a, pdf);
    EXPECT_EQ(res.gedruckt, 1);
    EXPECT_TRUE(res.ausgegeben);
    EXPECT_TRUE(ui->boxes.empty()) << log().toStdString();
    EXPECT_EQ(testsupport::context().settings().SName, "ARIAL");

    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    ASSERT_EQ(l.pageCount(), 2);
    const struct {
        const char* word;
        double x, y;
    } at[] = {{"Gesellenprüfung", kLeft, kTop},
              {"Fachrichtung", kLeft, kTop + 60},
              {"Name:", kLeft, kTop + 150},
              {"Erika", kLeft + 150, kTop + 150},
              {"Musterstadt", kLeft + 150, kTop + 150 + 3 * 40}, // "123" kept as stored first
              {"12345", kLeft + 950, kTop + 150 + 3 * 40},
              {"Nr.", kLeft + 5, kTop + 450},
              {"Teilbereiche", kLeft + 155, kTop + 450},
              {"Planung", kLeft + 1565, kTop + 450}};
    for (const auto& w : at) {
        const pdfprobe::Box* b = l.word(1, QString::fromUtf8(w.word));
        ASSERT_TRUE(b) << w.word;
        EXPECT_NEAR(b->yMin, w.y, kTol) << w.word;
        if (QLatin1String(w.word) != QLatin1String("Musterstadt")) {
            EXPECT_NEAR(b->xMin, w.x, kTol) << w.word;
        }
    }
    EXPECT_TRUE(l.line(1, QStringLiteral("123  Musterstadt")) ||
                l.line(1, QStringLiteral("123 Musterstadt")));
    const pdfprobe::Box* datum = l.line(1, QStringLiteral("Datum: 03.05.2024"));
    ASSERT_TRUE(datum);
    EXPECT_NEAR(datum->xMax, 2100 - 100, kTol);
    EXPECT_NEAR(datum->yMin, kTop + 150 + 4 * 40, kTol);
    // The full head repeats with the candidate's values on the next page.
    ASSERT_TRUE(l.word(2, QStringLiteral("Erika")));
    EXPECT_NEAR(l.word(2, QStringLiteral("Erika"))->yMin, kTop + 150, kTol);
    // Footer on every page in single mode, at the footer line.
    for (int p = 1; p <= 2; ++p) {
        const pdfprobe::Box* f = l.line(p, QStringLiteral("Seite %1 von 2").arg(p));
        ASSERT_TRUE(f) << p;
        EXPECT_NEAR(f->yMin, kTop + 2680, kTol);
        EXPECT_NEAR(f->xMax, 2000, kTol);
    }
    expectNothingBelowFooter(l);
    // Flags: one talk-phase block per group with a "T" (TF, FT, TT), the marker "*S" beside
    // "gw.Schnitt je Prüfer S" for FF, beside "... S+M" otherwise.
    const QString all = l.pageText(1) + QLatin1Char('\n') + l.pageText(2);
    EXPECT_EQ(all.count(QStringLiteral("situative Gesprächsphase")), 3);
    // One talk phase weighs 10, both (TT) 20.
    EXPECT_EQ(rowAt(l, QStringLiteral("bereinigt")).left(21), "Summe bereinigt /1,10");
    EXPECT_EQ(all.count(QStringLiteral("bereinigt")), 3);
    EXPECT_EQ(all.count(QStringLiteral("*S")), 5);
    EXPECT_EQ(all.count(QStringLiteral("Gruppe bewertet 20%")), 2);
    EXPECT_TRUE(all.contains(QStringLiteral("Zusammenfassung und Benotung")));
    EXPECT_TRUE(all.contains(QStringLiteral("Punkte bei 30,0 %")));
    EXPECT_FALSE(all.contains(QStringLiteral("Gesamt-Note")));

    // The Teil-1 tail: weight in 66-68, PP right-aligned in 69-75, a blank, the percentage
    // (the group "FT" counts its second talk phase alone, with that phase's weight, as the
    // capture page computes it).
    const QString g5 = dbfread(rec - 1, "G5_G");
    EXPECT_EQ(g5.mid(65), QStringLiteral(" 30     24 79,02")) << g5.toStdString();
}

TEST_F(ListeTest, Teil2GroupModeShortHeadsExemptTakenOverAndVerdicts)
{
    Fields a = teil2(QStringLiteral("Anna Alpha"), QStringLiteral("1"));
    a["OK"] = "F";
    const int ra = kandidat(a);
    const int rb = kandidat(teil2(QStringLiteral("Bernd Beta"), QStringLiteral("2"), 70, true));
    Fields c = teil2(QStringLiteral("Carla Gamma"), QStringLiteral("3"));
    c["G5_G"] = "0100";
    c["G2_G"] = gruppe({}, QStringLiteral("FF"), QStringLiteral("12"), QStringLiteral("54"));
    c["GGW_G"] = QString(42, ' ') + QStringLiteral("   60,0   50,0   70,0");
    const int rc = kandidat(c);
    Fields d = teil2(QStringLiteral("Dora Delta"), QStringLiteral("4"), 20);
    d["OK"] = "F";
    const int rd = kandidat(d);
    const QString pdf = root.file(QStringLiteral("t2.pdf"));
    Listenauftrag job;
    job.zeitraum = QStringLiteral("2024SO");
    job.teil2 = true;
    job.liste = {ra, rb, rc, rd};
    job.kopfJedeSeite = false;
    const auto res = drucke(job, pdf);
    EXPECT_EQ(res.gedruckt, 4);
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Hinweis"), QStringLiteral("4 Berichte von 4 ausgegeben.")))
        << log().toStdString();
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok);
    ASSERT_GE(l.pageCount(), 3);
    int fullHeads = 0;
    QString all;
    for (int p = 1; p <= l.pageCount(); ++p) {
        const QString t = l.pageText(p);
        all += t + QLatin1Char('\n');
        EXPECT_FALSE(t.contains(QStringLiteral("Seite "))) << "no footer in group mode";
        if (l.line(p, QStringLiteral("Gesellenprüfung Teil 2"))) {
            ++fullHeads;
        } else {
            // A continuation page starts with the short head: the candidate's name and number.
            const pdfprobe::Box* name = l.word(p, QStringLiteral("Name:"));
            ASSERT_TRUE(name) << p;
            EXPECT_NEAR(name->yMin, kTop, kTol);
            const QString kopf = rowAt(l, QStringLiteral("Name:"), p);
            EXPECT_TRUE(kopf.contains(QStringLiteral("Prüf-Nr:"))) << kopf.toStdString();
            EXPECT_TRUE(
                kopf.contains(QStringLiteral("Alpha")) || kopf.contains(QStringLiteral("Beta")) ||
                kopf.contains(QStringLiteral("Gamma")) || kopf.contains(QStringLiteral("Delta")))
                << kopf.toStdString();
        }
    }
    EXPECT_EQ(fullHeads, 4);
    expectNothingBelowFooter(l);
    EXPECT_EQ(all.count(QStringLiteral("Fachgespräch")), 4);
    EXPECT_TRUE(all.contains(QStringLiteral("Die Prüfung ist nicht bestanden ! Begründung:")));
    // Anna's stored flag says not passed, her verdict passes: no page says both.
    EXPECT_EQ(all.count(QStringLiteral("obwohl Gesamtnote")), 0);
    EXPECT_TRUE(all.contains(QStringLiteral("weil WiSo befreit")));
    EXPECT_TRUE(all.contains(QStringLiteral("Werte vorherige Prüfung")));
    EXPECT_EQ(rowAt(l, QStringLiteral("vorherige")), "Werte vorherige Prüfung 60 50 70 180 60");
    EXPECT_TRUE(all.contains(QStringLiteral("Die Prüfung ist bestanden !")));
    EXPECT_TRUE(all.contains(QStringLiteral("36 % Kundenauftrag")));
    EXPECT_TRUE(all.contains(QStringLiteral("Summe Block 2")));
    EXPECT_EQ(dbfread(ra - 1, "G5_G"), "") << "Teil 2 never writes G5_G";
}

// A list for a file writes its pages as they are finished; the file is the same as that of the
// whole document written at the end, for a list with a footer that counts the pages too.
TEST_F(ListeTest, PagesWrittenAsFinishedGiveTheSameFileAsTheWholeList)
{
    const int ra = kandidat(teil2(QStringLiteral("Anna Alpha"), QStringLiteral("1")));
    const int rb = kandidat(teil2(QStringLiteral("Bernd Beta"), QStringLiteral("2"), 70, true));
    for (const bool einzeln : {false, true}) {
        SCOPED_TRACE(einzeln);
        Listenauftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.teil2 = true;
        a.liste = {ra, rb};
        a.einzeln = einzeln;
        a.recno = rb;
        a.druckdatum = QDate(2024, 5, 3);
        std::map<bool, QString> pdf;
        for (const bool seitenweise : {true, false}) {
            pdf[seitenweise] =
                root.file(QStringLiteral("liste%1%2.pdf").arg(einzeln).arg(seitenweise));
            druckInDatei(pdf[seitenweise]);
            edk::Tabellenadapter db(testsupport::context());
            Ergebnisliste run(testsupport::context(), nullptr, db);
            run.seitenweise = seitenweise;
            EXPECT_TRUE(run.DRUCKLISTE(a).ausgegeben);
        }
        const QByteArray whole = pdfprobe::withoutStamps(pdf[false]);
        ASSERT_FALSE(whole.isEmpty());
        EXPECT_EQ(pdfprobe::withoutStamps(pdf[true]), whole);
        EXPECT_EQ(pdfprobe::read(pdf[true]).pageCount(), einzeln ? 1 : 2); // a page each
    }
}

TEST_F(ListeTest, SummaryOnlyStartsTheSummaryTwoRowsPerGroupBelowTheHead)
{
    const int rec = kandidat(teil1(QStringLiteral("Erika Muster"), QStringLiteral("17")));
    const QString pdf = root.file(QStringLiteral("z.pdf"));
    Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.einzeln = true;
    a.recno = rec;
    a.nurZusammenfassung = true;
    drucke(a, pdf);
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.pageCount(), 1);
    const pdfprobe::Box* z = l.word(1, QStringLiteral("Zusammenfassung"));
    ASSERT_TRUE(z);
    EXPECT_NEAR(z->yMin, kTop + 450 + 100 * 5, kTol);
    EXPECT_FALSE(l.word(1, QStringLiteral("Teilbereiche")));
}

TEST_F(ListeTest, DialogCollectsTheCandidatesOfPeriodPartAndTradeArea)
{
    // {name, examination number, field, value}: counted are A and D (ZU2 is Teil 2's mark).
    const struct {
        const char *name, *pnr, *field, *value;
    } rows[] = {{"A", "2", "", ""},     {"B", "1", "BERUF", "2"}, {"C", "3", "ZU1", "T"},
                {"D", "1", "ZU2", "T"}, {"E", "4", "*", ""},      {"F", "5", "JAHR", "2024WI"}};
    int d = 0;
    for (const auto& r : rows) {
        Fields f = teil1(QLatin1String(r.name), QLatin1String(r.pnr));
        if (*r.field)
            f[QLatin1String(r.field)] = QLatin1String(r.value);
        const int rec = kandidat(f);
        if (QLatin1String(r.name) == QLatin1String("D"))
            d = rec;
    }
    const int g = kandidat(teil2(QStringLiteral("G"), QStringLiteral("1")));
    indizieren();

    DRUCK_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(w.findChild<QLabel*>("TXT102")->text(), "2");
    EXPECT_EQ(w.liste(), (QList<int>{d, 1})) << "in the order of period and examination number";
    EXPECT_FALSE(w.findChild<QRadioButton*>("RDB1")->isEnabled());
    EXPECT_TRUE(w.findChild<QRadioButton*>("RDB2")->isChecked());
    EXPECT_TRUE(w.findChild<QCheckBox*>("CHK1")->isChecked());
    w.findChild<QCheckBox*>("CHK4")->click();
    EXPECT_EQ(w.findChild<QCheckBox*>("CHK4")->text(), "Gesellenprüfung Teil 2  [1]");
    EXPECT_EQ(w.liste(), QList<int>{g});
    w.findChild<QCheckBox*>("CHK3")->click();
    EXPECT_EQ(w.findChild<QCheckBox*>("CHK3")->text(), "WINTER [S]");
    EXPECT_EQ(w.findChild<QLabel*>("TXT102")->text(), "0");

    DRUCK_WND capture(testsupport::context(), nullptr);
    ASSERT_TRUE(capture.SETUP(g, QStringLiteral("2024SO"), true));
    EXPECT_TRUE(capture.findChild<QRadioButton*>("RDB1")->isChecked());
    EXPECT_EQ(capture.findChild<QLabel*>("TXT1")->text(), QString::number(g));
    EXPECT_EQ(capture.findChild<QLabel*>("TXT102")->text(), "1");
    EXPECT_FALSE(capture.findChild<QCheckBox*>("CHK4")->isEnabled());
}

// The main window's print command reaches the dialog through the printing services of the
// composition, with the candidate, period and part the caller names.
TEST_F(ListeTest, PrintServicesOpenTheDialogForTheNamedCandidate)
{
    const int g = kandidat(teil2(QStringLiteral("G"), QStringLiteral("1")));
    indizieren();
    edk::startup::Composition composition(testsupport::context());
    QString shownRecord;
    bool single = false;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        auto& w = dynamic_cast<DRUCK_WND&>(d);
        shownRecord = w.findChild<QLabel*>("TXT1")->text();
        single = w.findChild<QRadioButton*>("RDB1")->isChecked();
        return int(QDialog::Rejected);
    });
    composition.printing().openResultList(nullptr, g, QStringLiteral("2024SO"), true);
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(shownRecord, QString::number(g));
    EXPECT_TRUE(single);
}

// One table of runs through the dialog: what the user is told, whether a document is output and
// whether the dialog closes.
TEST_F(ListeTest, RunCases)
{
    struct Case {
        const char* name;
        bool teil2;
        QString fg;         // Fachgespräch weight of the period
        int candidates;     // 1: single mode, else group mode over that many
        QString filter;     // SLE1
        QString pp;         // points of the chosen part; "*": the record is deleted
        int cancelAt;       // list entry at which the user cancels (0: never)
        bool lockHeld;      // another workstation holds the record
        const char* notice; // caption|text part of the box expected (empty: no box)
        bool output;
        bool closes;
    } cases[] = {
        {"single", false, "20", 1, "", "24", 0, false, "", true, true},
        {"filter 07 matches 7", false, "20", 2, "07", "24", 0, false,
         "Hinweis|1 Berichte von 2 ausgegeben.", true, true},
        // one range for the list and the capture: 20 to 30
        {"weight 19", true, "19", 1, "", "44", 0, false,
         "Fehlerhafte Wichtung|Die Wichtung für das Fachgespräch 19 ist nicht im Bereich 20-30.",
         false, false},
        {"weight 30", true, "30", 1, "", "44", 0, false, "", true, true},
        // The weighting's box says that nothing is printed; no count says it again.
        {"weight 31", true, "31", 2, "", "44", 0, false,
         "Fehlerhafte Wichtung|Die Wichtung für das Fachgespräch 31 ist nicht im Bereich 20-30.",
         false, false},
        {"zero points", false, "20", 1, "", "0", 0, false, "Hinweis|kann nicht gedruckt werden !",
         false, false},
        {"cancel", false, "20", 2, "", "24", 2, false, "Abbruch|Druckvorgang abgebrochen", false,
         true},
        {"lock refused", false, "20", 1, "", "24", 0, true, "Satz-Verriegelung|", true, true},
        {"deleted", false, "20", 1, "", "*", 0, false, "Hinweis|Satz >1", false, false},
        // Nobody in the period: said before the printer is chosen, nothing printed.
        {"nobody found", false, "20", 0, "", "24", 0, false,
         "Hinweis|Für die gewählte Prüfung (Zeitraum 2024SO) wurde kein Prüfling gefunden !\r\n"
         "Es wird nichts gedruckt.",
         false, false},
        {"nobody of the group", false, "20", 1, "09", "24", 0, false,
         "Hinweis|Für die gewählte Prüfung (Zeitraum 2024SO, Gruppe 09) wurde kein Prüfling "
         "gefunden !",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(testsupport::context().engine().create(
            tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
            tables::DBSTRUC_PRUEFUNG(), true));
        wichtung(c.fg);
        QList<int> recs;
        for (int i = 1; i <= c.candidates; ++i) {
            Fields f = c.teil2 ? teil2(QStringLiteral("Kandidat %1").arg(i), QString::number(i))
                               : teil1(QStringLiteral("Kandidat %1").arg(i), QString::number(i));
            if (c.pp == QLatin1String("*"))
                f["*"] = QString();
            else
                f[c.teil2 ? "PP_G" : "PP"] = c.pp;
            f[c.teil2 ? "PGRP_G" : "PGRP"] = QString::number(6 + i);
            recs << kandidat(f);
        }
        indizieren();
        ui->boxes.clear();
        ui->replies.clear();
        ui->dialogHandlers.clear(); // a case that chose no printer leaves its answer unused
        const QString pdf = root.file(QStringLiteral("%1.pdf").arg(c.name));
        druckInDatei(pdf);
        std::unique_ptr<tables::Db> holder;
        if (c.lockHeld) {
            holder = testsupport::context().engine().open(
                tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")),
                tables::Share::Shared);
            ASSERT_TRUE(holder && holder->goTo(1) && holder->lockRecord());
            ui->replies.push_back(ui::Reply::No);
        }
        DRUCK_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(c.candidates == 1 ? recs[0] : 0, QStringLiteral("2024SO"), c.teil2));
        if (c.candidates != 1 || !c.filter.isEmpty())
            w.findChild<QRadioButton*>("RDB2")->setChecked(true);
        w.findChild<QLineEdit*>("SLE1")->setText(c.filter);
        // The user presses Esc while the run is at that entry: it only asks the run to stop.
        w.nachEreignissen = [&](int i) {
            if (i == c.cancelAt) {
                QTest::keyClick(&w, Qt::Key_Escape);
                EXPECT_EQ(w.result(), 0) << "the dialog stays under the run";
            }
        };
        w.PSHDRUCK();
        if (holder) {
            EXPECT_TRUE(holder->unlockAll());
            EXPECT_TRUE(holder->close());
        }
        const QStringList box = QString::fromUtf8(c.notice).split(QLatin1Char('|'));
        if (box.size() == 2)
            EXPECT_TRUE(ui->shown(box[0], box[1])) << log().toStdString();
        else
            EXPECT_TRUE(ui->boxes.empty()) << log().toStdString();
        EXPECT_EQ(QFileInfo::exists(pdf), c.output);
        EXPECT_EQ(w.result() == QDialog::Accepted, c.closes);
        EXPECT_TRUE(w.findChild<QWidget*>("PSHDRUCK")->isEnabled());
        EXPECT_FALSE(w.abbruch().requested());
        if (c.lockHeld) {
            EXPECT_EQ(dbfread(0, "G5_G"), "") << "nothing written without the lock";
        } else if (!c.teil2 && c.output) {
            EXPECT_EQ(dbfread(0, "G5_G").mid(65, 3), " 30");
        }
    }
}

TEST_F(ListeTest, PlaceOfExaminationIsStoredTrimmedAlsoWhenNothingIsPrinted)
{
    DRUCK_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.findChild<QLineEdit*>("SLE2")->setText(QStringLiteral("  Musterort "));
    ui->dialogHandlers.push_back(printtest::cancel());
    w.PSHDRUCK();
    EXPECT_EQ(testsupport::context().settings().PruefOrt, "  Musterort ");
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                     QString(), QStringLiteral("PruefOrt"), false),
              "Musterort");
    EXPECT_NE(w.result(), QDialog::Accepted);
}

TEST_F(ListeTest, FailureInsideTheRunOutputsNothingAndSaysSo)
{
    QList<int> recs{kandidat(teil1(QStringLiteral("A"), QStringLiteral("1"))),
                    kandidat(teil1(QStringLiteral("B"), QStringLiteral("2")))};
    const QString pdf = root.file(QStringLiteral("f.pdf"));
    druckInDatei(pdf);
    edk::Tabellenadapter db(testsupport::context());
    Ergebnisliste run(testsupport::context(), nullptr, db);
    run.nachEreignissen = [](int i) {
        if (i == 2)
            throw std::runtime_error("broken");
    };
    Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.liste = recs;
    const auto res = run.DRUCKLISTE(a);
    EXPECT_TRUE(res.fehler);
    EXPECT_EQ(res.gedruckt, 1);
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"), QStringLiteral("Es wird nichts ausgegeben.")));
    EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis")));
}

// Candidates without points of the part (and one marked as deleted) are named together in one
// notice when the run ends, with the printed count after it, instead of one box each.
TEST_F(ListeTest, CandidatesThatCannotBePrintedAreToldInOneBox)
{
    QList<int> recs;
    const struct {
        const char *name, *pp;
    } rows[] = {{"Anton Ohnepunkt", "0"},
                {"Berta Gedruckt", "24"},
                {"Conrad Ohnepunkt", ""},
                {"Doris Geloescht", "*"}};
    for (const auto& r : rows) {
        Fields f = teil1(QLatin1String(r.name), QString::number(recs.size() + 1));
        if (QLatin1String(r.pp) == QLatin1String("*"))
            f["*"] = QString();
        else
            f["PP"] = QLatin1String(r.pp);
        recs << kandidat(f);
    }
    Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.liste = recs;
    const auto res = drucke(a, root.file(QStringLiteral("sammel.pdf")));
    EXPECT_EQ(res.gedruckt, 1);
    EXPECT_EQ(res.abgearbeitet, 4);
    EXPECT_TRUE(res.ausgegeben);
    ASSERT_EQ(ui->boxes.size(), 2u) << log().toStdString();
    EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("Die Ergebnis-Liste für die 3 Prüflinge\r\n"
                             "Anton Ohnepunkt  AVNR. >12345  Satz >%1\r\n"
                             "Conrad Ohnepunkt  AVNR. >12345  Satz >%2\r\n"
                             "  AVNR. >  Satz >%3\r\n"
                             "kann nicht gedruckt werden !\r\n"
                             "Mögliche Ursachen:\r\n"
                             "a) Es sind keine Teil 2 Ergebnis-Punkte berechnet.\r\n"
                             "b) Es sind keine Teil 1 Ergebnis-Punkte berechnet.\r\n"
                             "c) Der Datensatz ist löschmarkiert.\r\n"
                             "Speichern Sie den Satz erneut im T1/T2 Dialog ab.")
                  .arg(recs[0])
                  .arg(recs[2])
                  .arg(recs[3]));
    EXPECT_EQ(ui->boxes[1].caption, "Hinweis");
    EXPECT_EQ(ui->boxes[1].text, "1 Berichte von 4 ausgegeben.");
}

// A board's period has hundreds of candidates: the notice counts them, names the first ten and
// leaves the rest to a protocol in the temp folder that it names, which lists every one of them.
TEST_F(ListeTest, TheRefusalBoxNeverGrowsWithTheCandidates)
{
    QList<int> recs;
    for (int i = 1; i <= 55; ++i) {
        Fields f = teil1(QStringLiteral("Ohne Punkte %1").arg(i), QString::number(i));
        f["PP"] = QStringLiteral("0");
        recs << kandidat(f);
    }
    Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.liste = recs;
    drucke(a, root.file(QStringLiteral("keiner.pdf")));
    const auto box = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
        return b.text.contains(QStringLiteral("kann nicht gedruckt werden !"));
    });
    ASSERT_NE(box, ui->boxes.end()) << log().toStdString();
    const QStringList zeilen = box->text.split(QStringLiteral("\r\n"));
    EXPECT_LE(zeilen.size(), edk::kKastenZeilen + 10);
    EXPECT_EQ(zeilen.value(0), QStringLiteral("Die Ergebnis-Liste für die 55 Prüflinge"));
    EXPECT_TRUE(box->text.contains(QStringLiteral("... und 45 weitere (siehe Protokoll)")));
    const auto protokoll = std::find_if(zeilen.begin(), zeilen.end(), [](const QString& z) {
        return z.startsWith(QStringLiteral("Protokoll: "));
    });
    ASSERT_NE(protokoll, zeilen.end()) << box->text.toStdString();
    const QString pfad = protokoll->mid(QStringLiteral("Protokoll: ").size());
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << pfad.toStdString();
    const QString inhalt = QString::fromLatin1(f.readAll());
    for (int i = 1; i <= 55; ++i)
        EXPECT_TRUE(inhalt.contains(QStringLiteral("Ohne Punkte %1  AVNR.").arg(i))) << i;
    f.close();
    QFile::remove(pfad);
}

namespace
{

// The candidate table as the run sees it, counting the reads of each field.
class Lesezaehler : public edk::Tabellenzugang
{
  public:
    explicit Lesezaehler(edk::Tabellenzugang& echt) : echt_(echt) {}
    std::map<QString, int> reads;

    std::unique_ptr<edk::Tabelle> open(const QString& name) override
    {
        auto t = echt_.open(name);
        if (!t || name != QLatin1String("PRUEFUNG"))
            return t;
        return std::make_unique<Gezaehlt>(std::move(t), reads);
    }
    bool exists(const QString& f) const override { return echt_.exists(f); }
    std::optional<QDate> headerDate(const QString& f) const override { return echt_.headerDate(f); }
    void zeitraumCopy(QWidget* o, const QString& i, const QString& f, const QString& p,
                      const QDate& d) override
    {
        echt_.zeitraumCopy(o, i, f, p, d);
    }

  private:
    class Gezaehlt : public edk::Tabelle
    {
      public:
        Gezaehlt(std::unique_ptr<edk::Tabelle> t, std::map<QString, int>& reads)
            : t_(std::move(t)), reads_(reads)
        {
        }
        QString text(const QString& field) const override
        {
            ++reads_[field];
            return t_->text(field);
        }
        bool hasField(const QString& field) const override { return t_->hasField(field); }
        int count() const override { return t_->count(); }
        bool goTo(int recno) override { return t_->goTo(recno); }
        QString lesefehler() const override { return t_->lesefehler(); }
        int recno() const override { return t_->recno(); }
        bool write(const QString& field, const QString& value) override
        {
            return t_->write(field, value);
        }
        bool modify(const QString& field,
                    const std::function<std::optional<QString>(const edk::Satz&)>& change) override
        {
            return t_->modify(field, change);
        }

      private:
        std::unique_ptr<edk::Tabelle> t_;
        std::map<QString, int>& reads_;
    };
    edk::Tabellenzugang& echt_;
};

} // namespace

// A candidate whose list runs over two pages with the full head on each: the head's texts are
// read from the record once, and every page still shows them.
TEST_F(ListeTest, HeadTextsAreReadOncePerCandidateAndShownOnEveryPage)
{
    const int rec = kandidat(teil1(QStringLiteral("Erika Muster"), QStringLiteral("17"),
                                   {"FF", "TF", "FT", "TT", "FF"}));
    const QString pdf = root.file(QStringLiteral("koepfe.pdf"));
    druckInDatei(pdf);
    edk::Tabellenadapter echt(testsupport::context());
    Lesezaehler db(echt);
    Ergebnisliste run(testsupport::context(), nullptr, db);
    Listenauftrag job;
    job.zeitraum = QStringLiteral("2024SO");
    job.einzeln = true;
    job.recno = rec;
    job.kopfJedeSeite = true;
    job.druckdatum = QDate(2024, 5, 3);
    EXPECT_EQ(run.DRUCKLISTE(job).gedruckt, 1);
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.pageCount(), 2);
    for (const char* feld : {"FIRMA", "STRASSE", "INNUNG", "PLZ", "ORT", "DATUM", "P1", "P3"})
        EXPECT_EQ(db.reads[QString::fromUtf8(feld)], 1) << feld;
    for (int p = 1; p <= 2; ++p)
        for (const char* text : {"Erika Muster", "Muster GmbH", "Weg 1", "123 Musterstadt",
                                 "Prüferin Eins", "02.05.2024"})
            EXPECT_TRUE(l.pageText(p).contains(QString::fromUtf8(text))) << p << " " << text;
}

// "n Berichte von m ausgegeben." comes once the output is done: the PDF file the run writes is
// there when the box says so.
TEST_F(ListeTest, TheCountComesOnceTheFileIsWritten)
{
    struct ZaehlUi : ui::ScriptedUi {
        QString pdf;
        std::vector<bool> dateiDa; // at each count box
        ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                      ui::Buttons buttons, ui::Reply defaultReply) override
        {
            if (text.contains(QStringLiteral("Berichte von")))
                dateiDa.push_back(QFileInfo(pdf).isFile() && QFileInfo(pdf).size() > 0);
            return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        }
    } zaehl;
    zaehl.pdf = root.file(QStringLiteral("zwei.pdf"));
    testsupport::context().setUi(&zaehl);
    const auto zurueck = qScopeGuard([this] { testsupport::context().setUi(&ui.get()); });
    Listenauftrag a;
    a.zeitraum = QStringLiteral("2024SO");
    a.liste = {kandidat(teil1(QStringLiteral("Erika Muster"), QStringLiteral("17"),
                              {"FF", "FF", "FF", "FF", "FF"})),
               kandidat(teil1(QStringLiteral("Max Muster"), QStringLiteral("18"),
                              {"FF", "FF", "FF", "FF", "FF"}))};
    a.druckdatum = QDate(2024, 5, 3);
    zaehl.dialogHandlers.push_back(printtest::answer({"toFile", zaehl.pdf}));
    edk::Tabellenadapter db(testsupport::context());
    Ergebnisliste run(testsupport::context(), nullptr, db);
    const auto res = run.DRUCKLISTE(a);
    EXPECT_EQ(res.gedruckt, 2);
    EXPECT_TRUE(res.ausgegeben);
    ASSERT_EQ(zaehl.dateiDa.size(), 1u) << zaehl.log().join('\n').toStdString();
    EXPECT_TRUE(zaehl.dateiDa[0]) << "the box came before the file";
}

// Without a result of Teil 1 (PP empty: a group of Teil 1 without points) the Teil-2 list shows
// the Teil-2 figures but no total, no overall grade and no verdict; with one it shows them.
TEST_F(ListeTest, WithoutAResultOfTeil1NoTotalAndNoVerdictIsPrinted)
{
    Fields ohne = teil2(QStringLiteral("Olga Ohne"), QStringLiteral("1"));
    ohne["PP"] = "";
    ohne["PP100"] = "";
    ohne["OK"] = "T"; // as an earlier save left it
    const struct {
        const char* name;
        Fields f;
        bool gesamt;
    } faelle[] = {{"without", ohne, false},
                  {"with", teil2(QStringLiteral("Max Mit"), QStringLiteral("2")), true}};
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        const QString pdf = root.file(QStringLiteral("t2_%1.pdf").arg(fall.name));
        Listenauftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.teil2 = true;
        a.einzeln = true;
        a.recno = kandidat(fall.f);
        const auto res = drucke(a, pdf);
        ASSERT_EQ(res.gedruckt, 1);
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok);
        QString all;
        for (int p = 1; p <= l.pageCount(); ++p)
            all += l.pageText(p) + QLatin1Char('\n');
        EXPECT_EQ(all.contains(QStringLiteral("Gesamtergebnis der Gesellenprüfung")), fall.gesamt)
            << all.toStdString();
        EXPECT_EQ(all.contains(QStringLiteral("Gesamt-Note der Gesellenprüfung")), fall.gesamt);
        EXPECT_EQ(all.contains(QStringLiteral("Die Prüfung ist bestanden")), fall.gesamt);
        EXPECT_EQ(all.contains(QStringLiteral("Ohne Ergebnis aus Teil 1 wird kein Gesamtergebnis "
                                              "gebildet.")),
                  !fall.gesamt);
    }
}

// The line on a failed examination despite its grade ("obwohl Gesamtnote … siehe Folgetext")
// stands where the verdict below it fails, whatever pass flag an earlier save stored: a page
// never says "nicht bestanden" above "Die Prüfung ist bestanden !", nor leaves the line out
// above a failure.
TEST_F(ListeTest, TheLineOnAFailureDespiteTheGradeFollowsTheVerdictBelowIt)
{
    const struct {
        const char* name;
        int ka; // Kundenauftrag points
        const char* ok;
        bool obwohl;
        const char* verdict;
    } faelle[] = {
        {"passed, flag stored as failed", 70, "F", false, "Die Prüfung ist bestanden !"},
        {"passed, flag stored as passed", 70, "T", false, "Die Prüfung ist bestanden !"},
        {"failed a rule, flag stored as passed", 40, "T", true,
         "Die Prüfung ist nicht bestanden ! Begründung:"},
        {"failed a rule, flag stored as failed", 40, "F", true,
         "Die Prüfung ist nicht bestanden ! Begründung:"},
    };
    int pnr = 0;
    for (const auto& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ++pnr;
        Fields f = teil2(QStringLiteral("Fall Nummer%1").arg(pnr), QString::number(pnr), fall.ka);
        f["OK"] = fall.ok;
        const QString pdf = root.file(QStringLiteral("obwohl_%1.pdf").arg(pnr));
        Listenauftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.teil2 = true;
        a.einzeln = true;
        a.recno = kandidat(f);
        ASSERT_EQ(drucke(a, pdf).gedruckt, 1);
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok);
        QString all;
        for (int p = 1; p <= l.pageCount(); ++p)
            all += l.pageText(p) + QLatin1Char('\n');
        EXPECT_EQ(all.contains(QStringLiteral("obwohl Gesamtnote 4 ist die Prüfung nicht "
                                              "bestanden, siehe Folgetext.")),
                  fall.obwohl)
            << all.toStdString();
        EXPECT_TRUE(all.contains(QString::fromUtf8(fall.verdict))) << all.toStdString();
    }
}

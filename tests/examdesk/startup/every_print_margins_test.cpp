// Every print of examdesk inside its margins, tried as a board would: the page set-up made with
// "Drucker Setup" (F11) on the main window (Letter with 20 mm and A4 with 15 mm on every side), a
// data path with 50 candidates of Teil 1 and 48 of Teil 2 (and 20 of an earlier season) (talk
// phases, oral supplements, a kept area, WiSo exempt, failed with a grade of 4, long names,
// addresses and notes), 70 examiners and task tables of 60 and 45 rows, so that every print breaks
// pages; each print opened by its menu command (the group configuration's, which asks for a login
// first, as the command opens it after the login) and started in its window into a PDF file. Every
// word (pdftotext -bbox-layout) and every mark of the rasterised pages (text, rules, frames,
// shading and the page-head logo that pdfimages lists) lies inside the page less the set-up's
// margins.
#include "common/foundation/RunContext.h"
#include "common/foundation/print_sample.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/printing/printing_fixture.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/CompositionRoot.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/support/shell_context.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <functional>

using namespace printingtest;

namespace
{

// A page set-up of the run and the page it leaves for the lists, in tenths of a millimetre.
struct Einrichtung {
    const char* name;
    QPageSize::PageSizeId papier;
    int rand; // on every side, millimetres
    QSizeF groesse;
};
const Einrichtung kEinrichtungen[] = {
    {"Letter 20 mm", QPageSize::Letter, 20, QSizeF(2159, 2794)},
    {"A4 15 mm", QPageSize::A4, 15, QSizeF(2100, 2970)},
};

// The longest texts the fields hold: a candidate's name of 40 characters, an examiner's double
// name in capitals, a trade-area title of 50 characters.
const QString kLangerName = QStringLiteral("Größenwahn-Übermäßig, Jürgen-Änne Öztürk");
const QString kLangerPruefer = QStringLiteral("MÜLLER-LÜDENSCHEIDT");
const QString kLangerTitel = QStringLiteral("Elektroniker/-in für Maschinen und Antriebstechnik");

// Half a millimetre: a rule along a margin draws half its pen beyond it.
constexpr double kToleranz = 5;

QString lang(const QString& anfang, int laenge)
{
    QString s = anfang;
    while (s.size() < laenge)
        s += QStringLiteral(" Beispielwort");
    return s.left(laenge).trimmed();
}

// One area of Teil 2 with one task line (areas 2 to 4): the points, and with `muendlich` the
// oral supplement.
QString bereich(int punkte, bool muendlich, const QString& gewicht)
{
    std::vector<int> e(21, -1);
    e[0] = e[1] = e[2] = punkte;
    if (muendlich)
        e[15] = e[16] = e[17] = 60;
    return gruppe(e, muendlich ? QStringLiteral("TF") : QStringLiteral("FF"), gewicht);
}

class EveryPrint : public PrintingTest
{
  protected:
    std::unique_ptr<testsupport::ShellContext> env;
    std::unique_ptr<edk::startup::Composition> composition;
    std::unique_ptr<edk::shell::STANDARDSHELLWINDOW> main;
    QString tabellen;        // the task tables printed as a series
    bool langeTexte = false; // the first candidate: the long name and examiner below

    void SetUp() override
    {
        PrintingTest::SetUp();
        // Teil 1: five groups of four task lines.
        wichtung(QStringLiteral("20"), 4, 2);
        kandidaten();
        pruefer();
        indizieren();
        logo();
        aufgabentabellen();
        env = std::make_unique<testsupport::ShellContext>(testsupport::context());
        env->programDir = testsupport::context().PROGRAMMPFAD;
        env->data = dp;
        env->install = dp;
        env->temp = testsupport::context().tempFolder();
        env->apply();
        main = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context(), nullptr);
        main->endWithoutQuestions();
        main->setAttribute(Qt::WA_DontShowOnScreen);
        // The main window as the program's start-up connects it.
        composition = std::make_unique<edk::startup::Composition>(testsupport::context());
        edk::startup::wireMainWindow(*main, *composition);
    }
    void TearDown() override
    {
        if (main)
            edk::startup::removeShellServices(*main);
        main.reset();
        composition.reset();
        env.reset();
        PrintingTest::TearDown();
    }

    void kandidaten()
    {
        const QStringList flags = {"FF", "TF", "FT", "TT"};
        for (int i = 0; i < 50; ++i) {
            const QString name = langeTexte && i == 0 ? kLangerName
                                 : i % 5 == 0 ? lang(QStringLiteral("Oberhausen-Rheinhausen, "), 40)
                                              : QStringLiteral("Kandidat %1, Anna").arg(i + 1);
            QStringList f1;
            for (int g = 0; g < 5; ++g)
                f1 << flags[(i + g) % 4];
            Fields f = teil1(name, QString::number(i + 1), f1);
            f["FIRMA"] = lang(QStringLiteral("Elektrotechnik Beispiel"), 40);
            f["FIRMA2"] = lang(QStringLiteral("Werk Nord"), 40);
            f["FINH"] = lang(QStringLiteral("Inhaberin Eva"), 40);
            f["FSTRASSE"] = lang(QStringLiteral("Industriestraße"), 40);
            f["FORT"] = lang(QStringLiteral("Großstadt an der"), 40);
            f["STRASSE"] = lang(QStringLiteral("Am langen Weg"), 40);
            f["ORT"] = lang(QStringLiteral("Musterstadt am"), 40);
            f["INNUNG"] =
                i % 3 == 0 ? lang(QStringLiteral("Innung für Elektrotechnik"), 150) : QString();
            f["P1"] =
                langeTexte && i == 0 ? kLangerPruefer : lang(QStringLiteral("Prüferin Eins"), 20);
            f["P2"] = lang(QStringLiteral("Prüfer Zwei"), 20);
            f["P3"] = lang(QStringLiteral("Prüfer Drei"), 20);
            if (i % 7 == 3)
                f["WH"] = QStringLiteral("11");
            if (i % 4 == 1)
                f["NOTIZ"] = lang(QStringLiteral("Notiz"), 200 + 40 * i) +
                             QStringLiteral("\r\n\r\nZweiter Absatz der Notiz.");
            if (i < 48) {
                Fields t2 = teil2(name, QString::number(i + 1), 50 + i % 40, i % 9 == 4);
                t2.erase("JAHR");
                t2.erase("NAME");
                t2["G1_G"] = gruppe(punkte(50 + i % 40, i % 2 ? 70 : -1, 60),
                                    i % 2 ? QStringLiteral("TT") : QStringLiteral("FT"),
                                    QStringLiteral("36"));
                t2["G2_G"] = bereich(40 + i, i % 3 == 1, QStringLiteral("12"));
                t2["G3_G"] = bereich(45 + i % 30, i % 4 == 2, QStringLiteral("12"));
                if (i % 9 != 4)
                    t2["G4_G"] = bereich(i % 3 == 0 ? 20 : 70, i % 5 == 3, QStringLiteral("10"));
                // Every third fails with a good overall grade: the line that says so is printed.
                t2["OK"] = i % 3 == 0 ? QStringLiteral("F") : QStringLiteral("T");
                if (i % 11 == 6)
                    t2["G5_G"] = QStringLiteral("0100");
                t2["P1_G"] = f["P1"];
                t2["P2_G"] = f["P2"];
                t2["P3_G"] = f["P3"];
                for (const auto& [k, v] : t2)
                    f[k] = v;
            }
            kandidat(f);
        }
        // The long name's first attempt, locked as every repeater's first attempt is: the
        // candidate list with the locked records prints it with its lock note.
        if (langeTexte) {
            Fields f = teil1(kLangerName, QStringLiteral("1"), {"FF", "FF", "FF", "FF", "FF"});
            f["JAHR"] = QStringLiteral("2023WI");
            f["ZU1"] = QStringLiteral("T");
            f["ZU2"] = QStringLiteral("T");
            kandidat(f);
        }
        // Candidates of an earlier season: only the lists of all candidates show them, and the
        // candidate window's list then breaks its page.
        for (int i = 0; i < 20; ++i) {
            Fields f = teil1(QStringLiteral("Frühere %1, Berta").arg(i + 1), QString::number(i + 1),
                             {"FF", "FF", "FF", "FF", "FF"});
            f["JAHR"] = QStringLiteral("2022WI");
            kandidat(f);
        }
    }

    void pruefer()
    {
        const QString file = dp + QStringLiteral("PRUEFER.DBF");
        ASSERT_TRUE(testsupport::context().engine().create(file, tables::DBSTRUC_PRUEFER(), false));
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        for (int i = 0; i < 70; ++i) {
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr(QStringLiteral("PRNAME"),
                                   lang(QStringLiteral("Prüfer %1 Langname").arg(i + 1), 50)));
            EXPECT_TRUE(db->putStr(QStringLiteral("GRUPPE"), QString::number(1 + i % 3)));
            EXPECT_TRUE(
                db->putStr(QStringLiteral("SET"), QStringLiteral("A%1,B%2").arg(i % 9).arg(i % 4)));
        }
        ASSERT_TRUE(db->createIndex(dp + QStringLiteral("INPRNAME.CDX"),
                                    QStringLiteral("UPPER(PRNAME)"), {}));
        EXPECT_TRUE(db->close());
    }

    // The page-head logo of the lists: a dark image, so that every pixel of it counts.
    void logo()
    {
        QDir().mkpath(testsupport::context().PROGRAMMPFAD);
        QImage image(100, 122, QImage::Format_RGB32);
        image.fill(QColor(40, 40, 40));
        ASSERT_TRUE(
            image.save(testsupport::context().PROGRAMMPFAD + QStringLiteral("ruvo100.bmp")));
    }

    // The empty master of a sub-area (60 tasks) and a candidate's table (45 tasks) with long
    // task texts.
    void aufgabentabellen()
    {
        auto schreibe = [&](const QString& name, int zeilen, bool punkte) {
            // The title of the trade area as the file names it (the longest one with long texts).
            const QByteArray titel =
                langeTexte ? kLangerTitel.toLatin1() : QByteArray("Energie- und Gebäudetechnik");
            QByteArray out = "T;01.05.2024 10:00:00\r\nT;GP1;" + titel +
                             ";SOMMER 2024\r\nT;Planung Zeile 1: Schaltplan\r\n"
                             "T;Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe\r\n";
            for (int i = 1; i <= zeilen; ++i) {
                const QByteArray p = punkte ? QByteArray::number(50 + i % 50) : QByteArray();
                out += "W;;" + p + ';' + p + ';' + p + ";" + (i <= 20 ? "5" : "0") + ";;;;;" +
                       lang(QStringLiteral("Aufgabe %1 mit langer Beschreibung").arg(i), 60)
                           .toLatin1() +
                       "\r\n";
            }
            const QString file = tabellen + name;
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(out);
            return file;
        };
        tabellen = root.path() + QStringLiteral("/Tabellen/");
        QDir().mkpath(tabellen);
        serie_ = schreibe(QStringLiteral("Z1_PLANLEER.TAB"), 60, false) + QLatin1Char('\n') +
                 schreibe(QStringLiteral("Z1_PLAN_0815.TAB"), 45, true);
    }

    // "Drucker Setup" (F11): the paper of `e` with its margins on every side, then OK.
    void einrichten(const Einrichtung& e)
    {
        ui->dialogHandlers.push_back([e](QDialog& d) {
            auto* dialog = qobject_cast<QPrintDialog*>(&d);
            EXPECT_TRUE(dialog) << "the system's printer dialog";
            if (!dialog)
                return int(QDialog::Rejected);
            QPrinter* p = dialog->printer();
            p->setPageSize(QPageSize(e.papier));
            p->setPageMargins(QMarginsF(e.rand, e.rand, e.rand, e.rand), QPageLayout::Millimeter);
            return int(QDialog::Accepted);
        });
        main->runCommand(28793);
        ASSERT_TRUE(ui->dialogHandlers.empty()) << "no printer set-up was shown";
    }

    // A print: the menu command opens its window, `bedienen` sets it up and starts the print,
    // whose print dialog writes into `pdf`.
    void drucke(int befehl, const std::function<void(QDialog&)>& bedienen, const QString& pdf)
    {
        drucke([this, befehl]() { main->runCommand(befehl); }, bedienen, pdf);
    }
    // The same with the print window opened by `oeffne`.
    void drucke(const std::function<void()>& oeffne, const std::function<void(QDialog&)>& bedienen,
                const QString& pdf)
    {
        ui->dialogHandlers.push_back([&bedienen, pdf, this](QDialog& d) {
            ui->dialogHandlers.push_front(printtest::answer({"toFile", pdf}));
            bedienen(d);
            return int(QDialog::Accepted);
        });
        oeffne();
        ui->dialogHandlers.clear();
    }

    // The PDF file of the print `name` at the page set-up `e`.
    QString pdfDatei(const Einrichtung& e, const char* name) const
    {
        return root.file(QString::fromLatin1(name).replace(' ', '_') +
                         QString::fromLatin1(e.name).replace(' ', '_') + QStringLiteral(".pdf"));
    }

    // The print `name` at the page set-up `e` into a PDF of its own; its path, or empty when
    // none was written.
    QString druckeIn(const Einrichtung& e, const char* name, int befehl,
                     const std::function<void(QDialog&)>& bedienen)
    {
        return druckeIn(
            e, name, [this, befehl]() { main->runCommand(befehl); }, bedienen);
    }
    // The same with the print's window opened by `oeffne`.
    QString druckeIn(const Einrichtung& e, const char* name, const std::function<void()>& oeffne,
                     const std::function<void(QDialog&)>& bedienen)
    {
        const QString pdf = pdfDatei(e, name);
        drucke(oeffne, bedienen, pdf);
        return QFileInfo::exists(pdf) ? pdf : QString();
    }

    QString serie_;
};

template <class T = QPushButton> void klick(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(QLatin1String(name));
    ASSERT_TRUE(w) << name;
    w->click();
}

// Everything on the pages of `pdf` outside the page less `rand` on every side; empty when
// nothing is. `pages` and `logos` report what was read.
QStringList ausserhalb(const QString& pdf, const QSizeF& papier, double rand, int* pages,
                       int* logos)
{
    QStringList fehler;
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    if (!l.ok)
        return {QStringLiteral("unreadable: ") + l.error};
    const QRectF innen(rand, rand, papier.width() - 2 * rand, papier.height() - 2 * rand);
    for (const pdfprobe::Box& w : l.words)
        if (w.xMin < innen.left() - kToleranz || w.yMin < innen.top() - kToleranz ||
            w.xMax > innen.right() + kToleranz || w.yMax > innen.bottom() + kToleranz)
            fehler << QStringLiteral("page %1: \"%2\" at %3,%4 to %5,%6")
                          .arg(w.page)
                          .arg(w.text)
                          .arg(qRound(w.xMin))
                          .arg(qRound(w.yMin))
                          .arg(qRound(w.xMax))
                          .arg(qRound(w.yMax));
    // A pixel of 72 dpi more: a mark that only touches the margin is no mark beyond it.
    for (const pdfprobe::MarksOutside& m :
         pdfprobe::marksOutside(pdf, innen, kToleranz + 254.0 / 72.0, pages))
        fehler << QStringLiteral("page %1: %2 marks from %3,%4 to %5,%6")
                      .arg(m.page)
                      .arg(m.pixels)
                      .arg(qRound(m.extent.left()))
                      .arg(qRound(m.extent.top()))
                      .arg(qRound(m.extent.right()))
                      .arg(qRound(m.extent.bottom()));
    *logos = int(pdfprobe::imagePages(pdf).size());
    return fehler;
}

} // namespace

TEST_F(EveryPrint, EveryPageKeepsInsideTheMarginsOfTheSetUp)
{
    struct Druck {
        const char* name;
        int befehl;
        std::function<void(QDialog&)> bedienen;
        int seitenMindestens;              // pages the print must break into
        bool logo;                         // its page head carries the logo (or its page a picture)
        std::function<void()> oeffne = {}; // opens its window where no menu command does
    };
    // The group configuration (F3) as its menu command opens it once the login let it.
    const auto konfiguration = [this]() {
        edk::groups::GroupsShell k;
        k.requireRight = [](QWidget*, const QString&, int) { return true; };
        edk::groups::KONFIG(testsupport::context(), main.get(), QStringLiteral("J "), {}, k);
    };
    const Druck faelle[] = {
        {"result list Teil 1", 28785, [](QDialog& d) { klick(d, "PSHDRUCK"); }, 50, true},
        {"result list Teil 2", 28785,
         [](QDialog& d) {
             klick<QCheckBox>(d, "CHK4");
             klick(d, "PSHDRUCK");
         },
         48, true},
        {"routing slip Teil 1", 28787, [](QDialog& d) { klick(d, "OCCPSHDRUCK"); }, 2, true},
        {"routing slip Teil 2", 28787,
         [](QDialog& d) {
             klick<QCheckBox>(d, "ODCCHK4");
             klick(d, "OCCPSHDRUCK");
         },
         1, true},
        {"task tables", 28788,
         [this](QDialog& d) {
             ui->paths = {serie_};
             klick(d, "PSHDRUCKSERIE");
         },
         4, true},
        {"examination report Teil 1 with overview", 28789,
         [](QDialog& d) {
             klick<QCheckBox>(d, "CHK5");
             klick(d, "PSHDRUCK");
         },
         2, true},
        {"examination report Teil 2 with overview", 28789,
         [](QDialog& d) {
             klick<QCheckBox>(d, "CHK4");
             klick<QCheckBox>(d, "CHK5");
             klick(d, "PSHDRUCK");
         },
         2, true},
        {"candidate list with every block", 28791,
         [](QDialog& d) {
             klick(d, "PSHMARK");
             klick(d, "PSHDRUCK");
         },
         10, true},
        {"candidate ranking", 28791,
         [](QDialog& d) {
             klick(d, "PSHMARK");
             klick<QRadioButton>(d, "RDB6");
             klick(d, "PSHDRUCK");
         },
         2, true},
        {"candidates of the candidate window", 28757,
         [](QDialog& d) {
             klick<QRadioButton>(d, "RB1");
             klick(d, "PSHDRUCK");
         },
         2, true},
        {"examiner list", 28799, [](QDialog& d) { klick(d, "PSHDRUCK"); }, 3, true},
        // The group configuration (F3) prints the picture of its window.
        {"group configuration", 0, [](QDialog& d) { klick(d, "PSHDRUCK"); }, 1, true,
         konfiguration},
    };
    for (const Einrichtung& e : kEinrichtungen) {
        SCOPED_TRACE(e.name);
        einrichten(e);
        for (const Druck& d : faelle) {
            SCOPED_TRACE(d.name);
            const QString pdf = d.oeffne ? druckeIn(e, d.name, d.oeffne, d.bedienen)
                                         : druckeIn(e, d.name, d.befehl, d.bedienen);
            ASSERT_FALSE(pdf.isEmpty())
                << log().toStdString() << " dialogs: " << ui->dialogs.size();
            int seiten = 0, logos = 0;
            const QStringList fehler = ausserhalb(pdf, e.groesse, 10.0 * e.rand, &seiten, &logos);
            EXPECT_GE(seiten, d.seitenMindestens);
            EXPECT_TRUE(fehler.isEmpty()) << fehler.size() << " findings:\n"
                                          << fehler.mid(0, 12).join('\n').toStdString();
            if (d.logo) {
                EXPECT_GT(logos, 0) << "no page-head logo";
            }
            ui->boxes.clear();
        }
    }
}

namespace
{

// The first ink of page 1 of `pdf` (rasterised at 254 dpi, a pixel darker than light grey): its
// distance from the paper's left and top edge in tenths of a millimetre. Text, rules and pictures
// alike, since the group configuration prints its window as a picture without words.
QPointF ersteTinte(const QString& pdf)
{
    const QImage bild = pdfprobe::raster(pdf, 1).convertToFormat(QImage::Format_Grayscale8);
    int links = bild.width(), oben = bild.height();
    for (int y = 0; y < bild.height(); ++y) {
        const uchar* zeile = bild.constScanLine(y);
        for (int x = 0; x < bild.width(); ++x)
            if (zeile[x] < 200) {
                links = std::min(links, x);
                oben = std::min(oben, y);
            }
    }
    return QPointF(links, oben);
}

// "Eigenschaften..." of the print dialog: the page set-up dialog takes the paper of `e` with its
// margins on every side, then the print dialog writes into `pdf`. The handlers go to the front,
// as the print dialog is the next dialog to come.
void seiteImDruckdialog(ui::ScriptedUi& ui, const Einrichtung& e, const QString& pdf)
{
    ui.dialogHandlers.push_front([e](QDialog& d) {
        auto* dialog = qobject_cast<QPageSetupDialog*>(&d);
        EXPECT_TRUE(dialog) << "the page set-up of the printer";
        if (!dialog)
            return int(QDialog::Rejected);
        dialog->printer()->setPageSize(QPageSize(e.papier));
        dialog->printer()->setPageMargins(QMarginsF(e.rand, e.rand, e.rand, e.rand),
                                          QPageLayout::Millimeter);
        return int(QDialog::Accepted);
    });
    ui.dialogHandlers.push_front([pdf](QDialog& d) {
        auto* eigenschaften = d.findChild<QPushButton*>(QStringLiteral("printerSettings"));
        EXPECT_TRUE(eigenschaften && eigenschaften->isEnabled()) << "no \"Eigenschaften...\"";
        if (eigenschaften)
            eigenschaften->click();
        return printtest::answer({"toFile", pdf})(d);
    });
}

} // namespace

// The page set-up chosen under "Eigenschaften..." in the print dialog of the print itself (and not
// before with "Drucker Setup") is the page every print lays out on: the paper, and the margins
// that every mark keeps inside. The first ink stands at the chosen left and top margin, no more
// than a few millimetres further in than the result list puts its own.
TEST_F(EveryPrint, EveryPrintLaysOutOnThePageSetUpChosenInItsPrintDialog)
{
    struct Druck {
        const char* name;
        std::function<void()> oeffne; // opens the print's window, or prints where none opens
        std::function<void(QDialog&)> bedienen; // starts the print in that window; none: no window
    };
    const auto klickDruck = [](QDialog& d) { klick(d, "PSHDRUCK"); };
    // The result list first: the others' first ink is measured against it.
    const Druck faelle[] = {
        {"result list Teil 1", [this] { main->runCommand(28785); }, klickDruck},
        {"group configuration",
         [this] {
             edk::groups::GroupsShell k;
             k.requireRight = [](QWidget*, const QString&, int) { return true; };
             edk::groups::KONFIG(testsupport::context(), main.get(), QStringLiteral("J "), {}, k);
         },
         klickDruck},
        {"table browser",
         [this] {
             edk::tools::STDDATAWINDOW w(testsupport::context(), nullptr,
                                         dp + QStringLiteral("PRUEFUNG.DBF"), true);
             EXPECT_TRUE(w.FILEPRINT()) << log().toStdString();
             w.close();
         },
         {}},
    };
    const double toleranz = kToleranz + 254.0 / 72.0;
    for (const Einrichtung& e : kEinrichtungen) {
        SCOPED_TRACE(e.name);
        const double rand = 10.0 * e.rand;
        QPointF liste;
        for (const Druck& d : faelle) {
            SCOPED_TRACE(d.name);
            const QString pdf =
                root.file(QStringLiteral("dialog_") +
                          QString::fromLatin1(d.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                          QString::fromLatin1(e.name).replace(' ', '_') + QStringLiteral(".pdf"));
            if (d.bedienen) {
                ui->dialogHandlers.push_back([&](QDialog& fenster) {
                    seiteImDruckdialog(ui.get(), e, pdf);
                    d.bedienen(fenster);
                    return int(QDialog::Accepted);
                });
            } else {
                seiteImDruckdialog(ui.get(), e, pdf);
            }
            d.oeffne();
            EXPECT_TRUE(ui->dialogHandlers.empty()) << "a dialog was not shown";
            ui->dialogHandlers.clear();
            ASSERT_TRUE(QFileInfo::exists(pdf)) << log().toStdString();
            const pdfprobe::Layout l = pdfprobe::read(pdf);
            ASSERT_TRUE(l.ok) << l.error.toStdString();
            ASSERT_GE(l.pageCount(), 1);
            const QSizeF papier = l.pages.front();
            // The chosen paper, as it lies: the table browser lays it on its side.
            EXPECT_NEAR(std::min(papier.width(), papier.height()), e.groesse.width(), 3);
            EXPECT_NEAR(std::max(papier.width(), papier.height()), e.groesse.height(), 3);
            int seiten = 0, logos = 0;
            const QStringList fehler = ausserhalb(pdf, papier, rand, &seiten, &logos);
            EXPECT_TRUE(fehler.isEmpty()) << fehler.size() << " findings:\n"
                                          << fehler.mid(0, 12).join('\n').toStdString();
            const QPointF tinte = ersteTinte(pdf);
            if (liste.isNull())
                liste = tinte;
            EXPECT_GE(tinte.x(), rand - toleranz);
            EXPECT_GE(tinte.y(), rand - toleranz);
            EXPECT_LE(tinte.x(), std::max(liste.x(), rand) + 40);
            EXPECT_LE(tinte.y(), std::max(liste.y(), rand) + 40);
            ui->boxes.clear();
        }
    }
}

namespace
{

// Ticks "auch gesperrte Daten anzeigen" of the candidate list's window.
void mitGesperrten(QDialog& d)
{
    auto* c = d.findChild<QCheckBox*>(QStringLiteral("CHK20"));
    ASSERT_TRUE(c);
    c->setChecked(true);
}

// Clicks the control `name`, then "PSHDRUCK".
template <class T> std::function<void(QDialog&)> erstKlick(const char* name)
{
    return [name](QDialog& d) {
        klick<T>(d, name);
        klick(d, "PSHDRUCK");
    };
}

class LongTexts : public EveryPrint
{
  protected:
    void SetUp() override
    {
        langeTexte = true;
        EveryPrint::SetUp();
        testsupport::context().runTables().BERUFSLISTE[0] = kLangerTitel;
    }
};

} // namespace

// The longest name, examiner's name and trade-area title the fields hold print whole on every
// print that shows them, at both page set-ups: in a smaller type where their cell is too narrow,
// never over the next cell or the page-head logo.
TEST_F(LongTexts, PrintWholeInsideTheirCellsAndBesideTheLogo)
{
    const QString fachrichtung = QStringLiteral("Fachrichtung ") + kLangerTitel;
    struct Druck {
        const char* name;
        int befehl;
        std::function<void(QDialog&)> bedienen;
        QStringList texte;
    };
    const Druck faelle[] = {
        {"result list Teil 1",
         28785,
         [](QDialog& d) { klick(d, "PSHDRUCK"); },
         {kLangerName, kLangerPruefer, fachrichtung}},
        {"result list Teil 2",
         28785,
         erstKlick<QCheckBox>("CHK4"),
         {kLangerName, kLangerPruefer, fachrichtung}},
        {"routing slip Teil 1", 28787, [](QDialog& d) { klick(d, "OCCPSHDRUCK"); }, {fachrichtung}},
        {"examination report Teil 1 with overview",
         28789,
         erstKlick<QCheckBox>("CHK5"),
         {kLangerName, fachrichtung}},
        {"candidates of the candidate window",
         28757,
         erstKlick<QRadioButton>("RB1"),
         {kLangerName, fachrichtung}},
        {"examiner list", 28799, [](QDialog& d) { klick(d, "PSHDRUCK"); }, {fachrichtung}},
        {"candidate list with every block",
         28791,
         erstKlick<QPushButton>("PSHMARK"),
         {kLangerName, fachrichtung}},
        {"candidate list with the locked records",
         28791,
         [](QDialog& d) {
             mitGesperrten(d);
             klick(d, "PSHDRUCK");
         },
         {kLangerName, QStringLiteral("Datensatz gesperrt"), fachrichtung}},
        {"candidate ranking",
         28791,
         [](QDialog& d) {
             mitGesperrten(d);
             klick<QRadioButton>(d, "RDB6");
             klick(d, "PSHDRUCK");
         },
         {kLangerName, fachrichtung}},
        {"task tables",
         28788,
         [this](QDialog& d) {
             ui->paths = {serie_};
             klick(d, "PSHDRUCKSERIE");
         },
         {kLangerTitel}},
    };
    for (const Einrichtung& e : kEinrichtungen) {
        SCOPED_TRACE(e.name);
        einrichten(e);
        for (const Druck& d : faelle) {
            SCOPED_TRACE(d.name);
            const QString pdf = druckeIn(e, d.name, d.befehl, d.bedienen);
            ASSERT_FALSE(pdf.isEmpty()) << log().toStdString();
            const QStringList fehler = pdfprobe::longTextFaults(pdf, d.texte);
            EXPECT_TRUE(fehler.isEmpty()) << fehler.join('\n').toStdString();
            ui->boxes.clear();
        }
    }
}

// The print button of the capture windows of Teil 1 and Teil 2 opens the result list for the
// candidate shown: the longest name, examiner's name and trade-area title print whole there as
// well, at both page set-ups.
TEST_F(LongTexts, PrintWholeFromTheCaptureWindows)
{
    const QString fachrichtung = QStringLiteral("Fachrichtung ") + kLangerTitel;
    const struct {
        const char* name;
        int befehl; // the menu command that opens the capture window
    } faelle[] = {{"capture window Teil 1", 28752}, {"capture window Teil 2", 28753}};
    for (const Einrichtung& e : kEinrichtungen) {
        SCOPED_TRACE(e.name);
        einrichten(e);
        for (const auto& f : faelle) {
            SCOPED_TRACE(f.name);
            main->runCommand(f.befehl);
            ASSERT_EQ(main->childWindows().size(), 1) << log().toStdString();
            QPointer<QWidget> w = main->childWindows().first();
            w->setAttribute(Qt::WA_DontShowOnScreen);
            // The candidate with the long name by its number.
            auto* nummer = w->findChild<QLineEdit*>(QStringLiteral("SLE2"));
            ASSERT_TRUE(nummer);
            nummer->setFocus();
            QTest::keyClicks(nummer, QStringLiteral("1"));
            QTest::keyClick(nummer, Qt::Key_Return);
            auto* drucken = w->findChild<QPushButton*>(QStringLiteral("PSHDRUCK"));
            ASSERT_TRUE(drucken && drucken->isEnabled()) << log().toStdString();
            const QString pdf = pdfDatei(e, f.name);
            drucke([drucken]() { QTest::mouseClick(drucken, Qt::LeftButton); },
                   [](QDialog& d) { klick(d, "PSHDRUCK"); }, pdf);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_FALSE(w) << "the capture window stays open";
            ASSERT_TRUE(QFileInfo::exists(pdf)) << log().toStdString();
            const QStringList fehler =
                pdfprobe::longTextFaults(pdf, {kLangerName, kLangerPruefer, fachrichtung});
            EXPECT_TRUE(fehler.isEmpty()) << fehler.join('\n').toStdString();
            ui->boxes.clear();
        }
    }
}

// The table browser prints the rows it shows of the candidate table, whose fields are many and
// wide, at A4 landscape, and the record its form shows: every field's name is on a page, no word
// reaches past the margins, and the long name keeps inside its column, whole.
TEST_F(LongTexts, TableBrowserPrintsEveryCellInItsOwnColumn)
{
    edk::tools::STDDATAWINDOW w(testsupport::context(), nullptr,
                                dp + QStringLiteral("PRUEFUNG.DBF"), true);
    w.resize(1000, 600);
    for (const bool formular : {false, true}) {
        SCOPED_TRACE(formular ? "form" : "table");
        if (formular)
            w.VIEWFORM();
        const QString pdf = root.file(formular ? QStringLiteral("tabellenbrowser_formular.pdf")
                                               : QStringLiteral("tabellenbrowser.pdf"));
        ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
        ASSERT_TRUE(w.FILEPRINT()) << log().toStdString();
        int seiten = 0, logos = 0;
        const QStringList fehler = ausserhalb(pdf, QSizeF(2970, 2100), 100, &seiten, &logos);
        EXPECT_TRUE(fehler.isEmpty()) << fehler.size() << " findings:\n"
                                      << fehler.mid(0, 12).join('\n').toStdString();
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok) << l.error.toStdString();
        QSet<QString> woerter;
        for (const pdfprobe::Box& b : l.words)
            woerter.insert(b.text);
        for (int f = 0; f < w.browser().fieldCount(); ++f)
            EXPECT_TRUE(woerter.contains(w.browser().fieldName(f)))
                << w.browser().fieldName(f).toStdString();
        const QStringList lang = pdfprobe::longTextFaults(pdf, {kLangerName});
        EXPECT_TRUE(lang.isEmpty()) << lang.join('\n').toStdString();
    }
    w.close();
}

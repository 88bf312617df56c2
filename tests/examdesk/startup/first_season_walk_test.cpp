// A board's first season end to end through the real windows on a fresh data path: the group
// configuration's defaults of both parts, a CSV import of the Teil-1 and the Teil-2 candidates,
// the points of one candidate typed into the Teil-1 and the Teil-2 capture (opened by their menu
// commands), and the result list of each printed through the print dialog into a PDF that
// pdftotext reads back and whose layout is checked word by word.
#include "common/foundation/print_sample.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/ergebnisliste_layout.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/support/capture_gp1_fixture.h"
#include "support/pdf_probe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using testsupport::context;

namespace
{

const QString kPeriod = QStringLiteral("2024SO"); // the pinned day, 2 May 2024, lies in it

class FirstSeasonWalk : public capturetest::ShellCaptureTest
{
  protected:
    std::unique_ptr<edk::startup::Composition> composition;

    void SetUp() override
    {
        ShellCaptureTest::SetUp();
        edk::startup::installShellServices(*main);
        composition = std::make_unique<edk::startup::Composition>(context());
        context().setTempFolder(root.path() + QStringLiteral("/temp/"));
        context().settings().SName = QStringLiteral("Liberation Sans");
        QDir().mkpath(context().tempFolder());
        // A fresh data path: the tables a new installation makes, no weighting yet, the
        // examiners of the board.
        QDir(dp + QStringLiteral("2024SO")).removeRecursively();
        for (const char* t : {"PRUEFUNG", "PRUEFER", "PARAM"}) {
            QFile::remove(dp + QLatin1String(t) + QStringLiteral(".DBF"));
            ASSERT_TRUE(tables::DAT_CREATE(context(), nullptr, dp + QLatin1String(t)));
        }
        examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
                   {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
                   {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
        ASSERT_TRUE(tables::REINDEX(context(), nullptr, false));
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(testsupport::context());
        if (main)
            edk::startup::removeShellServices(*main);
        composition.reset();
        ShellCaptureTest::TearDown();
    }

    QString log() { return ui->log().join('\n'); }

    static void click(QWidget* w)
    {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton);
    }
    template <class T = QPushButton> static T* c(QWidget& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    static void typeInto(QLineEdit* e, const QString& text)
    {
        ASSERT_TRUE(e);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }

    // F3: "Gruppen-Standard" and "Speichern" for Teil 1, the part box, the same for Teil 2.
    void defaultsOfBothParts(const QString& period = kPeriod)
    {
        edk::groups::KONFIG_WND w(context(), nullptr);
        w.show();
        ui->replies = {ui::Reply::Yes /* create */, ui::Reply::Yes /* overwrite */};
        ASSERT_TRUE(w.SETUP(period)) << log().toStdString();
        for (int part = 1; part <= 2; ++part) {
            if (part == 2)
                click(c<QCheckBox>(w, "CHK2"));
            ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
            click(c(w, "PSHSTANDARD"));
            ui->boxes.clear();
            if (c(w, "PSHSAVE")->isEnabled())
                click(c(w, "PSHSAVE"));
            for (const ui::ShownBox& b : ui->boxes)
                EXPECT_FALSE(b.caption.startsWith(QStringLiteral("Fehler")))
                    << part << ": " << b.text.toStdString();
        }
        ui->replies.clear();
    }

    // The CSV import window reads `file`, links its columns automatically and runs the import
    // through the preview with every row taken.
    void importCsv(edk::imports::CSVIN_WND& w, const QString& file, const QByteArray& content)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        ui->paths = {file, QString()}; // the file; no mapping file
        if (w.modell().geaendert)
            ui->replies = {ui::Reply::No}; // the last file's links are not kept
        click(c(w, "PSHDATEI"));
        ui->replies = {ui::Reply::Yes}; // "Felder automatisch verknüpfen"
        click(c(w, "PSHFELDER"));
        ui->dialogHandlers.push_back([](QDialog& d) {
            auto& p = static_cast<edk::imports::IMPORT_WND&>(d);
            p.timerTick();
            p.findChild<QTreeWidget*>(QStringLiteral("LISTVIEW1"))->selectAll();
            p.PSHOK();
            return p.result();
        });
        click(c(w, "PSHOK"));
        ui->replies.clear();
    }

    // The capture window `command` opens, with the candidate of examination number `pnr`
    // loaded and the board's three examiners typed in.
    template <class W> QPointer<W> openCapture(int command, const QString& pnr)
    {
        main->runCommand(command);
        EXPECT_EQ(main->childWindows().size(), 1) << log().toStdString();
        if (main->childWindows().size() != 1)
            return nullptr;
        QPointer<W> w = qobject_cast<W*>(main->childWindows().first());
        EXPECT_TRUE(w);
        if (!w)
            return w;
        w->setAttribute(Qt::WA_DontShowOnScreen);
        QApplication::setActiveWindow(w);
        QLineEdit* number = c<QLineEdit>(*w, "SLE2");
        number->setFocus();
        QTest::keyClicks(number, pnr);
        QTest::keyClick(number, Qt::Key_Return);
        EXPECT_GT(w->SATZNUMMER(), 0) << log().toStdString();
        const std::pair<const char*, const char*> examiners[] = {
            {"CBEX1", "Lehrer"}, {"CBEX2", "Meister"}, {"CBEX3", "Geselle"}};
        for (const auto& [box, name] : examiners) {
            QLineEdit* e = c<QComboBox>(*w, box)->lineEdit();
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::fromLatin1(name));
        }
        return w;
    }

    // The result list of one candidate through its window, printed into a PDF; the PDF's text.
    QString resultList(int recno, bool part2)
    {
        const QString pdf =
            root.file(part2 ? QStringLiteral("teil2.pdf") : QStringLiteral("teil1.pdf"));
        ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
        edk::printing::DRUCK_WND w(context(), nullptr);
        EXPECT_TRUE(w.SETUP(recno, kPeriod, part2)) << log().toStdString();
        typeInto(c<QLineEdit>(w, "SLE2"), QStringLiteral("Musterstadt"));
        click(c(w, "PSHDRUCK"));
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        EXPECT_TRUE(l.ok) << l.error.toStdString() << log().toStdString();
        // As it comes out of a fresh installation (one task line an area): no word over
        // another, every word of a group block in a row and a cell of its table.
        const printingtest::ListenLayout layout = printingtest::pruefeListenLayout(pdf);
        EXPECT_TRUE(layout.fehler.isEmpty()) << layout.fehler.join('\n').toStdString();
        EXPECT_EQ(layout.tabellen, part2 ? 4 : 5);
        QString all;
        for (int p = 1; p <= l.pageCount(); ++p)
            all += l.pageText(p) + QLatin1Char('\n');
        return all;
    }
};

} // namespace

TEST_F(FirstSeasonWalk, DefaultsImportCaptureAndResultList)
{
    // 1. The group configuration's defaults of both parts.
    defaultsOfBothParts();

    // 2. Two Teil-1 candidates and one Teil-2 candidate (Teil 1 passed with 80 of 100 points)
    //    through the CSV import; the numbers are given automatically.
    {
        edk::imports::CSVIN_WND w(context(), nullptr, &composition->candidates());
        w.modell().pruefVerzoegerung = 0;
        ASSERT_TRUE(w.SETUP());
        w.show();
        importCsv(w, root.file(QStringLiteral("Pruefung_2024SO_T1.csv")),
                  "AVNR;NAME;STRASSE;PLZ;ORT\r\n"
                  "101;Abel;Weg 1;12345;Stadt\r\n"
                  "102;Berg;Weg 2;12345;Stadt\r\n");
        // Teil 2 (ticked by the file's name) leaves the Teil-1 period to the user: the import is
        // refused before a row is written until it is chosen.
        const QString teil2Csv = root.file(QStringLiteral("Pruefung_2024SO_T2.csv"));
        const QByteArray teil2Zeilen = "AVNR;NAME;STRASSE;PLZ;ORT;PP100\r\n"
                                       "103;Cramer;Weg 3;12345;Stadt;80\r\n";
        ui->boxes.clear();
        importCsv(w, teil2Csv, teil2Zeilen);
        EXPECT_TRUE(ui->shown(QStringLiteral("Prüfzeitraum Teil 1"),
                              QStringLiteral("Teil 1 noch nicht gewählt.")))
            << log().toStdString();
        EXPECT_TRUE(ui->shown(QStringLiteral("Fehler !"),
                              QStringLiteral("Der Prüfzeitraum Teil 1 ist nicht gewählt !")))
            << log().toStdString();
        EXPECT_EQ(dbfread(QStringLiteral("PRUEFUNG")).size(), 2);
        ui->dialogHandlers.clear(); // the preview never opened
        // The user picks 2022 WINTER. Without the weighting of that period, which its records
        // would carry, the import is refused too.
        QTest::keyClick(c<QDateEdit>(w, "DTP3"), Qt::Key_Up);
        click(c<QCheckBox>(w, "CHK3"));
        ui->boxes.clear();
        importCsv(w, teil2Csv, teil2Zeilen);
        EXPECT_TRUE(ui->shown(QStringLiteral("Fehler !"),
                              QStringLiteral("Für den Prüfzeitraum Teil 1 (2022WI)")))
            << log().toStdString();
        EXPECT_EQ(dbfread(QStringLiteral("PRUEFUNG")).size(), 2);
        ui->dialogHandlers.clear();
        // The board lays down that period in the group configuration, and the import runs.
        defaultsOfBothParts(QStringLiteral("2022WI"));
        importCsv(w, teil2Csv, teil2Zeilen);
        ui->replies = {ui::Reply::No}; // the links are not kept in a structure file
        click(c(w, "PSHCANCEL"));
    }
    const QJsonArray imported = dbfread(QStringLiteral("PRUEFUNG"));
    ASSERT_EQ(imported.size(), 3) << log().toStdString();
    EXPECT_EQ(imported[0].toObject()["JAHR"].toString(), kPeriod);
    EXPECT_EQ(imported[2].toObject()["JAHR_G"].toString(), kPeriod);
    const QString pnr1 = imported[0].toObject()["PNR"].toString().trimmed();
    const QString pnr2 = imported[2].toObject()["PNR_G"].toString().trimmed();

    // 3. GP1: Abel gets 80 points from every examiner in every group.
    {
        QPointer<edk::gp1::ERFGP1_WND> w = openCapture<edk::gp1::ERFGP1_WND>(28752, pnr1);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->SATZNUMMER(), 1);
        for (int g = 1; g <= w->TAB()->count(); ++g) {
            w->TAB()->setCurrentIndex(g - 1);
            for (int n = 1; n <= 3; ++n)
                typeInto(qobject_cast<QLineEdit*>(w->seite(g)->feld(n)), QStringLiteral("80"));
        }
        click(c(*w, "PSHSAVE"));
        EXPECT_FALSE(w->modell().eingabe().pending()) << log().toStdString();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_TRUE(main->childWindows().isEmpty());
        delete w.data();
    }
    // Every group 80 %: the part gives 80 of 100 points, 24 at its 30 %, grade 3.
    const QJsonObject abel = record(1);
    EXPECT_EQ(abel["PP100"].toString().trimmed(), "80,000") << log().toStdString();
    EXPECT_EQ(abel["PP"].toString().trimmed(), "24");

    // 4. GP2: Cramer gets 80 points from every examiner in every area and the Fachgespräch.
    {
        QPointer<edk::gp2::ERFGP2_WND> w = openCapture<edk::gp2::ERFGP2_WND>(28753, pnr2);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->SATZNUMMER(), 3);
        auto* tabs = c<QTabWidget>(*w, "TC2");
        for (int a = 1; a <= tabs->count(); ++a) {
            tabs->setCurrentIndex(a - 1);
            for (int n : a == 1 ? std::vector<int>{1, 2, 3, 16, 17, 18} : std::vector<int>{1, 2, 3})
                typeInto(qobject_cast<QLineEdit*>(w->seite(a)->feld(n)), QStringLiteral("80"));
        }
        click(c(*w, "PSHSAVE"));
        EXPECT_FALSE(w->modell().eingabe().pending()) << log().toStdString();
        QTest::keyClick(w, Qt::Key_Escape);
        EXPECT_FALSE(w && w->isVisible()) << log().toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main->childWindows().isEmpty());
        delete w.data();
    }
    // Every area 80 %: 56 points at the part's 70 %, with Teil 1's 24 the whole 80, passed.
    const QJsonObject cramer = record(3);
    EXPECT_EQ(cramer["PP_G"].toString().trimmed(), "56") << log().toStdString();
    EXPECT_EQ(cramer["OK"].toString(), "T");

    // 5. The result lists, each with the candidate's head, points and grade.
    const QString teil1 = resultList(1, false);
    for (const char* s :
         {"Gesellenprüfung Teil 1\nFachrichtung Beruf Eins\nSOMMER 2024\nName: Abel\n"
          "Prüf-Nr: 1\n",
          "80,00\n24,00 Punkte bei 30,0 %\nNote\n3\n"})
        EXPECT_TRUE(teil1.contains(QString::fromUtf8(s))) << s << "\n" << teil1.toStdString();
    const QString teil2 = resultList(3, true);
    for (const char* s :
         {"Gesellenprüfung Teil 2\nFachrichtung Beruf Eins\nSOMMER 2024\nName: Cramer\n"
          "Prüf-Nr: 1\n",
          "Anrechnung zur Gesellenprüfung\n56,00 bei 70 %\n",
          "Anrechnung zur Gesellenprüfung aus Teil 1\n24,00 bei 30 %\n",
          "Gesamtergebnis der Gesellenprüfung\n80,00 bei 100 %\n"
          "Gesamt-Note der Gesellenprüfung\n3\n",
          "Die Prüfung ist bestanden !"})
        EXPECT_TRUE(teil2.contains(QString::fromUtf8(s))) << s << "\n" << teil2.toStdString();
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler"))) << log().toStdString();
}

// The print windows that close after their print ("Fenster nach Druck schließen"): the task-table
// window (the table on show and a series of table files) and the routing-slip window. A print
// dialog that is cancelled leaves the window open and as it was, ticked or not; a print that
// went out closes the ticked window and leaves the unticked one open.
#include "common/foundation/print_sample.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/startup/tasktables_window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

namespace
{

// What a window shows: the text of every field, label and combo box, the state of every check
// box and every cell of its lists, each under its object name.
QStringList zustand(const QWidget& w)
{
    QStringList out;
    for (const QLineEdit* e : w.findChildren<QLineEdit*>())
        out << e->objectName() + QLatin1Char('=') + e->text();
    for (const QLabel* l : w.findChildren<QLabel*>())
        out << l->objectName() + QLatin1Char('=') + l->text();
    for (const QComboBox* c : w.findChildren<QComboBox*>())
        out << c->objectName() + QLatin1Char('=') + c->currentText();
    for (const QCheckBox* c : w.findChildren<QCheckBox*>())
        out << c->objectName() + (c->isChecked() ? QStringLiteral("=an") : QStringLiteral("=aus"));
    for (const QAbstractItemView* v : w.findChildren<QAbstractItemView*>()) {
        const QAbstractItemModel* m = v->model();
        if (!m)
            continue;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                out << v->objectName() + QStringLiteral("[%1,%2]=").arg(r).arg(c) +
                           m->index(r, c).data().toString();
    }
    return out;
}

} // namespace

TEST_F(TasktablesWindow, ACancelledPrintLeavesThePrintWindowOpenAsItWas)
{
    // The weighting of the period, which the routing slip checks before its print dialog.
    makeTable(table(QStringLiteral("2024SO")), standardRecords());
    // The empty table of the row the window opens for, saved before: the window shows it with
    // nothing unsaved. And a table file of the series.
    schreibe(tabellen + QStringLiteral("24SO1GP1_Planung_59_LEER.TAB"),
             tabelle({{{"", "", "", "5", "Aufgabe eins"}}, {{"", "", "", "5", "Aufgabe zwei"}}}));
    const QString serie = tabellen + QStringLiteral("Z1_PLANLEER.TAB");
    schreibe(serie, tabelle({{{"", "", "", "5", "Aufgabe aus der Datei"}}}));
    const bool gemerkt = testsupport::merkwerte().CHK6_MERKER;
    const auto zurueck = qScopeGuard([&] { testsupport::merkwerte().CHK6_MERKER = gemerkt; });

    enum class Fenster { Tabelle, Serie, Laufzettel };
    const struct {
        const char* was;
        Fenster fenster;
        bool angehakt; // "Fenster nach Druck schließen"
        bool gedruckt; // the print dialog is confirmed with a file, else cancelled
    } faelle[] = {
        {"task table, ticked, cancelled", Fenster::Tabelle, true, false},
        {"task table, unticked, cancelled", Fenster::Tabelle, false, false},
        {"task table, ticked, printed", Fenster::Tabelle, true, true},
        {"task table, unticked, printed", Fenster::Tabelle, false, true},
        {"task-table series, ticked, cancelled", Fenster::Serie, true, false},
        {"task-table series, unticked, cancelled", Fenster::Serie, false, false},
        {"task-table series, ticked, printed", Fenster::Serie, true, true},
        {"routing slip, ticked, cancelled", Fenster::Laufzettel, true, false},
        {"routing slip, unticked, cancelled", Fenster::Laufzettel, false, false},
        {"routing slip, ticked, printed", Fenster::Laufzettel, true, true},
        {"routing slip, unticked, printed", Fenster::Laufzettel, false, true},
    };
    int n = 0;
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        testsupport::merkwerte().CHK6_MERKER = f.angehakt;
        ui->boxes.clear();
        const QString pdf = root.file(QStringLiteral("druck%1.pdf").arg(++n));
        if (f.gedruckt)
            ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
        else
            ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
        std::unique_ptr<edk::printing::DRUCKLZ_WND> lz;
        QDialog* fenster = nullptr;
        if (f.fenster == Fenster::Laufzettel) {
            lz = std::make_unique<edk::printing::DRUCKLZ_WND>(testsupport::context(),
                                                              testsupport::merkwerte(), nullptr);
            ASSERT_TRUE(lz->SETUP());
            lz->show();
            fenster = lz.get();
        } else if (f.fenster == Fenster::Serie) {
            // The series prints from the window the menu opens.
            w = std::make_unique<SLEGRP_WND>(testsupport::context(), testsupport::merkwerte(),
                                             nullptr);
            ASSERT_TRUE(w->SETUP(nullptr, QStringLiteral("Test")));
            w->show();
            ASSERT_TRUE(w->button("PSHDRUCKSERIE")->isEnabled());
            fenster = w.get();
        } else {
            oeffne("SLE4");
            ASSERT_FALSE(w->changed());
            ASSERT_EQ(w->zeilen().size(), 2u);
            fenster = w.get();
        }
        ASSERT_TRUE(fenster->isVisible());
        const QStringList vorher = zustand(*fenster);
        const bool vorherGeaendert = w && w->changed();

        if (f.fenster == Fenster::Laufzettel) {
            lz->PSHDRUCK();
        } else if (f.fenster == Fenster::Serie) {
            ui->paths = {serie};
            w->button("PSHDRUCKSERIE")->click();
        } else {
            w->button("PSHDRUCK")->click();
        }
        pump();
        EXPECT_TRUE(ui->dialogHandlers.empty())
            << "no print dialog was shown: " << ui->log().join('\n').toStdString();
        ui->dialogHandlers.clear();
        EXPECT_EQ(QFileInfo::exists(pdf), f.gedruckt) << ui->log().join('\n').toStdString();
        EXPECT_EQ(fenster->isVisible(), !(f.angehakt && f.gedruckt));
        if (!f.gedruckt) {
            EXPECT_EQ(zustand(*fenster), vorher);
            if (w) {
                EXPECT_EQ(w->changed(), vorherGeaendert);
            }
        }
        if (lz)
            lz->hide();
        if (w)
            w->hide();
        w.reset();
    }
}

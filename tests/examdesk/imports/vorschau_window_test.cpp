// The CSV preview window offscreen, owned by a stand-in of the CSV import run that takes the
// rows through CSVDATEN.
#include "examdesk/imports/Window_IMPORT.h"

#include "common/foundation/Globals.h"
#include "common/tables/Funktionen_Datei.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "ui_Import_wnd.h"

#include <QDate>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace edk::imports;

namespace
{

class TestOwner : public QWidget, public CsvDatenEmpfaenger
{
  public:
    void CSVDATEN(const CsvZeilen& z) override
    {
        erhalten = z;
        ++aufrufe;
    }
    CsvZeilen erhalten;
    int aufrufe = 0;
};

const QStringList kSpalten = {"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "GEBDATUM"};
// The check of the candidate table as the program creates it.
tables::Importwerte pruefung()
{
    return {tables::DBSTRUC_PRUEFUNG(), sys::CodePage::Oem850};
}

CsvZeilen rows(const QString& dritteAvnr = "3333")
{
    return {{"2222", "Bert", "Weg 2", "22222", "B-Dorf", QDate(2004, 2, 2)},
            {"1111", "Anna", "Weg 1", "11111", "A-Dorf", QDate(2003, 1, 1)},
            {dritteAvnr, "Carl", "Weg 3", "33333", "C-Dorf", QDate(2005, 3, 3)}};
}

void clickRow(QTreeWidget* lv, int row, Qt::KeyboardModifiers mod = Qt::NoModifier)
{
    const QRect r = lv->visualItemRect(lv->topLevelItem(row));
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, mod, r.center());
    QCoreApplication::processEvents();
}

class ImportsPreviewWindow : public ::testing::Test
{
  protected:
    edk::RunContext& context = testsupport::context();
    ui::ScopedUi ui;
    TestOwner owner;

    void SetUp() override { context.setUi(&ui.get()); }
};

TEST_F(ImportsPreviewWindow, OpensChecksAndHandsBackTheSelectedRowsInListOrder)
{
    CsvZeilen data = rows();
    edk::CancelToken abbruch;
    IMPORT_WND w(context, &owner, kPruefVerzoegerungMs, &abbruch);
    abbruch.request();
    ASSERT_TRUE(w.SETUP(kSpalten, data, "2", pruefung()));
    EXPECT_FALSE(abbruch.requested());
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
    EXPECT_EQ(ui->boxes[0].text, "Der nachfolgende Dialog ist noch in der Erprobungsphase !\r\n"
                                 "Bitte melden Sie mir umgehend auftretende Fehler.");
    auto& f = w.form();
    EXPECT_EQ(f.PSHSELEKT->text(), "ALLE Prüflinge selektierem");
    EXPECT_FALSE(f.PSHOK->isEnabled());
    EXPECT_EQ(f.TXT101->text(), "3");
    EXPECT_EQ(f.TXT103->text(), "2");
    EXPECT_EQ(f.LISTVIEW1->topLevelItemCount(), 3);
    EXPECT_EQ(f.LISTVIEW1->headerItem()->text(5), "GEBDATUM");
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(5), "02.02.2004");
    EXPECT_TRUE(w.timer().isActive());
    EXPECT_EQ(w.timer().interval(), 1000);

    w.timerTick();
    EXPECT_FALSE(w.timer().isActive());
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_EQ(f.PSHSELEKT->text(), "RESET Auswahl");
    EXPECT_EQ(f.TXT102->text(), "3");

    w.show();
    // One row chosen, then a sort by NAME through the column head: the same candidate stays
    // chosen at its new place ("markiert 1 von 3").
    QHeaderView* h = f.LISTVIEW1->header();
    const auto kopfKlick = [&](int spalte) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(spalte) + 5, h->height() / 2));
    };
    clickRow(f.LISTVIEW1, 0); // Bert
    ASSERT_EQ(f.TXT102->text(), "1");
    kopfKlick(1);
    EXPECT_EQ(data[0][1].toString(), "Anna");
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(1), "Anna");
    const QModelIndexList gewaehlt = f.LISTVIEW1->selectionModel()->selectedRows();
    ASSERT_EQ(gewaehlt.size(), 1);
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(gewaehlt[0].row())->text(1), "Bert");
    EXPECT_EQ(f.TXT102->text(), "1");
    EXPECT_TRUE(f.PSHOK->isEnabled());

    // All rows chosen (the toggle twice), then a sort by AVNR: all stay chosen.
    f.PSHSELEKT->click();
    f.PSHSELEKT->click();
    ASSERT_EQ(f.TXT102->text(), "3");
    kopfKlick(0);
    EXPECT_EQ(f.LISTVIEW1->selectionModel()->selectedRows().size(), 3);
    EXPECT_EQ(f.TXT102->text(), "3");
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_EQ(f.PSHSELEKT->text(), "RESET Auswahl");

    // Click row 3, ctrl-click row 1: the import takes them in list order.
    clickRow(f.LISTVIEW1, 2);
    clickRow(f.LISTVIEW1, 0, Qt::ControlModifier);
    EXPECT_EQ(f.TXT102->text(), "2");
    EXPECT_EQ(f.TXT104->text(), "1");
    EXPECT_EQ(f.TXT105->text(), "Anna");
    ASSERT_TRUE(f.PSHOK->isEnabled());
    QTest::keyClick(f.LISTVIEW1, Qt::Key_End);
    EXPECT_EQ(f.TXT104->text(), "3");
    EXPECT_EQ(f.TXT105->text(), "Carl");
    // The keys moved the selection; the import takes what is selected when it runs.
    clickRow(f.LISTVIEW1, 2);
    clickRow(f.LISTVIEW1, 0, Qt::ControlModifier);
    f.PSHOK->click();
    EXPECT_EQ(w.result(), IMPORT_WND::Ausfuehren);
    ASSERT_EQ(owner.erhalten.size(), 2u);
    EXPECT_EQ(owner.erhalten[0][1].toString(), "Anna");
    EXPECT_EQ(owner.erhalten[1][1].toString(), "Carl");
}

TEST_F(ImportsPreviewWindow, FaultsAndEmptyClicksAndEscape)
{
    CsvZeilen data = rows("12");
    edk::CancelToken abbruch;
    IMPORT_WND w(context, &owner, kPruefVerzoegerungMs, &abbruch);
    w.SETUP(kSpalten, data, "1", pruefung());
    w.show();
    w.timerTick();
    auto& f = w.form();
    EXPECT_FALSE(f.PSHOK->isEnabled());
    EXPECT_FALSE(f.PSHSELEKT->isEnabled());
    EXPECT_TRUE(f.MLE1->toPlainText().contains("Zeile >3< Spalte >AVNR< min. 4 Zeichen zwingend"));
    ASSERT_EQ(f.LISTVIEW1->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(f.LISTVIEW1->selectionModel()->selectedRows()[0].row(), 2);

    // A click below the rows leaves nothing selected: the box asks why.
    QTest::mouseClick(f.LISTVIEW1->viewport(), Qt::LeftButton, {},
                      QPoint(5, f.LISTVIEW1->viewport()->height() - 3));
    QCoreApplication::processEvents();
    EXPECT_TRUE(ui->shown("Hinweis", "Warum klicken Sie in ein leeres Feld ?"));
    EXPECT_EQ(f.TXT102->text(), "0");

    abbruch.request();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(w.result(), IMPORT_WND::Abbrechen);
    EXPECT_FALSE(abbruch.requested());
    EXPECT_EQ(owner.aufrufe, 0);
}

// Given the file line of each row, the findings name a row by its line, before and after a
// sort has moved it to the top of the list.
TEST_F(ImportsPreviewWindow, FindingsNameTheFileLineAlsoAfterASort)
{
    CsvZeilen data = rows("0");
    IMPORT_WND w(context, &owner);
    w.SETUP(kSpalten, data, "1", pruefung(), {2, 4, 7});
    w.show();
    w.timerTick();
    auto& f = w.form();
    EXPECT_TRUE(f.MLE1->toPlainText().contains("Zeile >7< Spalte >AVNR< min. 4 Zeichen zwingend"))
        << f.MLE1->toPlainText().toStdString();
    QHeaderView* h = f.LISTVIEW1->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
    QCoreApplication::processEvents();
    ASSERT_EQ(data[0][1].toString(), "Carl");
    EXPECT_TRUE(f.MLE1->toPlainText().contains("Zeile >7< Spalte >AVNR< min. 4 Zeichen zwingend"))
        << f.MLE1->toPlainText().toStdString();
    EXPECT_FALSE(f.MLE1->toPlainText().contains("Zeile >1<"));
}

TEST_F(ImportsPreviewWindow, TheRunReachesThePreviewThroughCsvVorschau)
{
    struct Case {
        bool ausfuehren;
        int erwartet;
        size_t zeilen;
    };
    for (const Case c : {Case{true, 1, 3}, Case{false, 2, 0}}) {
        CsvZeilen data = rows();
        TestOwner run;
        ui->dialogHandlers.push_back([c](QDialog& d) {
            auto& w = static_cast<IMPORT_WND&>(d);
            w.timerTick();
            c.ausfuehren ? w.PSHOK() : w.PSHCANCEL();
            return w.result();
        });
        EXPECT_EQ(CSVVORSCHAU(context, &run, kSpalten, data, "1", pruefung()), c.erwartet);
        EXPECT_EQ(run.erhalten.size(), c.zeilen);
    }
}

} // namespace

// Sorts by one column after another move every line with its row: each line shows its row's
// values, and the chosen candidates (runs of rows and single ones) stay chosen wherever they go.
// Every row chosen in the list itself counts as chosen.
TEST_F(ImportsPreviewWindow, SortsMoveEveryLineWithItsRowAndKeepTheChosenRows)
{
    const QStringList namen = {"Gina", "Anna", "Egon", "Carl", "Fritz", "Bert", "Dora"};
    CsvZeilen data;
    for (int i = 0; i < int(namen.size()); ++i)
        data.push_back({QString::number(7000 - i * 37 % 100), namen[i],
                        QStringLiteral("Weg %1").arg((i * 3) % 7), QStringLiteral("1111%1").arg(i),
                        QStringLiteral("Ort"), QDate(2000 + (i * 5) % 7, 1, 1)});
    IMPORT_WND w(context, &owner, 0);
    ASSERT_TRUE(w.SETUP(kSpalten, data, "1", pruefung()));
    w.timerTick();
    w.show();
    auto& f = w.form();
    QTreeWidget* lv = f.LISTVIEW1;
    // Two runs and a single row: Gina, Anna; Carl; Bert, Dora.
    clickRow(lv, 0);
    for (int r : {1, 3, 5, 6})
        clickRow(lv, r, Qt::ControlModifier);
    ASSERT_EQ(f.TXT102->text(), "5");
    const QStringList gewaehlt = {"Anna", "Bert", "Carl", "Dora", "Gina"};
    QHeaderView* h = lv->header();
    for (int spalte : {1, 5, 2, 0, 3, 1}) {
        SCOPED_TRACE(spalte);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(spalte) + 5, h->height() / 2));
        ASSERT_EQ(lv->topLevelItemCount(), int(data.size()));
        QStringList jetzt;
        for (int r = 0; r < lv->topLevelItemCount(); ++r) {
            for (int c = 0; c < int(kSpalten.size()); ++c)
                EXPECT_EQ(lv->topLevelItem(r)->text(c), zellenText(data[size_t(r)][c]))
                    << r << " " << c;
            if (lv->selectionModel()->isRowSelected(r, QModelIndex()))
                jetzt << lv->topLevelItem(r)->text(1);
        }
        for (int r = 1; r < int(data.size()); ++r)
            EXPECT_FALSE(csvWertKleiner(data[size_t(r)][spalte], data[size_t(r - 1)][spalte]));
        jetzt.sort();
        EXPECT_EQ(jetzt, gewaehlt);
        EXPECT_EQ(f.TXT102->text(), "5");
    }
    lv->selectAll(); // Ctrl+A
    QTest::mouseRelease(lv->viewport(), Qt::LeftButton, {}, QPoint(1, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.TXT102->text(), "7");
    f.PSHOK->click();
    EXPECT_EQ(owner.erhalten.size(), data.size());
}

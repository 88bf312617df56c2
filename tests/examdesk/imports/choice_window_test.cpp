// The import windows with a choice "alle Daten übernehmen" / "nur markierte übernehmen", offscreen:
// the choice they show, the marked count and "Ausführen" agree after every change (a file read,
// a sort by a column head, a click into the empty part of the list).
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/support/imports_fixture.h"
#include "ui_DBFIn_wnd.h"
#include "ui_PunkteImp_wnd.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace edk::imports;
using importstest::Satz;

namespace
{

class ImportsChoiceWindows : public importstest::ImportsTest
{
  protected:
    // Every state the window shows must be one the run would act on as shown.
    template <class Form> void stimmt(Form& f, const QString& markiert, const std::string& wann)
    {
        SCOPED_TRACE(wann);
        EXPECT_EQ(f.TXT102->text(), markiert);
        const bool alle = markiert == f.TXT101->text() && markiert != "0";
        EXPECT_EQ(f.RB1->isChecked(), alle);
        EXPECT_EQ(f.RB2->isChecked(), !alle && markiert != "0");
        EXPECT_EQ(f.PSHOK->isEnabled(), markiert != "0");
        int gewaehlt = 0;
        for (int i = 0; i < f.LISTVIEW1->topLevelItemCount(); ++i)
            gewaehlt += f.LISTVIEW1->selectionModel()->isRowSelected(i, {}) ? 1 : 0;
        EXPECT_EQ(QString::number(gewaehlt), markiert);
    }

    // Reads the file, sorts by the name column, clicks one row, sorts again, clicks into the
    // empty part of the list.
    template <class Window> void durchgehen(const QString& datei)
    {
        context.settings().SichPath = aus;
        Window w(context, nullptr, gruppen);
        auto& f = w.form();
        w.resize(900, 700);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        ui->paths.push_back(datei);
        f.PSHDATEI->click();
        ASSERT_EQ(f.TXT101->text(), "3") << ui->log().join("\n").toStdString();
        stimmt(f, "3", "after the file is read");

        QHeaderView* h = f.LISTVIEW1->header();
        const auto kopf = [&](int spalte) {
            QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                              QPoint(h->sectionViewportPosition(spalte) + 5, h->height() / 2));
            QCoreApplication::processEvents();
        };
        kopf(0);
        stimmt(f, "3", "after a sort with every row marked");

        QTreeWidget* lv = f.LISTVIEW1;
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                          lv->visualItemRect(lv->topLevelItem(2)).center());
        QCoreApplication::processEvents();
        stimmt(f, "1", "after one row is clicked");
        const QString gewaehlt = lv->topLevelItem(2)->text(0);
        kopf(1);
        stimmt(f, "1", "after a sort with one row marked");
        for (int i = 0; i < lv->topLevelItemCount(); ++i)
            EXPECT_EQ(lv->selectionModel()->isRowSelected(i, {}),
                      lv->topLevelItem(i)->text(0) == gewaehlt);

        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                          QPoint(10, lv->viewport()->height() - 5));
        QCoreApplication::processEvents();
        stimmt(f, "0", "after a click into the empty part of the list");
        EXPECT_TRUE(ui->shown("Hinweis", "Warum klicken Sie in ein leeres Feld ?"));
        f.RB1->click();
        stimmt(f, "3", "after \"alle Daten übernehmen\" is clicked");
    }

    std::vector<Satz> saetze() const
    {
        std::vector<Satz> recs;
        for (int i = 1; i <= 3; ++i)
            recs.push_back({{"AVNR", QString::number(1000 + 7 * (i % 3))},
                            {"NAME", QStringLiteral("Name %1").arg(4 - i)},
                            {"BERUF", "1"},
                            {"JAHR", "2024SO"},
                            {"PNR", QStringLiteral("0000%1").arg(i)},
                            {"PP", "12,00"}});
        return recs;
    }
};

TEST_F(ImportsChoiceWindows, DbfImportOfCandidates)
{
    makePruefung({});
    pyDbf(aus + "KOPIE.DBF", "fp", saetze());
    durchgehen<DBFIN_WND>(aus + "KOPIE.DBF");
}

TEST_F(ImportsChoiceWindows, PointsImport)
{
    makePruefung({});
    pyDbf(aus + "PKT_T1.DBF", "fp", saetze());
    durchgehen<PUNKTEIMP_WND>(aus + "PKT_T1.DBF");
}

} // namespace

// A date field that refuses its text stops the save, run, print or OK its window starts next:
// the command names the field and does nothing else, in every window with date fields. Each case
// types a text the field refuses, moves to the command's button and presses it, as a user who
// clicks a button right after typing does.
#include "certdesk/Context.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Datumsfeld.h"
#include "examdesk/admin/Window_INTUP.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/printing/Window_STATISTIK.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/group_services_fake.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_PLAUSIB.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"
#include "forms/open_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <utility>

namespace
{

// The neighbouring areas' stand-ins some windows take, alive as long as a case.
struct Nachbarn {
    edk::groupstest::FakeGroupServices groups;
    edk::candidatestest::FakeCandidateServices candidates;
    std::unique_ptr<edk::certdesk::Context> certdesk;
};

using Bauer = std::function<std::unique_ptr<QWidget>(edk::RunContext&, Nachbarn&, QWidget*)>;

template <class Window> Bauer einfach()
{
    return [](edk::RunContext& c, Nachbarn&, QWidget* owner) -> std::unique_ptr<QWidget> {
        return std::make_unique<Window>(c, owner);
    };
}

struct Fall {
    const char* fenster;
    Bauer bauen;
    const char* feld;  // the date field typed into
    const char* knopf; // the button that starts the command
};

const Fall kFaelle[] = {
    {"F7_birthday_save",
     [](edk::RunContext& c, Nachbarn&, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::candidates::SUCH_WND>(c, edk::candidates::Neighbours{}, o);
     },
     "DTP1", "PSHSAVE"},
    {"F7_list_year_print",
     [](edk::RunContext& c, Nachbarn&, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::candidates::SUCH_WND>(c, edk::candidates::Neighbours{}, o);
     },
     "DTP3", "PSHDRUCK"},
    {"PRZU_save",
     [](edk::RunContext& c, Nachbarn&, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::candidates::PRZU_WND>(c, nullptr, o);
     },
     "DTP2", "PSHSAVE"},
    {"repetition_ok", einfach<edk::candidates::WIEDER_WND>(), "DTP1", "PSHOK"},
    {"database_tools_period_change",
     [](edk::RunContext& c, Nachbarn& n, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::tools::TOOL_WND>(c, n.groups, o);
     },
     "DTP2", "PSHOK"},
    {"database_tools_period_delete",
     [](edk::RunContext& c, Nachbarn& n, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::tools::TOOL_WND>(c, n.groups, o);
     },
     "DTP1", "PSHDELZEITRAUM"},
    {"GP1_capture_search",
     [](edk::RunContext& c, Nachbarn& n, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::gp1::ERFGP1_WND>(c, testsupport::merkwerte(), n.groups,
                                                       n.candidates, o);
     },
     "DTP2", "PSHSUCH"},
    {"GP2_capture_save",
     [](edk::RunContext& c, Nachbarn& n, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::gp2::ERFGP2_WND>(c, testsupport::merkwerte(), n.groups,
                                                       n.candidates, o);
     },
     "DTP2", "PSHSAVE"},
    {"group_configuration_save", einfach<edk::groups::KONFIG_WND>(), "DTP1", "PSHSAVE"},
    {"group_configuration_fetch", einfach<edk::groups::KONFIG_WND>(), "DTP1", "PSHHOLE"},
    {"paths_save", einfach<edk::admin::PFAD_WND>(), "DTP5", "PSHSAVE"},
    {"internet_setup_download", einfach<edk::admin::INTUP_WND>(), "DTP1", "PSHSAVE"},
    {"plausibility_check", einfach<edk::tools::PLAUS_WND>(), "DTP1", "PSHOK"},
    {"CSV_import", einfach<edk::imports::CSVIN_WND>(), "DTP4", "PSHOK"},
    {"ODAV_import", einfach<edk::imports::ODAIN_WND>(), "DTP3", "PSHOK"},
    {"CSV_export", einfach<edk::printing::ERGEB_WND>(), "ODCDTP1", "OCCPSHOK"},
    {"ESCAPE_export", einfach<edk::escape::ESCOUT_WND>(), "DTP1", "PSHOK"},
    {"ODAV_export", einfach<edk::escape::OUT_ODAV_WND>(), "DTP2", "PSHOK"},
    {"xHandwerk_export", einfach<edk::xhw::BUE_WND>(), "DTP2", "PSHOK"},
    {"routing_slip",
     [](edk::RunContext& c, Nachbarn&, QWidget* o) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::printing::DRUCKLZ_WND>(c, testsupport::merkwerte(), o);
     },
     "ODCDTP2", "OCCPSHDRUCK"},
    {"report_sheet", einfach<edk::printing::STAT_WND>(), "DTP2", "PSHDRUCK"},
    {"candidate_list", einfach<edk::printing::PLISTE_WND>(), "DTP1", "PSHDRUCK"},
    {"result_lists", einfach<edk::printing::DRUCK_WND>(), "DTP2", "PSHDRUCK"},
    {"certdesk_print",
     [](edk::RunContext& c, Nachbarn& n, QWidget*) -> std::unique_ptr<QWidget> {
         n.certdesk = std::make_unique<edk::certdesk::Context>(c);
         return std::make_unique<edk::certdesk::DRUCK_WND>(*n.certdesk);
     },
     "DTP2", "PSHDRUCK"},
};

void PrintTo(const Fall& f, std::ostream* os)
{
    *os << f.fenster;
}

class DateRefusal : public formstest::OpenWindowTest, public ::testing::WithParamInterface<Fall>
{
};

TEST_P(DateRefusal, StopsTheCommandAndNamesTheField)
{
    const Fall& f = GetParam();
    Nachbarn nachbarn;
    std::unique_ptr<QWidget> fenster =
        oeffnen([&](QWidget* o) { return f.bauen(testsupport::context(), nachbarn, o); });
    auto* feld = fenster->findChild<edk::Datumsfeld*>(QString::fromLatin1(f.feld));
    auto* knopf = fenster->findChild<QAbstractButton*>(QString::fromLatin1(f.knopf));
    ASSERT_TRUE(feld && knopf);
    ASSERT_FALSE(feld->accessibleName().isEmpty());
    // The field as the user meets it: open for input, showing a date of its own.
    feld->setEnabled(true);
    feld->setVisible(true);
    const QDate vorher = feld->date();
    // A year field gets too few digits, a full date a day the month has not.
    const bool jahr = feld->displayFormat() == QLatin1String("yyyy");
    const QString text = jahr ? QStringLiteral("208") : QStringLiteral("31022004");
    ui->boxes.clear();
    feld->setFocus();
    QTest::keyClicks(feld, text);
    knopf->setFocus();
    Q_EMIT knopf->clicked(false);
    QCoreApplication::processEvents();

    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        ui->boxes[0].text.contains(QLatin1Char('-') + feld->accessibleName() + QLatin1Char('-')))
        << ui->boxes[0].text.toStdString();
    EXPECT_TRUE(ui->boxes[0].text.contains(text));
    EXPECT_EQ(feld->date(), vorher);
    EXPECT_TRUE(fenster->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), feld);

    // A date typed again ends the refusal: the next command is not stopped by the field.
    feld->setFocus();
    QTest::keyClicks(feld, vorher.toString(feld->displayFormat()));
    QTest::keyClick(feld, Qt::Key_Tab);
    EXPECT_TRUE(feld->abgelehnt().isEmpty());
    ui->boxes.clear();
    EXPECT_TRUE(edk::datumsfelderGenommen(*fenster, ui.get()));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
}

// Return in a date field takes the date (or refuses the text) and presses no button of the
// window, in each date field of every window: untouched, after a date typed and after a text the
// field refuses. The program setting the date shown again ends a refusal (the field's content
// was replaced).
TEST_P(DateRefusal, ReturnInEveryDateFieldPressesNoButton)
{
    const Fall& f = GetParam();
    Nachbarn nachbarn;
    std::unique_ptr<QWidget> fenster =
        oeffnen([&](QWidget* o) { return f.bauen(testsupport::context(), nachbarn, o); });
    // Every push button open to a press, as with a record shown or a run prepared (a dialog
    // presses its default button with Return only while it is enabled). A press is noted and goes
    // no further: the button's signals are held until the next input, so no command runs.
    QStringList gedrueckt;
    QList<QAbstractButton*> gehalten;
    for (QAbstractButton* b : fenster->findChildren<QAbstractButton*>()) {
        if (qobject_cast<QPushButton*>(b))
            b->setEnabled(true);
        QObject::connect(b, &QAbstractButton::pressed, fenster.get(), [&gedrueckt, &gehalten, b] {
            gedrueckt << b->objectName();
            b->blockSignals(true);
            gehalten << b;
        });
    }
    const QList<edk::Datumsfeld*> felder = fenster->findChildren<edk::Datumsfeld*>();
    ASSERT_FALSE(felder.isEmpty());
    for (edk::Datumsfeld* feld : felder) {
        SCOPED_TRACE(feld->objectName().toStdString());
        feld->setEnabled(true);
        feld->setVisible(true);
        const QDate vorher = feld->date();
        const bool jahr = feld->displayFormat() == QLatin1String("yyyy");
        // A field that shows no date stands at its lowest date, which typed means no date and is
        // refused.
        const bool leer = edk::zeigtKeinDatum(*feld);
        const struct {
            const char* was;
            QString text;
            bool abgelehnt;
        } eingaben[] = {
            {"untouched", QString(), false},
            {"a date typed", vorher.toString(feld->displayFormat()), leer},
            {"a text refused", jahr ? QStringLiteral("208") : QStringLiteral("31022004"), true}};
        for (const auto& e : eingaben) {
            SCOPED_TRACE(e.was);
            ui->boxes.clear();
            gedrueckt.clear();
            feld->setFocus();
            QTest::keyClicks(feld, e.text);
            QTest::keyClick(feld, Qt::Key_Return);
            QCoreApplication::processEvents();
            EXPECT_TRUE(gedrueckt.isEmpty()) << gedrueckt.join(' ').toStdString();
            for (QAbstractButton* b : std::exchange(gehalten, {}))
                b->blockSignals(false);
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(fenster->isVisible());
            EXPECT_EQ(feld->date(), vorher);
            EXPECT_EQ(feld->abgelehnt().isEmpty(), !e.abgelehnt);
        }
        // The program shows the same date again (a record loaded, a period set): the refusal
        // ends with the content it was about.
        feld->setDate(vorher);
        EXPECT_TRUE(feld->abgelehnt().isEmpty());
        EXPECT_TRUE(edk::datumsfelderGenommen(*fenster, ui.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryWindowWithDateFields, DateRefusal, ::testing::ValuesIn(kFaelle),
                         [](const ::testing::TestParamInfo<Fall>& info) {
                             return std::string(info.param.fenster);
                         });

} // namespace

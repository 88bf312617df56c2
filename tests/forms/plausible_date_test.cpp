// A date that goes onto paper or into an export (the print date of the lists, the report sheet
// and the routing slip, the day of the examination on certificates and in the exports) is taken
// only when it is plausible: from 1 January of the year of the oldest period the windows offer to
// one year after today. A day out of that range typed into the field stops the print or run with
// a box that names the field and its limits, and nothing is printed; today, the examination day
// proposed for the oldest period and the days at both limits are taken, and so is the day a
// window proposes for any period chosen. Each case sets its window up as its menu command does,
// on a day the test fixes.
#include "certdesk/Context.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/printing/Window_STATISTIK.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"
#include "forms/open_window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <functional>
#include <string_view>

namespace
{

// The day the cases take as today, and the oldest periods of Teil 1 and Teil 2 they set.
const QDate kHeute(2025, 6, 11);
const QString kZeitGP1 = QStringLiteral("2018SO");
const QString kZeitGP2 = QStringLiteral("2019WI");

// What a window leaves behind for the case to read: the prints certdesk started.
struct Spuren {
    std::unique_ptr<edk::certdesk::Context> certdesk;
    int druckLaeufe = 0;
};

// Builds the window and sets it up as its menu command does.
using Bauer = std::function<std::unique_ptr<QWidget>(edk::RunContext&, Spuren&, QWidget*)>;

template <class Window> Bauer eingerichtet()
{
    return [](edk::RunContext& c, Spuren&, QWidget* owner) -> std::unique_ptr<QWidget> {
        auto w = std::make_unique<Window>(c, owner);
        w->SETUP();
        return w;
    };
}

struct Fenster {
    const char* name;
    Bauer bauen;
    const char* feld;  // the date that goes onto paper or into the export
    const char* knopf; // the button that starts the print or run
    // The window proposes the examination day of the period chosen in its year field DTP1.
    bool schlaegtVor = false;
};

const Fenster kFenster[] = {
    {"certdesk_examination_day",
     [](edk::RunContext& c, Spuren& s, QWidget*) -> std::unique_ptr<QWidget> {
         s.certdesk = std::make_unique<edk::certdesk::Context>(c);
         auto w = std::make_unique<edk::certdesk::DRUCK_WND>(*s.certdesk);
         w->FORMULARDRUCK = [&s](edk::certdesk::DRUCK_WND&) { ++s.druckLaeufe; };
         w->SETUP();
         return w;
     },
     "DTP2", "PSHDRUCK"},
    {"report_sheet", eingerichtet<edk::printing::STAT_WND>(), "DTP2", "PSHDRUCK"},
    {"result_lists",
     [](edk::RunContext& c, Spuren&, QWidget* o) -> std::unique_ptr<QWidget> {
         auto w = std::make_unique<edk::printing::DRUCK_WND>(c, o);
         w->SETUP();
         return w;
     },
     "DTP2", "PSHDRUCK"},
    {"routing_slip",
     [](edk::RunContext& c, Spuren&, QWidget* o) -> std::unique_ptr<QWidget> {
         auto w = std::make_unique<edk::printing::DRUCKLZ_WND>(c, testsupport::merkwerte(), o);
         w->SETUP();
         return w;
     },
     "ODCDTP2", "OCCPSHDRUCK"},
    {"candidate_list", eingerichtet<edk::printing::PLISTE_WND>(), "DTP2", "PSHDRUCK"},
    {"ODAV_export", eingerichtet<edk::escape::OUT_ODAV_WND>(), "DTP2", "PSHOK", true},
    {"xHandwerk_export", eingerichtet<edk::xhw::BUE_WND>(), "DTP2", "PSHOK", true},
};

void PrintTo(const Fenster& f, std::ostream* os)
{
    *os << f.name;
}

// The dates typed, and whether the field refuses them.
struct Eingabe {
    const char* was;
    QDate datum;
    bool abgelehnt;
};

const Eingabe kEingaben[] = {
    {"far ahead", QDate(2206, 12, 17), true},
    {"far back", QDate(1800, 1, 1), true},
    {"a day after one year ahead", kHeute.addYears(1).addDays(1), true},
    {"the day before the oldest period's year", QDate(2017, 12, 31), true},
    {"today", kHeute, false},
    {"one year ahead", kHeute.addYears(1), false},
    {"the oldest period's proposed examination day", edk::escape::pruefungstag(2018, false), false},
    {"the first day of the oldest period's year", QDate(2018, 1, 1), false},
};

class PlausibleDate : public formstest::OpenWindowTest,
                      public ::testing::WithParamInterface<Fenster>
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        auto& s = testsupport::context().settings();
        zeitGP1_ = s.ZeitGP1;
        zeitGP2_ = s.ZeitGP2;
        s.ZeitGP1 = kZeitGP1;
        s.ZeitGP2 = kZeitGP2;
    }
    void TearDown() override
    {
        OpenWindowTest::TearDown();
        auto& s = testsupport::context().settings();
        s.ZeitGP1 = zeitGP1_;
        s.ZeitGP2 = zeitGP2_;
    }

  private:
    QString zeitGP1_, zeitGP2_;
};

TEST_P(PlausibleDate, TakesOnlyDaysAroundToday)
{
    const Fenster& f = GetParam();
    const edk::ScopedJetzt heute(QDateTime(kHeute, QTime(10, 0)));
    Spuren spuren;
    std::unique_ptr<QWidget> fenster =
        oeffnen([&](QWidget* o) { return f.bauen(testsupport::context(), spuren, o); });
    auto* feld = fenster->findChild<edk::Datumsfeld*>(QString::fromLatin1(f.feld));
    auto* knopf = fenster->findChild<QAbstractButton*>(QString::fromLatin1(f.knopf));
    ASSERT_TRUE(feld && knopf);
    feld->setEnabled(true);
    EXPECT_EQ(feld->date(), kHeute);

    for (const Eingabe& e : kEingaben) {
        SCOPED_TRACE(e.was);
        const QString text = e.datum.toString(QStringLiteral("dd.MM.yyyy"));
        datumSetzen(*feld, kHeute);
        ui->boxes.clear();
        feld->setFocus();
        QTest::keyClicks(feld, text);
        if (e.abgelehnt) {
            // Typed and the print or run pressed at once: it stops with the box and nothing else.
            knopf->setFocus();
            Q_EMIT knopf->clicked(false);
            QCoreApplication::processEvents();
            ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join(QLatin1Char('\n')).toStdString();
            const QString box = ui->boxes[0].text;
            EXPECT_TRUE(
                box.contains(QLatin1Char('-') + feld->accessibleName() + QLatin1Char('-')) &&
                box.contains(text) &&
                box.contains(QStringLiteral("erlaubt: 01.01.2018 bis ") +
                             kHeute.addYears(1).toString(QStringLiteral("dd.MM.yyyy"))))
                << box.toStdString();
            EXPECT_EQ(feld->date(), kHeute);
            EXPECT_EQ(QApplication::focusWidget(), feld);
            EXPECT_EQ(spuren.druckLaeufe, 0);
        } else {
            QTest::keyClick(feld, Qt::Key_Tab);
            EXPECT_TRUE(feld->abgelehnt().isEmpty()) << feld->abgelehnt().toStdString();
            EXPECT_EQ(feld->date(), e.datum);
            // A new day may reload the window's list (certdesk's does); only the check before
            // the print or run counts here.
            ui->boxes.clear();
            EXPECT_TRUE(edk::datumsfelderGenommen(*fenster, ui.get()));
            EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
        }
    }

    // The examination day a window proposes for the period chosen is shown as it is and taken,
    // also for a period older than the oldest one set or one more than a year ahead.
    if (!f.schlaegtVor)
        return;
    auto* jahr = fenster->findChild<edk::Datumsfeld*>(QStringLiteral("DTP1"));
    ASSERT_TRUE(jahr);
    for (int j : {2010, 2018, 2025, 2030}) {
        SCOPED_TRACE(j);
        jahr->setDate(QDate(j, 1, 1));
        EXPECT_EQ(feld->date(), edk::escape::pruefungstag(j, false));
        ui->boxes.clear();
        EXPECT_TRUE(edk::datumsfelderGenommen(*fenster, ui.get()));
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
    }
    // An old period's examination day is one of its own days: the days before the one proposed
    // are taken, a day after the period (years later) is refused. The season box follows the
    // year field in each window.
    auto* winter = fenster->findChild<QAbstractButton*>(
        QString::fromLatin1(std::string_view(f.name) == "ODAV_export" ? "CHK3" : "CHK1"));
    ASSERT_TRUE(winter);
    struct Tag {
        bool winter;
        QDate tag;
        bool genommen;
    };
    const Tag tage[] = {
        {false, QDate(2022, 3, 1), true},   {false, QDate(2022, 5, 2), true},
        {false, QDate(2022, 9, 30), true},  {false, QDate(2022, 2, 28), false},
        {false, QDate(2022, 10, 1), false}, {false, QDate(2025, 6, 10), false},
        {true, QDate(2022, 10, 1), true},   {true, QDate(2023, 2, 28), true},
        {true, QDate(2022, 9, 30), false},  {true, QDate(2023, 3, 1), false},
        {true, QDate(2025, 6, 10), false},
    };
    for (const Tag& t : tage) {
        SCOPED_TRACE(t.tag.toString(Qt::ISODate).toStdString() + (t.winter ? " WI" : " SO"));
        if (winter->isChecked() != t.winter)
            winter->click();
        jahr->setDate(QDate(2021, 1, 1));
        jahr->setDate(QDate(2022, 1, 1));
        ASSERT_EQ(winter->isChecked(), t.winter);
        feld->setFocus();
        QTest::keyClicks(feld, t.tag.toString(QStringLiteral("dd.MM.yyyy")));
        QTest::keyClick(feld, Qt::Key_Tab);
        EXPECT_EQ(feld->abgelehnt().isEmpty(), t.genommen) << feld->toolTip().toStdString();
        EXPECT_EQ(feld->date() == t.tag, t.genommen);
        ui->boxes.clear();
        EXPECT_EQ(edk::datumsfelderGenommen(*fenster, ui.get()), t.genommen);
    }

    // A period far ahead cannot be chosen, so its proposal cannot carry the day there either.
    jahr->setDate(QDate(2206, 1, 1));
    EXPECT_LE(jahr->date().year(), kHeute.addDays(3650).year());
    EXPECT_LE(feld->date(), kHeute.addDays(3650 + 366));
}

INSTANTIATE_TEST_SUITE_P(EveryPrintDateAndExaminationDay, PlausibleDate,
                         ::testing::ValuesIn(kFenster),
                         [](const ::testing::TestParamInfo<Fenster>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

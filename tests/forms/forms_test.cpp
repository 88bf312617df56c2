// Every form of both programs, opened offscreen in the programs' font over the program's main
// window: no label, button, check box, radio button or group title is cut, no two visible sibling
// controls overlap, and the window opens below the main menu, on the main window's client area
// and within the screen. A picture of every window goes to test-output/screens in the build
// folder for review.
#include "certdesk/Context.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Bildschirmschrift.h"
#include "common/foundation/Fenstergroesse.h"
#include "common/foundation/Fensterplatz.h"
#include "common/foundation/dialogs/AUSWAHL_WND.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "examdesk/admin/Window_INTUP.h"
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/admin/Window_REORG.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/candidates/Window_PSET.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/escape_odav/Window_ESC.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "examdesk/escape_odav/Window_ESCPARA.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/printing/Window_STATISTIK.h"
#include "examdesk/shell/Window_ZUGANG.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/group_services_fake.h"
#include "examdesk/support/shell_fixture.h"
#include "examdesk/tools/Window_DATINFO.h"
#include "examdesk/tools/Window_EDIT_PERSNR.h"
#include "examdesk/tools/Window_FILT.h"
#include "examdesk/tools/Window_PLAUSIB.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"
#include "form_checks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "ui_AUSWAHL_WND.h"
#include "ui_AVNRDAT_WND.h"
#include "ui_BUE_In_wnd.h"
#include "ui_BUE_WND.h"
#include "ui_CERTDESK_DRUCK_WND.h"
#include "ui_CSVIn_wnd.h"
#include "ui_DAT_WND.h"
#include "ui_DBFIn_wnd.h"
#include "ui_DruckLZ_wnd.h"
#include "ui_Druck_wnd.h"
#include "ui_EDIT_PERSNR_WND.h"
#include "ui_ERFGP1_WND.h"
#include "ui_ERFGP2_WND.h"
#include "ui_ERFMOD_WND.h"
#include "ui_ESCOUT_WND.h"
#include "ui_ESCPARA_WND.h"
#include "ui_ESC_WND.h"
#include "ui_Ergeb_wnd.h"
#include "ui_FEEDB_WND_FORM.h"
#include "ui_Filt_wnd.h"
#include "ui_GP1ZU_WND.h"
#include "ui_HELPABOUT.h"
#include "ui_INFOMLE_WND.h"
#include "ui_INTUP_WND.h"
#include "ui_Import_wnd.h"
#include "ui_Jahrwahl_wnd.h"
#include "ui_KonfBeruf_wnd.h"
#include "ui_Konfig_wnd.h"
#include "ui_MEMO_WND.h"
#include "ui_OUT_ODAV_WND.h"
#include "ui_PASSW_WND.h"
#include "ui_PListe_wnd.h"
#include "ui_PRZU_WND.h"
#include "ui_Pfad_wnd.h"
#include "ui_Plaus_wnd.h"
#include "ui_Pruefer_wnd.h"
#include "ui_PunkteImp_wnd.h"
#include "ui_Replace_wnd.h"
#include "ui_SCHNITT_WND.h"
#include "ui_SLEGRP_WND.h"
#include "ui_SPOT_WND.h"
#include "ui_START_WND.h"
#include "ui_Set_wnd.h"
#include "ui_SichImPORT_wnd.h"
#include "ui_Sich_wnd.h"
#include "ui_Stat_wnd.h"
#include "ui_StdSuch_wnd.h"
#include "ui_Such_wnd.h"
#include "ui_TC1_Page1.h"
#include "ui_TC2_Page1.h"
#include "ui_TOOL_WND.h"
#include "ui_Vorl_wnd.h"
#include "ui_Wieder_wnd.h"
#include "ui_ZUGANG_WND.h"
#include "ui_odaIn_wnd.h"
#include "ui_reorg_wnd.h"

namespace
{

enum class Program { examdesk, certdesk, both };
// A window of its own, the certdesk main window itself, or a page shown inside another window.
enum class Kind { window, main, page };

// A form built on its base class, as the windows build theirs.
template <class Form, class Base> struct Built : Base {
    Form form;
    explicit Built(QWidget* owner) : Base(owner) { form.setupUi(this); }
};

template <class Form, class Base> std::unique_ptr<QWidget> build(QWidget* owner)
{
    return std::make_unique<Built<Form, Base>>(owner);
}

struct FormCase {
    const char* name; // the form's file name without ".ui"
    Program program;
    Kind kind;
    std::unique_ptr<QWidget> (*make)(QWidget* owner);
};

const FormCase kForms[] = {
    {"AUSWAHL_WND", Program::both, Kind::window, &build<Ui::AUSWAHL_WND, QDialog>},
    {"AVNRDAT_WND", Program::examdesk, Kind::window, &build<Ui::AVNRDAT_WND, QDialog>},
    {"BUE_In_wnd", Program::examdesk, Kind::window, &build<Ui::BUE_In_wnd, QDialog>},
    {"BUE_WND", Program::examdesk, Kind::window, &build<Ui::BUE_WND, QDialog>},
    {"CERTDESK_DRUCK_WND", Program::certdesk, Kind::main, &build<Ui::CERTDESK_DRUCK_WND, QDialog>},
    {"CSVIn_wnd", Program::examdesk, Kind::window, &build<Ui::CSVIn_wnd, QDialog>},
    {"DAT_WND", Program::examdesk, Kind::window, &build<Ui::DAT_WND, QDialog>},
    {"DBFIn_wnd", Program::examdesk, Kind::window, &build<Ui::DBFIn_wnd, QDialog>},
    {"DruckLZ_wnd", Program::examdesk, Kind::window, &build<Ui::DruckLZ_wnd, QDialog>},
    {"Druck_wnd", Program::examdesk, Kind::window, &build<Ui::Druck_wnd, QDialog>},
    {"EDIT_PERSNR_WND", Program::examdesk, Kind::window, &build<Ui::EDIT_PERSNR_WND, QDialog>},
    {"ERFGP1_WND", Program::examdesk, Kind::window, &build<Ui::ERFGP1_WND, QDialog>},
    {"ERFGP2_WND", Program::examdesk, Kind::window, &build<Ui::ERFGP2_WND, QDialog>},
    {"ERFMOD_WND", Program::examdesk, Kind::window, &build<Ui::ERFMOD_WND, QDialog>},
    {"ESCOUT_WND", Program::examdesk, Kind::window, &build<Ui::ESCOUT_WND, QDialog>},
    {"ESCPARA_WND", Program::examdesk, Kind::window, &build<Ui::ESCPARA_WND, QDialog>},
    {"ESC_WND", Program::examdesk, Kind::window, &build<Ui::ESC_WND, QDialog>},
    {"Ergeb_wnd", Program::examdesk, Kind::window, &build<Ui::Ergeb_wnd, QDialog>},
    {"FEEDB_WND_FORM", Program::both, Kind::window, &build<Ui::FEEDB_WND_FORM, QDialog>},
    {"Filt_wnd", Program::examdesk, Kind::window, &build<Ui::FILT_WND, QDialog>},
    {"GP1ZU_WND", Program::examdesk, Kind::window, &build<Ui::GP1ZU_WND, QDialog>},
    {"HELPABOUT", Program::both, Kind::window, &build<Ui::HELPABOUT, QDialog>},
    {"INFOMLE_WND", Program::both, Kind::window, &build<Ui::INFOMLE_WND, QDialog>},
    {"INTUP_WND", Program::examdesk, Kind::window, &build<Ui::INTUP_WND, QDialog>},
    {"Import_wnd", Program::examdesk, Kind::window, &build<Ui::Import_wnd, QDialog>},
    {"Jahrwahl_wnd", Program::examdesk, Kind::window, &build<Ui::Jahrwahl_wnd, QDialog>},
    {"KonfBeruf_wnd", Program::examdesk, Kind::window, &build<Ui::KonfBeruf_wnd, QDialog>},
    {"Konfig_wnd", Program::examdesk, Kind::window, &build<Ui::Konfig_wnd, QDialog>},
    {"MEMO_WND", Program::examdesk, Kind::window, &build<Ui::MEMO_WND, QDialog>},
    {"OUT_ODAV_WND", Program::examdesk, Kind::window, &build<Ui::OUT_ODAV_WND, QDialog>},
    {"PASSW_WND", Program::examdesk, Kind::window, &build<Ui::PASSW_WND, QDialog>},
    {"PListe_wnd", Program::examdesk, Kind::window, &build<Ui::PListe_wnd, QDialog>},
    {"PRZU_WND", Program::examdesk, Kind::window, &build<Ui::PRZU_WND, QDialog>},
    {"Pfad_wnd", Program::examdesk, Kind::window, &build<Ui::Pfad_wnd, QDialog>},
    {"Plaus_wnd", Program::examdesk, Kind::window, &build<Ui::Plaus_wnd, QDialog>},
    {"Pruefer_wnd", Program::examdesk, Kind::window, &build<Ui::Pruefer_wnd, QDialog>},
    {"PunkteImp_wnd", Program::examdesk, Kind::window, &build<Ui::PunkteImp_wnd, QDialog>},
    {"Replace_wnd", Program::examdesk, Kind::window, &build<Ui::Replace_wnd, QDialog>},
    {"SCHNITT_WND", Program::examdesk, Kind::window, &build<Ui::SCHNITT_WND, QDialog>},
    {"SLEGRP_WND", Program::examdesk, Kind::window, &build<Ui::SLEGRP_WND, QDialog>},
    {"SPOT_WND", Program::both, Kind::window, &build<Ui::SPOT_WND, QDialog>},
    {"START_WND", Program::both, Kind::window, &build<Ui::START_WND, QDialog>},
    {"Set_wnd", Program::examdesk, Kind::window, &build<Ui::Set_wnd, QDialog>},
    {"SichImPORT_wnd", Program::examdesk, Kind::window, &build<Ui::SichImPORT_wnd, QDialog>},
    {"Sich_wnd", Program::examdesk, Kind::window, &build<Ui::Sich_wnd, QDialog>},
    {"Stat_wnd", Program::examdesk, Kind::window, &build<Ui::Stat_wnd, QDialog>},
    {"StdSuch_wnd", Program::examdesk, Kind::window, &build<Ui::StdSuch_wnd, QDialog>},
    {"Such_wnd", Program::examdesk, Kind::window, &build<Ui::Such_wnd, QDialog>},
    {"TC1_Page1", Program::examdesk, Kind::page, &build<Ui::TC1_Page1, QWidget>},
    {"TC2_Page1", Program::examdesk, Kind::page, &build<Ui::TC2_Page1, QWidget>},
    {"TOOL_WND", Program::examdesk, Kind::window, &build<Ui::TOOL_WND, QDialog>},
    {"Vorl_wnd", Program::certdesk, Kind::window, &build<Ui::Vorl_wnd, QDialog>},
    {"Wieder_wnd", Program::examdesk, Kind::window, &build<Ui::Wieder_wnd, QDialog>},
    {"ZUGANG_WND", Program::examdesk, Kind::window, &build<Ui::ZUGANG_WND, QDialog>},
    {"odaIn_wnd", Program::examdesk, Kind::window, &build<Ui::odaIn_wnd, QDialog>},
    {"reorg_wnd", Program::examdesk, Kind::window, &build<Ui::reorg_wnd, QDialog>},
};

void PrintTo(const FormCase& c, std::ostream* os)
{
    *os << c.name;
}

// The buttons each form's window gives an icon (ui_->NAME->setIcon in the window's source,
// the window naming its form by the generated header it includes), by form.
std::map<QString, QStringList> iconButtons()
{
    static const QRegularExpression form(QStringLiteral("#include \"ui_(\\w+)\\.h\""));
    static const QRegularExpression icon(QStringLiteral("ui_->(\\w+)->setIcon\\("));
    std::map<QString, QStringList> buttons;
    for (const char* folder : {"examdesk", "certdesk", "common"}) {
        QDirIterator it(QStringLiteral(EDK_SOURCE_DIR "/") + QLatin1String(folder),
                        {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            const QRegularExpressionMatch own = form.match(text);
            if (!own.hasMatch())
                continue;
            for (auto m = icon.globalMatch(text); m.hasNext();)
                buttons[own.captured(1)] << m.next().captured(1);
        }
    }
    return buttons;
}

// Gives the buttons the window gives an icon one of the same size, so that the form is measured
// as the window shows it.
void addIcons(QWidget& form, const QString& name)
{
    static const std::map<QString, QStringList> buttons = iconButtons();
    const auto own = buttons.find(name);
    if (own == buttons.end())
        return;
    const QIcon icon = form.style()->standardIcon(QStyle::SP_DialogOkButton);
    for (const QString& button : own->second)
        if (auto* b = form.findChild<QAbstractButton*>(button); b && !b->text().isEmpty())
            b->setIcon(icon);
}

QString screensFolder()
{
    const QString folder = QStringLiteral(EDK_TEST_OUTPUT "/screens");
    QDir().mkpath(folder);
    return folder;
}

// The programs' font for the duration of a test, the previous one back afterwards.
class FormFont
{
  public:
    FormFont() : before_(QApplication::font()) { edk::useFormFont(); }
    ~FormFont() { QApplication::setFont(before_); }
    FormFont(const FormFont&) = delete;
    FormFont& operator=(const FormFont&) = delete;

  private:
    QFont before_;
};

// The main windows of both programs, and the checks of a window shown over one of them.
class OverMainWindow : public shelltest::ShellTest
{
  protected:
    FormFont font;

    // The examdesk main window as the program shows it, with its window placement.
    QWidget& examdeskMain()
    {
        makeShell();
        shell->setAttribute(Qt::WA_DontShowOnScreen, false);
        shell->showNormal();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        return *shell;
    }

    // The certdesk main window as certdesk builds it, placing the windows over it as certdesk's
    // start does.
    QWidget& certdeskMain()
    {
        certdeskContext_ = std::make_unique<edk::certdesk::Context>(testsupport::context());
        certdesk_ = std::make_unique<edk::certdesk::DRUCK_WND>(*certdeskContext_);
        new edk::WindowPlacer(*certdesk_);
        certdesk_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(certdesk_.get()));
        return *certdesk_;
    }

    void TearDown() override
    {
        certdesk_.reset();
        certdeskContext_.reset();
        if (shell) {
            shell->endWithoutQuestions();
            shell.reset();
        }
        ShellTest::TearDown();
    }

    // Shows `window` (opened over `main`, or alone without one), checks its texts, controls and
    // place, and saves its picture.
    void check(QWidget& window, QWidget* main, const QString& picture)
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QStringList findings = formcheck::findingsOnEveryPage(window);
        EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(window.grab().save(QDir(screensFolder()).filePath(picture)));
        if (!main)
            return;

        const QRect frame = window.frameGeometry();
        const QRect client = edk::clientAreaOf(*main);
        const QRect screen = main->screen()->availableGeometry();
        const bool menu = edk::hasMainMenu(*main);
        const int room =
            screen.bottom() - (menu ? std::max(client.top(), screen.top()) : screen.top()) + 1;
        // Never larger than the screen: a larger form scrolls inside a window of the screen's
        // size (a form a layout arranges keeps its layout's size; the small-screen test below
        // holds it to a small screen's room) ...
        if (!window.layout() || edk::scrollingPage(window)) {
            EXPECT_LE(window.width(), screen.width()) << "wider than the screen";
            EXPECT_LE(window.height(), screen.height()) << "higher than the screen";
        }
        // ... below the main menu ...
        if (menu) {
            EXPECT_GE(frame.top(), client.top()) << "over the main menu";
        }
        if (const auto* mainWindow = qobject_cast<QMainWindow*>(main)) {
            const QMenuBar* bar = mainWindow->menuBar();
            EXPECT_FALSE(frame.intersects(QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size())))
                << "covers the main menu";
        }
        // ... within the screen as far as it fits ...
        if (frame.width() <= screen.width()) {
            EXPECT_GE(frame.left(), screen.left());
            EXPECT_LE(frame.right(), screen.right());
        }
        if (frame.height() <= room) {
            EXPECT_LE(frame.bottom(), screen.bottom()) << "below the screen";
        }
        // ... and on the client area when it fits there.
        if (frame.width() <= client.width() && frame.height() <= client.height() &&
            client.intersected(screen) == client) {
            EXPECT_TRUE(client.contains(frame)) << "outside the client area";
        }
    }

  private:
    std::unique_ptr<edk::certdesk::Context> certdeskContext_;
    std::unique_ptr<QWidget> certdesk_;
};

class Forms : public OverMainWindow, public ::testing::WithParamInterface<FormCase>
{
  protected:
    // Builds the form over `main` with the icons its window gives it, and checks it.
    void openOver(QWidget* main, const QString& picture)
    {
        const FormCase& c = GetParam();
        std::unique_ptr<QWidget> form = c.make(main);
        addIcons(*form, QString::fromLatin1(c.name));
        check(*form, main, picture);
    }
};

TEST_P(Forms, FitTheirTextsAndOpenOnTheMainWindow)
{
    const FormCase& c = GetParam();
    const QString name = QString::fromLatin1(c.name);
    if (c.kind != Kind::window) {
        // The certdesk main window and the pages of the capture windows open by themselves.
        openOver(nullptr, name + QStringLiteral(".png"));
        return;
    }
    if (c.program != Program::certdesk)
        openOver(&examdeskMain(), name + QStringLiteral(".png"));
    if (c.program != Program::examdesk)
        openOver(&certdeskMain(), name + QStringLiteral("_certdesk.png"));
}

INSTANTIATE_TEST_SUITE_P(EveryForm, Forms, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<FormCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(FormList, NamesEveryFormOfTheResources)
{
    std::set<QString> listed;
    for (const FormCase& c : kForms)
        listed.insert(QString::fromLatin1(c.name));
    const QDir forms(QStringLiteral(EDK_SOURCE_DIR "/resources/forms"));
    for (const QFileInfo& file : forms.entryInfoList({QStringLiteral("*.ui")}, QDir::Files))
        EXPECT_TRUE(listed.count(file.completeBaseName())) << file.fileName().toStdString();
}

} // namespace

namespace
{

// The windows that open from the run context and their owner (services they can open without
// left out), built by their own code (which sets icons, fonts and texts of its own) over the
// examdesk main window.
struct WindowCase {
    const char* name;
    std::unique_ptr<QWidget> (*make)(edk::RunContext& context, QWidget* owner);
};

template <class Window> std::unique_ptr<QWidget> open(edk::RunContext& context, QWidget* owner)
{
    return std::make_unique<Window>(context, owner);
}

// The backup window over a stand-in of the group area, which lives as long as the window.
struct GroupsStandIn {
    edk::groupstest::FakeGroupServices groups;
};
struct BackupWindow : GroupsStandIn, edk::admin::SICH_WND {
    BackupWindow(edk::RunContext& context, QWidget* owner) : SICH_WND(context, groups, owner) {}
};

const WindowCase kWindows[] = {
    {"INTUP_WND", &open<edk::admin::INTUP_WND>},
    {"JAHRWAHL_WND", &open<edk::admin::JAHRWAHL_WND>},
    {"SICHIMPORT_WND", &open<edk::admin::SICHIMPORT_WND>},
    {"PFAD_WND", &open<edk::admin::PFAD_WND>},
    {"SICH_WND", &open<BackupWindow>},
    {"REORG_WND",
     [](edk::RunContext& context, QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::admin::REORG_WND>(context, nullptr, nullptr, owner);
     }},
    {"KONFBERUF_WND",
     [](edk::RunContext& context, QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::admin::KONFBERUF_WND>(context, nullptr, owner);
     }},
    {"MEMO_WND", &open<edk::candidates::MEMO_WND>},
    {"PRZU_WND",
     [](edk::RunContext& context, QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::candidates::PRZU_WND>(context, nullptr, owner);
     }},
    {"PRUEFER_WND", &open<edk::candidates::PRUEFER_WND>},
    {"SET_WND", &open<edk::candidates::SET_WND>},
    {"WIEDER_WND", &open<edk::candidates::WIEDER_WND>},
    {"ESC_WND", &open<edk::escape::ESC_WND>},
    {"SCHNITT_WND", &open<edk::escape::SCHNITT_WND>},
    {"ESCOUT_WND", &open<edk::escape::ESCOUT_WND>},
    {"ESCPARA_WND", &open<edk::escape::ESCPARA_WND>},
    {"OUT_ODAV_WND", &open<edk::escape::OUT_ODAV_WND>},
    {"ERFMOD_WND", &open<edk::groups::ERFMOD_WND>},
    {"KONFIG_WND", &open<edk::groups::KONFIG_WND>},
    {"IMPORT_WND", &open<edk::imports::IMPORT_WND>},
    {"ODAIN_WND", &open<edk::imports::ODAIN_WND>},
    {"DRUCKLZ_WND",
     [](edk::RunContext& context, QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::printing::DRUCKLZ_WND>(context, testsupport::merkwerte(),
                                                             owner);
     }},
    {"ERGEB_WND", &open<edk::printing::ERGEB_WND>},
    {"PLISTE_WND", &open<edk::printing::PLISTE_WND>},
    {"STAT_WND", &open<edk::printing::STAT_WND>},
    {"ZUGANG_WND", &open<edk::shell::ZUGANG_WND>},
    {"DAT_WND", &open<edk::tools::DAT_WND>},
    {"EDIT_PERSNR_WND", &open<edk::tools::EDIT_PERSNR_WND>},
    {"FILT_WND", &open<edk::tools::FILT_WND>},
    {"PLAUS_WND", &open<edk::tools::PLAUS_WND>},
    {"BUE_WND", &open<edk::xhw::BUE_WND>},
    {"HELPABOUT", &open<edk::HELPABOUT>},
    {"CSVIN_WND", &open<edk::imports::CSVIN_WND>},
    {"SUCH_WND",
     [](edk::RunContext& context, QWidget* owner) -> std::unique_ptr<QWidget> {
         return std::make_unique<edk::candidates::SUCH_WND>(context, edk::candidates::Neighbours{},
                                                            owner);
     }},
};

void PrintTo(const WindowCase& c, std::ostream* os)
{
    *os << c.name;
}

class Windows : public OverMainWindow, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(Windows, FitTheirTextsAndOpenOnTheMainWindow)
{
    QWidget& main = examdeskMain();
    std::unique_ptr<QWidget> window = GetParam().make(testsupport::context(), &main);
    check(*window, &main, QString::fromLatin1(GetParam().name) + QStringLiteral("_window.png"));
}

INSTANTIATE_TEST_SUITE_P(Windows, Windows, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace

namespace
{

// The choice lists the programs fill: their columns (widths in characters) and typical rows.
struct ChoiceCase {
    const char* name;
    QList<edk::AuswahlSpalte> columns;
    QList<QStringList> rows;
};

const ChoiceCase kChoices[] = {
    {"candidates",
     {{QStringLiteral("AVNr"), QStringLiteral("AVNR"), 6, 0},
      {QStringLiteral("Name"), QStringLiteral("NAME"), 16, 0},
      {QStringLiteral("Prüfnr."), QStringLiteral("PNR"), 4, 0},
      {QStringLiteral("WH"), QStringLiteral("WH"), 4, 0},
      {QStringLiteral("Teil"), QStringLiteral("TL"), 4, 0}},
     {{QStringLiteral("104711"), QStringLiteral("Mustermann, Erika"), QStringLiteral("102"),
       QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("7")}}},
};

TEST_F(OverMainWindow, ChoiceListsShowTheirHeadingsAndValuesWhole)
{
    QWidget& main = examdeskMain();
    for (const ChoiceCase& c : kChoices) {
        SCOPED_TRACE(c.name);
        edk::AUSWAHL_WND list(testsupport::context(), &main);
        ASSERT_TRUE(list.SETUP(c.columns, c.rows, QStringLiteral("Auswahl")));
        check(list, &main,
              QStringLiteral("AUSWAHL_WND_") + QString::fromLatin1(c.name).replace(' ', '_') +
                  QStringLiteral(".png"));
    }
}

} // namespace

namespace
{

// The capture windows, built with the neighbouring areas' stand-ins, each page of their tab
// widgets shown in turn; and the main window itself.
TEST_F(OverMainWindow, CaptureWindowsAndTheMainWindowFitTheirTexts)
{
    QWidget& main = examdeskMain();
    edk::groupstest::FakeGroupServices groups;
    edk::candidatestest::FakeCandidateServices candidates;
    {
        edk::gp1::ERFGP1_WND gp1(testsupport::context(), testsupport::merkwerte(), groups,
                                 candidates, &main);
        check(gp1, &main, QStringLiteral("ERFGP1_WND_window.png"));
    }
    {
        edk::gp2::ERFGP2_WND gp2(testsupport::context(), testsupport::merkwerte(), groups,
                                 candidates, &main);
        check(gp2, &main, QStringLiteral("ERFGP2_WND_window.png"));
    }
    const QStringList findings = formcheck::findingsOnEveryPage(main);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        main.grab().save(QDir(screensFolder()).filePath(QStringLiteral("main_window.png"))));
}

// certdesk's main window as its own code builds it (image buttons, list columns).
TEST_F(OverMainWindow, CertdeskMainWindowFitsItsTexts)
{
    QWidget& main = certdeskMain();
    const QStringList findings = formcheck::findingsOnEveryPage(main);
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(
        main.grab().save(QDir(screensFolder()).filePath(QStringLiteral("certdesk_main.png"))));
}

} // namespace

namespace
{

// The room a laptop of 1366 x 768 at 125 % scaling leaves a window: 1024 x 768 less a task bar
// of 40 px, a window border of 8 and a title bar of 32.
const QSize kKleinerBildschirm(1024 - 8, 768 - 40 - 32);

// What of `window` cannot be reached in `room`: the window larger than the room, or a control
// that lies outside both the window and a page it scrolls to.
QStringList unerreichbar(QWidget& window, const QSize& room)
{
    QStringList out;
    if (window.width() > room.width() || window.height() > room.height())
        out << QStringLiteral("the window is %1 x %2").arg(window.width()).arg(window.height());
    const QWidget* page = edk::scrollingPage(window);
    const auto* area =
        page ? qobject_cast<const QScrollArea*>(page->parentWidget()->parentWidget()) : nullptr;
    if (page && !area)
        out << QStringLiteral("a page without its scroll area");
    if (area) {
        // The page scrolls whole into sight.
        const QSize sicht = area->viewport()->size();
        if (area->horizontalScrollBar()->maximum() + sicht.width() < page->width() ||
            area->verticalScrollBar()->maximum() + sicht.height() < page->height())
            out << QStringLiteral("the page does not scroll to its far edge");
    }
    const QWidget* within = page ? page : &window;
    for (QWidget* c : within->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (c->isWindow() || c->isHidden() || c->objectName().startsWith(QLatin1String("edk")))
            continue;
        if (!QRect(QPoint(0, 0), within->size()).contains(c->geometry()))
            out << QStringLiteral("%1 at %2,%3 %4 x %5 out of reach")
                       .arg(c->objectName())
                       .arg(c->x())
                       .arg(c->y())
                       .arg(c->width())
                       .arg(c->height());
    }
    return out;
}

// Every form and every window of examdesk, each built over `main` (a main window's form, with
// `hauptfenster`, alone) and handed to `pruefe` with its name.
enum class Hauptfenster { mit, ohne };
void jedesFenster(QWidget& main, Hauptfenster hauptfenster,
                  const std::function<void(QWidget&, const QString&)>& pruefe)
{
    for (const FormCase& c : kForms) {
        if (c.kind == Kind::page || (c.kind == Kind::main && hauptfenster == Hauptfenster::ohne))
            continue;
        std::unique_ptr<QWidget> form = c.make(c.kind == Kind::main ? nullptr : &main);
        pruefe(*form, QString::fromLatin1(c.name));
    }
    for (const WindowCase& c : kWindows) {
        std::unique_ptr<QWidget> window = c.make(testsupport::context(), &main);
        pruefe(*window, QString::fromLatin1(c.name) + QStringLiteral(" (window)"));
    }
    edk::groupstest::FakeGroupServices groups;
    edk::candidatestest::FakeCandidateServices candidates;
    edk::gp1::ERFGP1_WND gp1(testsupport::context(), testsupport::merkwerte(), groups, candidates,
                             &main);
    pruefe(gp1, QStringLiteral("ERFGP1_WND (window)"));
    edk::gp2::ERFGP2_WND gp2(testsupport::context(), testsupport::merkwerte(), groups, candidates,
                             &main);
    pruefe(gp2, QStringLiteral("ERFGP2_WND (window)"));
}

// Every form and every window of both programs on a small screen: as large as the room at most,
// each control in the window or on the page that scrolls inside it.
TEST_F(OverMainWindow, EveryWindowKeepsEveryControlInReachOnASmallScreen)
{
    QWidget& main = examdeskMain();
    const auto pruefe = [&](QWidget& window, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        const QSize vorher = window.size();
        edk::fitIntoRoom(window, kKleinerBildschirm);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QStringList fehler = unerreichbar(window, kKleinerBildschirm);
        EXPECT_TRUE(fehler.isEmpty())
            << "before " << vorher.width() << " x " << vorher.height() << ":\n"
            << fehler.join(QLatin1Char('\n')).toStdString();
    };
    jedesFenster(main, Hauptfenster::mit, pruefe);
    QWidget& druck = certdeskMain();
    pruefe(druck, QStringLiteral("certdesk main window"));
}

// Every form and window of both programs, opened over its main window and then made smaller by
// hand than its controls need: it scrolls to each control, or it cannot be made that small, or it
// lays its controls out anew inside.
TEST_F(OverMainWindow, EveryWindowNarrowedByHandKeepsEveryControlInReach)
{
    QWidget& main = examdeskMain();
    const auto pruefe = [&](QWidget& window, const QString& name) {
        SCOPED_TRACE(name.toStdString());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QSize gebaut = window.size();
        const bool rolltSchon = edk::scrollingPage(window) != nullptr;
        window.resize(gebaut.width() / 2, gebaut.height() * 2 / 3);
        QCoreApplication::processEvents();
        const QStringList fehler = unerreichbar(window, window.size());
        EXPECT_TRUE(fehler.isEmpty())
            << "built " << gebaut.width() << " x " << gebaut.height() << ", now " << window.width()
            << " x " << window.height() << ":\n"
            << fehler.join(QLatin1Char('\n')).toStdString();
        // Made as large as it opened again, the page shows whole without scrolling.
        if (const QWidget* page = edk::scrollingPage(window); page && !rolltSchon) {
            window.resize(gebaut);
            QCoreApplication::processEvents();
            EXPECT_LE(page->width(), window.width());
            EXPECT_LE(page->height(), window.height());
        }
    };
    jedesFenster(main, Hauptfenster::ohne, pruefe);
}

} // namespace

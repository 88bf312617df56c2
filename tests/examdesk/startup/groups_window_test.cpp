// The main menu's group configuration command (right check, login, opening protocol) and a
// picture of the window for review: saved as konfig_window.png in the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run), else in the test's temporary folder.
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/groups_fixture.h"
#include "examdesk/support/program_commands.h"
#include "examdesk/support/shell_context.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QImage>
#include <QTest>

using edk::groups::KONFIG_WND;
using groupstest::GroupsTest;

namespace
{

// The menu's right check and a login that the test answers, as the command table hands them in.
edk::groups::GroupsShell groupsShell(std::function<bool(QWidget*)> login)
{
    edk::groups::GroupsShell k;
    // The right check is the shell's real one, run on the test's context; only the login is
    // replaced by the caller's function.
    k.requireRight = [](QWidget* owner, const QString& rights, int command) {
        return edk::shell::requireRight(testsupport::context(), owner, rights, command);
    };
    k.login = std::move(login);
    return k;
}

} // namespace

TEST_F(GroupsTest, MenuCommandChecksRightsAndLoginThenOpensTheWindow)
{
    makeTable(table("2024SO"), standardRecords());
    testsupport::ShellContext env(testsupport::context());
    env.programDir = root.path() + QStringLiteral("/");
    env.data = dp;
    env.install = dp;
    env.temp = root.path() + QStringLiteral("/");
    env.apply();
    edk::shell::STANDARDSHELLWINDOW shell(testsupport::context());
    shell.endWithoutQuestions();
    testsupport::wireProgramCommands(shell);
    shell.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(shell.hasHandler(28797));

    // opened and refused are separate because a cancelled login gives neither: no window is shown
    // and no "Zugriffsrechte" box either.
    struct Case {
        const char* name;
        QString rights;
        bool loginOk;
        bool opened;
        bool refused;
    } cases[] = {
        {"administrator", QStringLiteral("J "), true, true, false},
        {"capture_user", QStringLiteral("NJ"), true, false, true},
        {"login_cancelled", QStringLiteral("J "), false, false, false},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        ui->dialogs.clear();
        testsupport::context().RECHTESTRING = c.rights;
        int logins = 0;
        const edk::groups::GroupsShell services = groupsShell([&](QWidget* owner) {
            ++logins;
            EXPECT_EQ(owner, &shell);
            return c.loginOk;
        });
        QString shownPeriod;
        // The handler stands in for the user while the window is open. It copies the period out
        // for the check after KONFIG has returned, and the reference cast throws if any other kind
        // of dialog appears.
        ui->dialogHandlers.push_back([&](QDialog& d) {
            auto& w = dynamic_cast<KONFIG_WND&>(d);
            shownPeriod = w.periodOfControls();
            EXPECT_EQ(w.parent(), &shell);
            return int(QDialog::Rejected);
        });
        edk::groups::KONFIG(testsupport::context(), &shell, testsupport::context().RECHTESTRING, {},
                            services);
        EXPECT_EQ(!ui->dialogs.empty(), c.opened) << c.name;
        EXPECT_EQ(ui->shown(QStringLiteral("Zugriffsrechte")), c.refused) << c.name;
        // The rights are checked before the login, so a user who is refused is never asked to log
        // in: 0 calls for "NJ", 1 for the other two cases.
        EXPECT_EQ(logins, c.refused ? 0 : 1) << c.name;
        if (c.opened) {
            EXPECT_EQ(ui->dialogs.front(), QStringLiteral("Konfiguration der Gruppen"));
            EXPECT_EQ(shownPeriod, "2024SO") << "the current period on 2 May 2024";
        }
        // In the refused and cancelled cases no dialog uses up the handler. Left in the queue, it
        // would answer a later dialog through references to shownPeriod and other locals of a
        // round that has ended.
        ui->dialogHandlers.clear();
    }

    // A window whose load fails is never shown.
    testsupport::context().RECHTESTRING = QStringLiteral("J ");
    // Rights and login both pass here, so the missing table is the only thing that can keep the
    // window from opening. The queued "No" answers the question that the failed load raises.
    QFile::remove(table("2024SO"));
    ui->dialogs.clear();
    ui->replies.push_back(ui::Reply::No);
    edk::groups::KONFIG(testsupport::context(), &shell, testsupport::context().RECHTESTRING, {},
                        groupsShell([](QWidget*) { return true; }));
    EXPECT_TRUE(ui->dialogs.empty());
    EXPECT_TRUE(ui->shown(QStringLiteral("Die Gruppendatei ist nicht vorhanden")));
}

TEST_F(GroupsTest, CurrentPeriodOfTheMenuInWinter)
{
    makeTable(table("2024WI"), standardRecords());
    // The fixed clock must be in place before the window is built and set up. A winter period
    // carries the year in which it begins, so 10 February 2025 still belongs to 2024WI, the only
    // table made here.
    const edk::ScopedJetzt february(QDateTime(QDate(2025, 2, 10), QTime(9, 0)));
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(w.periodOfControls(), "2024WI");
    EXPECT_EQ(w.findChild<QCheckBox*>(QStringLiteral("CHK1"))->text(), "WINTER [S]");
    const auto* dtp = w.findChild<QDateEdit*>(QStringLiteral("DTP1"));
    EXPECT_EQ(dtp->minimumDate(), QDate(2020, 1, 1));
    // The upper limit moves with the fixed clock: 730 days after 10 February 2025 is 10 February
    // 2027. The lower limit is a fixed date.
    EXPECT_EQ(dtp->maximumDate(), QDate(2025, 2, 10).addDays(730));
}

TEST_F(GroupsTest, WindowScreenshot)
{
    makeTable(table("2024SO"), standardRecords());
    KONFIG_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP(QStringLiteral("2024SO")));
    w.sle(4)->setText(QStringLiteral("2-5"));
    w.sle(5)->setText(QStringLiteral("Praxis"));
    w.show();
    // The picture and the geometry checks below both need the window shown and laid out, so a
    // window that is not exposed ends the test here.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("konfig_window.png"))));
    // Every grid field lies inside the window and no two overlap.
    QList<QRect> rects;
    for (int n = 1; n <= 90; ++n) {
        QLineEdit* e = w.sle(n);
        // Not every number from 1 to 90 has a field; sle() gives null for the gaps.
        if (!e)
            continue;
        // Positions are mapped into the window's coordinates, so that fields with different
        // parents can be compared with each other and with w.rect().
        const QRect r(e->mapTo(&w, QPoint(0, 0)), e->size());
        EXPECT_TRUE(w.rect().contains(r)) << n;
        // rects holds only the fields already visited, so each pair is compared once and no field
        // with itself. Fields that merely touch do not count as intersecting, since they share no
        // pixel.
        for (const QRect& o : rects)
            EXPECT_FALSE(o.intersects(r)) << n;
        rects << r;
    }
    // The sum is 88, so exactly two of the 90 numbers are without a field. Without this check a
    // field that went missing would simply be skipped by the loop above.
    EXPECT_EQ(rects.size(), 75 + 2 + 10 + 1);
    w.hide();
}

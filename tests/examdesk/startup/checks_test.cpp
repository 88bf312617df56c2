// The single start checks: the version check against the installer's entry and the due date
// of the update check at start.
#include "startup_fixture.h"

#include "examdesk/startup/Startchecks.h"
#include "support/run_context.h"

#include <QDate>

using startuptest::StartupTest;

// Runs two table-driven checks of the start. The version check works on the stored "Setup" entry,
// so its cases share that entry and the recorded boxes, and each case sets both up anew. The
// due-date check gets its dates and interval as arguments and needs no fixture.
TEST_F(StartupTest, VersionCheckAgainstTheSetupEntry)
{
    struct Case {
        const char* setup; // nullptr: no entry
        bool valid;
    };
    // Cut to eight characters, "2023/11/20" becomes "2023/11/", which differs from "23/11/20".
    const Case cases[] = {
        {"23/11/20", true},         // equal
        {"23/11/20 Build 7", true}, // longer: only the first eight characters count
        {"2023/11/20", false},      // four-digit year: other digits
        {"23/11/21", false},
        // no entry (a settings file written by hand): the running version, stored quietly
        {nullptr, true},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        // The entry outlives a loop pass, so a case without one must delete what the case before
        // it stored.
        if (c.setup)
            set("Setup", QString::fromLatin1(c.setup));
        else
            edk::DELREG_SCHLUESSEL(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                   QString(), QStringLiteral("Setup"));
        EXPECT_EQ(edk::startup::GUELTIGEVERSION(testsupport::context(), nullptr), c.valid)
            << (c.setup ? c.setup : "-");
        // A mismatch leaves the entry as it was; only a missing one is filled in.
        EXPECT_EQ(get("Setup"),
                  c.setup ? QString::fromLatin1(c.setup) : QStringLiteral("23/11/20"));
        if (c.valid) {
            EXPECT_TRUE(ui->boxes.empty()) << boxes().toStdString();
            continue;
        }
        // Must end the test on failure, since boxes[0] is read next.
        ASSERT_EQ(ui->boxes.size(), 1u) << boxes().toStdString();
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Programm-Versionskonflikt !"));
        EXPECT_EQ(ui->boxes[0].text,
                  QStringLiteral("Diese Torvex-Programm-Version 23/11/20\r\nentspricht nicht dem "
                                 "Setup-Eintrag ") +
                      QString::fromLatin1(c.setup) +
                      QStringLiteral(" in den Einstellungen.\r\n\r\nSichern Sie Ihre Daten, laden "
                                     "Sie das letzte gültige Setup von unserer Internetseite, "
                                     "installieren Sie dieses und starten Sie das Programm "
                                     "erneut."));
    }
}

TEST(StartupChecks, UpdateCheckIsDueAfterItsInterval)
{
    // A fixed day keeps the result independent of the clock.
    const QDate today(2024, 5, 15);
    struct Case {
        QDate last;
        const char* interval;
        bool due;
    };
    // Due once last plus interval is no later than today: 8 May plus 7 is 15 May, due; 9 May plus
    // 7 is 16 May, not yet. A last check dated tomorrow is not due even with interval 0.
    const Case cases[] = {
        {today, "0", true},
        {today.addDays(-6), "7", false},
        {today.addDays(-7), "7", true},
        {today.addDays(-13), "14", false},
        {today.addDays(-14), "14", true},
        {QDate(), "30", true}, // unreadable date
        {today.addDays(1), "0", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(edk::startup::updateCheckDue(c.last, QString::fromLatin1(c.interval), today),
                  c.due)
            << c.last.toString().toStdString() << " " << c.interval;
}

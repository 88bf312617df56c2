// The single start checks: the version check against the installer's entry and the due date
// of the update check at start.
#include "startup_fixture.h"

#include "examdesk/startup/Startchecks.h"
#include "support/run_context.h"

#include <QDate>

using startuptest::StartupTest;

TEST_F(StartupTest, VersionCheckAgainstTheSetupEntry)
{
    struct Case {
        const char* setup; // nullptr: no entry
        bool valid;
        bool missingSentence;
    };
    const Case cases[] = {
        {"23/11/20", true, false},         // equal
        {"23/11/20 Build 7", true, false}, // longer: only the first eight characters count
        {"2023/11/20", false, false},      // four-digit year: other digits
        {"23/11/21", false, false},        {nullptr, false, true}, // empty
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        if (c.setup)
            set("Setup", QString::fromLatin1(c.setup));
        else
            edk::DELREG_SCHLUESSEL(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                   QString(), QStringLiteral("Setup"));
        EXPECT_EQ(edk::startup::GUELTIGEVERSION(testsupport::context(), nullptr), c.valid)
            << (c.setup ? c.setup : "-");
        EXPECT_EQ(ui->shown(QStringLiteral("Programm-Versionskonflikt !")), !c.valid);
        if (c.valid)
            continue;
        const QString text = ui->boxes.back().text;
        EXPECT_EQ(
            text.contains(QStringLiteral("Der Setup-Versions-Eintrag der Torvex-Programme ist "
                                         "nicht in der Registry enthalten.\r\nVermutlich "
                                         "verwenden Sie eine alte Programmversion !\r\n")),
            c.missingSentence);
        EXPECT_TRUE(
            text.contains(QStringLiteral("Diese Torvex-Programm-Version 23/11/20\r\nentspricht "
                                         "nicht dem Setup-Eintrag ")));
        EXPECT_TRUE(
            text.endsWith(QStringLiteral("\r\n\r\nSichern Sie Ihre Daten, laden Sie das letzte "
                                         "gültige Setup von unserer Internetseite, installieren "
                                         "Sie dieses und starten Sie das Programm erneut.")));
    }
}

TEST(StartupChecks, UpdateCheckIsDueAfterItsInterval)
{
    const QDate today(2024, 5, 15);
    struct Case {
        QDate last;
        const char* interval;
        bool due;
    };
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

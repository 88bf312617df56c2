// Return on the administration's questions whose "Ja" deletes or drops: the removal of a trade
// area with every period's folders, switching the login off (the user table goes out of use) and
// clearing a stored folder after a cancelled choice. Each offers "Nein" as its default, and the
// data path and the settings stay as they were.
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/admin/admin_fixture.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "support/return_answers.h"
#include "support/run_context.h"
#include "ui_Pfad_wnd.h"

#include <QDirIterator>
#include <functional>

namespace
{

class AdminReturn : public admintest::AdminTest
{
  protected:
    // Every file and folder of the data path with its size, and the settings file.
    QString stand()
    {
        QStringList out;
        QDirIterator it(dp, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            out << QDir(dp).relativeFilePath(f) + QLatin1Char(' ') +
                       QString::number(QFileInfo(f).size());
        }
        out.sort();
        return out.join(QLatin1Char('\n')) + QLatin1Char('\n') +
               QString::fromLatin1(groupstest::readAll(root.file("user.ini")));
    }
};

TEST_F(AdminReturn, ReturnOnTheRemovingQuestionsKeepsEverything)
{
    schreibe(edk::shell::zugang::tableFile(testsupport::context()), "users");
    testsupport::context().settings().PWStart = true;
    edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), QString(),
                            QStringLiteral("PWStart"), QStringLiteral("TRUE"), false);
    edk::admin::KONFBERUF_WND bereiche(testsupport::context(), nullptr, nullptr);
    ASSERT_TRUE(bereiche.SETUP(QStringLiteral("8")));
    edk::admin::PFAD_WND system(testsupport::context(), nullptr);
    ASSERT_TRUE(system.SETUP());
    ASSERT_TRUE(system.form().CHK10->isChecked());
    edk::admin::JAHRWAHL_WND schnellwahl(testsupport::context(), nullptr);
    QString gewaehlt;
    const struct {
        const char* name;
        const char* text;
        std::function<void()> run;
    } cases[] = {
        {"removal of a trade area", "Es werden alle enthaltenen Tabellen, PDFs, etc.",
         [&] { bereiche.PSHDEL(); }},
        {"login switched off", "der Passwort-Zugang entfernt",
         [&] { system.form().CHK10->click(); }},
        {"stored data path after a cancelled choice", "Möchten Sie den Eintrag löschen [JA]",
         [&] { gewaehlt = schnellwahl.FOLDER(QStringLiteral("/srv/alt/DATEN/")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString vorher = stand();
        ui->boxes.clear();
        ui->replies.clear();
        ui->paths.clear(); // a folder choice is cancelled
        c.run();
        testsupport::expectReturnAnsweredNein(ui.get(), QString::fromUtf8(c.text));
        EXPECT_EQ(stand().toStdString(), vorher.toStdString());
    }
    EXPECT_TRUE(system.form().CHK10->isChecked());
    EXPECT_EQ(gewaehlt, QStringLiteral("/srv/alt/DATEN/"));
    EXPECT_TRUE(QFileInfo::exists(edk::shell::zugang::tableFile(testsupport::context())));
}

} // namespace

// A start on a data path that fails its check, run whole: every box says what really follows.
// The finding ends with the program's end after the rescue steps that the next boxes offer; the
// data path's folder is shown only where it exists, and nothing else is opened in its place.
#include "startup_fixture.h"

#include <QUrl>

using startuptest::StartupTest;

namespace
{

// The desktop of the test: what would be opened is only noted.
struct Desktop : edk::shell::ShellOpener {
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

class DataPathRescue : public StartupTest
{
  protected:
    Desktop desktop;
    void SetUp() override
    {
        StartupTest::SetUp();
        opener = &desktop;
    }
};

} // namespace

TEST_F(DataPathRescue, TheBoxesSayWhatFollowsAndShowOnlyAFolderThatIsThere)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    const QString broken = dir(QStringLiteral("DATEN_kaputt"));
    QDir().mkpath(broken);
    startuptest::touch(broken + QStringLiteral("notes.txt"));
    // A data path the start cannot lay down (a file stands where its parent folder should be):
    // the period folders cannot be copied into it, and there is no folder to show.
    const QString blocker = dir(QStringLiteral("Laufwerk")).chopped(1);
    startuptest::touch(blocker);
    const QString missing = blocker + QStringLiteral("/DATEN/");
    struct Case {
        const char* what;
        QString path;
        const char* finding;    // part of the box with the finding
        const char* serverpfad; // part of the box "Serverpfad"
        bool shown;             // the folder is opened
        int status;             // the start's end
    };
    const Case cases[] = {
        {"broken", broken, "PRUEFUNG.DBF konnte nicht", "Nachfolgend öffnet sich der Ordner", true,
         15},
        // The period folders cannot be copied into it: the box says so, not that they were.
        {"missing", missing, "Nicht kopiert werden konnten:", "ist nicht vorhanden.", false, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set("UserPath", c.path);
        ui->boxes.clear();
        desktop.opened.clear();
        ui->replies = {ui::Reply::Yes}; // "Anfrage": the user will repair it himself
        EXPECT_EQ(start(), c.status);
        // The finding (whichever test of the data path failed), then the rescue.
        QStringList captions;
        for (const auto& b : ui->boxes)
            if (b.text.contains(QStringLiteral("Abbruch des Programms\r\nZuvor können Sie "
                                               "nachfolgend den Datenpfad prüfen oder eine "
                                               "Datensicherung einspielen.")) ||
                b.caption == QLatin1String("Serverpfad") || b.caption == QLatin1String("Anfrage"))
                captions << (b.caption == QLatin1String("Serverpfad") ||
                                     b.caption == QLatin1String("Anfrage")
                                 ? b.caption
                                 : QStringLiteral("Befund"));
        EXPECT_EQ(captions, (QStringList{"Befund", "Serverpfad", "Anfrage"}))
            << boxes().toStdString();
        bool found = false;
        for (const auto& b : ui->boxes)
            found = found || (b.text.contains(QString::fromUtf8(c.finding)) &&
                              b.text.contains(QStringLiteral("Abbruch des Programms")));
        EXPECT_TRUE(found) << boxes().toStdString();
        if (c.status == 14) {
            EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"),
                                   QStringLiteral("Die Ordner wurden aus dem Standardinstallations-"
                                                  "Pfad kopiert.")));
        }
        EXPECT_TRUE(ui->shown(QStringLiteral("Serverpfad"), QString::fromUtf8(c.serverpfad)));
        ASSERT_EQ(desktop.opened.size(), c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_EQ(QDir::cleanPath(desktop.opened.first().toLocalFile()),
                      QDir::cleanPath(c.path));
        }
    }
}

// A start on a data path that fails its check, run whole: every box says what really follows.
// The finding ends with the program's end after the rescue steps that the next boxes offer; the
// data path's folder is shown only where it exists, and nothing else is opened in its place.
#include "startup_fixture.h"

#include <QFileInfo>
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
    // A data path the start cannot lay down (a file stands where its parent folder should be),
    // and one that is not there: nothing is copied into either, and there is no folder to show.
    const QString blocker = dir(QStringLiteral("Laufwerk")).chopped(1);
    startuptest::touch(blocker);
    const QString underAFile = blocker + QStringLiteral("/DATEN/");
    const QString missing = dir(QStringLiteral("Server")) + QStringLiteral("DATEN/");
    struct Case {
        const char* what;
        QString path;
        const char* finding;    // part of the box with the finding
        const char* serverpfad; // part of the box "Serverpfad"; none: no such box
        int status;             // the start's end
    };
    const Case cases[] = {
        {"broken", broken, "PRUEFUNG.DBF konnte nicht", "Nachfolgend öffnet sich der Ordner", 15},
        // One box names the path and why it cannot be used, in German; then the question.
        {"under a file", underAFile, "Laufwerk ist eine Datei und kein Ordner.", nullptr, 15},
        {"missing", missing, "ist nicht vorhanden!", nullptr, 15},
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
        // A path that is no folder gets its one box and the question, nothing else.
        if (!c.serverpfad) {
            EXPECT_EQ(ui->boxes.size(), 2u) << boxes().toStdString();
        }
        const QStringList expected = c.serverpfad ? QStringList{"Befund", "Serverpfad", "Anfrage"}
                                                  : QStringList{"Befund", "Anfrage"};
        EXPECT_EQ(captions, expected) << boxes().toStdString();
        bool found = false;
        for (const auto& b : ui->boxes)
            found = found ||
                    (b.text.contains(QString::fromUtf8(c.finding)) && b.text.contains(c.path) &&
                     b.text.contains(QStringLiteral("Abbruch des Programms")));
        EXPECT_TRUE(found) << boxes().toStdString();
        // No internal file and no system message in English.
        EXPECT_FALSE(boxes().contains(QStringLiteral("~SW_"))) << boxes().toStdString();
        EXPECT_FALSE(boxes().contains(QStringLiteral("directory"), Qt::CaseInsensitive))
            << boxes().toStdString();
        if (c.serverpfad) {
            EXPECT_TRUE(ui->shown(QStringLiteral("Serverpfad"), QString::fromUtf8(c.serverpfad)));
        }
        ASSERT_EQ(desktop.opened.size(), c.serverpfad ? 1 : 0);
        if (c.serverpfad) {
            EXPECT_EQ(QDir::cleanPath(desktop.opened.first().toLocalFile()),
                      QDir::cleanPath(c.path));
        }
    }
    // Nothing was made where the data path is missing.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

// A swap record beside the data folder that the start cannot follow is one fact: the data-path
// checks of the start look at it more than once, but one box names it.
TEST_F(DataPathRescue, ARefusedRecordBesideTheDataFolderGetsOneBox)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    QFile f(QDir::cleanPath(data + QStringLiteral("../~SW_DATEN")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("S\n1\tDATEN\t../x\t.DATEN.alt\n");
    f.close();
    ui->boxes.clear();
    start();
    EXPECT_EQ(ui.get().log().filter(QStringLiteral("~SW_DATEN ist beschädigt")).size(), 1)
        << boxes().toStdString();
}

// A start on a data path that fails its check, run whole: every box says what really follows.
// The finding ends with the program's end after the rescue steps that the next boxes offer; the
// data path's folder is shown only where it exists, and nothing else is opened in its place.
#include "startup_fixture.h"

#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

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

// A refused record beside the data folder does not stop the start: its box says so (the record
// was not followed and stays, the folder is used as it stands), whose record it is and who may
// remove it, whatever the cause of the refusal; the record stays untouched.
TEST_F(DataPathRescue, ARefusedRecordBesideTheDataFolderSaysTheStartGoesOnWithTheFolder)
{
    const QString data = dir(QStringLiteral("DATEN"));
    installed(data);
    ASSERT_EQ(start(), 0) << boxes().toStdString();
    const QString parent = QDir::cleanPath(data + QStringLiteral(".."));
    const QString record = parent + QStringLiteral("/~SW_DATEN");
    const QString elsewhere = root.file(QStringLiteral("elsewhere.txt"));
    struct Case {
        const char* what;
        QByteArray content; // of the record (or of the file it is a name of)
        enum { Plain, SymLink, HardLink } kind;
        const char* reason; // part of the box
    };
    const Case cases[] = {
        {"a name outside its folder", "S\n1\tDATEN\t../x\t.DATEN.alt\n", Case::Plain,
         "ist beschädigt"},
        {"a name of another folder", "S\n1\tANDERE\t.ANDERE.neu\t.ANDERE.alt\n", Case::Plain,
         "ist beschädigt"},
        {"a link to a file elsewhere", "S\n1\tDATEN\t.DATEN.neu\t.DATEN.alt\n", Case::SymLink,
         "~SW_DATEN"},
        {"a second name of another file", "S\n1\tDATEN\t.DATEN.neu\t.DATEN.alt\n", Case::HardLink,
         "~SW_DATEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(record);
        QFile::remove(elsewhere);
        if (c.kind == Case::Plain) {
            startuptest::touch(record, c.content);
        } else {
            startuptest::touch(elsewhere, c.content);
            const QByteArray from = QFile::encodeName(elsewhere), to = QFile::encodeName(record);
            ASSERT_EQ(c.kind == Case::SymLink ? ::symlink(from.constData(), to.constData())
                                              : ::link(from.constData(), to.constData()),
                      0);
        }
        ui->boxes.clear();
        EXPECT_EQ(start(), 0) << boxes().toStdString();
        EXPECT_TRUE(shown);
        const QStringList named =
            ui.get().log().filter(record + QStringLiteral(" ist der Vermerk"));
        ASSERT_EQ(named.size(), 1) << boxes().toStdString();
        const QString box = named.first();
        for (const QString& part :
             {QString::fromUtf8(c.reason),
              QStringLiteral("Einspielens einer Datensicherung in den Datenordner ") +
                  QDir::cleanPath(data),
              QStringLiteral("Das Programm ist ihm nicht gefolgt und hat ihn unverändert stehen "
                             "lassen; der Datenordner wird so verwendet, wie er jetzt ist."),
              QStringLiteral("Der Vermerk gehört dem Benutzer "),
              QStringLiteral("Entfernen darf den Vermerk jeder Benutzer, der im Ordner ") + parent +
                  QStringLiteral(" schreiben darf"),
              QStringLiteral("bis dahin nennt jeder Start des Programms sie erneut")})
            EXPECT_TRUE(box.contains(part)) << part.toStdString() << "\n" << box.toStdString();
        // Nothing the start does not do: the folder is opened, the table check runs.
        EXPECT_FALSE(box.contains(QStringLiteral("nicht geöffnet werden"))) << box.toStdString();
        EXPECT_FALSE(box.contains(QStringLiteral("Datenbank-Überprüfung prüft")))
            << box.toStdString();
        // The record stands as it was.
        const QFileInfo left(record);
        EXPECT_TRUE(left.exists() || left.isSymLink());
        EXPECT_EQ(left.isSymLink(), c.kind == Case::SymLink);
    }
    QFile::remove(record);
    QFile::remove(elsewhere);
}

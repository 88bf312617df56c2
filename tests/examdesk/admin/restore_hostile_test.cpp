// Backups altered after they were written, and links on both sides of a backup and a restore:
// a backup with a manifest restores exactly the files it lists, and a file it would take that the
// manifest does not list refuses it; links inside a backup are never followed and are named; links
// of the data path stay links through a restore and are named, not followed, by a complete backup.
#include "admin_fixture.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "support/run_context.h"
#include "ui_SichImPORT_wnd.h"
#include "ui_Sich_wnd.h"

#include <QRegularExpression>

using namespace edk::admin;

namespace
{

class Hostile : public admintest::WithBackup
{
  protected:
    QString aussen; // a folder outside data path and backup path, the target of links
    void SetUp() override
    {
        WithBackup::SetUp();
        aussen = root.path() + QStringLiteral("/Aussen/");
        schreibe(aussen + QStringLiteral("Liesmich.Txt"), "fremd");
        schreibe(aussen + QStringLiteral("geheim.txt"), "geheim");
    }
    // A copy of the backup under another name (cp -a keeps links as links).
    QString kopie(const QString& name)
    {
        const QString ordner = sich + name + QLatin1Char('/');
        EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, ordner}), 0);
        return ordner;
    }
    static void verweis(const QString& ziel, const QString& link)
    {
        QDir().mkpath(QFileInfo(link).absolutePath());
        ASSERT_TRUE(QFile::link(ziel, link)) << link.toStdString();
    }
    // Every file of the data path (links listed as "name -> target").
    QStringList inhalt() const
    {
        QStringList out, links;
        for (const QString& e : baumEintraege(dp, &links))
            if (!e.endsWith(QLatin1Char('/')))
                out << e;
        for (const QString& l : links)
            out << l + QStringLiteral(" -> ") + QFileInfo(dp + l).symLinkTarget();
        return out;
    }
    QStringList nebenDaten() const
    {
        return eintraege(root.path()).filter(QRegularExpression("^\\."));
    }
};

// Content added to a backup after it was written, and links inside it: a file the manifest does
// not list refuses the restore with its name; links are left out and named; a listed file
// reached through a link refuses the whole restore.
TEST_F(Hostile, AlteredBackupsRestoreOnlyWhatTheManifestLists)
{
    struct Fall {
        const char* was;
        bool manifest; // false: the manifest is removed (a backup from before manifests)
        std::function<void(const QString&)> veraendern;
        QStringList ausgelassen; // empty with `grund`: refused
        const char* grund;
    };
    const Fall faelle[] = {
        {"Datei im Zeitraum nachgetragen",
         true,
         [](const QString& b) { schreibe(b + QStringLiteral("2023WI/fremd.txt"), "x"); },
         {},
         "2023WI/fremd.txt"},
        {"ganzer Zeitraum nachgetragen",
         true,
         [](const QString& b) {
             schreibe(b + QStringLiteral("2019SO/Liesmich.Txt"), "x");
             schreibe(b + QStringLiteral("2019SO/Tabellen/t.TAB"), "x");
         },
         {},
         "2019SO/Tabellen/t.TAB"},
        {"Datei im Stamm nachgetragen",
         true,
         [](const QString& b) { schreibe(b + QStringLiteral("ZUSATZ.DBF"), "x"); },
         {},
         "ZUSATZ.DBF"},
        {"Zeitraum als Verknüpfung nach außen",
         true,
         [this](const QString& b) { verweis(aussen, b + QStringLiteral("2018WI")); },
         {QStringLiteral("2018WI")},
         nullptr},
        {"Stammdatei als Verknüpfung nach außen",
         true,
         [this](const QString& b) {
             verweis(aussen + QStringLiteral("geheim.txt"), b + QStringLiteral("GEHEIM.TXT"));
         },
         {QStringLiteral("GEHEIM.TXT")},
         nullptr},
        {"Verknüpfung im Zeitraum",
         true,
         [this](const QString& b) { verweis(aussen, b + QStringLiteral("2023WI/Tabellen/x")); },
         {QStringLiteral("2023WI/Tabellen/x")},
         nullptr},
        {"verzeichnete Datei als Verknüpfung auf eine gleiche Kopie",
         true,
         [this](const QString& b) {
             const QString f = b + QStringLiteral("2023WI/Liesmich.Txt");
             QFile::copy(f, aussen + QStringLiteral("kopie.txt"));
             QFile::remove(f);
             verweis(aussen + QStringLiteral("kopie.txt"), f);
         },
         {},
         "Verknüpfung"},
        {"verzeichneter Zeitraum als Verknüpfung auf eine gleiche Kopie",
         true,
         [this](const QString& b) {
             ASSERT_EQ(run(QStringLiteral("mv"),
                           {b + QStringLiteral("2023WI"), aussen + QStringLiteral("2023WI")}),
                       0);
             verweis(aussen + QStringLiteral("2023WI"), b + QStringLiteral("2023WI"));
         },
         {},
         "Verknüpfung"},
        {"ohne Prüfsummen: Verknüpfungen nach außen",
         false,
         [this](const QString& b) {
             verweis(aussen, b + QStringLiteral("2018WI"));
             verweis(aussen + QStringLiteral("geheim.txt"), b + QStringLiteral("GEHEIM.TXT"));
             verweis(aussen, b + QStringLiteral("2023WI/extern"));
         },
         {QStringLiteral("2018WI"), QStringLiteral("2023WI/extern"), QStringLiteral("GEHEIM.TXT")},
         nullptr},
        {"ohne Prüfsummen: benannte Pipe im Zeitraum",
         false,
         [](const QString& b) {
             ASSERT_EQ(run(QStringLiteral("mkfifo"), {b + QStringLiteral("2023WI/rohr")}), 0);
         },
         {QStringLiteral("2023WI/rohr")},
         nullptr},
    };
    int nr = 0;
    for (const Fall& f : faelle) {
        const QString ordner = kopie(QStringLiteral("VO21_fall%1_DATEN_kpl").arg(++nr));
        if (!f.manifest)
            QFile::remove(ordner + kManifest);
        f.veraendern(ordner);
        const QString snap = schnappschuss(dp);
        const WiederherstellungsErgebnis r =
            WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, ordner, {}, false, {}, files);
        if (f.grund) {
            EXPECT_FALSE(r.ok) << f.was;
            EXPECT_TRUE(r.grund.contains(QString::fromUtf8(f.grund)))
                << f.was << ": " << r.grund.toStdString();
            EXPECT_TRUE(gleich(snap, dp)) << f.was;
        } else {
            ASSERT_TRUE(r.ok) << f.was << ": " << r.grund.toStdString();
            EXPECT_EQ(r.ausgelassen, f.ausgelassen) << f.was;
            // The restored periods and root files are those of the backup as written.
            QString out;
            for (const QString& z : {QStringLiteral("2023WI"), QStringLiteral("2024SO")})
                EXPECT_TRUE(gleich(backup + z, dp + z, {}, &out)) << f.was << out.toStdString();
            EXPECT_TRUE(gleich(backup + QStringLiteral("PRUEFUNG.DBF"),
                               dp + QStringLiteral("PRUEFUNG.DBF")))
                << f.was;
            for (const char* fremd : {"2019SO", "2018WI", "ZUSATZ.DBF", "GEHEIM.TXT"})
                EXPECT_FALSE(QFileInfo::exists(dp + QLatin1String(fremd))) << f.was << fremd;
            EXPECT_FALSE(inhalt().join(QLatin1Char('|')).contains(QLatin1String("Aussen")))
                << f.was;
        }
        EXPECT_EQ(nebenDaten(), QStringList()) << f.was;
        // Back to the data path as it was for the next case.
        ASSERT_TRUE(baumEntfernen(dp));
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), snap, dp}), 0);
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), snap});
    }
    // The links' targets are untouched.
    EXPECT_EQ(groupstest::readAll(aussen + QStringLiteral("geheim.txt")), QByteArray("geheim"));
}

// Links of the data path: a restore keeps those it keeps as links (with the same target, the
// target's content untouched); a link where the backup brings its own content gives way to it.
TEST_F(Hostile, LinksOfTheDataPathStayLinksThroughARestore)
{
    struct Fall {
        const char* was;
        const char* link; // relative to the data path
        bool ordner;      // a link to a folder (else to a file)
        bool behalten;
        bool bleibt;
    };
    const Fall faelle[] = {
        {"Vorlagen-Ordner", "Vorlagen", true, false, true},
        {"Vorlagen-Ordner, Datenbasis behalten", "Vorlagen", true, true, true},
        {"Datei in einem anderen Ordner", "Formular/Muster.dotx", false, false, true},
        {"Stammdatei, Datenbasis behalten", "MUSTER.TXT", false, true, true},
        {"Stammdatei", "MUSTER.TXT", false, false, false},
        {"im ersetzten Zeitraum", "2023WI/Gemeinsam", true, false, false},
        {"im Zeitraum, Datenbasis behalten", "2023WI/Gemeinsam", true, true, true},
        {"an der Stelle eines gesicherten Ordners", "2023WI/Tabellen", true, true, false},
    };
    const QString gemeinsam = root.path() + QStringLiteral("/Gemeinsam/");
    for (const Fall& f : faelle) {
        schreibe(gemeinsam + QStringLiteral("Brief.dotx"), "geteilt");
        const QString ziel = f.ordner ? ohneSlash(gemeinsam) : gemeinsam + "Brief.dotx";
        const QString link = dp + QLatin1String(f.link);
        if (QFileInfo(link).isDir() && !QFileInfo(link).isSymLink()) {
            ASSERT_TRUE(baumEntfernen(link));
        }
        verweis(ziel, link);
        const WiederherstellungsErgebnis r = WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp,
                                                               backup, {}, f.behalten, {}, files);
        ASSERT_TRUE(r.ok) << f.was << ": " << r.grund.toStdString();
        EXPECT_EQ(QFileInfo(link).isSymLink(), f.bleibt) << f.was;
        if (f.bleibt) {
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), ziel) << f.was;
        }
        EXPECT_EQ(groupstest::readAll(gemeinsam + QStringLiteral("Brief.dotx")),
                  QByteArray("geteilt"))
            << f.was;
        EXPECT_EQ(nebenDaten(), QStringList()) << f.was;
        // The backup's own folder in place of the link.
        if (QLatin1String(f.link) == QLatin1String("2023WI/Tabellen")) {
            EXPECT_TRUE(gleich(backup + QLatin1String(f.link), link)) << f.was;
        }
        QFile::remove(link);
    }
}

// A complete backup does not follow links of the data path and names them.
TEST_F(Hostile, CompleteBackupNamesTheLinksItLeftOut)
{
    const QString gemeinsam = root.path() + QStringLiteral("/Gemeinsam/");
    schreibe(gemeinsam + QStringLiteral("Brief.dotx"), "geteilt");
    verweis(ohneSlash(gemeinsam), dp + QStringLiteral("Vorlagen"));
    verweis(gemeinsam + QStringLiteral("Brief.dotx"), dp + QStringLiteral("2023WI/Brief.dotx"));
    QString ordner;
    const SicherungsErgebnis r =
        sichern(SicherungsModus::Komplett, &ordner, QStringLiteral("mitVerweisen"));
    ASSERT_TRUE(r.ok) << r.grund.toStdString();
    EXPECT_EQ(r.verweise,
              (QStringList{QStringLiteral("2023WI/Brief.dotx"), QStringLiteral("Vorlagen")}));
    EXPECT_FALSE(QFileInfo::exists(ordner + QStringLiteral("Vorlagen")));
    EXPECT_FALSE(QFileInfo::exists(ordner + QStringLiteral("2023WI/Brief.dotx")));
    QString out;
    EXPECT_TRUE(manifestStimmt(ordner, &out)) << out.toStdString();

    // The window says so after its own notice.
    testsupport::context().settings().SichPath = sich;
    {
        SICH_WND w(testsupport::context(), groups, nullptr);
        ASSERT_TRUE(w.SETUP());
        w.form().SLE1->setText(QStringLiteral("Fenster"));
        ui->replies = {ui::Reply::Yes};
        w.PSHOK();
    }
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("übertragen.")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Verknüpfungen des Datenpfades wurden nicht verfolgt; "
                                         "sie und ihr Inhalt sind nicht in der "
                                         "Datensicherung:\r\n\r\n2023WI/Brief.dotx\r\nVorlagen")))
        << ui->log().join('\n').toStdString();
}

// The restore window names the links it left out of a backup before its closing notices.
TEST_F(Hostile, RestoreWindowNamesWhatItLeftOut)
{
    const QString ordner = kopie(QStringLiteral("VO21_fenster_DATEN_kpl"));
    verweis(aussen, ordner + QStringLiteral("2018WI"));
    verweis(aussen + QStringLiteral("geheim.txt"), ordner + QStringLiteral("2023WI/geheim.txt"));
    {
        SICHIMPORT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(false));
        ui->paths = {ordner};
        w.PSHPFAD();
        // The linked period is no period folder of the backup.
        EXPECT_EQ(w.form().TXT101->text(), QStringLiteral("2023WI"));
        EXPECT_EQ(w.form().TXT103->text(), QStringLiteral("2"));
        ui->replies = {ui::Reply::Yes};
        w.PSHOK();
    }
    EXPECT_TRUE(ui->shown(QStringLiteral("Anfrage"), QStringLiteral("Verknüpfungen werden nicht "
                                                                    "verfolgt")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("sie wurden nicht übernommen:\r\n\r\n2018WI\r\n"
                                         "2023WI/geheim.txt")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Zusätzlicher Hinweis")));
    EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("2023WI/geheim.txt")));
    EXPECT_FALSE(QFileInfo::exists(dp + QStringLiteral("2018WI")));
}

// The restore question says when a backup has no manifest, so that its content cannot be checked.
TEST_F(Hostile, RestoreQuestionSaysWhenABackupHasNoManifest)
{
    const QString ohne = kopie(QStringLiteral("VO21_ohne_DATEN_kpl"));
    QFile::remove(ohne + kManifest);
    for (const auto& [ordner, gesagt] : {std::pair{backup, false}, std::pair{ohne, true}}) {
        SICHIMPORT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(false));
        ui->paths = {ordner};
        w.PSHPFAD();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        w.PSHOK();
        EXPECT_TRUE(ui->shown(QStringLiteral("Anfrage"), QStringLiteral("Möchten Sie")));
        EXPECT_EQ(ui->shown(QStringLiteral("Anfrage"),
                            QStringLiteral("keine Prüfsummen-Datei; ob ihr Inhalt seit dem "
                                           "Sichern verändert wurde, kann nicht geprüft werden.")),
                  gesagt)
            << ordner.toStdString();
    }
}

} // namespace

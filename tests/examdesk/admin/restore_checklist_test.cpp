// A restore takes nothing it has not checked: a backup whose manifest does not list every file the
// restore would take, or whose table lacks its memo file, is refused with the names at the folder
// choice and by the run, the data path untouched; the new data path passes the start's table
// check before it is swapped in; the program's own backup restores as before.
#include "admin_fixture.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "support/run_context.h"
#include "ui_SichImPORT_wnd.h"

#include <QRegularExpression>

using namespace edk::admin;

namespace
{

class RestoreChecklist : public admintest::AdminTest
{
  protected:
    QString backup; // the program's own complete backup, with the user table
    void SetUp() override
    {
        AdminTest::SetUp();
        ASSERT_TRUE(
            tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("ZUGANG")));
        // A template table beside them (a table of the same kind stands in for it).
        ASSERT_TRUE(
            QFile::copy(dp + QStringLiteral("BERUFE.DBF"), dp + QStringLiteral("VORLAGEN.DBF")));
        ASSERT_TRUE(sichern(SicherungsModus::Komplett, &backup).ok);
        // The candidate table keeps its notes in a memo file, which the backup holds.
        ASSERT_TRUE(QFileInfo::exists(backup + QStringLiteral("PRUEFUNG.FPT")));
        ui->boxes.clear();
    }
    QStringList nebenDaten() const
    {
        return eintraege(root.path()).filter(QRegularExpression("^\\."));
    }
    // A copy of the backup whose manifest loses the lines `weg` picks.
    QString mitListe(const QString& name,
                     const std::function<QList<QByteArray>(QList<QByteArray>)>& weg)
    {
        const QString ordner = sich + name + QLatin1Char('/');
        EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, ordner}), 0);
        QList<QByteArray> zeilen = groupstest::readAll(ordner + kManifest).split('\n');
        zeilen.removeAll(QByteArray());
        const QList<QByteArray> rest = weg(zeilen);
        tasktest::TaskTest::schreibe(ordner + kManifest, rest.join('\n') + '\n');
        return ordner;
    }
    static QList<QByteArray> ohne(QList<QByteArray> zeilen, const QStringList& dateien)
    {
        zeilen.removeIf(
            [&](const QByteArray& z) { return dateien.contains(QString::fromUtf8(z.mid(66))); });
        return zeilen;
    }
    // The damaged backups of the restore: each refused at the folder choice and by the run.
    struct Fall {
        const char* was;
        QString ordner;
        QStringList genannt; // the files the refusal names
    };
    std::vector<Fall> beschaedigte()
    {
        std::vector<Fall> out;
        out.push_back({"Zeilen von PRUEFUNG.DBF und .FPT fehlen",
                       mitListe(QStringLiteral("VO21_ohnePruefung_DATEN_kpl"),
                                [](QList<QByteArray> z) {
                                    return ohne(z, {QStringLiteral("PRUEFUNG.DBF"),
                                                    QStringLiteral("PRUEFUNG.FPT")});
                                }),
                       {QStringLiteral("PRUEFUNG.DBF"), QStringLiteral("PRUEFUNG.FPT")}});
        // Cut at a line end before the trade areas: they, the templates and the files of a
        // period after them are not listed.
        QStringList nachBerufe;
        out.push_back({"Prüfsummen-Datei an einem Zeilenende abgeschnitten",
                       mitListe(QStringLiteral("VO21_abgeschnitten_DATEN_kpl"),
                                [&](QList<QByteArray> z) {
                                    qsizetype i = 0;
                                    while (i < z.size() && !z[i].endsWith("  BERUFE.DBF"))
                                        ++i;
                                    for (qsizetype j = i; j < z.size(); ++j)
                                        nachBerufe << QString::fromUtf8(z[j].mid(66));
                                    return z.mid(0, i);
                                }),
                       {}});
        out.back().genannt = nachBerufe.filter(QRegularExpression("^(BERUFE|VORLAGEN)\\.DBF$"));
        out.push_back(
            {"nur die Zeile von ZUGANG.DBF fehlt",
             mitListe(QStringLiteral("VO21_ohneZugang_DATEN_kpl"),
                      [](QList<QByteArray> z) { return ohne(z, {QStringLiteral("ZUGANG.DBF")}); }),
             {QStringLiteral("ZUGANG.DBF")}});
        const QString ohneListe = sich + QStringLiteral("VO21_ohneMemo_DATEN_kpl/");
        EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, ohneListe}), 0);
        QFile::remove(ohneListe + kManifest);
        QFile::remove(ohneListe + QStringLiteral("PRUEFUNG.FPT"));
        out.push_back({"ohne Prüfsummen-Datei fehlt PRUEFUNG.FPT",
                       ohneListe,
                       {QStringLiteral("PRUEFUNG.DBF (PRUEFUNG.FPT)")}});
        return out;
    }
};

// Each damaged list, and a table without its memo file: refused with the names before anything
// changes, by the folder check and by the run.
TEST_F(RestoreChecklist, BackupsThatDoNotListWhatTheRestoreTakesAreRefusedWithTheNames)
{
    for (const Fall& f : beschaedigte()) {
        ASSERT_FALSE(f.genannt.isEmpty()) << f.was;
        const QString pruefung = SICHERUNGVOLLSTAENDIG(f.ordner);
        for (const QString& n : f.genannt)
            EXPECT_TRUE(pruefung.contains(n)) << f.was << ": " << pruefung.toStdString();
        const QString snap = schnappschuss(dp);
        const WiederherstellungsErgebnis r =
            WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp, f.ordner, {}, false, {}, files);
        EXPECT_FALSE(r.ok) << f.was;
        for (const QString& n : f.genannt)
            EXPECT_TRUE(r.grund.contains(n)) << f.was << ": " << r.grund.toStdString();
        EXPECT_TRUE(gleich(snap, dp)) << f.was;
        EXPECT_EQ(nebenDaten(), QStringList()) << f.was;
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), snap});
    }
}

// The new data path passes the start's table check before the swap: a memo file the manifest
// lists right but that does not open, and a table the data path holds that the backup lacks,
// stop the run with the file named; the good backup restores.
TEST_F(RestoreChecklist, NewDataPathPassesTheStartsTableCheckBeforeTheSwap)
{
    // A backup made before the user table existed, with a manifest that fits it.
    const QString ohneZugang = sich + QStringLiteral("VO21_vorZugang_DATEN_kpl/");
    EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, ohneZugang}), 0);
    QFile::remove(ohneZugang + QStringLiteral("ZUGANG.DBF"));
    QList<QByteArray> zeilen = groupstest::readAll(ohneZugang + kManifest).split('\n');
    zeilen.removeIf([](const QByteArray& z) { return z.endsWith("  ZUGANG.DBF"); });
    tasktest::TaskTest::schreibe(ohneZugang + kManifest, zeilen.join('\n'));
    // A memo file that is listed with its checksum but holds no memo header.
    const QString leereMemo = sich + QStringLiteral("VO21_leereMemo_DATEN_kpl/");
    EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, leereMemo}), 0);
    tasktest::TaskTest::schreibe(leereMemo + QStringLiteral("PRUEFUNG.FPT"), "");
    zeilen = groupstest::readAll(leereMemo + kManifest).split('\n');
    for (QByteArray& z : zeilen)
        if (z.endsWith("  PRUEFUNG.FPT"))
            z = sha256Datei(leereMemo + QStringLiteral("PRUEFUNG.FPT")) + "  PRUEFUNG.FPT";
    tasktest::TaskTest::schreibe(leereMemo + kManifest, zeilen.join('\n'));

    // A backup without the templates table, which is no main table: its file and its line gone.
    const QString ohneVorlagen = sich + QStringLiteral("VO21_ohneVorlagen_DATEN_kpl/");
    EXPECT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), backup, ohneVorlagen}), 0);
    QFile::remove(ohneVorlagen + QStringLiteral("VORLAGEN.DBF"));
    zeilen = groupstest::readAll(ohneVorlagen + kManifest).split('\n');
    zeilen.removeIf([](const QByteArray& z) { return z.endsWith("  VORLAGEN.DBF"); });
    tasktest::TaskTest::schreibe(ohneVorlagen + kManifest, zeilen.join('\n'));
    ASSERT_EQ(SICHERUNGVOLLSTAENDIG(ohneVorlagen), QString());

    struct Fall {
        const char* was;
        QString ordner;
        bool behalten;
        const char* grund; // nullptr: restored
    };
    const Fall faelle[] = {
        {"Memodatei öffnet nicht", leereMemo, false, "PRUEFUNG"},
        {"ZUGANG.DBF ginge verloren", ohneZugang, false, "ZUGANG.DBF"},
        {"ZUGANG.DBF bleibt mit der Datenbasis", ohneZugang, true, nullptr},
        {"VORLAGEN.DBF ginge verloren", ohneVorlagen, false, "VORLAGEN.DBF"},
        {"VORLAGEN.DBF bleibt mit der Datenbasis", ohneVorlagen, true, nullptr},
        {"die eigene Datensicherung", backup, false, nullptr},
    };
    for (const Fall& f : faelle) {
        const QString snap = schnappschuss(dp);
        const WiederherstellungsErgebnis r = WIEDERHERSTELLUNG(testsupport::context(), nullptr, dp,
                                                               f.ordner, {}, f.behalten, {}, files);
        if (f.grund) {
            EXPECT_FALSE(r.ok) << f.was;
            EXPECT_TRUE(r.grund.contains(QLatin1String(f.grund)))
                << f.was << ": " << r.grund.toStdString();
            EXPECT_FALSE(r.grund.contains(QLatin1String(".neu"))) << r.grund.toStdString();
            EXPECT_TRUE(gleich(snap, dp)) << f.was;
        } else {
            ASSERT_TRUE(r.ok) << f.was << ": " << r.grund.toStdString();
            EXPECT_EQ(r.ausgelassen, QStringList()) << f.was;
            for (const char* t :
                 {"PRUEFUNG.DBF", "PRUEFUNG.FPT", "ZUGANG.DBF", "BERUFE.DBF", "VORLAGEN.DBF"})
                EXPECT_TRUE(gleich(backup + QLatin1String(t), dp + QLatin1String(t))) << f.was << t;
            for (const QString& t : tables::startTables(true))
                EXPECT_EQ(tables::tableUnreadable(testsupport::context(),
                                                  dp + t + QStringLiteral(".DBF")),
                          QString())
                    << f.was;
        }
        EXPECT_EQ(nebenDaten(), QStringList()) << f.was;
        ASSERT_TRUE(baumEntfernen(dp));
        ASSERT_EQ(run(QStringLiteral("cp"), {QStringLiteral("-a"), snap, dp}), 0);
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), snap});
    }
}

// The restore window as a new user meets it: a damaged backup is refused when its folder is
// chosen, in a box that names the files, and "Ausführen" stays off; the good one restores with
// the closing notices.
TEST_F(RestoreChecklist, RestoreWindowRefusesADamagedBackupAtTheFolderChoice)
{
    for (const Fall& f : beschaedigte()) {
        const QString snap = schnappschuss(dp);
        ui->boxes.clear();
        {
            SICHIMPORT_WND w(testsupport::context(), nullptr);
            ASSERT_TRUE(w.SETUP(false));
            ui->paths = {f.ordner};
            w.PSHPFAD();
            EXPECT_FALSE(w.form().PSHOK->isEnabled()) << f.was;
        }
        for (const QString& n : f.genannt)
            EXPECT_TRUE(ui->shown(QStringLiteral("Keine vollständige Datensicherung"), n))
                << f.was << ": " << ui->log().join('\n').toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("übernommen"))) << f.was;
        EXPECT_TRUE(gleich(snap, dp)) << f.was;
        run(QStringLiteral("rm"), {QStringLiteral("-rf"), snap});
    }
    ui->boxes.clear();
    {
        SICHIMPORT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP(false));
        ui->paths = {backup};
        w.PSHPFAD();
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        ui->replies = {ui::Reply::Yes};
        w.PSHOK();
    }
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"),
                          QStringLiteral("Die Verzeichnisse und Dateien aus der Sicherung wurden "
                                         "übernommen.")))
        << ui->log().join('\n').toStdString();
    EXPECT_TRUE(
        gleich(backup + QStringLiteral("PRUEFUNG.DBF"), dp + QStringLiteral("PRUEFUNG.DBF")));
}

} // namespace

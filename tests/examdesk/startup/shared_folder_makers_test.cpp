// What one member of a board writes into a folder, run as a real other user with umask 077, in
// the README's set-ups: a folder the group shares with the setgid bit, the protected one with the
// sticky bit as well, and a folder of the member's own. The makers: the data path laid down, a
// complete backup with its note file, the ODAV export, the export of listed candidates and the
// xHandwerk export's protocol. In a group's folder everything they make is the group's to read
// and write (folders with the setgid bit, never the sticky bit), and a second member restores
// the backup, adds his own with its note and writes into the export; in a private folder
// everything stays the maker's own, and each run the second member may not do there tells him,
// in its window, which folder or file, whose it is and which right is missing. Run as root.
#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/admin/admin_fixture.h"
#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/support/xhw_still_window.h"
#include "examdesk/xhandwerk/XHW_Export.h"
#include "support/other_users.h"
#include "support/run_context.h"
#include "ui_OUT_ODAV_WND.h"
#include "ui_SichImPORT_wnd.h"
#include "ui_Sich_wnd.h"

#include <QDirIterator>

#include <sys/stat.h>
#include <unistd.h>

using namespace edk;
using testsupport::kFirstOtherUser;
using testsupport::kSecondOtherUser;
using testsupport::kSharedGroup;

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

// Everything below `folder` that is not as a set-up asks: in a group's folder the group's with
// its read and write bits (a folder also with the setgid bit and the group's search bit) and
// nowhere the sticky bit; in a private folder nothing for the group or others. Each with its
// mode and group.
QStringList notAsAsked(const QString& folder, bool privat)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        struct stat st {
        };
        if (::lstat(enc(p).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        const mode_t m = st.st_mode & 07777;
        const mode_t want = S_ISDIR(st.st_mode) ? (S_ISGID | 0070) : 0060;
        const bool ok = privat
                            ? (m & 0077) == 0
                            : st.st_gid == kSharedGroup && (m & want) == want && (m & S_ISVTX) == 0;
        if (!ok || st.st_uid != kFirstOtherUser)
            out << QStringLiteral("%1 %2 %3:%4")
                       .arg(p)
                       .arg(m, 4, 8, QLatin1Char('0'))
                       .arg(st.st_uid)
                       .arg(st.st_gid);
    }
    return out;
}

class SharedFolderMakers : public admintest::AdminTest
{
  protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        // The period's weighting, and a candidate with points of Teil 1 for the ODAV export.
        const QString wichtung = table(QStringLiteral("2024SO"));
        for (const QString& alt : QDir(QFileInfo(wichtung).absolutePath())
                                      .entryList({QStringLiteral("24SO_WICHTUNG.*")}))
            QFile::remove(QFileInfo(wichtung).absolutePath() + QLatin1Char('/') + alt);
        makeTable(wichtung, standardRecords());
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen() && db->goTo(1));
        for (const auto& [feld, wert] :
             {std::pair{"VERSION", "VO2021"}, std::pair{"BERUF", "1"}, std::pair{"PNR", "01"},
              std::pair{"PP", "24"}, std::pair{"PP100", "80"}})
            ASSERT_TRUE(db->putStr(QLatin1String(feld), QLatin1String(wert)));
        // The exam-number orders the exports read the period through.
        ASSERT_TRUE(
            db->createIndex(dp + QStringLiteral("INNR.CDX"), QStringLiteral("JAHR+PNR"), {}));
        ASSERT_TRUE(
            db->createIndex(dp + QStringLiteral("INNRG2.CDX"), QStringLiteral("JAHR_G+PNR_G"), {}));
        EXPECT_TRUE(db->close());
        // The data path is open to every user (its own rights are not what is tried here), and
        // the folder that holds it to the group, so that a member may restore into it.
        allesOffen(dp);
        ASSERT_EQ(::chown(enc(root.path()).constData(), 0, kSharedGroup), 0);
        ASSERT_EQ(::chmod(enc(root.path()).constData(), 02770), 0);
        testsupport::context().settings().SichPath = sich;
    }

    static void allesOffen(const QString& ordner)
    {
        ::chmod(enc(ordner).constData(), 0777);
        QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            ::chmod(enc(p).constData(), it.fileInfo().isDir() ? 0777 : 0666);
        }
    }

    // A folder of a set-up: the group's (root's, with `mode`), or the first member's own.
    static void folder(const QString& path, mode_t mode, bool privat)
    {
        ASSERT_TRUE(QDir().mkpath(path));
        ASSERT_EQ(::chown(enc(path).constData(), privat ? kFirstOtherUser : 0,
                          privat ? kFirstOtherUser : kSharedGroup),
                  0);
        ASSERT_EQ(::chmod(enc(path).constData(), mode), 0);
    }

    // The list row of the candidate with points.
    candidates::ListenZeile row()
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared);
        EXPECT_TRUE(db && db->isOpen() && db->goTo(1));
        candidates::ListenZeile r;
        if (db && db->isOpen()) {
            r = candidates::listenZeile(testsupport::context(), *db, false);
            EXPECT_TRUE(db->close());
        }
        return r;
    }

    QString backupOf(const QString& sicherung, const char* wer) const
    {
        return sicherung +
               admin::SICHERUNGSNAME(admin::SICHERUNGSSTAMM(jetzt(), dp),
                                     admin::SicherungsModus::Komplett, QLatin1String(wer)) +
               QLatin1Char('/');
    }

    escape::OdavErgebnis odav(const QString& aus)
    {
        testsupport::context().settings().ImExportPath = aus;
        escape::OdavAuftrag a;
        a.zeitraum = QStringLiteral("2024SO");
        a.pruefdatum = QDate(2024, 5, 30);
        a.liste = {1};
        ui->replies = {ui::Reply::No};
        return escape::ODAVLAUF(testsupport::context(), nullptr, a);
    }
};

TEST_F(SharedFolderMakers, WhatAMemberWritesIsAsTheFolderAsksAndTheSecondMemberIsToldWhy)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    RunContext& context = testsupport::context();
    const testsupport::PassableFor toRoot(root.path());
    const candidates::ListenZeile kandidat = row();
    struct Setup {
        const char* what;
        const char* tag;
        mode_t mode;
        bool privat;
    } const setups[] = {
        {"a folder the group shares (setgid)", "gruppe", 02770, false},
        {"the protected one (setgid and sticky bit)", "geschuetzt", 03770, false},
        {"a folder of the member's own", "privat", 0700, true},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        const QString base = root.path() + QLatin1Char('/') + QLatin1String(s.tag) + '/';
        folder(base, 02770, false);
        const QString daten = base + QStringLiteral("DATEN/");
        const QString sicherung = base + QStringLiteral("Sicherung/");
        const QString aus = base + QStringLiteral("Austausch/");
        for (const QString& f : {daten, sicherung, aus})
            folder(f, s.mode, s.privat);
        const QString backupA = backupOf(sicherung, "A");
        tables::DATABASECLOSE(context);
        ui->boxes.clear();
        // Each member has a temp folder of his own.
        const auto eigenerTemp = [&](uid_t wer) {
            const QString temp = base + QStringLiteral("temp%1/").arg(wer);
            QDir().mkpath(temp);
            EXPECT_EQ(::chown(enc(temp).constData(), wer, wer), 0);
            EXPECT_EQ(::chmod(enc(temp).constData(), 0700), 0);
            context.setTempFolder(temp);
        };
        eigenerTemp(kFirstOtherUser);

        // The first member makes everything, with umask 077.
        {
            const testsupport::Umask umask077(077);
            const testsupport::ActingAs a(kFirstOtherUser, {kSharedGroup});
            ASSERT_TRUE(a.ok());
            EXPECT_TRUE(tables::DATENPFADANLEGEN(context, nullptr, daten))
                << ui->log().join('\n').toStdString();
            const admin::SicherungsErgebnis r =
                admin::SICHERUNG(context, groups, nullptr, dp, backupA,
                                 admin::SicherungsModus::Komplett, {}, files, abbruch);
            EXPECT_TRUE(r.ok) << r.problem.toStdString() << ": " << r.grund.toStdString();
            EXPECT_TRUE(admin::SICHERUNGSHINWEIS(context, sicherung, backupA));
            EXPECT_EQ(odav(aus).geschrieben, 1) << ui->log().join('\n').toStdString();
            ui->replies = {ui::Reply::Yes};
            EXPECT_TRUE(candidates::auslagern(context, &groups, nullptr, {kandidat},
                                              QStringLiteral("AUS_ALLE_T1"), aus, jetzt())
                            .vollstaendig())
                << ui->log().join('\n').toStdString();
            Tabellenadapter db(context, nullptr);
            xhwtest::StillWindow fenster;
            xhw::XHW_Export xhwExport(context, nullptr, db, gradingSettings(context), fenster);
            xhw::ExportAuftrag x;
            x.zeitraum = QStringLiteral("2024SO");
            x.ort = QStringLiteral("Musterstadt");
            x.pruefTag = QDate(2024, 5, 30);
            x.pruefTagText = QStringLiteral("30.05.2024");
            x.liste = {1};
            QString pfad = aus;
            xhwExport.PSHOK(x, pfad, context.tempFolder());
            EXPECT_TRUE(QFileInfo::exists(xhwExport.CPDATEI)) << ui->log().join('\n').toStdString();
            tables::DATABASECLOSE(context);
        }
        for (const QString& f : {daten, sicherung, aus}) {
            const QStringList wrong = notAsAsked(f, s.privat);
            EXPECT_TRUE(wrong.isEmpty()) << f.toStdString() << ":\n"
                                         << wrong.join('\n').toStdString();
        }
        ASSERT_TRUE(QFileInfo::exists(backupA + admin::kManifest));

        eigenerTemp(kSecondOtherUser);
        const testsupport::ActingAs b(kSecondOtherUser, {kSharedGroup});
        ASSERT_TRUE(b.ok());
        ui->boxes.clear();
        if (!s.privat) {
            // The second member restores the first one's backup, adds his own with its line in
            // the note file, and writes into the first one's export.
            const admin::WiederherstellungsErgebnis w =
                admin::WIEDERHERSTELLUNG(context, nullptr, dp, backupA, {}, false, {}, files);
            EXPECT_TRUE(w.ok) << w.problem.toStdString() << ": " << w.grund.toStdString();
            const QString backupB = backupOf(sicherung, "B");
            const admin::SicherungsErgebnis r =
                admin::SICHERUNG(context, groups, nullptr, dp, backupB,
                                 admin::SicherungsModus::Komplett, {}, files, abbruch);
            EXPECT_TRUE(r.ok) << r.problem.toStdString() << ": " << r.grund.toStdString();
            EXPECT_TRUE(admin::SICHERUNGSHINWEIS(context, sicherung, backupB));
            EXPECT_EQ(::groupstest::readAll(sicherung + admin::kHinweisDatei),
                      (backupA + QStringLiteral("\r\n") + backupB + QStringLiteral("\r\n"))
                          .toLocal8Bit());
            const QStringList exporte =
                QDir(aus).entryList({QStringLiteral("Ergebnis_*.TXT")}, QDir::Files);
            ASSERT_EQ(exporte.size(), 1);
            QFile e(aus + exporte.front());
            EXPECT_TRUE(e.open(QIODevice::ReadWrite)) << e.errorString().toStdString();
            tables::DATABASECLOSE(context);
            continue;
        }
        // In the first member's own folder: each run, once, in its window.
        const auto toldOfTheFolder = [&](const char* run, const QString& ordner) {
            SCOPED_TRACE(run);
            const QString log = ui->log().join('\n');
            EXPECT_TRUE(log.contains(QStringLiteral("Ihnen fehlt das Recht, den Ordner zu "
                                                    "öffnen:\r\n") +
                                     QDir::cleanPath(ordner)))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("Eigentümer: nobody"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QStringLiteral("Was zu tun ist:"))) << log.toStdString();
            ui->boxes.clear();
        };
        {
            admin::SICH_WND w(context, groups, nullptr);
            ASSERT_TRUE(w.SETUP());
            w.form().TXT102->setText(sicherung);
            w.form().SLE1->setText(QStringLiteral("B"));
            ui->replies = {ui::Reply::Yes};
            w.PSHOK();
            EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QString()));
            toldOfTheFolder("the backup", sicherung);
        }
        {
            context.settings().ImExportPath = aus;
            escape::OUT_ODAV_WND w(context, nullptr);
            ASSERT_TRUE(w.SETUP());
            w.form().DTP1->setDate(QDate(2024, 1, 1));
            ASSERT_TRUE(w.form().PSHOK->isEnabled());
            w.PSHOK();
            toldOfTheFolder("the ODAV export", aus);
            tables::DATABASECLOSE(context);
        }
        {
            admin::SICHIMPORT_WND w(context, nullptr);
            ASSERT_TRUE(w.SETUP(false));
            ui->paths = {backupA};
            w.PSHPFAD();
            EXPECT_FALSE(w.form().PSHOK->isEnabled());
            toldOfTheFolder("the restore", sicherung);
        }
    }
}

// The note file of the backup path as an older program left it, the first member's alone: the
// second member's backup is kept, and the box names the file, its owner and the missing right.
TEST_F(SharedFolderMakers, ANoteFileOfAnotherMemberNamesItsOwnerAndTheMissingRight)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    RunContext& context = testsupport::context();
    const testsupport::PassableFor toRoot(root.path());
    folder(sich, 02770, false);
    const QString hinweis = sich + admin::kHinweisDatei;
    {
        QFile f(hinweis);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alt\r\n");
    }
    ASSERT_EQ(::chown(enc(hinweis).constData(), kFirstOtherUser, kFirstOtherUser), 0);
    ASSERT_EQ(::chmod(enc(hinweis).constData(), 0600), 0);
    {
        const testsupport::ActingAs b(kSecondOtherUser, {kSharedGroup});
        ASSERT_TRUE(b.ok());
        admin::SICH_WND w(context, groups, nullptr);
        ASSERT_TRUE(w.SETUP());
        ui->replies = {ui::Reply::Yes};
        w.PSHOK();
    }
    EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("übertragen.")));
    const QString log = ui->log().join('\n');
    EXPECT_TRUE(log.contains(hinweis + QStringLiteral("\r\nDatei konnte nicht geöffnet werden !")))
        << log.toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Ihnen fehlt das Schreibrecht für die Datei\r\n") + hinweis))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Eigentümer: nobody"))) << log.toStdString();
    EXPECT_EQ(::groupstest::readAll(hinweis), QByteArray("alt\r\n"));
}

} // namespace

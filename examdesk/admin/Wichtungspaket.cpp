/*
 * Brings the weighting package of one period from the server into the installation, all of its
 * files or none. Both downloads and the unpacked content go into a staging folder, and each stage
 * must succeed before the next begins: checksum from the version file, package, comparison,
 * unpacking, move. Unpacking makes two passes over the archive, one that judges the whole
 * directory before a byte is written and one that writes and counts. The move records each
 * finished file, and that record drives both the syncing of folders and the way back after a
 * failure. The staging folder is removed on return, except when replaced files are still lying in
 * it.
 */
#include "examdesk/admin/Wichtungspaket.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/update/Funktionen_WinHTTP.h"
#include "common/foundation/update/IniKlasse.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/durable_names.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace edk::admin
{

namespace
{
void fehler(RunContext& context, QWidget* owner, const QString& text)
{
    context.ui().information(owner, QStringLiteral("Fehler"), text);
}

bool eintragZulaessig(const QString& name)
{
    // Refuses names that are absolute under either separator, and those with a colon in second
    // place, as in "C:x".
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) ||
        (name.size() > 1 && name.at(1) == QLatin1Char(':')))
        return false;
    // Whole path parts are compared, so "a..b" is accepted, while "a/../b" is refused even though
    // it would end up inside the target.
    for (const QString& teil :
         QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        if (teil == QLatin1String(".."))
            return false;
    return true;
}
} // namespace

ServerAdresse serverAdresse(const QString& url)
{
    QString rest = url.trimmed();
    rest.remove(QStringLiteral("http://"));
    rest.remove(QStringLiteral("https://"));
    ServerAdresse a;
    if (const qsizetype s = rest.indexOf(QLatin1Char('/')); s >= 0) {
        a.host = rest.left(s);
        a.pfad = rest.mid(s);
        if (!a.pfad.endsWith(QLatin1Char('/')))
            a.pfad += QLatin1Char('/');
    }
    return a;
}

namespace
{
QString eintragZuGross(const QString& name, const PaketGrenzen& grenzen)
{
    // The shift turns bytes into whole MiB: 67108864 >> 20 is 64.
    return QStringLiteral("Der Eintrag ") + name + QStringLiteral(" ist entpackt größer als ") +
           QString::number(grenzen.eintrag >> 20) + QStringLiteral(" MB.");
}

QString paketZuGross(const PaketGrenzen& grenzen)
{
    return QStringLiteral("Das Paket ist entpackt größer als ") +
           QString::number(grenzen.gesamt >> 20) + QStringLiteral(" MB.");
}

// The first pass over the directory: every name safe and unique, no link, the entry count and
// the declared sizes within the limits. Returns the target paths in entry order, or empty with
// `grund` set.
QStringList eintraegePruefen(zip_t* z, const QString& ziel, const PaketGrenzen& grenzen,
                             QString* grund)
{
    const zip_int64_t n = zip_get_num_entries(z, 0);
    // Checked before the loop, so an archive with an excessive directory is turned away without
    // walking through it.
    if (n > grenzen.anzahl) {
        *grund = QStringLiteral("Das Paket enthält mehr als %1 Einträge.").arg(grenzen.anzahl);
        return {};
    }
    QStringList pfade;
    QSet<QString> gesehen;
    qint64 summe = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        zip_uint8_t os = 0;
        zip_uint32_t attr = 0;
        zip_file_get_external_attributes(z, zip_uint64_t(i), 0, &os, &attr);
        // For entries made on Unix the upper 16 bits of the attributes are the file mode:
        // 0xA1FF0000 gives 0xA1FF, which is a symbolic link. If the attributes cannot be read, os
        // and attr stay 0 and the entry does not count as a link.
        const bool link = os == ZIP_OPSYS_UNIX && S_ISLNK((attr >> 16) & 0xFFFF);
        const QString pfad =
            eintragZulaessig(name) && !link ? pfadInnerhalb(ziel, name) : QString();
        // One empty path stands for three refusals: a bad name, a link, or a target outside ziel.
        // A name libzip cannot deliver arrives here as an empty string and is refused as well.
        if (pfad.isEmpty()) {
            *grund = QStringLiteral("Das Paket enthält einen unzulässigen Eintrag: ") + name;
            return {};
        }
        // Names are compared as the users' file systems see them: without letter case, and a
        // folder entry "a/" meets a file entry "a".
        const QString schluessel = ohneSlash(pfad).toCaseFolded();
        if (gesehen.contains(schluessel)) {
            *grund = QStringLiteral("Das Paket enthält den Eintrag ") + name +
                     QStringLiteral(" mehrfach.");
            return {};
        }
        gesehen.insert(schluessel);
        zip_stat_t st;
        zip_stat_init(&st);
        // An entry without a declared size is let through here; its bytes are counted when it is
        // unpacked.
        if (zip_stat_index(z, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            // This test comes before the addition, so the value fits a qint64 and the sum cannot
            // overflow under the default limits. Four entries of exactly 64 MiB reach 256 MiB and
            // pass; one byte more is refused.
            if (st.size > zip_uint64_t(grenzen.eintrag)) {
                *grund = eintragZuGross(name, grenzen);
                return {};
            }
            summe += qint64(st.size);
            if (summe > grenzen.gesamt) {
                *grund = paketZuGross(grenzen);
                return {};
            }
        }
        pfade << pfad;
    }
    return pfade;
}
} // namespace

bool paketEntpacken(const QString& archiv, const QString& zielIn, QString* grund,
                    const PaketGrenzen& grenzen)
{
    const QString ziel = BACKSLASH2PFAD(zielIn);
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(archiv).constData(), ZIP_RDONLY, &err);
    if (!z) {
        *grund = QStringLiteral("Das Paket ist kein lesbares Archiv.");
        return false;
    }
    const QStringList pfade = eintraegePruefen(z, ziel, grenzen, grund);
    // A refusal returns an empty list while the archive still has entries, so the counts differ
    // and nothing is written. An archive without entries gives 0 == 0 and succeeds with just the
    // folder.
    bool ok = zip_get_num_entries(z, 0) == pfade.size() && ordnerAnlegen(ziel);
    // The declared sizes are not trusted: the bytes written are counted again.
    qint64 summe = 0;
    // Position i means the same entry in pfade and in the archive, because the first pass adds
    // exactly one path per entry in order. After a failure the files unpacked so far stay in ziel;
    // WICHTUNGSPAKET removes them with its staging folder.
    for (qsizetype i = 0; ok && i < pfade.size(); ++i) {
        const QString& pfad = pfade.at(i);
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        if (name.endsWith(QLatin1Char('/'))) {
            ok = ordnerAnlegen(pfad);
            continue;
        }
        // An archive may hold "a/b.txt" without an entry for "a/", or list the folder later, so
        // the parent is made here too.
        const bool ordner = ordnerAnlegen(QFileInfo(pfad).absolutePath());
        zip_file_t* f = zip_fopen_index(z, zip_uint64_t(i), 0);
        QFile aus(pfad);
        ok = ordner && f && aus.open(QIODevice::WriteOnly);
        char puffer[65536];
        zip_int64_t gelesen = 0;
        qint64 eintrag = 0;
        bool zuGross = false;
        while (ok && (gelesen = zip_fread(f, puffer, sizeof puffer)) > 0) {
            eintrag += gelesen;
            summe += gelesen;
            // The limits are tested after reading a block and before writing it, so a block that
            // crosses them never reaches the disk.
            zuGross = eintrag > grenzen.eintrag || summe > grenzen.gesamt;
            ok = !zuGross && aus.write(puffer, gelesen) == gelesen;
        }
        // zip_fread returns 0 at the end of the entry and a negative value on an error. Both end
        // the loop, and only the first is a success.
        ok = ok && gelesen == 0;
        if (f)
            zip_fclose(f);
        if (zuGross)
            *grund =
                eintrag > grenzen.eintrag ? eintragZuGross(name, grenzen) : paketZuGross(grenzen);
        else if (!ok)
            *grund = QStringLiteral("Der Eintrag ") + name +
                     QStringLiteral(" konnte nicht entpackt werden.");
    }
    // Closes the archive without writing anything back to it.
    zip_discard(z);
    return ok;
}

bool WICHTUNGSPAKET(RunContext& context, QWidget* owner, const QString& url,
                    const QString& versionsDatei, const QString& periode,
                    const QString& installPath)
{
    const QString install = BACKSLASH2PFAD(installPath);
    const ServerAdresse a = serverAdresse(url);
    const QString name = periode + QStringLiteral(".exa");
    // Lies inside the installation folder, so the files can later be renamed into place instead of
    // copied. For period "2024WI" it is ".paket_2024WI/".
    const QString stufe = install + QStringLiteral(".paket_") + periode + QLatin1Char('/');
    // Clears what an earlier run for the same period may have left, so that no old file is moved
    // in with the new ones.
    baumEntfernen(stufe);
    ordnerAnlegen(stufe);
    // The destructor removes the staging folder on every way out of the function, early returns
    // included.
    struct Aufraeumen {
        QString ordner;
        ~Aufraeumen() { baumEntfernen(ordner); }
    } aufraeumen{stufe};

    // Only the file name is kept, so the download cannot land outside the staging folder:
    // "upd/Version.ini" becomes "Version.ini". It is requested from the server in lower case but
    // stored as spelled.
    const QString version = QFileInfo(versionsDatei.trimmed()).fileName();
    if (version.isEmpty() ||
        !DOWNLOAD_DATEI(context, owner, a.host, a.pfad + version.toLower(), {}, {}, stufe, version))
        return false;
    // The digest is compared byte for byte below, so blanks and upper-case hex digits are evened
    // out first. For "2024WI" the key is "2024WI_SHA256".
    const QString soll =
        INIFILE(stufe + version)
            .GETSTRING(QStringLiteral("VERSION"), periode + QStringLiteral("_SHA256"))
            .trimmed()
            .toLower();
    if (soll.isEmpty()) {
        fehler(context, owner,
               QStringLiteral("Die Versions-Datei des Servers enthält keine Prüfsumme (SHA-256) "
                              "für die Datei ") +
                   name + QStringLiteral(".\r\nDas Paket wird nicht entpackt."));
        return false;
    }
    if (!DOWNLOAD_DATEI(context, owner, a.host, a.pfad + name.toLower(), {}, {}, stufe, name))
        return false;
    // The comparison comes before the archive is opened, so libzip only sees a file that matches
    // the version file. soll is not empty here, so an empty digest cannot pass as a match.
    if (sha256Datei(stufe + name) != soll.toLatin1()) {
        fehler(context, owner,
               QStringLiteral("Keine gültige Gruppen(Wichtungen)-Datei\r\n") + name +
                   QStringLiteral("\r\nentsprechend Ihrer Auswahl vorhanden.\r\nDie Prüfsumme des "
                                  "Pakets stimmt nicht mit der Versions-Datei überein."));
        return false;
    }
    QString grund;
    // A subfolder of its own keeps the version file and the package itself out of the tree that is
    // moved in.
    const QString entpackt = stufe + QStringLiteral("inhalt/");
    if (!paketEntpacken(stufe + name, entpackt, &grund)) {
        fehler(context, owner,
               QStringLiteral("Der Entpack-Prozess konnte intern nicht ausgeführt werden.\r\n") +
                   grund);
        return false;
    }
    // Move in file by file; a replaced file is kept aside until every file is in place. Each
    // unpacked file is on the disk before it takes its name in the installation, and the names
    // are on the disk (each target folder synced) before the staging folder, which holds the
    // replaced files, goes: a power cut leaves the old files or the whole new ones.
    std::vector<std::pair<QString, QString>> bewegt; // (target, set-aside copy or empty)
    const QString beiseite = stufe + QStringLiteral("alt/");
    xbase::FileStepFailure schritt;
    bool ok = true;
    for (const QString& rel : baumEintraege(entpackt)) {
        // What comes into the installation's data path is open to every user of it: a new
        // folder or file as its folder gives, a replacement as the file it replaces.
        if (rel.endsWith(QLatin1Char('/'))) {
            ordnerAnlegen(install + rel);
            continue;
        }
        // The first pass checked the names against the unpacking folder; here the path is worked
        // out again for the installation.
        const QString ziel = pfadInnerhalb(install, rel);
        if (!xbase::syncFile(QFile::encodeName(entpackt + rel).toStdString(), "package",
                             &schritt)) {
            grund = dateiSchrittText(schritt);
            ok = false;
            break;
        }
        // Stays empty when the target is new. The way back relies on this to tell a file it must
        // delete from one it must restore.
        QString alt;
        if (QFileInfo::exists(ziel)) {
            alt = beiseite + rel;
            ok = ordnerAnlegen(QFileInfo(alt).absolutePath()) && DiskFiles().rename(ziel, alt);
        }
        ok = ok && DiskFiles().rename(entpackt + rel, ziel);
        if (ok)
            wieDasErsetzte(ziel, alt.isEmpty() ? ziel : alt);
        if (!ok) {
            // This file is not in bewegt yet, so the rollback below does not know it and its
            // set-aside copy has to go back here.
            if (!alt.isEmpty())
                DiskFiles().rename(alt, ziel);
            grund = QStringLiteral("Die Datei ") + rel +
                    QStringLiteral(" konnte nicht an ihren Platz gebracht werden.");
            break;
        }
        // Added only after the file has taken its place, so each pair in the list is a completed
        // move.
        bewegt.emplace_back(ziel, alt);
    }
    // The folders whose names the run changed.
    const auto ordnerSyncen = [&] {
        // A set, so a folder that received several files is synced once.
        QSet<QString> ordner;
        for (const auto& [ziel, alt] : bewegt)
            ordner.insert(QFileInfo(ziel).absolutePath());
        bool alle = true;
        for (const QString& o : ordner) {
            const std::string folder = QFile::encodeName(o).toStdString();
            if (!xbase::syncFolder(folder)) {
                schritt = {xbase::folderSyncStep(folder), folder, errno, {}};
                // The loop goes on after a failure so that the remaining folders are still synced;
                // schritt then describes the last one that failed.
                alle = false;
            }
        }
        return alle;
    };
    // All files are in place at this point, but a folder that cannot be synced still counts as a
    // failed run and leads to the rollback.
    if (ok && !ordnerSyncen()) {
        grund = dateiSchrittText(schritt);
        ok = false;
    }
    if (!ok) {
        // Back to the files that stood; the staging folder stays, and is named, when the old
        // files cannot all be brought back onto the disk.
        bool zurueck = true;
        for (auto it = bewegt.rbegin(); it != bewegt.rend(); ++it) {
            // The call stands to the left of && so that it runs even after an earlier step has
            // failed; the other way round, the first failure would skip all the remaining files.
            if (it->second.isEmpty())
                zurueck = QFile::remove(it->first) && zurueck;
            else
                zurueck = DiskFiles().rename(it->second, it->first) && zurueck;
        }
        // Uses the same list as before, since undoing the moves changes names in the same folders.
        zurueck = ordnerSyncen() && zurueck;
        if (!zurueck) {
            aufraeumen.ordner.clear();
            grund += QStringLiteral("\r\nDie ersetzten Dateien konnten nicht alle "
                                    "zurückgebracht werden; sie liegen in ") +
                     QDir::toNativeSeparators(beiseite) + QLatin1Char('.');
        }
        fehler(context, owner,
               QStringLiteral("Der Entpack-Prozess konnte intern nicht ausgeführt werden.\r\n") +
                   grund);
        return false;
    }
    // Reached only once the files are in place, so a failed run leaves the stored value as it was.
    // Period "2024WI" is stored as "2024WI.exe".
    SAVEREG_EINZELWERT(context, owner, QStringLiteral("HKCU"), QString(), QStringLiteral("WUpdate"),
                       periode + QStringLiteral(".exe"), false);
    context.ui().information(owner, QStringLiteral("Info"),
                             QStringLiteral("Die Gruppen-Definitionsdateien ") + name +
                                 QStringLiteral(" wurden geprüft und entpackt."));
    return true;
}

} // namespace edk::admin

/*
 * Creates, completes and copies the folders of examination periods under the data path.
 * PRUEFZEITSTRUC looks for gaps among the coming periods and hands them to PFADGENZEITRAUM, which
 * copies the skeleton of an earlier period or, when none is present, lets createPeriodFolder build
 * one. ZEITORDNERCOPY and ZEITRAUMCOPY bring in period folders from an installation instead. The
 * marker file decides through periodPresent whether a period counts as there. copyFile and
 * writeMarker keep files that exist, so running the creation again fills gaps without overwriting.
 */
#include "common/tables/Zeitraumordner.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Prozess.h"
#include "common/tables/Berufe.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tables
{

namespace
{
using edk::kCrLf;
const QString kMarker = QStringLiteral("Liesmich.Txt");

fs::path toFs(const QString& p)
{
    return fs::path(p.toStdString());
}

// A copy that failed for want of a right says which and what to do.
void copyFailed(edk::RunContext& context, QWidget* owner, const QString& name, const QString& from,
                const QString& to)
{
    const QString recht = edk::fehlendesRecht(from, to);
    context.ui().information(owner, QStringLiteral("Fehler bei Kopie"),
                             QStringLiteral("Die Datei \\") + name +
                                 QStringLiteral(" konnte nicht kopiert werden !") +
                                 (recht.isEmpty() ? QString() : kCrLf + recht));
}

// Copies a file that the target lacks; a file there already is kept (a period folder being
// completed may hold its own weighting table). A copy it makes gets the mode and group of its
// folder, for every user of the data path, and is on the disk under its name once this says true
// (a cut-off copy leaves no half file under the name).
bool copyFile(const QString& from, const QString& to)
{
    // symlink_status does not follow a link, so even a link whose target is gone counts as present
    // and is kept. With ec given, a failed query does not throw; it reads as absent and the copy
    // is tried.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(toFs(to), ec)))
        return true;
    return edk::dateiKopieren(from, to);
}

bool writeMarker(const QString& file, const QString& text)
{
    if (QFileInfo::exists(file))
        return true;
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // write gives the number of bytes or -1; the empty text of Leer.doc gives 0, which must count
    // as success.
    const bool ok = f.write(text.toUtf8()) >= 0;
    f.close();
    edk::wieSeinOrdner(file);
    return ok;
}

} // namespace

bool periodPresent(edk::RunContext& context, const QString& period)
{
    // isPeriodId stands first so that a text of another form is never joined to the data path.
    return isPeriodId(period) &&
           QFileInfo::exists(dataPath(context) + period + QLatin1Char('/') + kMarker);
}

bool PFADGEN1(edk::RunContext& context, QWidget* owner, const QString& path)
{
    // Either kind of slash is accepted and one at the end is dropped: "Daten\2024SO\" becomes
    // "Daten/2024SO". A path of "/" alone ends up empty and is refused with the error box.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    // A folder that exists already (an incomplete period folder) counts as made, so that it
    // can be completed. A new folder is open to every user who may write the data path; its name
    // is on the disk before anything is put into it.
    if (p.isEmpty() || !edk::ordnerAnlegen(p)) {
        context.ui().error(owner, QString(),
                           QStringLiteral("Pfad ") + path +
                               QStringLiteral(" konnte nicht generiert werden !"));
        return false;
    }
    return true;
}

bool createPeriodFolder(edk::RunContext& context, QWidget* owner, const QString& period)
{
    if (!isPeriodId(period))
        return false;
    const QString dst = dataPath(context) + period;
    if (!QFileInfo::exists(dst) && !PFADGEN1(context, owner, dst))
        return false;
    // From here on ok gathers the results while the work goes on. The step stands to the left of
    // "&& ok", so it runs even when an earlier one failed, and the folder gets as much as can be
    // made. Turned round, the first failure would skip the later steps.
    bool ok = writeMarker(dst + QLatin1Char('/') + kMarker,
                          QStringLiteral("Prüfungszeitraum ") + period + kCrLf);
    // The table's name begins with the last four characters of the period, "2024SO" giving
    // "24SO_WICHTUNG". DAT_CREATE takes it without the extension, which the tests for the file
    // add.
    const QString weighting =
        dst + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG");
    if (!QFileInfo::exists(weighting + QStringLiteral(".DBF")))
        // One made meanwhile by another workstation is as good as one made here.
        ok = (DAT_CREATE(context, owner, weighting, false, true) ||
              QFileInfo::exists(weighting + QStringLiteral(".DBF"))) &&
             ok;
    // The result needs no test of its own: without this folder the writeMarker call below cannot
    // create Leer.doc and turns ok false.
    edk::ordnerAnlegen(dst + QStringLiteral("/Dokumente"));
    ok = writeMarker(dst + QStringLiteral("/Dokumente/Leer.doc"), QString()) && ok;
    for (const QString& sub : {QStringLiteral("PDF"), QStringLiteral("Tabellen")}) {
        for (const QString& f : context.runTables().BERUFSORDNER) {
            const QString folder = dst + QLatin1Char('/') + sub + QLatin1Char('/') + f;
            ok = edk::ordnerAnlegen(folder) && ok;
            ok = writeMarker(folder + QLatin1Char('/') + kMarker, f + kCrLf) && ok;
        }
        // With an empty BERUFSORDNER the inner loop makes nothing; this call still creates "PDF"
        // and "Tabellen" themselves.
        ok = edk::ordnerAnlegen(dst + QLatin1Char('/') + sub) && ok;
    }
    return ok;
}

void PFADGENZEITRAUM(edk::RunContext& context, QWidget* owner, const QString& sourceIn,
                     const QString& target)
{
    if (!isPeriodId(target) || !isPeriodId(sourceIn))
        return;
    // The named source can be the target itself (the winter period of the current summer's
    // year) or an incomplete folder; then the nearest earlier complete period serves, and
    // without any the folder is built from nothing.
    QString source = sourceIn;
    if (source == target || !periodPresent(context, source)) {
        // Walks back period by period: from "2024WI" to "2024SO", then "2023WI", then "2023SO".
        // The first one with its marker fills source and so ends the loop; 40 steps reach back 20
        // years, which bounds the search when no period is present.
        source.clear();
        QString p = target;
        for (int i = 0; i < 40 && source.isEmpty(); ++i) {
            const int year = p.left(4).toInt();
            p = p.endsWith(QLatin1String("WI"))
                    ? QStringLiteral("%1SO").arg(year, 4, 10, QLatin1Char('0'))
                    : QStringLiteral("%1WI").arg(year - 1, 4, 10, QLatin1Char('0'));
            if (periodPresent(context, p))
                source = p;
        }
        if (source.isEmpty()) {
            const QString dst = dataPath(context) + target;
            if (PFADGEN1(context, owner, dst))
                createPeriodFolder(context, owner, target);
            return;
        }
    }

    const QString src = dataPath(context) + source;
    const QString dst = dataPath(context) + target;
    const QString shortTarget = target.right(4);
    if (!PFADGEN1(context, owner, dst))
        return;
    copyFile(src + QLatin1Char('/') + kMarker, dst + QLatin1Char('/') + kMarker);

    // Swaps the first four characters for those of the target: for "2024SO", "23SO_WICHTUNG.DBF"
    // becomes "24SO_WICHTUNG.DBF". The cut goes by position, so the names passed in must begin
    // with the four-character period.
    auto renamed = [&](const QString& name) { return shortTarget + name.mid(4); };

    for (const QFileInfo& fi : QDir(src).entryInfoList({QStringLiteral("*.DBF")}, QDir::Files)) {
        if (!copyFile(fi.filePath(), dst + QLatin1Char('/') + renamed(fi.fileName())))
            copyFailed(context, owner, fi.fileName(), fi.filePath(),
                       dst + QLatin1Char('/') + renamed(fi.fileName()));
    }
    if (PFADGEN1(context, owner, dst + QStringLiteral("/Dokumente"))) {
        if (!copyFile(src + QStringLiteral("/Dokumente/Leer.doc"),
                      dst + QStringLiteral("/Dokumente/Leer.doc")))
            copyFailed(context, owner, QStringLiteral("Dokumente\\Leer.doc"),
                       src + QStringLiteral("/Dokumente/Leer.doc"),
                       dst + QStringLiteral("/Dokumente/Leer.doc"));
    }
    // From "PDF" only the trade-area folders and their markers are taken over; the source period's
    // PDF files stay behind.
    if (PFADGEN1(context, owner, dst + QStringLiteral("/PDF"))) {
        for (const QString& f : context.runTables().BERUFSORDNER) {
            if (!PFADGEN1(context, owner, dst + QStringLiteral("/PDF/") + f))
                continue;
            const QString rel = QStringLiteral("/PDF/") + f + QLatin1Char('/') + kMarker;
            if (!copyFile(src + rel, dst + rel))
                copyFailed(context, owner,
                           QStringLiteral("PDF\\") + f + QLatin1Char('\\') + kMarker, src + rel,
                           dst + rel);
        }
    }
    if (PFADGEN1(context, owner, dst + QStringLiteral("/Tabellen"))) {
        for (const QString& f : context.runTables().BERUFSORDNER) {
            const QString folder = QStringLiteral("/Tabellen/") + f;
            if (!PFADGEN1(context, owner, dst + folder))
                continue;
            if (!copyFile(src + folder + QLatin1Char('/') + kMarker,
                          dst + folder + QLatin1Char('/') + kMarker))
                copyFailed(context, owner,
                           QStringLiteral("Tabellen\\") + f + QLatin1Char('\\') + kMarker,
                           src + folder + QLatin1Char('/') + kMarker,
                           dst + folder + QLatin1Char('/') + kMarker);
            // The pattern limits the copy to tables ending in "_LEER.TAB"; other tables in the
            // source folder are left there, so the new period starts without them. renamed gives
            // each copy the target's prefix.
            for (const QFileInfo& fi :
                 QDir(src + folder).entryInfoList({QStringLiteral("*_LEER.TAB")}, QDir::Files)) {
                if (!copyFile(fi.filePath(),
                              dst + folder + QLatin1Char('/') + renamed(fi.fileName())))
                    copyFailed(context, owner, QLatin1Char('\\') + fi.fileName(), fi.filePath(),
                               dst + folder + QLatin1Char('/') + renamed(fi.fileName()));
            }
        }
    }
    if (!programPath(context).isEmpty())
        QDir::setCurrent(programPath(context));
}

bool PRUEFZEITSTRUC(edk::RunContext& context, QWidget* owner)
{
    const QString current = currentPeriod();
    if (!isPeriodId(current))
        return true;
    // Lists the n periods after the current one, nearest first; the current one itself is not
    // included, so its own folder is not tested here.
    auto following = [&](int n) {
        QStringList out;
        QString p = current;
        for (int i = 0; i < n; ++i) {
            p = nextPeriod(p);
            out << p;
        }
        return out;
    };
    QString present, missing;
    for (const QString& p : following(4))
        (periodPresent(context, p) ? present : missing) += p + kCrLf;
    if (missing.isEmpty())
        return true;
    context.ui().information(
        owner, QStringLiteral("Fehler"),
        QStringLiteral("Die Zeitraumstruktur muss erweitert werden.") + kCrLf +
            QStringLiteral("Nachfolgende Verzeichnisse (mit Inhalt) ab ") + current +
            QStringLiteral(" werden für eine korrekte Vor-Erfassung von Prüflingen benötigt:") +
            kCrLf + QStringLiteral("Bereits vorhanden:") + kCrLf + present + kCrLf +
            QStringLiteral("Zu erzeugen:") + kCrLf + missing + kCrLf +
            QStringLiteral("Das Programm versucht diese Zeiträume zu erstellen."));
    // Making six where four are tested leaves two in reserve for later calls. The source asked for
    // is the target's season in the current year: with current "2024WI", target "2025SO" asks for
    // "2024SO". The order matters, because a period made in an earlier round can serve a later
    // one: with current "2024SO", the new "2024WI" is the source of "2025WI".
    for (const QString& p : following(6)) {
        if (!periodPresent(context, p))
            PFADGENZEITRAUM(context, owner, current.left(4) + p.right(2), p);
    }
    return true;
}

bool ZEITORDNERCOPY(edk::RunContext& context, QWidget* owner, const QString& userPathIn,
                    const QString& installPathIn)
{
    const QString userPath = withSlash(userPathIn);
    const QString installPath = withSlash(installPathIn);
    // Takes files and hidden entries too, so anything of that name in the user path keeps the
    // folder from being copied.
    QStringList userNames;
    for (const QString& n :
         QDir(userPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        userNames << n.trimmed();
    QString copied, failed;
    for (const QString& n :
         QDir(installPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        // The trimmed name is compared and names the target, while the untrimmed n is still needed
        // to find the source folder.
        const QString name = n.trimmed();
        // Only period folders are copied; a period is the only data that may name a folder here.
        if (name.size() != 6 || userNames.contains(name) || !isPeriodId(name))
            continue;
        (edk::ORDNERKOPIE(context, owner, installPath + n, userPath + name) ? copied : failed) +=
            name + kCrLf;
    }
    if (copied.isEmpty() && failed.isEmpty())
        return true;
    QString text =
        QStringLiteral(
            "Es liegt ein von der Standardinstallation abweichendes Daten-Verzeichnis vor.") +
        kCrLf + userPathIn + kCrLf +
        QStringLiteral("in dem nachfolgende Ordner (vermutlich nach einem Setup) fehlten.") +
        kCrLf + copied + failed + kCrLf;
    // The box says what really happened: a copy that failed is never reported as made.
    if (failed.isEmpty()) {
        text += QStringLiteral("Die Ordner wurden aus dem Standardinstallations-Pfad kopiert.");
    } else {
        text += QStringLiteral("Nicht kopiert werden konnten:") + kCrLf + failed + kCrLf +
                programmEndeNachRettung();
    }
    context.ui().information(owner, QStringLiteral("Hinweis"), text);
    return failed.isEmpty();
}

QDate dbfHeaderDate(const QString& file)
{
    std::ifstream in(file.toStdString(), std::ios::binary);
    // The DBF header holds the year less 1900 in byte 1, the month in byte 2 and the day in byte
    // 3: 124, 5, 17 is 17 May 2024. The bytes must be unsigned, or a year from 2028 on (128 and
    // up) would turn negative where char is signed.
    unsigned char h[4] = {};
    if (!in.read(reinterpret_cast<char*>(h), 4))
        return {};
    // An impossible month or day, such as 0, gives an invalid QDate, so the caller has to test
    // isValid.
    return QDate(1900 + h[1], h[2], h[3]);
}

void ZEITRAUMCOPY(edk::RunContext& context, QWidget* owner, const QString& setupPathIn,
                  const QString& file, const QString& period, const QDate& minDate)
{
    const QString caption = QStringLiteral("Hinweis zur Prüfung der Wichtungs-Dateien");
    const QString setupPath = withSlash(setupPathIn);
    const QString source = setupPath + period + QLatin1Char('/');
    // file must be a bare name: it is appended to both the source and the target folder, and a
    // slash could lead out of them.
    if (!isPeriodId(period) || !QFileInfo(source).isDir() || file.contains(QLatin1Char('/')) ||
        file.contains(QLatin1Char('\\'))) {
        context.ui().information(owner, caption,
                                 QStringLiteral("Es konnte nicht auf den Zeitraum-Pfad >") +
                                     period + QStringLiteral("< im Setup-Pfad") + kCrLf +
                                     setupPathIn + kCrLf +
                                     QStringLiteral("gewechselt werden! Abbruch."));
        return;
    }
    QString notice = QStringLiteral("Es wurde auf den Zeitraum-Pfad >") + period +
                     QStringLiteral("< im Setup-Pfad") + kCrLf + setupPathIn + kCrLf +
                     QStringLiteral("gewechselt.");
    const QString weighting = source + file;
    // Stays false unless the weighting table exists and is new enough. The box with the notice is
    // shown in either case, and only after it is anything copied.
    bool due = false;
    if (QFileInfo::exists(weighting)) {
        const QDate d = dbfHeaderDate(weighting);
        // An unreadable header gives an invalid date and counts as too old; a date equal to
        // minDate is accepted.
        if (!d.isValid() || d < minDate) {
            notice += kCrLf +
                      QStringLiteral("Das Wichtungs-Datei-Datum der gewählten Prüfung ist zu alt "
                                     "für den gewählten Prüfzeitraum.") +
                      kCrLf + QStringLiteral("Der Pfad >") + period +
                      QStringLiteral("< wird nicht kopiert.") + kCrLf +
                      QStringLiteral("Bitte prüfen Sie per Torvex-Updater, ob auf dem "
                                     "Internet-Server eine aktuelle Datei vorhanden ist.");
        } else {
            notice += kCrLf + QStringLiteral("Das Wichtungs-Datei-Datum ist OK. Der Pfad >") +
                      period + QStringLiteral("< wird kopiert.");
            due = true;
        }
    } else {
        notice += kCrLf + QStringLiteral("Die Datei") + kCrLf + weighting + kCrLf +
                  QStringLiteral("konnte nicht gefunden werden!");
    }
    context.ui().information(owner, caption, notice);
    if (!due)
        return;
    // The data path keeps what it holds (its task tables, documents and PDFs) and gets what it
    // lacks; only the stale weighting table, which the user agreed to replace, is swapped for
    // the installation's, through a copy beside it that is brought to the disk and renamed into
    // place (edk::dateiKopieren); a failed step names the file and why.
    const QString ziel = dataPath(context) + period + QLatin1Char('/');
    QString grund;
    bool ok = edk::ORDNERKOPIE(context, owner, source, ziel, false, false, true, &grund);
    // The swap waits for the folder copy: when that fails, the weighting table is not replaced
    // here and the reason already in grund stands.
    if (ok) {
        xbase::FileStepFailure fehler;
        ok = edk::dateiKopieren(weighting, ziel + file, true, &fehler);
        if (!ok)
            grund = edk::dateiSchrittText(fehler);
    }
    if (ok)
        context.ui().information(owner, caption,
                                 QStringLiteral("Der Zeitraum-Ordner wurde zum Server kopiert."));
    else
        context.ui().error(
            owner, caption,
            QStringLiteral("Der Zeitraum-Ordner konnte nicht zum Server kopiert werden.") +
                (grund.isEmpty() ? QString() : kCrLf + kCrLf + grund));
}

} // namespace tables

#include "common/tables/Leerungskopie.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/file_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tables
{

namespace
{
using edk::arbeitsname;
using edk::dateiEntfernen;
using edk::dateiKopieren;
using edk::dateiSchrittText;
using edk::kCrLf;

// The working name of a restored file beside its own.
QString arbeit(const QString& datei)
{
    const QFileInfo fi(datei);
    return fi.path() + QStringLiteral("/~BR_") + fi.fileName();
}

// Whether anything of a run's copies stands beside `table`, looked up by name only (the memo's
// name in either letter case), so that the shared open pays a few lookups for the check.
bool kopienDa(const QString& table)
{
    const QFileInfo fi(table);
    const QString stamm = fi.path() + QLatin1Char('/') + fi.completeBaseName();
    for (const QString& d : {table, stamm + QStringLiteral(".FPT"), stamm + QStringLiteral(".fpt"),
                             stamm + QStringLiteral(".DBT"), stamm + QStringLiteral(".dbt")})
        if (QFileInfo::exists(leerungsKopie(d)) || QFileInfo::exists(arbeitsname(leerungsKopie(d))))
            return true;
    return false;
}

// Removes the files a copy, a copy-back or a put-back cut off before its rename left: they hold
// nothing anyone relies on.
void arbeitsdateienWeg(const QStringList& dateien, const std::vector<Db::IndexJob>& jobs)
{
    QStringList weg;
    for (const QString& d : dateien)
        weg << arbeitsname(leerungsKopie(d)) << arbeitsname(d) << arbeit(d)
            << arbeitsname(arbeit(d));
    for (const Db::IndexJob& j : jobs)
        weg << arbeit(j.path);
    for (const QString& w : weg)
        if (QFileInfo::exists(w))
            (void)dateiEntfernen(w, "browser");
}

bool umbenennen(const QString& von, const QString& nach, QString& why)
{
    const std::string schritt = "browser.rename:" + QFile::encodeName(nach).toStdString();
    if (xbase::renameDurably(QFile::encodeName(von).toStdString(),
                             QFile::encodeName(nach).toStdString(), schritt.c_str()))
        return true;
    why = QStringLiteral("Die Datei ") + nach + QStringLiteral(" konnte nicht ersetzt werden: ") +
          QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

} // namespace

// The lock that marks a copy of a run that is going: the whole file.
constexpr xbase::LockRange kLaufSperre{0, 0};

Leerungslauf::~Leerungslauf()
{
    for (const int fd : gehalten_)
        ::close(fd); // the lock ends with the last descriptor of its open
}

bool Leerungslauf::kopieren(const QString& datei, xbase::FileStepFailure* fehler)
{
    return dateiKopieren(datei, leerungsKopie(datei), true, fehler, [this](int fd) {
        // Held on a descriptor of the run's own, so that the lock outlives the copy's writer.
        const int eigen = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        if (eigen >= 0 && xbase::ofdLock(eigen, kLaufSperre, xbase::LockKind::Write, false))
            gehalten_.push_back(eigen);
        else if (eigen >= 0)
            ::close(eigen);
    });
}

bool leerungLaeuft(const QString& table)
{
    for (const QString& d : leerungsDateien(table)) {
        const int fd = ::open(QFile::encodeName(leerungsKopie(d)).constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const bool laeuft = xbase::ofdLockedByOther(fd, kLaufSperre, xbase::LockKind::Read);
        ::close(fd);
        if (laeuft)
            return true;
    }
    return false;
}

QStringList leerungsDateien(const QString& table)
{
    QStringList dateien{table};
    const QFileInfo fi(table);
    const QDir dir = fi.dir();
    // The memo file, or where a cut-off run left only its copy, the name the copy stands for.
    for (QString n : dir.entryList(QDir::Files)) {
        if (n.endsWith(QLatin1String(".sich")))
            n.chop(5);
        if (QFileInfo(n).completeBaseName().compare(fi.completeBaseName(), Qt::CaseInsensitive) ==
                0 &&
            (n.endsWith(QLatin1String(".FPT"), Qt::CaseInsensitive) ||
             n.endsWith(QLatin1String(".DBT"), Qt::CaseInsensitive))) {
            dateien << dir.filePath(n);
            break;
        }
    }
    return dateien;
}

QString leerungsKopie(const QString& datei)
{
    return datei + QStringLiteral(".sich");
}

QString kopienEntfernen(const QStringList& dateien)
{
    QString rest;
    for (const QString& d : dateien) {
        xbase::FileStepFailure fehler;
        if (!dateiEntfernen(leerungsKopie(d), "browser", &fehler))
            rest += kCrLf + dateiSchrittText(fehler);
    }
    return rest;
}

std::vector<Db::IndexJob> eigeneIndexe(edk::RunContext& context, const QString& table)
{
    std::vector<Db::IndexJob> jobs;
    const QFileInfo fi(table);
    if (dataPath(context).isEmpty() || fi.absoluteDir() != QDir(dataPath(context)))
        return jobs;
    const QString stamm = fi.completeBaseName().toUpper();
    const QString ordner = fi.absolutePath() + QLatin1Char('/');
    for (const IndexOrder& o : indexOrders())
        if (o.table == stamm)
            jobs.push_back({ordner + o.order + indexExtension(context), o.keyExpr, {}, false, {}});
    const QString persnr = ordner + QStringLiteral("INPERSNR") + indexExtension(context);
    if (stamm == QLatin1String("PRUEFUNG") && QFileInfo::exists(persnr))
        jobs.push_back({persnr, QStringLiteral("PERSNR"), {}, false, {}});
    return jobs;
}

void indexeBeiseite(edk::RunContext& context, Db& db, const std::vector<Db::IndexJob>& jobs)
{
    for (const Db::IndexJob& j : jobs)
        if (QFileInfo::exists(j.path) && !db.markIndexStale(j.path))
            context.engine().removeIndexFile(j.path);
}

bool indexeBauen(Db& db, std::vector<Db::IndexJob> jobs, QString& why)
{
    if (jobs.empty() || db.createIndexes(jobs, {}, {}))
        return true;
    QStringList zeilen;
    for (const Db::IndexJob& j : jobs)
        if (!j.built)
            zeilen << QStringLiteral("Index ") + j.path + QStringLiteral(": ") +
                          (j.error.isEmpty() ? QStringLiteral("konnte nicht erstellt werden")
                                             : j.error);
    why = zeilen.join(kCrLf);
    return false;
}

bool kopienZurueck(edk::RunContext& context, const QString& table, std::unique_ptr<Db> gehalten,
                   QString& why, QString& rest)
{
    const QStringList dateien = leerungsDateien(table);
    std::vector<Db::IndexJob> indexe = eigeneIndexe(context, table);
    std::unique_ptr<Db> neu;
    // Whatever fails before the restored files take their names leaves the table as it stands
    // (still held until here) and the copies for the next open.
    const auto aufgeben = [&](const QString& grund) {
        why = grund;
        if (neu)
            neu->closeUnchanged(); // its files go just below
        neu.reset();
        arbeitsdateienWeg(dateien, indexe);
        if (gehalten)
            gehalten->closeUnchanged(); // the copies still hold the table as it was
        return false;
    };
    arbeitsdateienWeg(dateien, indexe);
    // The restored files under their working names, each on the disk.
    for (const QString& d : dateien) {
        xbase::FileStepFailure fehler;
        if (!dateiKopieren(leerungsKopie(d), arbeit(d), true, &fehler))
            return aufgeben(dateiSchrittText(fehler));
    }
    // The restored table is held alone before it takes the table's name, and its index files are
    // built from it under working names, the orders inside them named as their own files.
    neu = context.engine().open(arbeit(table), Share::Exclusive);
    if (!neu)
        return aufgeben(context.engine().lastError());
    std::vector<Db::IndexJob> arbeitsIndexe = indexe;
    for (Db::IndexJob& j : arbeitsIndexe) {
        j.order = QFileInfo(j.path).completeBaseName();
        j.path = arbeit(j.path);
    }
    if (QString grund; !indexeBauen(*neu, arbeitsIndexe, grund))
        return aufgeben(grund);
    if (!neu->flush())
        return aufgeben(neu->lastError());
    // The index files, the memo and the table last take their names, each name on the disk;
    // nobody finds the table meanwhile but held by this run.
    for (const Db::IndexJob& j : indexe)
        if (QString grund; !umbenennen(arbeit(j.path), j.path, grund))
            return aufgeben(grund);
    for (qsizetype i = dateien.size() - 1; i >= 0; --i)
        if (QString grund; !umbenennen(arbeit(dateien[i]), dateien[i], grund)) {
            // A memo already in place beside the table as the run left it: the copies put both
            // back at the next open, which nobody reaches before this one's box.
            return aufgeben(grund);
        }
    // The table under its name is the restored one, held here: the open of the file it
    // replaced has nothing left that anyone reads.
    if (gehalten)
        gehalten->closeUnchanged();
    gehalten.reset();
    rest = kopienEntfernen(dateien);
    if (!neu->close())
        rest += kCrLf + neu->lastError();
    return true;
}

QString zurueckText(const QString& anlass, bool zurueck, const QString& grund,
                    const QStringList& dateien)
{
    if (zurueck)
        return anlass + kCrLf + QStringLiteral("Die Tabelle wurde wiederhergestellt.") + grund;
    QString kopien;
    for (const QString& d : dateien)
        kopien += kCrLf + QDir::toNativeSeparators(leerungsKopie(d));
    return anlass + kCrLf + kCrLf +
           QStringLiteral("Die Tabelle konnte nicht wiederhergestellt werden.") + kCrLf + grund +
           kCrLf + kCrLf +
           QStringLiteral("Der Stand vor dem Leeren bleibt in der Sicherung erhalten:") + kopien;
}

Leerung abgebrocheneLeerung(edk::RunContext& context, QWidget* owner, const QString& table,
                            bool melden)
{
    if (!kopienDa(table))
        return Leerung::Keine;
    const QString anlass = QStringLiteral("Das Leeren der Tabelle ") + table +
                           QStringLiteral(" mit anschließendem Anhängen wurde unterbrochen.");
    // Only the one who holds the table alone looks at the copies: a run that is going holds it
    // too, so a copy it is still making is never taken for a leftover. The open first follows a
    // swap record that a pack of the run left (undone or finished), so that the files are looked
    // at, and the copies put back, as they stand afterwards.
    std::unique_ptr<Db> gehalten = context.engine().open(table, Share::Exclusive);
    const QStringList dateien = leerungsDateien(table);
    QString liste;
    for (const QString& d : dateien)
        liste += kCrLf + QDir::toNativeSeparators(leerungsKopie(d));
    if (!gehalten && QFileInfo::exists(table)) {
        // A run that is going holds the table: its copies are no leftover, and nobody is to put
        // them back over the table it is filling.
        if (leerungLaeuft(table)) {
            if (melden)
                context.ui().information(
                    owner, QStringLiteral("Hinweis"),
                    QStringLiteral("Die Tabelle ") + table +
                        QStringLiteral(" wird gerade an einem anderen Arbeitsplatz geleert und "
                                       "neu gefüllt.") +
                        kCrLf +
                        QStringLiteral("Bitte warten Sie, bis das dort beendet ist, und öffnen "
                                       "Sie die Tabelle dann noch einmal."));
            return Leerung::Verweigert;
        }
        if (melden)
            context.ui().error(owner, QStringLiteral("Fehler"),
                               anlass + kCrLf +
                                   QStringLiteral("Die Tabelle ist anderweitig geöffnet und "
                                                  "konnte nicht wiederhergestellt werden. Der "
                                                  "Stand vor dem Leeren bleibt in der "
                                                  "Sicherung erhalten:") +
                                   liste);
        return Leerung::Verweigert;
    }
    int kopien = 0;
    for (const QString& d : dateien)
        kopien += QFileInfo::exists(leerungsKopie(d)) ? 1 : 0;
    // The table changes only once every copy stands: with a copy missing it is as it was (or
    // whole, with a copy left of the removal after the run).
    if (kopien < dateien.size()) {
        arbeitsdateienWeg(dateien, eigeneIndexe(context, table));
        (void)kopienEntfernen(dateien);
        if (gehalten)
            gehalten->closeUnchanged(); // only looked at
        return Leerung::Keine;
    }
    QString why, rest;
    const bool zurueck = kopienZurueck(context, table, std::move(gehalten), why, rest);
    if (melden)
        context.ui().error(owner, QStringLiteral("Fehler"),
                           zurueckText(anlass, zurueck, zurueck ? rest : why, dateien));
    return zurueck ? Leerung::Zurueckgelegt : Leerung::Verweigert;
}

} // namespace tables

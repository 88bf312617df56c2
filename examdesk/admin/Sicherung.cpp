#include "examdesk/admin/Sicherung.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Berufe.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/groups/Services.h"
#include "platform/ui/ui.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace edk::admin
{

namespace
{
// The table whose file lock guards a file of the data path's root: 1 the candidates, 2 the
// examiners, 0 none. The table's own files and its index files belong to it.
int sperrGruppe(const QString& rel)
{
    if (rel.contains(QLatin1Char('/')))
        return 0;
    const QString base = QFileInfo(rel).completeBaseName().toUpper();
    static const QStringList pruefung = {QStringLiteral("PRUEFUNG"), QStringLiteral("INNR"),
                                         QStringLiteral("INNRG2"),   QStringLiteral("INNAME"),
                                         QStringLiteral("INAVNR"),   QStringLiteral("INTIND")};
    static const QStringList pruefer = {QStringLiteral("PRUEFER"), QStringLiteral("INPRNAME")};
    if (pruefung.contains(base))
        return 1;
    if (pruefer.contains(base))
        return 2;
    return 0;
}

// The file of the data path's root named `name` in any letter case, or empty.
QString wurzelDatei(const QString& dp, const QString& name)
{
    for (const QString& e : QDir(dp).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    return {};
}

// The task tables of the candidates in `dp`, relative to it: each task-table folder is listed
// once, and the records' name keys are looked up in that listing.
QStringList aufgabenTabellen(RunContext& context, groups::Services& groups, const QString& dp)
{
    QStringList out;
    const QString dbf = wurzelDatei(dp, QStringLiteral("PRUEFUNG.DBF"));
    if (dbf.isEmpty())
        return out;
    xbase::Table t;
    xbase::Error err;
    if (!t.open((dp + dbf).toStdString(), xbase::ShareMode::Shared, true, err))
        return out;
    // (folder, part) -> key -> file names
    QHash<QString, QHash<QString, QStringList>> verzeichnis;
    QSet<QString> gesehen;
    QHash<QString, QString> ordnerVon; // period -> task-table folder
    const QDir basis(dp);
    const uint32_t n = t.recordCount();
    for (uint32_t rec = 1; rec <= n; ++rec) {
        if (!t.go(rec))
            continue;
        const QString name = QString::fromStdString(t.getTrimmed("NAME")).trimmed();
        const QString avnr = QString::fromStdString(t.getTrimmed("AVNR")).trimmed();
        const QString key = groups.taskTableKey(name, avnr);
        const std::pair<const char*, QString> teile[] = {{"JAHR", QStringLiteral("1")},
                                                         {"JAHR_G", QStringLiteral("2")}};
        for (const auto& [feld, teil] : teile) {
            const QString period = QString::fromStdString(t.getTrimmed(feld)).trimmed();
            if (period.size() < 4)
                continue;
            auto o = ordnerVon.find(period);
            if (o == ordnerVon.end())
                o = ordnerVon.insert(period, groups.taskTableFolder(period.right(4)));
            const QString& ordner = *o;
            if (ordner.isEmpty())
                continue;
            const QString slot = ordner + QLatin1Char('|') + teil;
            auto it = verzeichnis.find(slot);
            if (it == verzeichnis.end()) {
                QHash<QString, QStringList> keys;
                for (const QFileInfo& fi : tables::HOLETABELLEN(context, teil, period, ordner)) {
                    const QString f = fi.fileName();
                    // Read in the current form: a table written with the former separator is
                    // found under the same key.
                    const std::optional<tables::TaskTableName> n = tables::parseTaskTableName(f);
                    if (!n)
                        continue;
                    // Any "_" before the key's separator may be the one that opens the key.
                    const QString c = n->current();
                    const int mark = int(n->head.size());
                    for (int i = c.lastIndexOf(QLatin1Char('_'), mark); i >= 0;
                         i = i > 0 ? c.lastIndexOf(QLatin1Char('_'), i - 1) : -1)
                        keys[c.mid(i + 1, c.size() - 4 - i - 1)] << f;
                }
                it = verzeichnis.insert(slot, keys);
            }
            for (const QString& f : it->value(key)) {
                const QString rel = basis.relativeFilePath(ordner + f);
                if (!gesehen.contains(rel)) {
                    gesehen.insert(rel);
                    out << rel;
                }
            }
        }
    }
    t.closeUnchanged();
    return out;
}

struct Plan {
    QStringList ordner;  // relative folders to create (empty ones included)
    QStringList dateien; // relative files
};

Plan planen(const QString& dp, SicherungsModus modus, SicherungsErgebnis& r)
{
    Plan p;
    if (modus == SicherungsModus::Komplett) {
        for (const QString& e : baumEintraege(dp, &r.verweise))
            (e.endsWith(QLatin1Char('/')) ? p.ordner : p.dateien) << e;
        return p;
    }
    static const QStringList liste = {QStringLiteral("PRUEFER.DBF"), QStringLiteral("PRUEFUNG.DBF"),
                                      QStringLiteral("PRUEFUNG.DBT"),
                                      QStringLiteral("PRUEFUNG.FPT"),
                                      QStringLiteral("VORLAGEN.DBF")};
    for (const QString& name : liste) {
        const QString da = wurzelDatei(dp, name);
        if (da.isEmpty())
            continue;
        ++r.vorhanden;
        p.dateien << da;
    }
    return p;
}

// Holds the file lock of one table while its files are copied.
class Sperre
{
  public:
    bool nehmen(const QString& dbf, const xbase::OpenOptions& options, QString& grund)
    {
        xbase::Error err;
        if (!t_.open(dbf.toStdString(), xbase::ShareMode::Shared, false, err, options) ||
            !t_.lockFile(err)) {
            grund = QStringLiteral("Die Tabelle ist gesperrt oder nicht lesbar: ") +
                    QString::fromStdString(err.message);
            t_.closeUnchanged();
            return false;
        }
        return true;
    }
    ~Sperre()
    {
        if (t_.isOpen()) {
            // Only a lock is released here (nothing was written); a destructor cannot report.
            (void)t_.unlockAll();
            t_.closeUnchanged();
        }
    }

  private:
    xbase::Table t_;
};

// What backups into `eltern` that were cut off left: a swap between their renames is undone
// or finished by its record, then every hidden copy ("." + a backup folder's name + ".tmp") that
// no run holds goes. Only folders of this program's names; a link is never followed.
void liegengebliebeneWeg(const QString& eltern, const QString& eigene)
{
    static const QRegularExpression kopie(QStringLiteral(R"(^\.VO21_\d{8}_\d{6}_.+\.tmp$)"));
    const QDir ordner(eltern);
    for (const QString& name : ordner.entryList({QStringLiteral("~SW_VO21_*")}, QDir::Files))
        (void)xbase::recoverSwap((eltern + name.mid(4)).toStdString(), xbase::SwapSubject::Folder);
    for (const QFileInfo& fi :
         ordner.entryInfoList({QStringLiteral(".VO21_*.tmp")}, QDir::Dirs | QDir::Hidden)) {
        // A copy that a swap record still names is its record's to follow.
        const QString gesichert = eltern + fi.fileName().mid(1).chopped(4);
        if (fi.isSymLink() || !kopie.match(fi.fileName()).hasMatch() ||
            fi.absoluteFilePath() == eigene || tables::heldByAnyone(fi.absoluteFilePath()) ||
            xbase::swapPending(gesichert.toStdString()))
            continue;
        baumEntfernen(fi.absoluteFilePath());
    }
}
} // namespace

QString modusEndung(SicherungsModus modus)
{
    switch (modus) {
    case SicherungsModus::Komplett:
        return QStringLiteral("_kpl");
    case SicherungsModus::DbfTab:
        return QStringLiteral("_DBFTab");
    case SicherungsModus::DbfSolo:
        return QStringLiteral("_DBFsolo");
    }
    return {};
}

QString SICHERUNGSSTAMM(const QDateTime& zeit, const QString& datenpfad)
{
    return QStringLiteral("VO21_") + zeit.date().toString(QStringLiteral("yyyyMMdd")) +
           QLatin1Char('_') + zeit.time().toString(QStringLiteral("HHmmss")) + QLatin1Char('_') +
           QFileInfo(ohneSlash(datenpfad)).fileName();
}

QString SICHERUNGSNAME(const QString& stamm, SicherungsModus modus, const QString& zusatz)
{
    QString name = stamm + modusEndung(modus);
    const QString z = zusatz.trimmed();
    if (!z.isEmpty())
        name += QLatin1Char('_') + z;
    return name;
}

bool zusatzZulaessig(const QString& zusatz)
{
    static const QRegularExpression erlaubt(QStringLiteral("^[A-Za-z0-9_-]*$"));
    return erlaubt.match(zusatz.trimmed()).hasMatch();
}

SicherungsErgebnis SICHERUNG(RunContext& context, groups::Services& groups, QWidget*,
                             const QString& datenpfad, const QString& ordner, SicherungsModus modus,
                             const std::function<void(int, int)>& fortschritt,
                             const FileOperations& files, const CancelToken& abbruch)
{
    SicherungsErgebnis r;
    const QString dp = BACKSLASH2PFAD(datenpfad);
    const QString ziel = ohneSlash(ordner);
    const QFileInfo zielInfo(ziel);
    const QString eltern = zielInfo.absolutePath() + QLatin1Char('/');
    const QString tmp = eltern + QLatin1Char('.') + zielInfo.fileName() + QStringLiteral(".tmp");
    const QString alt = eltern + QLatin1Char('.') + zielInfo.fileName() + QStringLiteral(".alt");

    auto fehler = [&](const QString& problem, const QString& grund) {
        baumEntfernen(tmp);
        r.ok = false;
        r.problem = problem;
        r.grund = grund;
        return r;
    };

    // A backup path this user may not write (another member's own folder) is named with its
    // owner and the missing right before anything in it is looked at.
    if (const QString recht = fehlendesRecht({}, tmp); !recht.isEmpty()) {
        r.problem = ziel;
        r.grund = recht;
        return r;
    }
    // A folder of the same name that this user may not replace (in a backup path with the sticky
    // bit one of another owner) is named before anything is copied: the swap would end there.
    if (QFileInfo::exists(ziel) && !darfUmbenennen(ziel)) {
        r.problem = ziel;
        r.grund = umbenennenVerweigert(ziel, QStringLiteral("Die Datensicherung"));
        return r;
    }
    // A backup into this folder that was cut off between its renames is undone first (its
    // older folder comes back), then its unfinished copy goes. A record that cannot be followed
    // stops the backup with its reason, as does one of a backup still going: its folders stay.
    if (const xbase::SwapRecovery w =
            xbase::recoverSwap(ziel.toStdString(), xbase::SwapSubject::Folder);
        w.kind == xbase::SwapRecovery::Kind::Failed || w.kind == xbase::SwapRecovery::Kind::Busy) {
        r.problem = ziel;
        r.grund = w.kind == xbase::SwapRecovery::Kind::Busy
                      ? QStringLiteral("Eine andere Datensicherung in diesen Ordner läuft gerade.")
                      : QString::fromStdString(w.message);
        return r;
    }
    baumEntfernen(tmp);
    // Every folder and file of the backup takes the rights and group of the backup path: a
    // board's folder shares it with the board, a private folder keeps it private.
    if (!ausgabeOrdnerAnlegen(context, tmp))
        return fehler(tmp, ordnerfehlerGrund(tmp));
    const tables::RunMark marke(tmp);
    liegengebliebeneWeg(eltern, QFileInfo(tmp).absoluteFilePath());

    Plan plan = planen(dp, modus, r);
    QStringList tabellen;
    if (modus == SicherungsModus::DbfTab)
        tabellen = aufgabenTabellen(context, groups, dp);

    for (const QString& o : plan.ordner)
        if (!ordnerAnlegen(tmp + QLatin1Char('/') + o))
            return fehler(o, ordnerfehlerGrund(tmp + QLatin1Char('/') + o));

    // Locked tables first, each under its own file lock, then everything else.
    QStringList reihe[3];
    for (const QString& f : plan.dateien)
        reihe[sperrGruppe(f)] << f;
    reihe[0] << tabellen;
    const int gesamt = int(plan.dateien.size() + tabellen.size());
    QStringList manifest;
    int erledigt = 0;
    for (int gruppe : {1, 2, 0}) {
        if (reihe[gruppe].isEmpty())
            continue;
        Sperre sperre;
        if (gruppe != 0) {
            const QString dbf = wurzelDatei(dp, gruppe == 1 ? QStringLiteral("PRUEFUNG.DBF")
                                                            : QStringLiteral("PRUEFER.DBF"));
            QString grund;
            if (!dbf.isEmpty() &&
                !sperre.nehmen(dp + dbf, tables::openOptions(context, dp + dbf), grund))
                return fehler(dbf, grund);
        }
        std::vector<Kopierauftrag> auftraege;
        for (const QString& rel : reihe[gruppe])
            auftraege.push_back({dp + rel, tmp + QLatin1Char('/') + rel, {}});
        const int vorher = erledigt;
        const Kopierlauf lauf =
            kopiereAlle(auftraege, files, ohneAbbruch(context, abbruch), [&](size_t fertig) {
                erledigt = vorher + int(fertig);
                if (fortschritt)
                    fortschritt(erledigt, gesamt);
            });
        for (size_t i = 0; i < lauf.fertig; ++i)
            manifest << QString::fromLatin1(lauf.summen[i]) + QStringLiteral("  ") +
                            reihe[gruppe].at(qsizetype(i));
        erledigt = vorher + int(lauf.fertig);
        if (lauf.ende == Kopierlauf::Ende::Abbruch) {
            r.abgebrochen = true;
            return fehler(reihe[gruppe].at(qsizetype(lauf.fertig)),
                          QStringLiteral("Die Datensicherung wurde abgebrochen."));
        }
        if (lauf.ende != Kopierlauf::Ende::Fertig)
            return fehler(reihe[gruppe].at(qsizetype(lauf.fertig)),
                          kopierfehlerGrund(auftraege[lauf.fertig]));
    }
    r.kopiert = r.vorhanden;
    r.tabellen = int(tabellen.size());
    r.dateien = erledigt;

    QFile m(tmp + QLatin1Char('/') + kManifest);
    const QByteArray text = manifest.isEmpty()
                                ? QByteArray()
                                : (manifest.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!m.open(QIODevice::WriteOnly) || m.write(text) != text.size() || !m.flush())
        return fehler(kManifest,
                      QStringLiteral("Die Prüfsummen-Datei konnte nicht geschrieben werden."));
    m.close();
    wieSeinOrdner(m.fileName());

    // Swap the finished folder in; an older folder of the same name goes only once the new one
    // stands.
    QString grund;
    switch (ordnerTauschen(ziel, tmp, alt, files, {}, grund)) {
    case OrdnerTausch::Fertig:
        break;
    case OrdnerTausch::Protokoll:
        return fehler(ziel, grund);
    case OrdnerTausch::Beiseite:
        return fehler(
            ziel, QStringLiteral("Der vorhandene Sicherungs-Ordner konnte nicht ersetzt werden."));
    case OrdnerTausch::Einsetzen:
        return fehler(ziel, QStringLiteral("Der Sicherungs-Ordner konnte nicht umbenannt werden."));
    }
    r.ok = true;
    return r;
}

bool SICHERUNGSHINWEIS(const RunContext& context, const QString& sicherungspfad,
                       const QString& ordner)
{
    const QString datei = BACKSLASH2PFAD(sicherungspfad) + kHinweisDatei;
    const bool neu = !QFileInfo::exists(datei) && !QFileInfo(datei).isSymLink();
    // Without waiting: a pipe at the note file's name is refused instead of written for ever.
    QFile f;
    const int fd = dateiOeffnen(datei, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0 ||
        !f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    // The note file is shared as the backups beside it: every member of a board's folder adds
    // his line to it.
    if (neu)
        ausgabeWieSeinOrdner(context, datei);
    const QByteArray zeile = (BACKSLASH2PFAD(ordner) + QStringLiteral("\r\n")).toLocal8Bit();
    // The line is on the disk, and the file's name in its folder, before the run counts it.
    return f.write(zeile) == zeile.size() && f.flush() && dateiSyncen(datei, "note");
}

} // namespace edk::admin

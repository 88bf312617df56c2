#include "examdesk/admin/Wiederherstellung.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "platform/ui/ui.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace edk::admin
{

namespace
{
QString imOrdner(const QString& ordner, const QString& name)
{
    for (const QString& e :
         QDir(ordner).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return BACKSLASH2PFAD(ordner) + e;
    return {};
}

bool istZeitraumName(const QString& name)
{
    bool ok = false;
    const int jahr = name.left(4).toInt(&ok);
    return name.size() >= 4 && ok && jahr >= 2005;
}

// A table whose header reads and whose size fits its record count.
bool tabelleStimmig(const QString& file)
{
    xbase::DbfHeader h;
    xbase::Error err;
    if (file.isEmpty() || !xbase::Table::readHeader(file.toStdString(), h, err))
        return false;
    const qint64 soll = qint64(h.headerLength) + qint64(h.recordCount) * qint64(h.recordLength);
    const qint64 ist = QFileInfo(file).size();
    return ist == soll || ist == soll + 1;
}

// True when no component of `rel` below `ordner` is a symbolic link. `geprueft` holds the folders
// already found free of links, so that each is looked at once.
bool ohneVerweis(const QString& ordner, const QString& rel, QSet<QString>& geprueft)
{
    QString pfad = ohneSlash(ordner);
    const QStringList teile = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < teile.size(); ++i) {
        pfad += QLatin1Char('/') + teile.at(i);
        const bool ordnerTeil = i + 1 < teile.size();
        if (ordnerTeil && geprueft.contains(pfad))
            continue;
        if (QFileInfo(pfad).isSymLink())
            return false;
        if (ordnerTeil)
            geprueft.insert(pfad);
    }
    return true;
}

// The file `rel` of the backup folder `ordner` (cleaned), or empty when the cleaned path leaves
// the folder, as pfadInnerhalb() decides for a file. The folder is resolved once, not once per
// file: with no link below the folder (ohneVerweis), the resolved path stays inside exactly when
// the cleaned one does.
class Innerhalb
{
  public:
    explicit Innerhalb(const QString& ordner)
        : ordner_(ordner), basis_(QDir::cleanPath(QFileInfo(ordner).absoluteFilePath()))
    {
    }
    QString operator()(const QString& rel) const
    {
        if (ordner_.trimmed().isEmpty() || rel.startsWith(QLatin1Char('/')) ||
            rel.startsWith(QLatin1Char('\\')))
            return {};
        const QString clean = QDir::cleanPath(
            ordner_ + QLatin1Char('/') + QString(rel).replace(QLatin1Char('\\'), QLatin1Char('/')));
        const QString rein = QDir::cleanPath(QFileInfo(clean).absoluteFilePath());
        const bool drin =
            rein == basis_ ||
            rein.startsWith(basis_ == QLatin1String("/") ? basis_ : basis_ + QLatin1Char('/'));
        return drin ? clean : QString();
    }

  private:
    QString ordner_, basis_;
};

// The manifest of a backup: relative path -> SHA-256 (lower-case hex). With `pruefen`, empty
// `fehler` means every listed file is a plain file inside the backup, reached without a link,
// with that checksum; without it the lines are only read (the copy checks each checksum again).
struct Manifest {
    QHash<QString, QByteArray> summen;
    QString fehler;
};

Manifest manifestLesen(const QString& ordner, const QString& manifest, bool pruefen)
{
    Manifest m;
    // Without waiting: a pipe at the manifest's name is refused instead of read for ever.
    QFile f;
    const int fd = dateiOeffnen(manifest, O_RDONLY);
    if (fd < 0 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        const int e = errno;
        if (fd >= 0)
            ::close(fd);
        m.fehler = QStringLiteral("Die Prüfsummen-Datei der Datensicherung ist nicht lesbar.");
        if (fd < 0 && e == xbase::kNotRegularFile)
            m.fehler += QLatin1Char(' ') + QDir::toNativeSeparators(manifest) +
                        QStringLiteral(": ") + QString::fromStdString(xbase::errorText(e)) +
                        QLatin1Char('.');
        return m;
    }
    const QList<QByteArray> zeilen = f.readAll().split('\n');
    QSet<QString> ohneVerweise;
    const Innerhalb innerhalb(ordner);
    struct Zeile {
        QByteArray hash;
        QString rel, datei;
    };
    std::vector<Zeile> liste;
    QString falsch; // the first line that fails
    bool fehlt = false;
    for (const QByteArray& z : zeilen) {
        if (z.isEmpty())
            continue;
        const int trenner = z.indexOf("  ");
        const QByteArray hash = z.left(trenner).toLower();
        const QString rel = QString::fromUtf8(z.mid(trenner + 2));
        const QString datei = trenner != 64 ? QString() : !pruefen ? rel : innerhalb(rel);
        if (datei.isEmpty() ||
            (pruefen && (!ohneVerweis(ordner, rel, ohneVerweise) || !QFileInfo(datei).isFile()))) {
            falsch = rel;
            fehlt = true;
            break;
        }
        liste.push_back({hash, rel, datei});
    }
    // The checksums of the files before that line, read on several threads; the first line in
    // the manifest's order that fails is the one named.
    const std::vector<int> stand =
        pruefen ? inReihe(liste.size(), true,
                          [&](size_t i) { return sha256Datei(liste[i].datei) == liste[i].hash; })
                : std::vector<int>(liste.size(), 1);
    for (size_t i = 0; i < liste.size(); ++i) {
        if (stand[i] != 1) {
            falsch = liste[i].rel;
            fehlt = true;
            break;
        }
        m.summen.insert(liste[i].rel, liste[i].hash);
    }
    if (fehlt)
        m.fehler = QStringLiteral("Die Datei >") + falsch +
                   QStringLiteral("< der Datensicherung fehlt, ist eine Verknüpfung oder "
                                  "stimmt nicht mit ihrer Prüfsumme überein.");
    return m;
}

// The period folders that a backup with a manifest restores: those holding a listed file.
QSet<QString> gelisteteZeitraeume(const Manifest& m)
{
    QSet<QString> out;
    for (auto it = m.summen.cbegin(); it != m.summen.cend(); ++it)
        if (it.key().contains(QLatin1Char('/')))
            out.insert(it.key().section(QLatin1Char('/'), 0, 0));
    return out;
}

// Holds a table exclusively for the time of the restore.
struct Halt {
    std::unique_ptr<xbase::Table> t = std::make_unique<xbase::Table>();
    ~Halt()
    {
        if (t->isOpen())
            t->closeUnchanged();
    }
};

// Every period folder of a folder, whether its manifest lists it or not; links are none.
QStringList alleZeitraumOrdner(const QString& ordner)
{
    QStringList out;
    for (const QString& e : QDir(ordner).entryList(
             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        if (istZeitraumName(e))
            out << e;
    return out;
}

// One file a restore takes: where it comes from, its path in the new data path, and the
// manifest's checksum (empty without a manifest).
struct Datei {
    QString von, rel;
    QByteArray soll;
};

// What a restore takes of a backup, decided in one place for the folder choice's check and for
// the run itself. From a backup with a manifest every file it takes must be listed there; one
// that is not makes the backup incomplete (`ungelistet`), never a file quietly left out. Links
// are never followed, and without a manifest only plain files are read (a pipe or device would
// never end): both are named in `ausgelassen`, as is a period folder that holds no file and that
// the manifest does not know.
struct Auswahl {
    std::vector<Datei> dateien;
    QStringList ordner;      // folders to make, relative, ending with '/'
    QStringList ausgelassen; // relative to the backup; folders end with '/'
    QStringList ungelistet;  // files the restore would take that the manifest does not list
};

Auswahl auswaehlen(const QString& quelle, const Manifest* manifest, const QString& ausnahme)
{
    Auswahl a;
    auto ausgenommen = [&](const QString& name) {
        return !ausnahme.isEmpty() && name.startsWith(ausnahme, Qt::CaseInsensitive);
    };
    auto nehmen = [&](const QString& rel) {
        if (!manifest) {
            if (QFileInfo(quelle + rel).isFile())
                a.dateien.push_back({quelle + rel, rel, {}});
            else
                a.ausgelassen << rel;
        } else if (const auto it = manifest->summen.constFind(rel); it != manifest->summen.cend()) {
            a.dateien.push_back({quelle + rel, rel, *it});
        } else {
            a.ungelistet << rel;
        }
    };
    for (const QString& e : QDir(quelle).entryList(QDir::Dirs | QDir::Files | QDir::Hidden |
                                                       QDir::System | QDir::NoDotAndDotDot,
                                                   QDir::Name))
        if (const QFileInfo fi(quelle + e); fi.isSymLink() && (istZeitraumName(e) || !fi.isDir()))
            a.ausgelassen << e;
    const QSet<QString> gelistet = manifest ? gelisteteZeitraeume(*manifest) : QSet<QString>();
    for (const QString& z : alleZeitraumOrdner(quelle)) {
        if (ausgenommen(z))
            continue;
        QStringList verweise;
        const QStringList eintraege = baumEintraege(quelle + z, &verweise);
        const bool ohneDateien =
            std::all_of(eintraege.cbegin(), eintraege.cend(),
                        [](const QString& e) { return e.endsWith(QLatin1Char('/')); });
        if (manifest && !gelistet.contains(z) && ohneDateien) {
            a.ausgelassen << z + QLatin1Char('/');
            continue;
        }
        a.ordner << z + QLatin1Char('/');
        for (const QString& e : eintraege) {
            const QString rel = z + QLatin1Char('/') + e;
            if (e.endsWith(QLatin1Char('/')))
                a.ordner << rel;
            else
                nehmen(rel);
        }
        for (const QString& v : verweise)
            a.ausgelassen << z + QLatin1Char('/') + v;
    }
    // The root's files, hidden ones too: the backup took them all.
    for (const QString& e :
         QDir(quelle).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        if (e != kManifest)
            nehmen(e);
    return a;
}

// The tables among the files a restore takes whose header asks for a memo file (a memo kind and
// memo fields) that is not taken beside them: "TABLE.DBF (TABLE.FPT)" each.
QStringList ohneMemodatei(const Auswahl& a)
{
    QSet<QString> da;
    for (const Datei& d : a.dateien)
        da.insert(d.rel.toUpper());
    QStringList out;
    for (const Datei& d : a.dateien) {
        if (!d.rel.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
            continue;
        xbase::DbfHeader h;
        xbase::Error err;
        if (!xbase::Table::readHeader(d.von.toStdString(), h, err) ||
            h.memoKind() == xbase::MemoKind::None || !h.hasMemoFields())
            continue;
        const QString memo = d.rel.left(d.rel.size() - 4) + (h.memoKind() == xbase::MemoKind::Fpt
                                                                 ? QStringLiteral(".FPT")
                                                                 : QStringLiteral(".DBT"));
        if (!da.contains(memo.toUpper()))
            out << d.rel + QStringLiteral(" (") + memo + QLatin1Char(')');
    }
    return out;
}

// The German sentence for a backup whose manifest does not list files the restore would take.
QString ungelistetText(const QStringList& ungelistet)
{
    return QStringLiteral("Die Prüfsummen-Datei ") + kManifest +
           QStringLiteral(" der Datensicherung verzeichnet nicht alle Dateien, die die "
                          "Wiederherstellung übernehmen würde; sie ist unvollständig oder die "
                          "Datensicherung wurde nach dem Sichern verändert. Nicht verzeichnet "
                          "sind:") +
           kCrLf + namenZeilen(ungelistet);
}

// The first entry of the tree `ordner` (folders before what they hold, links not followed) that
// this user may not remove (darfUmbenennen); empty when he may remove all of it.
QString nichtEntfernbar(const QString& ordner)
{
    const QString basis = BACKSLASH2PFAD(ordner);
    QStringList verweise;
    QStringList alle = baumEintraege(ordner, &verweise);
    alle << verweise;
    for (const QString& rel : alle)
        if (const QString pfad = basis + ohneSlash(rel); !darfUmbenennen(pfad))
            return pfad;
    return {};
}

// Empty when this user may build the new data path beside `datenpfad` and swap it in; otherwise
// the right that is missing, why the restore needs it and what to do.
QString rechtZumTausch(const QString& datenpfad)
{
    // A path that cannot be a folder at all is refused for that reason, not for a right.
    if (const QString hindernis = tables::datenpfadHindernis(datenpfad); !hindernis.isEmpty())
        return QStringLiteral("Der Datenpfad") + kCrLf + QDir::toNativeSeparators(datenpfad) +
               kCrLf + QStringLiteral("kann nicht angelegt werden: ") + hindernis;
    const QString eltern = QFileInfo(datenpfad).absolutePath();
    const bool schreiben = fehlendesRecht({}, eltern + QStringLiteral("/.neu")).isEmpty();
    // A data path that is not there is only laid down: nothing of it is renamed.
    const bool da = QFileInfo::exists(datenpfad) || QFileInfo(datenpfad).isSymLink();
    const QString warum =
        QStringLiteral("Die Wiederherstellung baut den neuen Datenpfad neben dem alten auf, prüft "
                       "ihn und tauscht ihn erst dann durch Umbenennen gegen den alten aus, damit "
                       "ein Fehler oder Abbruch nie einen halben Datenpfad hinterlässt.");
    const QString tun = QStringLiteral(
        "Was zu tun ist: Lassen Sie die Wiederherstellung von einem Benutzer ausführen, der "
        "dieses Recht hat (z. B. dem Verwalter des Datenordners), oder bitten Sie ihn, es Ihnen "
        "zu geben.");
    if (schreiben && (!da || darfUmbenennen(datenpfad))) {
        // The old data path goes whole once the new one stands: an entry this user may not
        // remove (in a folder with the sticky bit, as the protected data folder, one of another
        // owner) would stay behind in its hidden copy and stop every later restore.
        const QString bleibt = da ? nichtEntfernbar(datenpfad) : QString();
        if (bleibt.isEmpty())
            return {};
        const QString ordner = QFileInfo(bleibt).absolutePath();
        if (const QString recht = fehlendesRecht({}, ordner + QLatin1Char('/')); !recht.isEmpty())
            return recht + kCrLf + warum;
        const bool unterordner = QFileInfo(bleibt).isDir() && !QFileInfo(bleibt).isSymLink();
        return QStringLiteral("Der Ordner") + kCrLf + QDir::toNativeSeparators(ordner) + kCrLf +
               besitzText(ordner) + kCrLf + QStringLiteral("ist geschützt (Sticky-Bit): ") +
               (unterordner ? QStringLiteral("Den Ordner") : QStringLiteral("Die Datei")) + kCrLf +
               QDir::toNativeSeparators(bleibt) + kCrLf + besitzText(bleibt) + kCrLf +
               QStringLiteral("darf darin nur ") +
               (unterordner ? QStringLiteral("sein") : QStringLiteral("ihr")) +
               QStringLiteral(" Eigentümer oder der des Ordners entfernen. ") + warum +
               QStringLiteral(" Der alte Datenpfad wird danach ganz entfernt.") + kCrLf +
               QStringLiteral("Was zu tun ist: Lassen Sie die Wiederherstellung vom Eigentümer "
                              "des Ordners (") +
               eigentuemer(ordner) + QStringLiteral(") ausführen.");
    }
    if (!schreiben)
        return QStringLiteral("Für die Wiederherstellung brauchen Sie das Schreibrecht im Ordner") +
               kCrLf + QDir::toNativeSeparators(eltern) + kCrLf + besitzText(eltern) + kCrLf +
               QStringLiteral("in dem der Datenpfad liegt. ") + warum + kCrLf + tun;
    return QStringLiteral("Der Ordner") + kCrLf + QDir::toNativeSeparators(eltern) + kCrLf +
           besitzText(eltern) + kCrLf +
           QStringLiteral("ist geschützt (Sticky-Bit): Den Datenpfad") + kCrLf +
           QDir::toNativeSeparators(datenpfad) + kCrLf + besitzText(datenpfad) + kCrLf +
           QStringLiteral("darf darin nur sein Eigentümer oder der des Ordners umbenennen. ") +
           warum + kCrLf + tun;
}
} // namespace

QStringList zeitraumOrdner(const QString& ordner)
{
    const QString o = BACKSLASH2PFAD(ordner);
    const QString manifest = o + kManifest;
    if (ordner.trimmed().isEmpty() || !QFileInfo::exists(manifest))
        return alleZeitraumOrdner(o);
    const Manifest m = manifestLesen(o, manifest, false);
    QStringList out;
    for (const QString& rel : auswaehlen(o, &m, {}).ordner)
        if (!rel.chopped(1).contains(QLatin1Char('/')))
            out << rel.chopped(1);
    return out;
}

QString sicherungNichtLesbar(const QString& ordner)
{
    return fehlendesRecht(BACKSLASH2PFAD(ordner) + kManifest);
}

QString SICHERUNGVOLLSTAENDIG(const QString& ordner)
{
    const QString o = BACKSLASH2PFAD(ordner);
    const QString manifest = o + kManifest;
    // A backup another user keeps to himself is named with its owner and the missing right, not
    // taken for an incomplete one.
    if (const QString recht = sicherungNichtLesbar(ordner); !recht.isEmpty())
        return recht;
    // The check looks at what the restore takes, decided by the same walk as the run.
    const bool mitManifest = QFileInfo::exists(manifest);
    Manifest m;
    if (mitManifest) {
        m = manifestLesen(o, manifest, true);
        if (!m.fehler.isEmpty())
            return m.fehler;
    } else if (!QFileInfo(ohneSlash(o))
                    .fileName()
                    .contains(QLatin1String("_kpl"), Qt::CaseInsensitive)) {
        return QStringLiteral("Der Ordner ist keine vollständige Datensicherung (_kpl).");
    }
    const Auswahl auswahl = auswaehlen(o, mitManifest ? &m : nullptr, {});
    if (!auswahl.ungelistet.isEmpty())
        return ungelistetText(auswahl.ungelistet);
    for (const QString& t :
         {QStringLiteral("PRUEFUNG"), QStringLiteral("PRUEFER"), QStringLiteral("BERUFE")})
        if (!tabelleStimmig(imOrdner(o, t + QStringLiteral(".DBF"))))
            return QStringLiteral("Die Tabelle ") + t +
                   QStringLiteral(".DBF der Datensicherung fehlt, ist unvollständig oder "
                                  "beschädigt.");
    if (const QStringList ohne = ohneMemodatei(auswahl); !ohne.isEmpty())
        return QStringLiteral("Diesen Tabellen der Datensicherung fehlt ihre Memodatei (in "
                              "Klammern); ohne sie lassen sie sich nicht öffnen:") +
               kCrLf + namenZeilen(ohne);
    QStringList zeitraeume;
    for (const QString& rel : auswahl.ordner)
        if (!rel.chopped(1).contains(QLatin1Char('/')))
            zeitraeume << rel.chopped(1);
    if (zeitraeume.isEmpty())
        return QStringLiteral("Es konnten keine Zeitraumordner gefunden werden.");
    for (const QString& z : zeitraeume)
        if (imOrdner(o + z, QStringLiteral("Liesmich.Txt")).isEmpty())
            return QStringLiteral("Dem Zeitraum-Ordner ") + z +
                   QStringLiteral(" der Datensicherung fehlt die Datei Liesmich.Txt.");
    return {};
}

WiederherstellungsErgebnis WIEDERHERSTELLUNG(RunContext& context, QWidget* owner,
                                             const QString& datenpfad, const QString& ordner,
                                             const QString& ausnahme, bool behalten,
                                             const std::function<void(int, int)>& fortschritt,
                                             const FileOperations& files,
                                             const CancelToken& abbruch)
{
    WiederherstellungsErgebnis r;
    const QString dp = BACKSLASH2PFAD(datenpfad);
    const QString quelle = BACKSLASH2PFAD(ordner);
    const QFileInfo dpInfo(ohneSlash(dp));
    const QString eltern = dpInfo.absolutePath() + QLatin1Char('/');
    const QString stufe = tables::restoreWorkFolder(dp);
    const QString alt = tables::restoreSecondName(dp);
    // Only the folder this run made goes with a failure: one that stands before it may be named
    // by a swap record or built by another workstation's restore.
    bool stufeGemacht = false;

    auto fehler = [&](const QString& problem, const QString& grund) {
        if (stufeGemacht)
            baumEntfernen(stufe);
        r.ok = false;
        r.problem = problem;
        r.grund = grund;
        return r;
    };

    if (imPfad(dp, quelle) || imPfad(quelle, dp))
        return fehler(quelle,
                      QStringLiteral("Die Datensicherung darf nicht im Datenpfad liegen und "
                                     "der Datenpfad nicht in der Datensicherung."));
    const QString unvollstaendig = SICHERUNGVOLLSTAENDIG(quelle);
    if (!unvollstaendig.isEmpty())
        return fehler(quelle, unvollstaendig);
    // A restore cut off between its renames is followed first (its box says how): the data path
    // it left is the one this restore replaces, and its folders are never cleared away while its
    // record names them. One that cannot be followed, or another one going on, stops this one.
    switch (tables::followCutOffRestore(context, owner, dp)) {
    case tables::CutOffRestore::None:
    case tables::CutOffRestore::Followed:
        break;
    case tables::CutOffRestore::Running:
        return fehler(ohneSlash(dp), QStringLiteral("Eine andere Wiederherstellung dieses "
                                                    "Datenpfades läuft gerade."));
    case tables::CutOffRestore::Refused:
        return fehler(ohneSlash(dp),
                      QStringLiteral("Neben dem Datenpfad steht der Vermerk einer abgebrochenen "
                                     "Wiederherstellung, dem das Programm nicht folgen kann (siehe "
                                     "die Meldung zuvor). Solange er dort steht, wird keine "
                                     "Datensicherung eingespielt."));
    }
    if (const QString recht = rechtZumTausch(ohneSlash(dp)); !recht.isEmpty())
        return fehler(ohneSlash(dp), recht);

    // No table of this program stays open; the two main tables are held exclusively.
    tables::DATABASECLOSE(context);
    Halt halte[2];
    const QString haupt[2] = {QStringLiteral("PRUEFUNG.DBF"), QStringLiteral("PRUEFER.DBF")};
    for (int i = 0; i < 2; ++i) {
        const QString f = imOrdner(dp, haupt[i]);
        xbase::Error err;
        if (!f.isEmpty() &&
            !halte[i].t->open(f.toStdString(), xbase::ShareMode::Exclusive, false, err))
            return fehler(haupt[i], QStringLiteral("Die Tabelle ") + haupt[i] +
                                        QStringLiteral(" ist noch geöffnet (anderer Arbeitsplatz "
                                                       "oder anderes Programm). Schließen Sie "
                                                       "sie dort zuerst."));
    }

    // What the new data path is made of (auswaehlen): every file it takes from a backup with a
    // manifest is listed there and checked again against its listed checksum when it is copied.
    QSet<QString> belegt; // upper-case paths the backup fills, with every folder above them
    auto belegen = [&](const QString& rel) {
        for (QString p = ohneSlash(rel).toUpper(); !p.isEmpty();
             p = p.section(QLatin1Char('/'), 0, -2))
            belegt.insert(p);
    };
    const QString manifestDatei = quelle + kManifest;
    const bool mitManifest = QFileInfo::exists(manifestDatei);
    const Manifest manifest =
        mitManifest ? manifestLesen(quelle, manifestDatei, false) : Manifest{};
    if (!manifest.fehler.isEmpty())
        return fehler(quelle, manifest.fehler);
    Auswahl auswahl = auswaehlen(quelle, mitManifest ? &manifest : nullptr, ausnahme);
    // The backup was changed since its check: nothing is taken on a list that misses files.
    if (!auswahl.ungelistet.isEmpty())
        return fehler(quelle, ungelistetText(auswahl.ungelistet));
    std::vector<Datei>& dateien = auswahl.dateien;
    QStringList& ordnerListe = auswahl.ordner;
    r.ausgelassen = auswahl.ausgelassen;
    for (const QString& o : ordnerListe)
        belegen(o);
    for (const Datei& d : dateien)
        belegen(d.rel);
    auto ausgenommen = [&](const QString& name) {
        return !ausnahme.isEmpty() && name.startsWith(ausnahme, Qt::CaseInsensitive);
    };

    // The data path's part that stays: without `behalten` its folders other than the periods
    // (and the excepted period), with it everything the backup does not replace. Its links stay
    // links, whatever they point at.
    auto bleibt = [&](const QString& e, bool wurzelDatei) {
        const QString erster = e.section(QLatin1Char('/'), 0, 0);
        const bool zeitraum = istZeitraumName(erster) && !wurzelDatei;
        return behalten || (!wurzelDatei && (!zeitraum || ausgenommen(erster)));
    };
    QStringList dpVerweise;
    for (const QString& e : baumEintraege(dp, &dpVerweise)) {
        if (!bleibt(e, !e.contains(QLatin1Char('/'))))
            continue;
        if (e.endsWith(QLatin1Char('/')))
            ordnerListe << e;
        else if (!belegt.contains(e.toUpper()))
            dateien.push_back({dp + e, e, {}});
    }
    QStringList verweise;
    for (const QString& v : dpVerweise) {
        const bool ordner = QFileInfo(dp + v).isDir();
        if (bleibt(v, !ordner && !v.contains(QLatin1Char('/'))) && !belegt.contains(v.toUpper()))
            verweise << v;
    }

    qint64 bedarf = 0;
    for (const Datei& d : dateien)
        bedarf += QFileInfo(d.von).size();
    const QStorageInfo platz(eltern);
    if (platz.isValid() && platz.bytesAvailable() < bedarf + 1024 * 1024)
        return fehler(eltern, QStringLiteral("Es ist nicht genügend freier Speicherplatz neben dem "
                                             "Datenpfad vorhanden (benötigt: %1 MB).")
                                  .arg(bedarf / (1024 * 1024) + 1));

    // A folder another restore left beside the data path before its swap record goes; one that
    // a restore of another workstation builds now stays, and this one does not begin.
    if (const QFileInfo liegt(stufe); liegt.exists() || liegt.isSymLink()) {
        if (!liegt.isSymLink() && liegt.isDir() && tables::heldByAnyone(stufe))
            return fehler(stufe, QStringLiteral("Eine andere Wiederherstellung dieses Datenpfades "
                                                "läuft gerade."));
        if (!baumEntfernen(stufe))
            return fehler(stufe, QStringLiteral("Der Ordner einer abgebrochenen Wiederherstellung "
                                                "kann nicht entfernt werden."));
    }
    stufeGemacht = true;
    if (!ordnerAnlegen(stufe))
        return fehler(stufe, ordnerfehlerGrund(stufe));
    // Held while it is built: a start meanwhile takes it for no leftover.
    const tables::RunMark marke(stufe);
    for (const QString& o : ordnerListe)
        if (!ordnerAnlegen(stufe + QLatin1Char('/') + o))
            return fehler(o, ordnerfehlerGrund(stufe + QLatin1Char('/') + o));
    std::vector<Kopierauftrag> auftraege;
    for (const Datei& d : dateien)
        auftraege.push_back({d.von, stufe + QLatin1Char('/') + d.rel, d.soll});
    const Kopierlauf lauf =
        kopiereAlle(auftraege, files, ohneAbbruch(context, abbruch), [&](size_t fertig) {
            if (fortschritt)
                fortschritt(int(fertig), int(dateien.size()));
        });
    switch (lauf.ende) {
    case Kopierlauf::Ende::Fertig:
        break;
    case Kopierlauf::Ende::Abbruch:
        r.abgebrochen = true;
        return fehler(dateien[lauf.fertig].rel,
                      QStringLiteral("Die Wiederherstellung wurde abgebrochen."));
    case Kopierlauf::Ende::Kopierfehler:
        return fehler(dateien[lauf.fertig].rel, kopierfehlerGrund(auftraege[lauf.fertig]));
    case Kopierlauf::Ende::Pruefsummenfehler:
        return fehler(dateien[lauf.fertig].rel,
                      QStringLiteral("Die Datei stimmt nicht mehr mit ihrer Prüfsumme "
                                     "in der Datensicherung überein."));
    }
    for (const QString& v : verweise)
        if (!verweisUebernehmen(dp + v, stufe + QLatin1Char('/') + v))
            return fehler(v, QStringLiteral("Die Verknüpfung konnte nicht übernommen werden."));
    // Every folder and file of the new data path gets the mode and group of the one it replaces
    // (a new one those of the folder it comes into), so that every user who could write the
    // data path can write it as before. Folders come before what they hold.
    const QString dpName = ohneSlash(dp);
    const auto wieImDatenpfad = [&](const QString& rel, const QString& vorbild) {
        const QString pfad = rel.isEmpty() ? stufe : stufe + QLatin1Char('/') + rel;
        xbase::giveModeOfPath(QFile::encodeName(pfad).toStdString(),
                              QFile::encodeName(vorbild).toStdString());
    };
    wieImDatenpfad({}, dpName);
    for (const QString& o : ordnerListe)
        wieImDatenpfad(ohneSlash(o), dp + ohneSlash(o));
    for (const Datei& d : dateien)
        wieImDatenpfad(d.rel, dp + d.rel);

    // The new data path passes the start's table check before it is swapped in: every main
    // table the start checks opens right from the staging folder, and no table that the data
    // path holds now is missing from it: a main table a start would lay down empty (or, for the
    // user table, ask for no login), any other (the print program's templates) would be gone
    // without a word. The working files of runs are no tables of the data path.
    QSet<QString> neuDa;
    for (const QString& e : QDir(stufe).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot))
        neuDa.insert(e.toUpper());
    QStringList verloren;
    for (const QString& e :
         QDir(dp).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        if (e.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive) &&
            !neuDa.contains(e.toUpper()) && !tables::runWorkingFileName(e))
            verloren << e;
    for (const QString& name : tables::startTables(true)) {
        const QString neu = imOrdner(stufe, name + QStringLiteral(".DBF"));
        if (neu.isEmpty())
            continue;
        QString problem = tables::tableUnreadable(context, neu);
        if (problem.isEmpty())
            continue;
        // Its files are named by where they come from, not by the staging folder that goes
        // with the failure.
        for (const Datei& d : dateien)
            problem.replace(stufe + QLatin1Char('/') + d.rel, d.von);
        return fehler(QFileInfo(neu).fileName(), problem);
    }
    if (!verloren.isEmpty())
        return fehler(quelle,
                      QStringLiteral("Der Datenpfad hat diese Tabellen, die Datensicherung nicht; "
                                     "nach der Wiederherstellung fehlten sie:") +
                          kCrLf + namenZeilen(verloren) + kCrLf +
                          QStringLiteral("Wählen Sie eine Datensicherung, die sie enthält, oder "
                                         "\"vorhandene Datenbasis nicht löschen\", damit die "
                                         "Tabellen des Datenpfades bleiben."));

    // The swap: two renames on one file system; the old contents go only after both succeeded.
    // Its record beside the data path lets the next start undo a run cut off between them.
    QString grund;
    const auto freigeben = [&] {
        for (Halt& h : halte)
            if (h.t->isOpen())
                h.t->closeUnchanged();
    };
    switch (ordnerTauschen(dpName, stufe, alt, files, freigeben, grund)) {
    case OrdnerTausch::Fertig:
        break;
    case OrdnerTausch::Protokoll:
        return fehler(dpName, grund);
    case OrdnerTausch::Beiseite:
        return fehler(dpName, QStringLiteral("Der Datenpfad konnte nicht umbenannt werden."));
    case OrdnerTausch::Einsetzen:
        return fehler(dpName, QStringLiteral("Der neue Datenpfad konnte nicht an seine Stelle "
                                             "gesetzt werden."));
    }
    r.ausgelassen.sort();
    r.ok = true;
    return r;
}

} // namespace edk::admin

#include "examdesk/shell/Datenuebernahme.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/shell/Uebernahmestand.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/file_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace edk::shell
{

namespace
{

using tables::Db;
using tables::Share;

// One table of the copy: where it comes from, where it is staged beside the target, where it goes.
struct Tabelle {
    QString name;  // file name in the source ("PRUEFUNG.DBF")
    QString basis; // its name without extension, upper case
    QString quelle, quelleMemo;
    QString ziel, zielMemo;
    QString stufe, stufeMemo;
    std::unique_ptr<Db> halter; // the target, held exclusively until the swap
    bool auslassen = false;     // the target holds records written since the switch
    QSet<QByteArray> inhalte;   // the record contents of the copy
};

// A file of the target under the name it has there in any case, or under `name`.
QString imZiel(const QString& to, const QString& name)
{
    const QString vorhanden = fileNoCase(to, name);
    return vorhanden.isEmpty() ? withSlash(to) + name : vorhanden;
}

// What identifies a record of `basis` between two copies of one data path.
QString schluessel(Db& db, const QString& basis, const tables::Structure& felder)
{
    if (basis == QLatin1String("PRUEFUNG")) {
        const QString avnr = db.str(QStringLiteral("AVNR")).trimmed();
        if (!avnr.isEmpty())
            return avnr + QLatin1Char('|') + db.str(QStringLiteral("WH")).trimmed();
    } else if (basis == QLatin1String("PRUEFER")) {
        return db.str(QStringLiteral("PRNAME")).trimmed().toUpper();
    }
    QString alles;
    for (const tables::StructField& f : felder) {
        switch (f.type) {
        case 'N':
        case 'F':
            alles += QString::number(db.num(f.name), 'f', f.decimals);
            break;
        case 'D':
            alles += db.date(f.name).toString(Qt::ISODate);
            break;
        case 'L':
            alles += db.log(f.name) ? QLatin1Char('T') : QLatin1Char('F');
            break;
        default:
            alles += db.str(f.name);
        }
        alles += QChar(0);
    }
    return alles;
}

// The keys of the records of an open table that are not marked as deleted, with their count.
QList<QString> schluesselAller(Db& db, const QString& basis)
{
    const tables::Structure felder = db.structure();
    QList<QString> out;
    for (uint32_t r = 1; r <= db.recordCount(); ++r)
        if (db.goTo(r) && !db.deleted())
            out << schluessel(db, basis, felder);
    return out;
}

// Copies a file to `ziel` (replacing what is there) and checks its size. The copy gets the mode
// and group of `vorbild`, the file it is to replace (or of its folder), so that every user of
// the target's data path may write it.
bool kopieren(const QString& quelle, const QString& ziel, const QString& vorbild)
{
    QFile::remove(ziel);
    if (!QFile::copy(quelle, ziel))
        return false;
    xbase::giveModeOfPath(QFile::encodeName(ziel).toStdString(),
                          QFile::encodeName(vorbild).toStdString());
    return QFileInfo(ziel).size() == QFileInfo(quelle).size();
}

class Lauf
{
  public:
    Lauf(edk::RunContext& context, const QString& from, const QString& to)
        : context_(context), from_(withSlash(from)), to_(withSlash(to))
    {
    }
    ~Lauf() { aufraeumen(); }

    Datenuebernahme ausfuehren()
    {
        if (samePath(from_, to_))
            return r_; // a copy onto itself would destroy the tables
        for (const QString& name : QDir(from_).entryList({QStringLiteral("*.DBF")}, QDir::Files,
                                                         QDir::Name | QDir::IgnoreCase))
            if (name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
                vorbereiten(name);
        if (r_.fehler.isEmpty())
            for (Tabelle& t : tabellen_)
                if (!pruefen(t))
                    break;
        if (r_.fehler.isEmpty() && r_.eigeneDaten.isEmpty())
            for (Tabelle& t : tabellen_)
                werteGeprueft(t);
        if (r_.fehler.isEmpty() && r_.eigeneDaten.isEmpty())
            tauschen();
        if (!r_.fehler.isEmpty() || !r_.eigeneDaten.isEmpty())
            r_.uebernommen.clear();
        return r_;
    }

  private:
    edk::RunContext& context_;
    const QString from_, to_;
    std::vector<Tabelle> tabellen_;
    QStringList gestuft_; // staged files still to remove
    std::vector<xbase::SwapPair> paare_;
    Datenuebernahme r_;

    QString stufe(const QString& name) const { return to_ + QStringLiteral("~UB_") + name; }
    static QString pfad(const std::string& p) { return QFile::decodeName(QByteArray(p.c_str())); }
    static std::string pfad(const QString& p) { return QFile::encodeName(p).toStdString(); }
    // The run's renaming (a file moves to a name that is free).
    bool umbenennen(const std::string& von, const std::string& nach)
    {
        return context_.renameFile(pfad(von), pfad(nach));
    }

    void fehler(const QString& name, const QString& grund) { r_.fehler << name + ": " + grund; }

    // The table (upper-case base name) whose file `p` replaces: a table or memo file by its
    // base name, an index file by the table its order belongs to.
    static QString tabelleDes(const xbase::SwapPair& p)
    {
        const QFileInfo ziel(pfad(p.target));
        const QString basis = ziel.completeBaseName().toUpper();
        for (const tables::IndexOrder& o : tables::indexOrders())
            if (o.order.compare(basis, Qt::CaseInsensitive) == 0)
                return o.table.toUpper();
        return basis;
    }

    // Stages the table `name` (and its memo file) beside the target under the file lock of the
    // source, then builds its index files from the staged copy.
    void vorbereiten(const QString& name)
    {
        Tabelle t;
        t.name = name;
        t.basis = QFileInfo(name).completeBaseName().toUpper();
        t.quelle = from_ + name;
        QString endung;
        if (QFile f(t.quelle); f.open(QIODevice::ReadOnly))
            endung = memoEndungAusKopf(f.read(32));
        if (!endung.isEmpty()) {
            t.quelleMemo = fileNoCase(from_, QFileInfo(name).completeBaseName() + endung);
            if (t.quelleMemo.isEmpty()) {
                fehler(name, QStringLiteral("die Memo-Datei fehlt"));
                return;
            }
            t.stufeMemo = stufe(t.basis + endung);
        }
        t.ziel = imZiel(to_, t.basis + QStringLiteral(".DBF"));
        // The memo file takes the base name the target's table has there.
        if (!endung.isEmpty())
            t.zielMemo = imZiel(to_, QFileInfo(t.ziel).completeBaseName() + endung);
        t.stufe = stufe(t.basis + QStringLiteral(".DBF"));
        {
            // No other workstation writes the table while its files are copied.
            std::unique_ptr<Db> q = context_.engine().open(t.quelle, Share::Shared);
            if (!q || !q->isOpen() || !q->lockFile()) {
                const QString why = q ? q->lastError() : context_.engine().lastError();
                fehler(name, why.isEmpty() ? QStringLiteral("kann nicht gelesen werden") : why);
                return;
            }
            gestuft_ << t.stufe;
            if (!t.stufeMemo.isEmpty())
                gestuft_ << t.stufeMemo;
            const bool kopiert =
                kopieren(t.quelle, t.stufe, t.ziel) &&
                (t.quelleMemo.isEmpty() || kopieren(t.quelleMemo, t.stufeMemo, t.zielMemo));
            // The source was only held for its copy: nothing of it waits for the unlock.
            (void)q->unlockAll();
            q->closeUnchanged();
            if (!kopiert) {
                fehler(name, QStringLiteral("konnte nicht kopiert werden"));
                return;
            }
        }
        indexeBauen(t);
        tabellen_.push_back(std::move(t));
    }

    // The program's index files of the staged table, beside it under staging names.
    void indexeBauen(const Tabelle& t)
    {
        std::vector<Db::IndexJob> jobs;
        for (const tables::IndexOrder& o : tables::indexOrders())
            if (o.table == t.basis)
                jobs.push_back({stufe(o.order + tables::indexExtension(context_)),
                                o.keyExpr,
                                o.order,
                                false,
                                {}});
        if (jobs.empty())
            return;
        for (const Db::IndexJob& j : jobs)
            gestuft_ << j.path;
        std::unique_ptr<Db> db = context_.engine().open(t.stufe, Share::Exclusive);
        if (!db || !db->isOpen() || !db->createIndexes(jobs, {}, {})) {
            fehler(t.name, QStringLiteral("die Indexdateien konnten nicht erstellt werden"));
            return;
        }
        if (!db->close()) {
            fehler(t.name, QStringLiteral("die Indexdateien konnten nicht erstellt werden"));
            return;
        }
        for (const Db::IndexJob& j : jobs)
            paare_.push_back(
                {pfad(imZiel(to_, QFileInfo(j.path).fileName().mid(4))), pfad(j.path), {}, true});
    }

    // Holds the target's table alone and compares its records with the copy's; false when the
    // target cannot be had or holds records of its own (the whole copy stops).
    bool pruefen(Tabelle& t)
    {
        paare_.push_back({pfad(t.ziel), pfad(t.stufe), {}, true});
        if (!t.stufeMemo.isEmpty())
            paare_.push_back({pfad(t.zielMemo), pfad(t.stufeMemo), {}, true});
        if (!QFileInfo::exists(t.ziel)) {
            if (std::unique_ptr<Db> kopie = context_.engine().open(t.stufe, Share::Exclusive, true))
                t.inhalte = satzInhalte(*kopie);
            return true;
        }
        t.halter = context_.engine().open(t.ziel, Share::Exclusive);
        if (!t.halter || !t.halter->isOpen()) {
            const QString why = context_.engine().lastError();
            fehler(t.name,
                   why.isEmpty() ? QStringLiteral("wird von einem anderen Programm benutzt") : why);
            return false;
        }
        std::unique_ptr<Db> kopie = context_.engine().open(t.stufe, Share::Exclusive, true);
        if (!kopie || !kopie->isOpen()) {
            fehler(t.name, QStringLiteral("die Kopie kann nicht gelesen werden"));
            return false;
        }
        const QList<QString> gebracht = schluesselAller(*kopie, t.basis);
        const QSet<QString> bekannt(gebracht.begin(), gebracht.end());
        int eigene = 0;
        for (const QString& k : schluesselAller(*t.halter, t.basis))
            eigene += bekannt.contains(k) ? 0 : 1;
        if (eigene == 0) {
            t.inhalte = satzInhalte(*kopie);
            seitherGeschrieben(t, *kopie);
            return true;
        }
        r_.eigeneDaten = QDir::toNativeSeparators(t.ziel) + QStringLiteral(" enthält ") +
                         QString::number(eigene) +
                         QStringLiteral(" Datensätze, die in der Kopie nicht vorkommen");
        return false;
    }

    // A record of the target that holds neither what it held alike with this data path at the
    // switch nor what the copy brings was written there since (another workstation): it is
    // never replaced. Each is named with the fields in which the two versions differ, and
    // nothing of its table is taken.
    void seitherGeschrieben(Tabelle& t, Db& kopie)
    {
        const QSet<QByteArray> stand = uebernahmestand(from_, to_, t.basis);
        const tables::Structure felder = kopie.structure();
        QHash<QString, uint32_t> gegenstueck; // the copy's records by their key
        for (uint32_t r = 1; r <= kopie.recordCount(); ++r)
            if (kopie.goTo(r) && !kopie.deleted())
                gegenstueck.insert(schluessel(kopie, t.basis, felder), r);
        Db& ziel = *t.halter;
        for (uint32_t r = 1; r <= ziel.recordCount(); ++r) {
            if (!ziel.goTo(r))
                continue;
            const QByteArray inhalt = satzInhalt(ziel);
            if (stand.contains(inhalt) || t.inhalte.contains(inhalt))
                continue;
            const auto k = gegenstueck.constFind(schluessel(ziel, t.basis, felder));
            if (k == gegenstueck.constEnd()) {
                if (ziel.deleted())
                    continue; // a deleted record the copy does not know: nothing is lost
            } else if (!kopie.goTo(*k)) {
                continue;
            }
            t.auslassen = true;
            r_.abweichend << t.name + QStringLiteral(", ") + satzName(ziel, t.basis, r) +
                                 QStringLiteral(": ") +
                                 unterschiede(ziel, k == gegenstueck.constEnd() ? nullptr : &kopie);
        }
    }

    static QString satzName(Db& db, const QString& basis, uint32_t r)
    {
        const auto text = [&db](const char* feld) {
            return gezeigterWert(db.str(QLatin1String(feld)).trimmed());
        };
        QString out = QStringLiteral("Satz ") + QString::number(r);
        if (basis == QLatin1String("PRUEFUNG"))
            out += QStringLiteral(" (AVNR ") + text("AVNR") + QStringLiteral(", ") + text("NAME") +
                   QLatin1Char(')');
        else if (basis == QLatin1String("PRUEFER"))
            out += QStringLiteral(" (") + text("PRNAME") + QLatin1Char(')');
        return out;
    }

    // The candidates' and examiners' values of the copy pass the check every import makes: a
    // record with a value the installation's table could not take as it is (a control character,
    // a line break in a one-line field, an exam number that is not one) is named with its field
    // and value, and its table is not taken.
    void werteGeprueft(Tabelle& t)
    {
        if (t.basis != QLatin1String("PRUEFUNG") && t.basis != QLatin1String("PRUEFER"))
            return;
        std::unique_ptr<Db> kopie = context_.engine().open(t.stufe, Share::Exclusive, true);
        if (!kopie || !kopie->isOpen()) {
            fehler(t.name, QStringLiteral("die Kopie kann nicht gelesen werden"));
            return;
        }
        const tables::Structure felder = kopie->structure();
        const tables::Importwerte pruefung(felder, kopie->codePage());
        for (uint32_t r = 1; r <= kopie->recordCount(); ++r) {
            if (!kopie->goTo(r) || kopie->deleted())
                continue;
            QStringList befunde;
            for (const tables::StructField& f : felder)
                if (const QString b = pruefung.befund(f.name, kopie->str(f.name)); !b.isEmpty())
                    befunde << tables::feldBefund(f.name, b);
            if (befunde.isEmpty())
                continue;
            t.auslassen = true;
            r_.ungueltig << t.name + QStringLiteral(", ") + satzName(*kopie, t.basis, r) +
                                QStringLiteral(": ") + befunde.join(QStringLiteral("; "));
        }
    }

    // The fields in which the target's record differs from the copy's (none: only here).
    static QString unterschiede(Db& ziel, Db* kopie)
    {
        if (!kopie)
            return QStringLiteral("nur hier vorhanden");
        const auto ja = [](bool b) { return b ? QStringLiteral("ja") : QStringLiteral("nein"); };
        QStringList out;
        if (ziel.deleted() != kopie->deleted())
            out << QStringLiteral("gelöscht hier ") + ja(ziel.deleted()) +
                       QStringLiteral(", im Nutzer-Datenpfad ") + ja(kopie->deleted());
        for (const tables::StructField& f : ziel.structure()) {
            const QString hier = ziel.str(f.name).trimmed();
            const QString dort = kopie->hasField(f.name) ? kopie->str(f.name).trimmed() : QString();
            if (hier != dort)
                out << f.name + QStringLiteral(" hier \"") + hier +
                           QStringLiteral("\", im Nutzer-Datenpfad \"") + dort + QLatin1Char('"');
        }
        return out.join(QStringLiteral("; "));
    }

    // Leaves the files of a table that is not taken out of the swap.
    void auslassen(const Tabelle& t)
    {
        std::set<std::string> stufen{pfad(t.stufe)};
        if (!t.stufeMemo.isEmpty())
            stufen.insert(pfad(t.stufeMemo));
        for (const tables::IndexOrder& o : tables::indexOrders())
            if (o.table == t.basis)
                stufen.insert(pfad(stufe(o.order + tables::indexExtension(context_))));
        std::erase_if(paare_, [&](const xbase::SwapPair& p) { return stufen.contains(p.temp); });
    }

    // Every new file to its place in one swap; undone as a whole when a rename fails.
    void tauschen()
    {
        for (const Tabelle& t : tabellen_)
            if (t.auslassen)
                auslassen(t);
        if (tabellen_.empty() || paare_.empty())
            return;
        for (xbase::SwapPair& p : paare_) {
            p.existed = QFileInfo::exists(pfad(p.target));
            // A backup name ends in ".BAK", as the swap record allows for the old files it
            // puts back.
            p.backup = pfad(stufe(QStringLiteral("ALT_") + QFileInfo(pfad(p.target)).fileName() +
                                  QStringLiteral(".BAK")));
            QFile::remove(pfad(p.backup));
        }
        // One swap record per table, beside it: a record names only its own table's files.
        std::map<QString, std::vector<xbase::SwapPair>> jeTabelle;
        for (const xbase::SwapPair& p : paare_)
            jeTabelle[tabelleDes(p)].push_back(p);
        std::vector<std::unique_ptr<xbase::SwapRecord>> protokolle;
        const auto alleWeg = [&] {
            for (auto& p : protokolle)
                p->remove();
        };
        // Every record says that its swap is done; false when one cannot.
        const auto alleFertig = [&](xbase::Error& e) {
            bool ok = true;
            size_t i = 0;
            for (const auto& [basis, paare] : jeTabelle)
                ok = protokolle[i++]->write(xbase::SwapRecord::Stage::Done, paare, e) && ok;
            return ok;
        };
        xbase::Error err;
        for (const auto& [basis, paare] : jeTabelle) {
            auto& protokoll = *protokolle.emplace_back(std::make_unique<xbase::SwapRecord>());
            const std::string anker = pfad(imZiel(to_, basis + QStringLiteral(".DBF")));
            if (!protokoll.create(anker, err, xbase::SwapSubject::TableFiles,
                                  tables::definedIndexFiles(pfad(anker))) ||
                !protokoll.write(xbase::SwapRecord::Stage::Swapping, paare, err)) {
                alleWeg();
                r_.fehler << QString::fromStdString(err.message);
                return;
            }
        }
        // Every table's own name is away while its other files change theirs, and its new file
        // comes last: nobody opens a table with some of its files new and some old.
        const auto istTabelle = [](const xbase::SwapPair& p) {
            return p.target.size() > 4 && p.target.compare(p.target.size() - 4, 4, ".DBF") == 0;
        };
        std::vector<size_t> reihe;
        for (const bool tabelle : {false, true})
            for (size_t i = 0; i < paare_.size(); ++i)
                if (istTabelle(paare_[i]) == tabelle)
                    reihe.push_back(i);
        std::vector<bool> beiseite(paare_.size()), eingesetzt(paare_.size());
        bool ok = true;
        size_t fehlt = 0;
        const auto aside = [&](size_t i) {
            const xbase::SwapPair& p = paare_[i];
            beiseite[i] = p.existed && umbenennen(p.target, p.backup);
            return !p.existed || beiseite[i];
        };
        for (size_t i = 0; i < paare_.size() && ok; ++i)
            if (istTabelle(paare_[i]) && !aside(i))
                ok = false, fehlt = i;
        for (const size_t i : reihe) {
            if (!ok)
                break;
            if ((!istTabelle(paare_[i]) && !aside(i)) ||
                !(eingesetzt[i] = umbenennen(paare_[i].temp, paare_[i].target)))
                ok = false, fehlt = i;
        }
        if (!ok) {
            bool zurueck = true;
            for (const size_t i : reihe) {
                const xbase::SwapPair& p = paare_[i];
                if (eingesetzt[i])
                    zurueck = umbenennen(p.target, p.temp) && zurueck;
                if (beiseite[i])
                    zurueck = umbenennen(p.backup, p.target) && zurueck;
            }
            if (zurueck)
                alleWeg();
            else
                gestuft_.clear(); // the records stay and name them: the next open puts back
            r_.fehler << QDir::toNativeSeparators(pfad(paare_[fehlt].target)) +
                             QStringLiteral(": konnte nicht ersetzt werden");
            return;
        }
        // The old files go; the targets' holds end with them.
        if (!alleFertig(err))
            alleWeg();
        std::map<QString, QSet<QByteArray>> stand;
        for (Tabelle& t : tabellen_) {
            if (t.halter)
                t.halter->closeUnchanged(); // only held, never written
            if (t.auslassen)
                continue;
            r_.uebernommen << t.name;
            stand[t.basis] = t.inhalte;
            if (t.basis == QLatin1String("PRUEFUNG"))
                QFile::remove(
                    imZiel(to_, QStringLiteral("INPERSNR") + tables::indexExtension(context_)));
        }
        for (const xbase::SwapPair& p : paare_)
            if (p.existed)
                QFile::remove(pfad(p.backup));
        alleWeg();
        uebernahmestandErneuern(from_, to_, stand);
    }

    void aufraeumen()
    {
        for (Tabelle& t : tabellen_)
            if (t.halter)
                t.halter->closeUnchanged(); // only held, never written
        for (const QString& f : gestuft_)
            QFile::remove(f);
    }
};

} // namespace

Datenuebernahme copyTablesBack(edk::RunContext& context, const QString& from, const QString& to)
{
    return Lauf(context, from, to).ausfuehren();
}

} // namespace edk::shell

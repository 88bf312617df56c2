/*
 * Finds records of an open table through its attached index files and words the German texts for
 * lookups that could not be made. Attaching fills an Ordnungen with order numbers and file paths;
 * a lookup takes its number from there, seeks through einmalSuchen and answers with a Suche value.
 * The rest of its state stays in the Db: the current order and record, the last error and the
 * cause of a refusal. The texts read that state, so they have to be built after the failed lookup,
 * before the Db is used for anything else or closed.
 */
#include "common/tables/Ordnungssuche.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QFileInfo>

namespace tables
{

int Ordnungen::von(const QString& name) const
{
    // ordnungenAnhaengen stores only numbers above 0, which leaves 0 free to mean "not attached".
    const auto it = nummer.find(name);
    return it == nummer.end() ? 0 : it->second;
}

Ordnungen ordnungenAnhaengen(const edk::RunContext& context, Db& db, const QStringList& names)
{
    Ordnungen out;
    for (const QString& name : names) {
        const QString file = dataPath(context) + name + indexExtension(context);
        out.datei[name] = file;
        if (!QFileInfo::exists(file))
            continue;
        // A refused file gets no entry in `nummer`, so von answers 0 for it just as for a missing
        // one; only its path in `datei` remains for the texts.
        if (const int order = db.attachIndex(file); order > 0)
            out.nummer[name] = order;
    }
    return out;
}

Ordnungen ordnungenDerTabelle(const edk::RunContext& context, Db& db, const QString& table)
{
    QStringList names;
    // A table without an entry in the list gives an empty Ordnungen: suche then answers
    // OrdnungFehlt, while gleicheSaetze reads the whole table instead.
    for (const IndexOrder& o : indexOrders())
        if (o.table.compare(table, Qt::CaseInsensitive) == 0)
            names << o.order;
    return ordnungenAnhaengen(context, db, names);
}

namespace
{
// One seek of `key` through the order number `order`: a seek that finds nothing leaves no error;
// one that could not read the index does.
Suche einmalSuchen(Db& db, int order, const QString& key)
{
    // The order of the tests matters: the seek runs only once the order is set, and lastError is
    // consulted only after a seek that answered false.
    if (order <= 0 || !db.setOrder(order) || (!db.seek(key) && !db.lastError().isEmpty()))
        return Suche::OrdnungFehlt;
    return db.eof() ? Suche::NichtGefunden : Suche::Gefunden;
}
} // namespace

Suche suche(edk::RunContext& context, QWidget* owner, Db& db, const Ordnungen& orders,
            const QString& name, const QString& key)
{
    // Settled before the loop, so that the user is not asked to wait for an order that waiting
    // cannot attach.
    const int order = orders.von(name);
    if (order <= 0)
        return Suche::OrdnungFehlt;
    for (;;) {
        const Suche s = einmalSuchen(db, order, key);
        // Each try waits a while for the other program's lock itself; only the user ends it.
        if (s != Suche::OrdnungFehlt || db.lockRefusedCause().isEmpty() ||
            !askLockRetry(context, owner, db, true))
            return s;
    }
}

namespace
{
// What cannot be searched for without the order `name`, as the boxes say it.
QString wonach(const QString& name)
{
    // Each wording is in the dative because the texts put it after "nicht nach"; an unlisted name
    // falls back to "dem Schlüssel".
    return name == QLatin1String("INNR") || name == QLatin1String("INNRG2")
               ? QStringLiteral("der Prüfnummer")
           : name == QLatin1String("INAVNR")
               ? QStringLiteral("der Ausbildungsvertragsnummer (AVNR)")
           : name == QLatin1String("INNAME") || name == QLatin1String("INPRNAME")
               ? QStringLiteral("dem Namen")
           : name == QLatin1String("INPERSNR") ? QStringLiteral("der Personalnummer")
           : name == QLatin1String("INTIND")   ? QStringLiteral("dem Zeitindex")
                                               : QStringLiteral("dem Schlüssel");
}

QString wasZuTun()
{
    return QStringLiteral("Was zu tun ist: Erstellen Sie die Indexdateien neu (Datenbanken - "
                          "Index neu) oder starten Sie das Programm erneut; der Start erstellt "
                          "sie neu.");
}
} // namespace

QString ordnungFehltText(const Db& db, const Ordnungen& orders, const QString& name)
{
    const QString cause = db.lockRefusedCause();
    if (!cause.isEmpty())
        return cause;
    // An index file behind its table (the seek checked every file the table keeps current): it
    // may be another one than the order sought, which a save would write through.
    const QString behind = db.indexBehind();
    // The file named and the key named can differ: a lookup through INNR that meets a lagging
    // INNAME file names that file, yet says that the search for the Prüfnummer is not possible.
    if (!behind.isEmpty())
        return QStringLiteral("Die Indexdatei ") + behind +
               QStringLiteral(" ist nicht auf dem Stand ihrer Tabelle: ihr fehlen die Schlüssel "
                              "neuerer Datensätze (eine ältere Kopie der Datei wurde zurückgelegt, "
                              "oder ein anderes Programm hat Datensätze angefügt, ohne sie zu "
                              "führen).") +
               edk::kCrLf + QStringLiteral("Bis sie neu erstellt ist, kann nicht nach ") +
               wonach(name) + QStringLiteral(" gesucht werden.") + edk::kCrLf + edk::kCrLf +
               wasZuTun();
    // An order that is attached could not be read (a step or a read that failed): the engine's
    // reason names the file or the record first.
    const QString why = orders.von(name) > 0 ? db.lastError().trimmed() : QString();
    // For an order that is not attached `why` stays empty, since lastError would then not come
    // from a seek through it.
    return (why.isEmpty() ? QString() : why + edk::kCrLf) + ordnungFehltText(orders, name);
}

QString ordnungFehltText(Suche s, const Db& db, const Ordnungen& orders, const QString& name)
{
    return s == Suche::OrdnungFehlt ? ordnungFehltText(db, orders, name) : QString();
}

Suche durchlaufe(Db& db, const Ordnungen& orders, const QString& name, const QString& key,
                 const std::function<bool(Db&)>& imBereich, const std::function<void(Db&)>& jeder)
{
    // Seeks once and asks nothing, unlike suche: a lock held by another program ends the walk as
    // OrdnungFehlt at once.
    const Suche s = einmalSuchen(db, orders.von(name), key);
    if (s != Suche::Gefunden)
        return s;
    // Deleted records are not filtered here, so `jeder` has to test for them as nimm does. It must
    // also leave the record and the order of `db` as they are, because skip goes on from there.
    while (!db.eof() && (!imBereich || imBereich(db))) {
        jeder(db);
        // A step that fails leaves the rest of the range unread.
        if (!db.skip())
            return Suche::OrdnungFehlt;
    }
    // Also reached when `imBereich` turned down the first record and `jeder` was never called.
    return Suche::Gefunden;
}

bool jederSatz(Db& db, const std::function<bool(Db&)>& jeder, QString& warum)
{
    warum.clear();
    const uint32_t n = db.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        // A record that cannot be read is neither skipped nor taken as deleted: the walk ends.
        if (!db.goTo(r)) {
            warum = satzNichtLesbarText(db, r);
            return false;
        }
        // An end asked for by `jeder` returns true like a full pass; a caller that needs to tell
        // them apart has to remember it itself.
        if (!db.deleted() && !jeder(db))
            break;
    }
    return true;
}

Suche gleicheSaetze(edk::RunContext& context, QWidget* owner, Db& db, const Ordnungen& orders,
                    const QString& name, const QString& feld, const QString& wert,
                    const std::function<void(Db&)>& jeder, QString& warum)
{
    warum.clear();
    const QString w = wert.trimmed();
    bool getroffen = false;
    // The seek matches the beginnings of keys, so the whole value is compared here: with `w` =
    // "12" a record holding "123" lies in the range but is not taken.
    const auto nimm = [&](Db& d) {
        if (!d.deleted() && d.str(feld).trimmed() == w) {
            getroffen = true;
            jeder(d);
        }
    };
    if (orders.von(name) > 0) {
        Suche s = suche(context, owner, db, orders, name, w);
        if (s == Suche::Gefunden)
            s = durchlaufe(
                db, orders, name, w, [&](Db& d) { return d.str(feld).startsWith(w); }, nimm);
        // Set after either step, seek or walk; the text is empty unless `s` is OrdnungFehlt.
        warum = ordnungFehltText(s, db, orders, name);
        if (s == Suche::OrdnungFehlt)
            return s;
    } else if (!jederSatz(
                   db,
                   [&](Db& d) {
                       nimm(d);
                       return true;
                   },
                   warum)) {
        return Suche::OrdnungFehlt;
    }
    // `s` alone does not decide: if "123" is the only key beginning with "12", the walk answers
    // Gefunden but the result is NichtGefunden.
    return getroffen ? Suche::Gefunden : Suche::NichtGefunden;
}

QString satzNichtLesbarText(const Db& db, uint32_t satz)
{
    return QStringLiteral("Der Datensatz ") + QString::number(satz) +
           QStringLiteral(" der Tabelle ") + db.path() +
           QStringLiteral(" kann nicht gelesen werden: ") + db.lastError();
}

QString ordnungFehltText(const Ordnungen& orders, const QString& name)
{
    // A name that was never asked for has no path, so the text shows the bare order name.
    const auto it = orders.datei.find(name);
    const QString file = it != orders.datei.end() ? it->second : name;
    return (QFileInfo::exists(file)
                ? QStringLiteral("Die Indexdatei ") + file +
                      QStringLiteral(" kann nicht verwendet werden.")
                : QStringLiteral("Die Indexdatei ") + file + QStringLiteral(" fehlt.")) +
           edk::kCrLf + QStringLiteral("Ohne sie kann nicht nach ") + wonach(name) +
           QStringLiteral(" gesucht werden.") + edk::kCrLf + edk::kCrLf + wasZuTun();
}

void ordnungFehltMelden(const edk::RunContext& context, QWidget* owner, const QString& warum,
                        const QString& folge)
{
    // The texts of ordnungFehltText end without a line break, so one is added to put `folge` on
    // its own line.
    context.ui().information(owner, QStringLiteral("Problem"), warum + edk::kCrLf + folge);
}

QString listeNichtErstellt()
{
    return QStringLiteral("Die Liste wurde nicht erstellt.");
}

QString druckNichtErstellt()
{
    return QStringLiteral("Es wurde nichts gedruckt.");
}

QString dateiNichtErstellt()
{
    return QStringLiteral("Es wurde keine Datei geschrieben.");
}

QString importAngehalten(int satz)
{
    return QStringLiteral("Der Import wurde bei Datensatz ") + QString::number(satz) +
           QStringLiteral(" angehalten: dieser und die folgenden Datensätze wurden nicht "
                          "eingelesen.");
}

} // namespace tables

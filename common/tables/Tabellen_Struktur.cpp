/*
 * Compares the layout of a table on disk with the layout the program defines for it, and creates
 * empty tables from those definitions. Reading a layout opens the table briefly, copies its field
 * list and closes it unchanged. The comparisons then work on that list alone, so no table stays
 * open while a question is on screen. Two fields count as equal when their text forms are equal.
 * Asking about a reorganisation only returns the answer; running it is left to the caller.
 */
#include "common/tables/Tabellen_Struktur.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/ui/ui.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace tables
{

namespace
{
using edk::kCrLf;

// Builds the form in which two fields are compared, such as "NAME,C,30,0,". Name and type are put
// in upper case, so a difference in case alone is no difference; a changed length or number of
// decimals is one.
QString fieldText(const StructField& f)
{
    return f.name.toUpper() + QLatin1Char(',') + QChar::fromLatin1(f.type).toUpper() +
           QLatin1Char(',') + QString::number(f.length) + QLatin1Char(',') +
           QString::number(f.decimals) + QLatin1Char(',');
}
} // namespace

// On false, `out` is empty, whatever it held before. An exclusive read fails while another program
// has the table open, so false does not mean that the table is missing.
bool readStructure(edk::RunContext& context, const QString& file, Structure& out, bool exclusive)
{
    out.clear();
    std::unique_ptr<Db> db =
        context.engine().open(file, exclusive ? Share::Exclusive : Share::Shared, true);
    if (!db || !db->isOpen())
        return false;
    out = db->structure();
    db->closeUnchanged();
    return true;
}

// `pathIn` comes without its extension. With `ask`, a table that holds records is replaced only
// after a yes. `onlyNew` takes effect only without `ask`.
bool DAT_CREATE(edk::RunContext& context, QWidget* owner, const QString& pathIn, bool ask,
                bool onlyNew)
{
    QString path = pathIn;
    // The path is compared below as text with the data path, so both need the same kind of slash.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString file = path + QStringLiteral(".DBF");

    if (ask && QFileInfo::exists(file)) {
        std::unique_ptr<Db> db = context.engine().open(file, Share::Shared, true);
        const uint32_t count = db && db->isOpen() ? db->recordCount() : 0;
        if (db)
            db->closeUnchanged();
        if (count > 0 &&
            !context.ui().askYesNo(owner, QStringLiteral("Anfrage Datei"),
                                   QStringLiteral("Die Datei ") + pathIn + QStringLiteral(".dbf") +
                                       kCrLf + QStringLiteral("enthält ") + QString::number(count) +
                                       QStringLiteral(" Datensätze !") + kCrLf + kCrLf +
                                       QStringLiteral("Soll die Datei") + kCrLf + pathIn + kCrLf +
                                       QStringLiteral("neu erzeugt werden ?") + kCrLf + kCrLf +
                                       QStringLiteral("WARNUNG   Alle Daten gehen verloren !"),
                                   ui::Reply::No))
            return false;
    }

    Structure structure;
    bool ansi = false;
    const QString dp = dataPath(context);
    const QString name = QFileInfo(path).fileName();
    bool known = false;
    // The whole path is compared, not just the name: a PRUEFER in another folder is not known here
    // and ends in the error below. ZUGANG alone gets the ANSI code page.
    for (const char* t : {"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM", "ZUGANG"}) {
        if (path == dp + QLatin1String(t)) {
            definitionFor(QLatin1String(t), structure);
            ansi = QLatin1String(t) == QLatin1String("ZUGANG");
            known = true;
            break;
        }
    }
    // A weighting table is made only inside the data path: no table is created elsewhere.
    if (!known && name.contains(QLatin1String("WICHTUNG")) && insideDataPath(context, path)) {
        structure = DBSTRUC_WICHTUNG();
        known = true;
    }
    if (!known) {
        context.ui().error(owner, QString(),
                           QStringLiteral("DAT_Create") + kCrLf + QStringLiteral("Datei ") +
                               pathIn + kCrLf + QStringLiteral("gibt es doch garnicht"));
        return false;
    }
    // With `ask` false and `onlyNew` true the table is made through createNew(); the other three
    // combinations go through create().
    const bool replacing = ask || !onlyNew;
    if (!(replacing ? context.engine().create(file, structure, ansi)
                    : context.engine().createNew(file, structure, ansi))) {
        // A table that stands now was made or put back meanwhile: it is the caller's to read.
        if (!replacing && (QFileInfo::exists(file) || QFileInfo(file).isSymLink()))
            return false;
        const QString why = context.engine().lastError();
        context.ui().error(owner, QString(),
                           QStringLiteral("DAT_Create") + kCrLf + pathIn + kCrLf +
                               QStringLiteral("konnte nicht erzeugt werden") +
                               (why.isEmpty() ? QString() : kCrLf + why));
        return false;
    }
    return true;
}

// False covers a differing layout, a table that could not be read either way and a name without a
// definition; only the last shows a message.
bool PRUEFDB_STRUC(edk::RunContext& context, QWidget* owner, const QString& folder,
                   const QString& name, bool compareCount)
{
    Structure actual;
    const QString file = withSlash(folder) + name + QStringLiteral(".DBF");
    // Another workstation that works on the data path holds its tables open: the layout is
    // then read through a shared, read-only open, so that a current table is not taken for an
    // old one (which would start a reorganisation that cannot succeed).
    const bool read =
        readStructure(context, file, actual) || readStructure(context, file, actual, false);
    Structure def;
    if (!definitionFor(name, def)) {
        context.ui().information(owner, QStringLiteral("Fehler"),
                                 QStringLiteral("Struktur ") + name +
                                     QStringLiteral(" nicht bekannt!"));
        return false;
    }
    return read && sameLayout(actual, def, compareCount);
}

// Fields are compared by position, so the same fields in another order differ. Without
// `compareCount`, a table may lack fields at the end: 12 fields against a definition of 14 pass if
// those 12 match, while 15 never pass. An empty layout, as left by a failed read, is never the
// same.
bool sameLayout(const Structure& actual, const Structure& def, bool compareCount)
{
    if (actual.empty())
        return false;
    if (compareCount && actual.size() != def.size())
        return false;
    // A table with more fields than its definition is different in any case.
    if (actual.size() > def.size())
        return false;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (fieldText(actual[i]) != fieldText(def[i]))
            return false;
    }
    return true;
}

// Fields are looked up by name here, not by position. When only the order differs or the table has
// extra fields, the list stays empty and its sentence is left out of the question.
bool askStructureChange(edk::RunContext& context, QWidget* owner, const QString& caption,
                        const QString& file, const Structure& actual, const Structure& def)
{
    // The fields of the definition that the table lacks or holds in another form.
    QStringList changed;
    for (const StructField& d : def) {
        const auto a = std::find_if(actual.begin(), actual.end(), [&](const StructField& f) {
            return f.name.trimmed().compare(d.name, Qt::CaseInsensitive) == 0;
        });
        if (a == actual.end() || fieldText(*a) != fieldText(d))
            changed << d.name;
    }
    // Keeps the box readable: of 13 changed fields, ten are named, followed by "und 3 weitere".
    constexpr qsizetype kNamed = 10;
    QString which;
    if (!changed.isEmpty())
        which = kCrLf + kCrLf + QStringLiteral("Neue oder geänderte Felder: ") +
                changed.mid(0, kNamed).join(QStringLiteral(", ")) +
                (changed.size() > kNamed
                     ? QStringLiteral(" und ") + QString::number(changed.size() - kNamed) +
                           QStringLiteral(" weitere")
                     : QString()) +
                QLatin1Char('.');
    return context.ui().askYesNo(
        owner, caption,
        QStringLiteral("Zur Erweiterung der Funktionalität sind der Datenbank") + kCrLf + file +
            kCrLf +
            QStringLiteral("seit dem letzten Setup/Update neue Felder hinzugefügt worden !") +
            which + kCrLf + kCrLf +
            QStringLiteral("Soll jetzt eine Reorganisation der genannten Datenbank durchgeführt "
                           "werden ?") +
            kCrLf +
            QStringLiteral("Mit „Nein“ bleibt die Datenbank unverändert; ohne die Reorganisation "
                           "kann mit ihr nicht gearbeitet werden."),
        ui::Reply::No);
}

// Checks names only, not types, lengths or order, and fields missing from the table do not matter.
// The table is opened exclusively with no shared second try, so one in use elsewhere gives false.
bool PRUEFDB_STRUC_FELDNAME_PRUEFUNG(edk::RunContext& context, QWidget*, const QString& file,
                                     bool candidates)
{
    Structure actual;
    if (!readStructure(context, file, actual))
        return false;
    const Structure def = candidates ? DBSTRUC_PRUEFUNG() : DBSTRUC_PRUEFER();
    bool all = true;
    for (const StructField& f : actual) {
        bool known = false;
        // The table's name need only be the beginning of a defined name, so a name cut short in
        // the file is still recognised.
        for (const StructField& d : def)
            known = known || d.name.startsWith(f.name.trimmed().toUpper());
        all = all && known;
    }
    return all;
}

} // namespace tables

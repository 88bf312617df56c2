/*
 * Keeps a text file in the data path that records which record contents two folders shared, so
 * that a later comparison can tell shared records from changed ones. Records are compared by hash,
 * not by record number. Noting hashes the tables present in both folders and adds the common
 * hashes; renewing swaps the lines of the given tables; querying filters the lines by table and
 * folder. Both writers go through one routine that reads the old lines, merges the new ones and
 * replaces the file.
 */
#include "examdesk/shell/Uebernahmestand.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <memory>

namespace edk::shell
{

namespace
{

const QLatin1String kDatei("UEBERNAHME.STD");

struct Zeile {
    QString install;
    QString tabelle;
    QByteArray inhalt;
};

// An existing file is used under whatever upper or lower case it has, so no second one appears
// beside it on a case-sensitive file system.
QString standDatei(const QString& datenpfad)
{
    const QString vorhanden = fileNoCase(datenpfad, kDatei);
    return vorhanden.isEmpty() ? withSlash(datenpfad) + kDatei : vorhanden;
}

// A file that cannot be opened gives an empty list. A line without exactly three parts is skipped
// and so disappears at the next rewrite.
QList<Zeile> lesen(const QString& datenpfad)
{
    QList<Zeile> out;
    QFile f(standDatei(datenpfad));
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QList<QByteArray> teile = f.readLine().trimmed().split('\t');
        if (teile.size() == 3)
            out.push_back({QString::fromUtf8(teile[0]), QString::fromLatin1(teile[1]), teile[2]});
    }
    return out;
}

// Keeps every line for which `behalten` holds and adds `neu`, in one replacement of the file.
template <class Behalten>
void schreiben(const QString& datenpfad, Behalten behalten, const QList<Zeile>& neu)
{
    QByteArray text;
    const auto zeile = [&text](const Zeile& z) {
        text += z.install.toUtf8() + '\t' + z.tabelle.toLatin1() + '\t' + z.inhalt + '\n';
    };
    // Holds the lines kept from the file, so noting the same stand twice adds nothing. Entries of
    // `neu` are not compared with each other; the callers build them from sets.
    QSet<QString> gesehen;
    for (const Zeile& z : lesen(datenpfad))
        if (behalten(z)) {
            gesehen.insert(z.install + z.tabelle + QString::fromLatin1(z.inhalt));
            zeile(z);
        }
    for (const Zeile& z : neu)
        if (!gesehen.contains(z.install + z.tabelle + QString::fromLatin1(z.inhalt)))
            zeile(z);
    const QString datei = standDatei(datenpfad);
    // QSaveFile puts the new text in place only on commit, so a failed write leaves the old lines
    // intact. The caller is not told of a failure.
    QSaveFile f(datei);
    // Every user of the data path may write the file after this one.
    if (f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit())
        wieSeinOrdner(datei);
}

// Upper-case base names let two folders be compared whatever the case of their file names:
// "kunden.dbf" and "KUNDEN.DBF" both give "KUNDEN".
QList<QString> tabellen(const QString& pfad)
{
    QList<QString> out;
    for (const QString& name : QDir(pfad).entryList({QStringLiteral("*.DBF")}, QDir::Files))
        if (name.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
            out << QFileInfo(name).completeBaseName().toUpper();
    return out;
}

} // namespace

QByteArray satzInhalt(tables::Db& db)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(db.deleted() ? QByteArrayView("*") : QByteArrayView(" "));
    for (const tables::StructField& f : db.structure()) {
        h.addData(db.str(f.name).toUtf8());
        // The NUL closes each field, so "AB","C" and "A","BC" hash differently. The length is
        // given because a view of the bare literal would end before the NUL.
        h.addData(QByteArrayView("\0", 1));
    }
    return h.result().toHex();
}

// Moves the record pointer of `db` and does not put it back. Equal records fall together into one
// hash.
QSet<QByteArray> satzInhalte(tables::Db& db)
{
    QSet<QByteArray> out;
    for (uint32_t r = 1; r <= db.recordCount(); ++r)
        if (db.goTo(r))
            out.insert(satzInhalt(db));
    return out;
}

void uebernahmestandNotieren(edk::RunContext& context, const QString& datenpfad,
                             const QString& install)
{
    if (install.trimmed().isEmpty() || samePath(datenpfad, install))
        return;
    const QString ziel = withSlash(QDir::cleanPath(install));
    QList<Zeile> neu;
    const QList<QString> dort = tabellen(install);
    for (const QString& tabelle : tabellen(datenpfad)) {
        if (!dort.contains(tabelle))
            continue;
        const auto inhalte = [&](const QString& pfad) {
            const QString datei = fileNoCase(pfad, tabelle + QStringLiteral(".DBF"));
            std::unique_ptr<tables::Db> db =
                context.engine().open(datei, tables::Share::Shared, true);
            return db && db->isOpen() ? satzInhalte(*db) : QSet<QByteArray>();
        };
        // With contents a, b here and b, c there, only b is noted. A table that does not open
        // counts as empty, so nothing is noted for it.
        const QSet<QByteArray> gleich = inhalte(datenpfad).intersect(inhalte(install));
        for (const QByteArray& i : gleich)
            neu.push_back({ziel, tabelle, i});
    }
    schreiben(
        datenpfad, [](const Zeile&) { return true; }, neu);
}

// `tabelle` is compared exactly, hence the upper-case name; the folder goes through samePath.
QSet<QByteArray> uebernahmestand(const QString& datenpfad, const QString& install,
                                 const QString& tabelle)
{
    QSet<QByteArray> out;
    for (const Zeile& z : lesen(datenpfad))
        if (z.tabelle == tabelle && samePath(z.install, install))
            out.insert(z.inhalt);
    return out;
}

// A table given with an empty set loses its old lines and gets none. Lines of other tables or
// other installation folders stay.
void uebernahmestandErneuern(const QString& datenpfad, const QString& install,
                             const std::map<QString, QSet<QByteArray>>& tabellen)
{
    if (tabellen.empty())
        return;
    const QString ziel = withSlash(QDir::cleanPath(install));
    QList<Zeile> neu;
    for (const auto& [tabelle, inhalte] : tabellen)
        for (const QByteArray& i : inhalte)
            neu.push_back({ziel, tabelle, i});
    schreiben(
        datenpfad,
        [&](const Zeile& z) {
            return !(tabellen.count(z.tabelle) && samePath(z.install, install));
        },
        neu);
}

} // namespace edk::shell

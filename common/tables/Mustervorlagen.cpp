#include "common/tables/Mustervorlagen.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace tables
{

const std::vector<Mustervorlage>& mustervorlagen()
{
    static const std::vector<Mustervorlage> liste = {
        {QStringLiteral("Niederschrift Teil 1"), QStringLiteral("Niederschrift_T1.dotx"),
         QStringLiteral("11")},
        {QStringLiteral("Zeugnis Teil 1"), QStringLiteral("Zeugnis_T1.dotx"), QStringLiteral("12")},
        {QStringLiteral("Niederschrift Teil 2"), QStringLiteral("Niederschrift_T2.dotx"),
         QStringLiteral("21")},
        {QStringLiteral("Zeugnis Teil 2"), QStringLiteral("Zeugnis.dotx"), QStringLiteral("22")},
        {QStringLiteral("Zeugnis Teil 2 nicht bestanden"), QStringLiteral("Zeugnis_nb.dotx"),
         QStringLiteral("23")},
    };
    return liste;
}

namespace
{

// The trade areas that get rows: one per record of the data path's BERUFE (its record number is
// the area's code), the built-in areas while that table has none or cannot be read. FACHB holds
// one character, so codes from 10 on cannot be registered.
int bereiche(edk::RunContext& context, const QString& dataPath)
{
    int n = 0;
    const QString berufe = edk::fileNoCase(dataPath, QStringLiteral("BERUFE.DBF"));
    if (!berufe.isEmpty())
        if (std::unique_ptr<Db> db = context.engine().open(berufe, Share::Shared, true);
            db && db->isOpen())
            n = int(db->recordCount());
    if (n == 0)
        n = int(builtInBerufe().size());
    return std::min(n, 9);
}

// The rows of every sample for every trade area, appended to the open, empty template table. On
// a failure the rows appended so far are taken back.
bool registriere(Db& db, int bereichZahl)
{
    uint32_t angehaengt = 0;
    bool ok = true;
    for (int beruf = 1; ok && beruf <= bereichZahl; ++beruf)
        for (const Mustervorlage& v : mustervorlagen()) {
            ok = db.appendBlank();
            if (!ok)
                break;
            ++angehaengt;
            ok = db.putStr(QStringLiteral("BEGRIFF"), v.begriff) &&
                 db.putStr(QStringLiteral("DATEI"), v.datei) &&
                 db.putStr(QStringLiteral("FACHB"), QString::number(beruf)) &&
                 db.putStr(QStringLiteral("ART"), v.art) &&
                 db.putStr(QStringLiteral("POS"), QStringLiteral("01"));
            if (!ok)
                break;
        }
    ok = ok && db.flush();
    if (!ok && angehaengt > 0) {
        for (uint32_t r = db.recordCount(); r > db.recordCount() - angehaengt; --r)
            if (db.goTo(r))
                (void)db.deleteRecord();
        (void)db.pack();
    }
    return ok;
}

// Live records of the open table.
uint32_t saetze(Db& db)
{
    uint32_t n = 0;
    for (uint32_t r = 1; r <= db.recordCount(); ++r)
        if (db.goTo(r) && !db.deleted())
            ++n;
    return n;
}

} // namespace

bool MUSTERVORLAGEN_ANLEGEN(edk::RunContext& context, const QString& programFolder,
                            const QString& dataPath)
{
    const QString quelle = withSlash(programFolder) + QStringLiteral("Formular/");
    if (programFolder.trimmed().isEmpty() || dataPath.trimmed().isEmpty() ||
        !QFileInfo(quelle).isDir() || !QFileInfo(dataPath).isDir())
        return false;
    QStringList dateien{QStringLiteral("Start.dotm")};
    for (const Mustervorlage& v : mustervorlagen())
        dateien << v.datei;
    for (const QString& d : dateien)
        if (!QFileInfo(quelle + d).isFile())
            return false;

    // Data paths come from Windows: a "formular" folder or a "vorlagen.dbf" may be spelled in
    // any letter case.
    QString ziel = withSlash(dataPath) + QStringLiteral("Formular/");
    for (const QString& eintrag : QDir(dataPath).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (eintrag.compare(QLatin1String("Formular"), Qt::CaseInsensitive) == 0)
            ziel = withSlash(dataPath) + eintrag + QLatin1Char('/');
    QString tabelle = edk::fileNoCase(dataPath, QStringLiteral("VORLAGEN.DBF"));
    const bool neueTabelle = tabelle.isEmpty();
    if (neueTabelle) {
        tabelle = withSlash(dataPath) + QStringLiteral("VORLAGEN.DBF");
        if (!context.engine().createNew(tabelle, DBSTRUC_VORLAGEN(), false))
            return false;
    }
    // Held exclusively while it is checked and filled: a second workstation starting at the
    // same moment finds it held and leaves it to this one. A table that cannot be read is never
    // taken as empty.
    std::unique_ptr<Db> db = context.engine().open(tabelle, Share::Exclusive);
    if (!db || !db->isOpen()) {
        if (neueTabelle)
            QFile::remove(tabelle);
        return false;
    }
    if (saetze(*db) > 0) // the board's own rows: nothing is laid down or registered
        return false;

    // The samples missing from "Formular/"; a file there, in any letter case, is never replaced.
    QStringList kopiert;
    // The folder and the copies are open to every user who may write the data folder.
    bool ok = edk::ordnerAnlegen(ziel);
    for (const QString& d : dateien) {
        if (!ok || !edk::fileNoCase(ziel, d).isEmpty())
            continue;
        ok = edk::dateiKopieren(quelle + d, ziel + d);
        if (ok)
            kopiert << ziel + d;
    }
    ok = ok && registriere(*db, bereiche(context, dataPath));
    // The exclusive open's rows reach the disk at its close.
    ok = db->close() && ok;
    if (!ok) {
        for (const QString& f : kopiert)
            QFile::remove(f);
        if (neueTabelle)
            QFile::remove(tabelle);
    }
    return ok;
}

} // namespace tables

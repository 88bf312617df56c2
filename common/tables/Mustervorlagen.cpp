#include "common/tables/Mustervorlagen.h"

#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

bool registriere(edk::RunContext& context, const QString& tabelle)
{
    if (!context.engine().create(tabelle, DBSTRUC_VORLAGEN(), false))
        return false;
    std::unique_ptr<Db> db = context.engine().open(tabelle, Share::Exclusive);
    if (!db || !db->isOpen())
        return false;
    for (int beruf = 1; beruf <= 8; ++beruf)
        for (const Mustervorlage& v : mustervorlagen())
            if (!db->appendBlank() || !db->putStr(QStringLiteral("BEGRIFF"), v.begriff) ||
                !db->putStr(QStringLiteral("DATEI"), v.datei) ||
                !db->putStr(QStringLiteral("FACHB"), QString::number(beruf)) ||
                !db->putStr(QStringLiteral("ART"), v.art) ||
                !db->putStr(QStringLiteral("POS"), QStringLiteral("01")))
                return false;
    const bool ok = db->flush();
    db->close();
    return ok;
}

} // namespace

bool MUSTERVORLAGEN_ANLEGEN(edk::RunContext& context, const QString& programFolder,
                            const QString& dataPath)
{
    const QString quelle = withSlash(programFolder) + QStringLiteral("Formular/");
    const QString ziel = withSlash(dataPath) + QStringLiteral("Formular/");
    const QString tabelle = withSlash(dataPath) + QStringLiteral("VORLAGEN.DBF");
    if (programFolder.trimmed().isEmpty() || dataPath.trimmed().isEmpty() ||
        !QFileInfo(quelle).isDir())
        return false;
    // Data paths come from Windows: a "formular" folder or a "vorlagen.dbf" is the board's own.
    for (const QString& eintrag : QDir(dataPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (eintrag.compare(QLatin1String("Formular"), Qt::CaseInsensitive) == 0 ||
            eintrag.compare(QLatin1String("VORLAGEN.DBF"), Qt::CaseInsensitive) == 0)
            return false;
    QStringList dateien{QStringLiteral("Start.dotm")};
    for (const Mustervorlage& v : mustervorlagen())
        dateien << v.datei;
    bool ok = QDir().mkpath(ziel);
    for (const QString& d : dateien)
        ok = ok && QFile::copy(quelle + d, ziel + d);
    ok = ok && registriere(context, tabelle);
    if (!ok) {
        QDir(ziel).removeRecursively();
        QFile::remove(tabelle);
    }
    return ok;
}

} // namespace tables

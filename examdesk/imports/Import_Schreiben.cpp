#include "examdesk/imports/Import_Schreiben.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/grading/Zahl.h"
#include "common/tables/Tabellen_Zugriff.h"

namespace edk::imports
{

bool feldSchreiben(tables::Db& db, const tables::StructField& f, const QVariant& v)
{
    switch (f.type) {
    case 'D':
        return db.putDate(f.name, v.typeId() == QMetaType::QDate ? v.toDate()
                                                                  : XSTRING2DATE(v.toString()));
    case 'N':
    case 'F':
        return db.putNum(f.name, v.typeId() == QMetaType::Double ? v.toDouble()
                                                                  : toDouble(v.toString()));
    case 'L':
        return db.putLog(f.name, v.toBool());
    case 'M':
        return db.putStr(f.name, v.toString());
    default:
        return db.putStr(f.name, v.toString().left(f.length));
    }
}

const tables::StructField* feldIn(const tables::Structure& s, const QString& name)
{
    for (const tables::StructField& f : s)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

bool neuerSatz(QWidget* owner, tables::Db& db, const std::function<bool()>& fuellen,
               const std::function<bool()>& vorher)
{
    if (!tables::LOCK(owner, &db, QStringLiteral("F")))
        return false;
    if ((vorher && !vorher()) || !db.appendBlank()) {
        db.unlockAll();
        return false;
    }
    bool ok = fuellen();
    ok = db.flush() && ok;
    if (!ok) {
        db.deleteRecord();
        db.flush();
    }
    db.unlockAll();
    return ok;
}

} // namespace edk::imports

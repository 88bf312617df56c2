/*
 * Judges how a typed row value stands against a stored one: what counts as empty, and when two
 * values are equal or differ.
 */
#include "examdesk/imports/Csvimport_Vergleich.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Feldwerte.h"

namespace edk::imports
{

bool leer(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().trimmed().isEmpty();
    case QMetaType::QDate:
        return v.toDate().isNull();
    case QMetaType::Double:
        return v.toDouble() == 0.0;
    case QMetaType::Bool:
        return !v.toBool();
    // Other types are empty only when invalid, so an int 0 counts as filled while a double 0.0
    // does not.
    default:
        return !v.isValid();
    }
}

QString alsText(const QVariant& v)
{
    return USUALTYPE2STRING(v);
}

QVariant lesen(tables::Db& db, const QString& feld, char typ)
{
    return feldwerte::lesen(db, {feld, typ, 0, 0}, db.fieldPos(feld));
}

bool textGleich(const QVariant& gespeichert, const QVariant& neu)
{
    if (gespeichert.typeId() == QMetaType::QString || neu.typeId() == QMetaType::QString)
        return gespeichert.toString().trimmed() == neu.toString().trimmed();
    return gespeichert == neu;
}

bool geaendert(const QVariant& gespeichert, const QVariant& neu)
{
    // One-sided on purpose: stored "Huber, Eva" against a row's "Huber" is no change, the reverse
    // is one. An empty row text leaves a filled field unchanged.
    if (gespeichert.typeId() == QMetaType::QString || neu.typeId() == QMetaType::QString)
        return !gespeichert.toString().trimmed().startsWith(neu.toString().trimmed());
    return gespeichert != neu;
}

} // namespace edk::imports

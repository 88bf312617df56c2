/*
 * Converts a value read from a DBF source to the type of a target field, chosen by the field's
 * type letter, and reads fields back in matching types. umwandeln gives its result through `v` and
 * answers false when the value does not suit the type; field widths are not looked at here.
 */
#include "examdesk/imports/Dbfimport_Werte.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/grading/Zahl.h"
#include "examdesk/imports/Import_Schreiben.h"

#include <QRegularExpression>
#include <algorithm>

namespace edk::imports
{

bool schonLeer(const tables::StructField& f, const QVariant& v)
{
    if (f.type == 'C' && v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c == QLatin1Char(' '); });
    }
    // Numeric and logical fields never count as empty here, so 0 and false remain values.
    return f.type == 'D' && v.typeId() == QMetaType::QDate && v.toDate().isNull();
}

bool umwandeln(const QVariant& q, const tables::StructField& f, QVariant& v)
{
    const bool text = q.typeId() == QMetaType::QString;
    const QString t = text ? q.toString().trimmed() : QString();
    switch (f.type) {
    case 'D': {
        if (!text || t.isEmpty()) {
            v = text ? QVariant(QDate()) : q;
            return true;
        }
        // Only a text needs the latest day (today for a birth date), which reads the clock.
        const QDate spaetester = spaetesterTag(f.name);
        // The dot picks the reader: "01.02.1990" goes to CTOD, "19900201" to XSTRING2DATE. On a
        // false answer `v` has already been overwritten, so callers must go by the return value.
        if (t.contains(QLatin1Char('.'))) {
            v = CTOD(t, spaetester);
            return v.toDate().isValid();
        }
        v = XSTRING2DATE(t, spaetester);
        return v.toDate().isValid();
    }
    case 'N':
    case 'F':
        if (!text) {
            v = q.typeId() == QMetaType::Bool ? QVariant(q.toBool() ? 1.0 : 0.0)
                                              : QVariant(q.toDouble());
            return q.typeId() != QMetaType::QDate;
        }
        // One separator at most, and a digit at the end: "-3,5" and ",5" pass, "1.234,5" and "3,"
        // are refused. An empty text skips this test.
        static const QRegularExpression zahl(QStringLiteral("^[-+]?[0-9]*[.,]?[0-9]+$"));
        if (!t.isEmpty() && !t.contains(zahl))
            return false;
        v = toDouble(t);
        return true;
    case 'L':
        // contains() is true for an empty string, so without the isEmpty test a blank text would
        // become true. "ja" gives true, "N" false.
        v = text ? QVariant(QStringLiteral("TJY1").contains(t.left(1).toUpper()) && !t.isEmpty())
                 : QVariant(q.toBool());
        return true;
    default:
        switch (q.typeId()) {
        case QMetaType::QDate:
            v = q.toDate().isNull() ? QString() : q.toDate().toString(QStringLiteral("yyyyMMdd"));
            break;
        case QMetaType::Double:
            v = formatPlain(q.toDouble());
            break;
        case QMetaType::Bool:
            v = q.toBool() ? QStringLiteral("T") : QStringLiteral("F");
            break;
        default:
            v = q.toString();
        }
        return true;
    }
}

QVariant lesen(tables::Db& db, const tables::StructField& f, int pos)
{
    switch (f.type) {
    case 'D':
        return db.dateAt(pos);
    case 'N':
    case 'F':
        return db.numAt(pos);
    case 'L':
        return db.logAt(pos);
    default:
        return db.strAt(pos);
    }
}

} // namespace edk::imports

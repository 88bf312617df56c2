#include "common/grading/Feldwerte.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Importzeile.h"
#include "common/grading/Zahl.h"
#include "common/tables/Importwerte.h"

namespace edk::feldwerte
{

QDate spaetesterTag(const QString& feld)
{
    return istGeburtsdatumsfeld(feld) ? heute() : QDate();
}

bool feldSchreiben(tables::Db& db, const tables::StructField& f, const QVariant& v)
{
    switch (f.type) {
    case 'D':
        return db.putDate(f.name, v.typeId() == QMetaType::QDate
                                      ? v.toDate()
                                      : XSTRING2DATE(v.toString(), spaetesterTag(f.name)));
    case 'N':
    case 'F':
        return db.putNum(f.name,
                         v.typeId() == QMetaType::Double ? v.toDouble() : toDouble(v.toString()));
    case 'L':
        return db.putLog(f.name, v.toBool());
    case 'M':
        return db.putStr(f.name, v.toString());
    default:
        return db.putStr(f.name, v.toString().left(f.length));
    }
}

bool umwandeln(const QVariant& q, const tables::StructField& f, QVariant& v)
{
    const QString* qt = textIn(q);
    const bool text = qt != nullptr;
    // The trimmed text, for the types read from a text (a text field takes the value as it is).
    const bool gelesen = f.type == 'D' || f.type == 'N' || f.type == 'F' || f.type == 'L';
    const QString t = text && gelesen ? qt->trimmed() : QString();
    switch (f.type) {
    case 'D': {
        if (!text || t.isEmpty()) {
            v = text ? QVariant(QDate()) : q;
            return true;
        }
        // Only a text needs the latest day (today for a birth date), which reads the clock.
        // Read as every import reads a date: the blank mask is no date, "10. 06.2004" and a day
        // before 1900 name none.
        const ImportDatum d = importDatum(t, spaetesterTag(f.name));
        v = d.datum;
        return d.lesbar;
    }
    case 'N':
    case 'F':
        // A number arrives with all its digits or not at all (tables::zahlBefund).
        if (!text) {
            if (q.typeId() == QMetaType::QDate)
                return false;
            const double d =
                q.typeId() == QMetaType::Bool ? (q.toBool() ? 1.0 : 0.0) : q.toDouble();
            if (!tables::zahlBefund(f, d).isEmpty())
                return false;
            v = d;
            return true;
        }
        if (!tables::zahlBefund(f, t).isEmpty())
            return false;
        v = toDouble(t);
        return true;
    case 'L': {
        if (!text) {
            // A value of another type names a logical only as a logical or as the number 0 or 1
            // (no value: false); a date and any other number are refused, not taken as true or
            // false.
            const int typ = q.typeId();
            const bool zahl = typ == QMetaType::Double || typ == QMetaType::Float ||
                              typ == QMetaType::Int || typ == QMetaType::UInt ||
                              typ == QMetaType::LongLong || typ == QMetaType::ULongLong;
            if (!q.isValid() || typ == QMetaType::Bool)
                v = q.toBool();
            else if (zahl && (q.toDouble() == 0 || q.toDouble() == 1))
                v = q.toDouble() == 1;
            else
                return false;
            return true;
        }
        // The words a logical is written as (a blank or "?" is no value, false); any other text
        // names no logical and is refused.
        static const QStringList wahr = {QStringLiteral("T"), QStringLiteral("TRUE"),
                                         QStringLiteral("J"), QStringLiteral("JA"),
                                         QStringLiteral("Y"), QStringLiteral("YES"),
                                         QStringLiteral("1"), QStringLiteral("WAHR")};
        static const QStringList falsch = {QString(),
                                           QStringLiteral("?"),
                                           QStringLiteral("F"),
                                           QStringLiteral("FALSE"),
                                           QStringLiteral("N"),
                                           QStringLiteral("NEIN"),
                                           QStringLiteral("NO"),
                                           QStringLiteral("0"),
                                           QStringLiteral("FALSCH")};
        const QString w = t.toUpper();
        if (wahr.contains(w))
            v = true;
        else if (falsch.contains(w))
            v = false;
        else
            return false;
        return true;
    }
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
            v = text ? *qt : q.toString();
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

namespace
{

// The kind of value a field type holds, as the table's append copies it: a number into a
// number, a date into a date, a logical into a logical, anything into a text or memo field.
char art(char typ)
{
    switch (typ) {
    case 'N':
    case 'F':
    case 'B':
    case 'I':
    case 'Y':
        return 'N';
    case 'D':
    case 'T':
        return 'D';
    case 'M':
    case 'C':
        return 'C';
    default:
        return typ;
    }
}

// Why a value does not go into a number field `f`: its number finding; empty for another field
// or a value that is no number or text.
QString zahlGrund(const QVariant& wert, const tables::StructField& f)
{
    if (f.type != 'N' && f.type != 'F')
        return {};
    if (const QString* t = textIn(wert))
        return tables::zahlBefund(f, *t);
    if (wert.typeId() == QMetaType::Double)
        return tables::zahlBefund(f, wert.toDouble());
    return {};
}

// A number field of another type, width or places than the table's: its values are checked
// one by one, since the field may not keep all their digits.
bool andereZahl(const tables::StructField& q, const tables::StructField& z)
{
    return art(q.type) == 'N' && art(z.type) == 'N' &&
           (q.type != z.type || q.length != z.length || q.decimals != z.decimals);
}

} // namespace

std::vector<Typwechsel> typwechsel(tables::Db& quelle, const tables::Structure& ziel)
{
    std::vector<Typwechsel> r;
    for (const tables::StructField& q : quelle.structure())
        for (const tables::StructField& z : ziel)
            if (z.name.compare(q.name, Qt::CaseInsensitive) == 0 && art(z.type) != 'C' &&
                (art(z.type) != art(q.type) || andereZahl(q, z)))
                r.push_back({z, q, quelle.fieldPos(q.name)});
    return r;
}

QStringList umwandeln(tables::Db& quelle, const std::vector<Typwechsel>& wechsel,
                      std::vector<std::pair<tables::StructField, QVariant>>& neu)
{
    QStringList befunde;
    for (const Typwechsel& w : wechsel) {
        const QVariant wert = lesen(quelle, w.quelle, w.pos);
        const bool gelesen = QByteArrayView("NFDL").contains(w.ziel.type);
        // A blank date is no value of any type: the field stays blank, as the append leaves it.
        const bool leeresDatum = wert.typeId() == QMetaType::QDate && wert.toDate().isNull();
        if (leeresDatum || (!gelesen && wert.toString().trimmed().isEmpty()))
            continue;
        if (QVariant v; gelesen && umwandeln(wert, w.ziel, v))
            neu.emplace_back(w.ziel, v);
        else if (const QString zahl = zahlGrund(wert, w.ziel); !zahl.isEmpty())
            befunde << tables::feldBefund(w.ziel.name, zahl);
        else
            befunde << tables::feldBefund(
                w.ziel.name, QStringLiteral("Wert >") + gezeigterWert(wert.toString().trimmed()) +
                                 QStringLiteral("< passt nicht in ein Feld vom Typ ") +
                                 QLatin1Char(w.ziel.type));
    }
    return befunde;
}

std::vector<Typwechsel> datumsfelder(tables::Db& quelle, const tables::Structure& ziel)
{
    std::vector<Typwechsel> r;
    for (const tables::StructField& q : quelle.structure())
        for (const tables::StructField& z : ziel)
            if (z.name.compare(q.name, Qt::CaseInsensitive) == 0 && z.type == 'D' && q.type == 'D')
                r.push_back({z, q, quelle.fieldPos(q.name)});
    return r;
}

QStringList datumsBefunde(tables::Db& quelle, const std::vector<Typwechsel>& felder,
                          const std::vector<std::pair<tables::StructField, QVariant>>& neu,
                          const tables::Importwerte& pruefung)
{
    QStringList befunde;
    auto pruefen = [&](const tables::StructField& f, const QDate& d) {
        if (const QString b = pruefung.datumBefund(f, d); !b.isEmpty())
            befunde << tables::feldBefund(f.name, b);
    };
    for (const Typwechsel& w : felder)
        pruefen(w.ziel, quelle.dateAt(w.pos));
    for (const auto& [f, v] : neu)
        if (v.typeId() == QMetaType::QDate)
            pruefen(f, v.toDate());
    return befunde;
}

} // namespace edk::feldwerte

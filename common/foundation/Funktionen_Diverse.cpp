/*
 * Converts values, arrays and names to text and takes delimited or escaped text apart again. Array
 * output sends each cell through USUALTYPE2STRING, which leaves dates to DTOC, so a value reads
 * the same alone and inside a table. The parsing helpers work on their own copy of the input and
 * answer odd input with an empty or partial result instead of an error. The run context is needed
 * only for the indentation switch and for showing the two notices.
 */
#include "common/foundation/Funktionen_Diverse.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Globals.h"
#include "platform/system/codepage.h"
#include "platform/ui/ui.h"

#include <QDate>
#include <QRegularExpression>

namespace edk
{

namespace
{

bool isList(const QVariant& v)
{
    // Both kinds count because toList() also turns a QStringList into a QVariantList, so callers
    // can treat them alike.
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}
} // namespace

// Marks the span that forms a number and converts just that span, so trailing text cannot spoil
// the conversion: "12.5abc" gives 12.5. Only blanks are skipped in front, and a blank after the
// sign ends the search, so "- 5" gives 0.
double leadingNumber(const QString& text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    auto digit = [&](int k) {
        return k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9');
    };
    bool any = false;
    while (digit(i)) {
        ++i;
        any = true;
    }
    // The point belongs to the number only when a digit follows: "12." gives 12, while ".5" gives
    // 0.5 even without digits before it.
    if (i < n && text[i] == QLatin1Char('.') && digit(i + 1)) {
        ++i;
        while (digit(i))
            ++i;
        any = true;
    }
    if (!any)
        return 0;
    return text.mid(start, i - start).toDouble();
}

QString USUALTYPE2STRING(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        // Fixed notation avoids exponents, and trimming stops at the point, so 0.1 becomes "0,1"
        // and 100 keeps its zeros. Anything beyond ten decimals is rounded away.
        QString s = QString::number(v.toDouble(), 'f', 10);
        while (s.contains(QLatin1Char('.')) && s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        s.replace(QLatin1Char('.'), QLatin1Char(','));
        // A tiny negative such as -1e-11 rounds to "-0.0000000000" and is trimmed to "-0", which
        // loses its sign here.
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return DTOC(v.toDate());
    default:
        return QString::number(v.isValid() ? v.typeId() : 0) +
               QStringLiteral(" Datentyp unbekannt");
    }
}

// With the defaults, rows {a, b} and {c, d} give "a;b;" and "c;d;", each cell followed by the
// separator. Numbering puts the row number at both ends, as in "1;a;b;1", and the column heading
// ";1;2" above and below the rows. A nonzero column writes that cell alone, without a separator
// after it.
QString ARRAY2STRINGX(QWidget* owner, const QVariantList& array, const QString& lineEnd,
                      const QString& separator, int column, bool quotes, bool numbering)
{
    Q_UNUSED(owner);
    if (array.isEmpty())
        return {};
    const QString q = quotes ? QStringLiteral("\"") : QString();
    const int rows = array.size();
    // The first row fixes the width for the whole array; extra cells in longer rows are not
    // written. Zero columns means a flat array with one value per line.
    const int cols = isList(array.first()) ? array.first().toList().size() : 0;
    QString heading;
    if (numbering) {
        for (int j = 1; j <= cols; ++j)
            heading += QLatin1Char(';') + QString::number(j);
        heading += kCrLf;
    }
    QString out = heading;
    for (int i = 1; i <= rows; ++i) {
        const QVariant& row = array[i - 1];
        if (numbering)
            out += QString::number(i) + separator;
        if (cols >= 1) {
            // Rows shorter than the first, or plain values among rows, give empty texts.
            const QVariantList cells = isList(row) ? row.toList() : QVariantList{};
            for (int j = 1; j <= cols; ++j) {
                if (column != 0 && j != column)
                    continue;
                const QString cell = j <= cells.size() ? USUALTYPE2STRING(cells[j - 1]) : QString();
                out += q + cell + q;
                if (column == 0)
                    out += separator;
            }
            if (numbering)
                out += QString::number(i);
        } else {
            out += q + USUALTYPE2STRING(row) + q;
        }
        out += lineEnd;
    }
    if (numbering && cols >= 1)
        out += heading;
    return out;
}

// Only the first character of the separator counts. An empty text still gives one empty part
// unless dropEmpty is set, and parts that stay keep their own blanks.
QStringList STRING2ARRAY(const QString& textIn, const QString& separatorIn, bool lf, bool dropEmpty)
{
    const QChar sep = separatorIn.isEmpty() ? QLatin1Char(';') : separatorIn.front();
    QString text = textIn;
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    if (lf)
        text.remove(QLatin1Char('\n'));
    else
        text.remove(kCrLf);
    QStringList parts = text.split(sep, Qt::KeepEmptyParts);
    if (dropEmpty)
        parts.removeIf([](const QString& p) { return p.trimmed().isEmpty(); });
    return parts;
}

// "Anna Maria Muster" becomes "Muster, Anna Maria". A name without the separator is not turned,
// only trimmed.
QString DREHNAME(const QString& nameIn, const QString& separatorIn)
{
    const QString sep = separatorIn.isEmpty() ? QStringLiteral(" ") : separatorIn.left(1);
    QString name = nameIn.trimmed();
    const int at = name.lastIndexOf(sep);
    if (at >= 0)
        name = name.mid(at + 1) + QStringLiteral(", ") + name.left(at);
    // Runs after the turn so that it also takes out the comma just inserted: "Anna|Muster" with
    // "|" ends as "Muster Anna".
    if (sep != QLatin1String(" "))
        name.remove(QLatin1Char(','));
    return name;
}

std::array<QString, 2> TRENNNAME(const QString& nameIn)
{
    std::array<QString, 2> r;
    // The tables' upper case, letter by letter in the code page of the files the words go to
    // (umlauts become capitals, "ß" stays): Unicode's "SS" would change the name's length.
    const sys::CodePage cp = sys::CodePage::Ansi1252;
    QString name = QString::fromStdString(
        sys::toUtf8(sys::upperCp(sys::fromUtf8(nameIn.trimmed().toStdString(), cp), cp), cp));
    // Hyphens first, so that the two words lose only whole words: "ELEKTROWSKI" keeps its name.
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    // With Unicode properties an umlaut counts as a letter at the word boundary, so "ELEKTROÖFEN"
    // is left whole.
    static const QRegularExpression words(QStringLiteral("\\b(GMBH|ELEKTRO)\\b"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    name.remove(words);
    // Closes the gaps left by removed words; otherwise a leading blank would be taken as the split
    // point.
    name = name.simplified();
    // A comma takes precedence over a blank: "MUSTER, ANNA" gives {ANNA, MUSTER} and "ANNA MUSTER"
    // gives {MUSTER, ANNA}. A single word goes to the second slot and leaves the first empty.
    int at = name.indexOf(QLatin1Char(','));
    if (at < 0)
        at = name.indexOf(QLatin1Char(' '));
    if (at >= 0) {
        r[0] = name.mid(at + 1).trimmed();
        r[1] = name.left(at).trimmed();
    } else {
        r[1] = name;
    }
    // Each side keeps its first word only, so "ANNA MARIA MUSTER" yields {MARIA, ANNA}.
    for (QString& s : r) {
        const int blank = s.indexOf(QLatin1Char(' '));
        if (blank >= 0)
            s.truncate(blank);
    }
    return r;
}

// Cuts off n - 1 leading parts and stops early when no separator is left, so part 3 of "a,b" is
// "b". The separator may be longer than one character.
QString TOKEN(const QString& textIn, int n, const QString& separatorIn)
{
    const QString sep = separatorIn.isEmpty() ? QStringLiteral(",") : separatorIn;
    QString text = textIn;
    for (int i = 1; i < n; ++i) {
        const int at = text.indexOf(sep);
        if (at < 0)
            break;
        text = text.mid(at + sep.size());
    }
    const int at = text.indexOf(sep);
    return at < 0 ? text : text.left(at);
}

// Strips blanks only; tabs and line breaks at the ends stay, unlike with trimmed().
QString PROPERB(const QString& text)
{
    int b = 0, e = text.size();
    while (b < e && text[b] == QLatin1Char(' '))
        ++b;
    while (e > b && text[e - 1] == QLatin1Char(' '))
        --e;
    return text.mid(b, e - b);
}

QString CSP(edk::RunContext& context, int count, int factor)
{
    if (!context.XML_EINRUECKUNG || count <= 0 || factor <= 0)
        return {};
    return QString(count * factor, QLatin1Char(' '));
}

QString TEXTDECODE(const QString& textIn)
{
    QString t = PROPERB(textIn);
    // Real CR LF pairs must go before the next steps create new ones, which stand for breaks to
    // keep.
    t.remove(kCrLf);
    t.replace(QLatin1Char('\n'), kCrLf);
    // The longer sequence comes first, and both come before the backslash loop, which would
    // otherwise turn them into plain letters.
    t.replace(QStringLiteral("\\r\\n"), kCrLf);
    t.replace(QStringLiteral("\\n"), kCrLf);
    while (t.endsWith(kCrLf))
        t.chop(2);
    // Backslash escapes: drop the backslash, keep the next character, and go on searching behind
    // the kept character and the two after it.
    const int maxSteps = t.size();
    int at = t.indexOf(QLatin1Char('\\'));
    // Every pass removes one character, so the text length is enough as an upper limit.
    for (int step = 0; at >= 0 && step < maxSteps; ++step) {
        t.remove(at, 1);
        at = t.indexOf(QLatin1Char('\\'), at + 3);
    }
    t.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    t.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    t.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    t.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    t.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    t.replace(QChar(0xA0), QLatin1Char(' '));
    // Drops the comma that ends a line so that the quote before it is last and the pair can be
    // removed: "abc", in quotes with a comma gives abc.
    if (t.endsWith(QLatin1String("\",")))
        t.chop(1);
    // The length check keeps a lone quote, which would match as both start and end.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    return t;
}

void DUMMY(edk::RunContext& context, QWidget* owner, bool inDevelopment)
{
    context.ui().information(owner, QStringLiteral("Hinweis"),
                             QStringLiteral("Die Methode ist noch ") +
                                 (inDevelopment ? QStringLiteral("in der Entwicklung")
                                                : QStringLiteral("noch nicht implementiert !")));
}

// Only shows the notice; the caller itself has to leave out the locked step.
void UNFREI(edk::RunContext& context, QWidget* owner)
{
    context.ui().information(
        owner, QStringLiteral("Nicht zugelassen"),
        QStringLiteral("Die 'rechtsrelevanten Belege' wie Niederschriften und Zeugnisse") + kCrLf +
            QStringLiteral("sind nach Auffassung einer der federführenden Handwerkskammern") +
            kCrLf + QStringLiteral("'des guten zuviel' in diesem Programm.") + kCrLf +
            QStringLiteral("Der Programmteil wurde daher wieder gesperrt."));
}

} // namespace edk

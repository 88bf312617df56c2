#include "common/foundation/Funktionen_Datum.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace edk
{

namespace
{
std::optional<QDateTime>& pinned()
{
    static std::optional<QDateTime> t;
    return t;
}
} // namespace

QDateTime jetzt()
{
    return pinned() ? *pinned() : QDateTime::currentDateTime();
}

QDateTime jetzt(const QTimeZone& zone)
{
    return pinned() ? *pinned() : QDateTime::currentDateTimeUtc().toTimeZone(zone);
}

QDate heute()
{
    return jetzt().date();
}

ScopedJetzt::ScopedJetzt(const QDateTime& t)
{
    pinned() = t;
}

ScopedJetzt::~ScopedJetzt()
{
    pinned().reset();
}

bool istZeitraum(const QString& text)
{
    if (text.size() != 6)
        return false;
    for (int i = 0; i < 4; ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    const QStringView season = QStringView(text).mid(4);
    return season == QLatin1String("SO") || season == QLatin1String("WI");
}

QString ZEITRAUM(const QDate& day)
{
    const int m = day.month();
    const int y = day.year();
    if (m >= 10)
        return QString::number(y) + QStringLiteral("WI") + QString::number(y + 2) +
               QStringLiteral("SO");
    if (m <= 2)
        return QString::number(y - 1) + QStringLiteral("WI") + QString::number(y + 1) +
               QStringLiteral("SO");
    return QString::number(y) + QStringLiteral("SO") + QString::number(y + 1) +
           QStringLiteral("WI");
}

std::pair<QDate, QDate> zeitraumTage(int jahr, bool winter)
{
    if (winter)
        return {QDate(jahr, 10, 1), QDate(jahr + 1, 3, 1).addDays(-1)};
    return {QDate(jahr, 3, 1), QDate(jahr, 9, 30)};
}

QString ZEITRAUM()
{
    return ZEITRAUM(heute());
}

QString teil2Zeitraum(const QString& teil1)
{
    if (!istZeitraum(teil1))
        return {};
    const int y = teil1.left(4).toInt();
    return teil1.endsWith(QLatin1String("SO")) ? QString::number(y + 1) + QStringLiteral("WI")
                                               : QString::number(y + 2) + QStringLiteral("SO");
}

QString ZEITSTART(const QString& dataPath)
{
    QString candidate = ZEITRAUM().left(6);
    if (dataPath.trimmed().isEmpty())
        return candidate;
    const QDir dir(dataPath);
    const QStringList names =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& n : names) {
        // Only names that begin with a well-formed period: the result names a folder later.
        const QString head = n.left(6);
        if (n.startsWith(QLatin1String("20")) && istZeitraum(head) && head < candidate)
            candidate = head;
    }
    return candidate;
}

namespace
{

DirEintrag entryOf(const QFileInfo& fi)
{
    DirEintrag e;
    e.name = fi.fileName();
    e.size = fi.isDir() ? 0 : fi.size();
    const QDateTime m = fi.lastModified();
    e.date = m.date();
    e.time = m.time().toString(QStringLiteral("hh:mm:ss"));
    if (fi.isDir())
        e.attributes += QLatin1Char('D');
    if (fi.isHidden())
        e.attributes += QLatin1Char('H');
    if (!fi.isWritable())
        e.attributes += QLatin1Char('R');
    if (!fi.isDir())
        e.attributes += QLatin1Char('A');
    return e;
}

QFileInfoList listing(const QString& folder)
{
    return QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

std::vector<DirEintrag> HOLEZEITRAUMORDNER(edk::RunContext& context, const QString& folder)
{
    const QString f = folder.isEmpty() ? context.settings().UserPath : folder;
    std::vector<DirEintrag> r;
    if (f.trimmed().isEmpty())
        return r;
    for (const QFileInfo& fi : listing(f)) {
        const QString n = fi.fileName();
        if (fi.isDir() && istZeitraum(n) && n.left(4).toInt() >= 2005)
            r.push_back(entryOf(fi));
    }
    return r;
}

std::vector<ArchivEintrag> NEXTARCHIVE(const QString& folder)
{
    std::vector<ArchivEintrag> r;
    for (const QFileInfo& fi : listing(folder)) {
        const QString name = fi.fileName();
        if (!name.toUpper().contains(QLatin1String("DATEN")))
            continue;
        QString label(9, QLatin1Char(' '));
        for (int at = name.indexOf(QLatin1Char('_')); at >= 0;
             at = name.indexOf(QLatin1Char('_'), at + 1)) {
            const QString s = name.mid(at + 1, 4);
            if (leadingNumber(s) <= 0)
                continue;
            const int first = static_cast<int>(leadingNumber(s.left(2)));
            const int last = static_cast<int>(leadingNumber(s.right(2)));
            bool digits = false;
            const int year = s.size() == 4 ? s.toInt(&digits) : 0;
            if (first + 1 == last && s != QLatin1String("2021"))
                label = QStringLiteral("20") + s.left(2) + QStringLiteral("-20") + s.right(2);
            else if (digits)
                // A four-digit year runs to the next one, written in full (2005-2006, 2099-2100).
                label = s + QLatin1Char('-') + QString::number(year + 1);
            else
                label = s + QStringLiteral("-20") +
                        QStringLiteral("%1").arg((last + 1) % 100, 2, 10, QLatin1Char('0'));
            break;
        }
        r.push_back({label, name, entryOf(fi).attributes});
    }
    if (r.size() > 1)
        std::stable_sort(r.begin(), r.end(), [](const ArchivEintrag& a, const ArchivEintrag& b) {
            return leadingNumber(a.label.left(4)) < leadingNumber(b.label.left(4));
        });
    return r;
}

QString DTOC(const QDate& d)
{
    if (!d.isValid())
        return QStringLiteral("  .  .    ");
    // Written digit by digit: lists write a date on every page, and the locale-aware formatter
    // costs more than the rest of a page head. Years 1 to 9999, as a table date holds them.
    const int year = d.year();
    if (year < 1 || year > 9999)
        return d.toString(QStringLiteral("dd.MM.yyyy"));
    const auto digit = [](int v) { return QChar(u'0' + v % 10); };
    const QChar text[10] = {
        digit(d.day() / 10), digit(d.day()), QChar(u'.'),        digit(d.month() / 10),
        digit(d.month()),    QChar(u'.'),    digit(year / 1000), digit(year / 100),
        digit(year / 10),    digit(year)};
    return QString(text, 10);
}

namespace
{

bool nurZiffern(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

} // namespace

QDate CTOD(const QString& textIn, const QDate& nichtNach)
{
    const QString text = textIn.trimmed();
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    // Every part is digits only (blanks around it aside): "1O" or "2004x" is no number of a
    // date, not the number its leading digits make.
    for (const QString& p : parts)
        if (!nurZiffern(p.trimmed()) || p.trimmed().size() > 4)
            return {};
    const int d = parts[0].trimmed().toInt();
    const int m = parts[1].trimmed().toInt();
    int y = parts[2].trimmed().toInt();
    if (parts[2].trimmed().size() <= 2) {
        if (!nichtNach.isValid())
            y += y >= 90 ? 1900 : 2000;
        else
            y += QDate(2000 + y, m, d) <= nichtNach ? 2000 : 1900;
    }
    return QDate(y, m, d);
}

int WOCHEDIN(const QDate& d)
{
    return d.isValid() ? d.dayOfWeek() : 0;
}

QString SQLDATUM(const QDate& d)
{
    return (d.isValid() ? d : QDate(2000, 1, 1)).toString(QStringLiteral("yyyy-MM-dd"));
}

QDate SQLDATUM2DATE(const QString& text)
{
    // The day stands at characters 9-10; taking the last two characters instead would read the
    // minutes of "2001-05-17T00:00:00" as the day.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    const auto number = [&](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            v = v * 10 + (c.unicode() - '0');
        }
        return v;
    };
    const int y = number(0, 4), m = number(5, 2), day = number(8, 2);
    if (y < 0 || m < 0 || day < 0)
        return {};
    return QDate(y, m, day);
}

DatumText STRDATE2DATE(edk::RunContext& context, const QString& textIn, bool lText,
                       const QString& where, bool lMsg)
{
    QString text = textIn;
    if (text.contains(QLatin1Char('/'))) {
        QString digits;
        for (QChar c : text)
            if (c.isDigit() && c.unicode() < 128)
                digits += c;
        text = digits;
    }
    if (text.size() == 6)
        text.prepend(QStringLiteral("20"));
    QDate date;
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    if (lText)
        text = DTOC(date);
    if (!date.isValid() && lMsg)
        context.ui().information(nullptr, QStringLiteral("Ungültiges Datum"),
                                 QStringLiteral("ungültiges Datum >") + text +
                                     QStringLiteral("\r\n") + where);
    return {text, date};
}

namespace
{

// Day, month and year pieces combined by value; null unless each piece is digits only (a letter
// among them makes no date, whatever digits lead) and they name a real date from year 100.
QDate ausStuecken(QStringView tag, QStringView monat, QStringView jahr)
{
    if (!nurZiffern(tag) || !nurZiffern(monat) || !nurZiffern(jahr) || tag.size() > 2 ||
        monat.size() > 2 || jahr.size() != 4)
        return {};
    const int d = tag.toInt(), m = monat.toInt(), y = jahr.toInt();
    if (d < 1 || m < 1 || y < 100)
        return {};
    const QDate date(y, m, d);
    return date.isValid() ? date : QDate();
}

// What may follow the day of yyyy-mm-dd: nothing, a time ("T10:30", " 10:30:00", with
// fractions of a second) and a zone ("Z", "+01:00", "-01:00") as XML and SQL write them.
bool zeitAnhang(QStringView rest)
{
    static const QRegularExpression form(QStringLiteral(
        "^(?:[T ][0-9]{2}:[0-9]{2}(?::[0-9]{2}(?:\\.[0-9]+)?)?)?(?:Z|[+-][0-9]{2}:[0-9]{2})?$"));
    return rest.isEmpty() || form.match(rest).hasMatch();
}

// dd.mm.yy(yy) with digits only; other year lengths are no date.
QDate punktDatum(const QString& text, const QDate& nichtNach)
{
    const QStringList teile = text.split(QLatin1Char('.'));
    if (teile.size() != 3 || !nurZiffern(teile[0]) || !nurZiffern(teile[1]) ||
        !nurZiffern(teile[2]) || (teile[2].size() != 2 && teile[2].size() != 4))
        return {};
    return CTOD(text, nichtNach);
}

} // namespace

QDate XSTRING2DATE(const QString& textIn, const QDate& nichtNach)
{
    const QString text = textIn.trimmed();
    const QStringView v(text);
    if (text.count(QLatin1Char('.')) == 2 && text.indexOf(QLatin1Char('.')) == 2)
        return punktDatum(text, nichtNach);
    if (text.count(QLatin1Char('-')) == 2 && text.indexOf(QLatin1Char('-')) == 2)
        return punktDatum(QString(text).replace(QLatin1Char('-'), QLatin1Char('.')), nichtNach);
    for (const QChar sep : {QLatin1Char('-'), QLatin1Char('/')}) {
        if (text.indexOf(sep) == 4) {
            // yyyy-m(m)-d(d), the day of one or two digits followed by nothing but a time or zone.
            const qsizetype zweiter = text.indexOf(sep, 5);
            if (zweiter < 0)
                return {};
            qsizetype tagEnde = zweiter + 1;
            while (tagEnde < text.size() && tagEnde < zweiter + 3 &&
                   text[tagEnde] >= QLatin1Char('0') && text[tagEnde] <= QLatin1Char('9'))
                ++tagEnde;
            if (!zeitAnhang(v.mid(tagEnde)))
                return {};
            return ausStuecken(v.mid(zweiter + 1, tagEnde - zweiter - 1), v.mid(5, zweiter - 5),
                               v.left(4));
        }
    }
    if (text.size() == 8 && !nurZiffern(v)) {
        // d.m.yyyy, d-m-yyyy and d/m/yyyy with a one-digit day and month.
        const QChar sep = v[1];
        if (v[3] != sep ||
            (sep != QLatin1Char('.') && sep != QLatin1Char('-') && sep != QLatin1Char('/')))
            return {};
        return ausStuecken(v.left(1), v.mid(2, 1), v.mid(4));
    }
    if (text.size() == 8) {
        // yyyymmdd first (a year from 100), then ddmmyyyy; read by value, since Qt's date
        // parser looks the time zone up on disk at every call, and imports read a date a row.
        if (nurZiffern(v))
            if (const QDate date = ausStuecken(v.mid(6, 2), v.mid(4, 2), v.left(4)); date.isValid())
                return date;
        return ausStuecken(v.left(2), v.mid(2, 2), v.mid(4, 4));
    }
    return {};
}

} // namespace edk

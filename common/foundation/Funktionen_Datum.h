// Examination periods and date helpers.
//
// A period is the year with four digits followed by "SO" (summer: March to September) or "WI"
// (winter: October to December of its year and January/February of the next). Its folder in the
// data path bears its name. The Teil-2 period follows three half-years after the Teil-1 period.
// Periods that end up in paths are accepted only in exactly this form (istZeitraum).
//
// "Today" comes from jetzt(), which tests may pin with ScopedJetzt.
#pragma once

#include "common/foundation/RunContext.h"
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <utility>
#include <vector>

namespace edk
{

// The current date and time of the run (the clock unless a test pinned it).
QDateTime jetzt();
// The same in `zone`. A run that asks for the time per row reads the system's time zone once
// (QTimeZone::systemTimeZone()) and hands it here: every reading of the local time checks the
// zone file on disk again.
QDateTime jetzt(const QTimeZone& zone);
QDate heute();
class ScopedJetzt
{
  public:
    explicit ScopedJetzt(const QDateTime& t);
    ~ScopedJetzt();
    ScopedJetzt(const ScopedJetzt&) = delete;
    ScopedJetzt& operator=(const ScopedJetzt&) = delete;
};

// True for a six-character period: four digits followed by "SO" or "WI".
bool istZeitraum(const QString& text);

// Twelve characters: the period of `day` followed by its Teil-2 period.
QString ZEITRAUM(const QDate& day);
// The first and the last day of the period of year `jahr` (summer: 1 March to 30 September,
// winter: 1 October to the end of February of the next year), as ZEITRAUM assigns days to it.
std::pair<QDate, QDate> zeitraumTage(int jahr, bool winter);
QString ZEITRAUM(); // for today
// The Teil-2 period that follows a Teil-1 period, three half-years later: 2024SO gives 2025WI,
// 2024WI gives 2026SO. Empty for a text that is no period (istZeitraum).
QString teil2Zeitraum(const QString& teil1);

// The earliest period among the entries of `dataPath` whose names begin with a period, or the
// current period when there is none earlier (an empty path lists nothing).
QString ZEITSTART(const QString& dataPath);

// An entry of a directory listing.
struct DirEintrag {
    QString name;
    qint64 size = 0;
    QDate date;
    QString time;       // hh:mm:ss
    QString attributes; // "D" for a folder, "H" hidden, "R" read-only, "A" otherwise
};
// A data folder of another year: {label "yyyy-yyyy" or nine blanks, name, attributes}.
struct ArchivEintrag {
    QString label;
    QString name;
    QString attributes;
};

// The period folders of `folder` (default: the data path), sorted by name.
std::vector<DirEintrag> HOLEZEITRAUMORDNER(edk::RunContext& context,
                                           const QString& folder = QString());
// The entries of `folder` whose names contain "DATEN", labelled with their school year.
std::vector<ArchivEintrag> NEXTARCHIVE(const QString& folder);

// A date text normalised: a text holding "/" keeps only its digits, six characters get "20" in
// front, and the result is read as yyyymmdd. `text` is that text, or with `lText` the date as
// dd.mm.yyyy; `date` is the date (null when invalid, then with `lMsg` a box of the context says
// so, naming `where` the text was read).
struct DatumText {
    QString text;
    QDate date;
};
DatumText STRDATE2DATE(edk::RunContext& context, const QString& text, bool lText,
                       const QString& where = QString(), bool lMsg = false);

// Run-wide date format dd.mm.yyyy; the null date gives the blank mask "  .  .    ".
QString DTOC(const QDate& d);
// Reads dd.mm.yyyy (two-digit years: 90..99 = 1990s, 00..89 = 2000s); null when invalid or when
// a part holds anything but digits (blanks around it aside).
// With `nichtNach` given (a birth date is never after today), a two-digit year takes the
// century that puts the date on or before that day instead.
QDate CTOD(const QString& text, const QDate& nichtNach = QDate());

// Weekday of a date, Monday 1 to Sunday 7 (0 for the null date).
int WOCHEDIN(const QDate& d);

// Date text of XML files, yyyy-mm-dd; the null date is written as 2000-01-01.
QString SQLDATUM(const QDate& d);
// Reads yyyy-mm-dd from the first ten characters; anything after them (a time "T00:00:00" or a
// zone "+01:00") is ignored. The null date when the characters do not form a calendar date.
QDate SQLDATUM2DATE(const QString& text);
// Candidate imports: a date written as text in one of six forms, tried in this order:
// dd.mm.yyyy, dd-mm-yyyy (both read like CTOD, two-digit years from 1990), yyyy-mm-dd,
// yyyy/mm/dd, yyyymmdd and ddmmyyyy. The first form whose shape the trimmed text has decides,
// also when it names no valid date. In yyyy-mm-dd and yyyy/mm/dd the day is the number that
// follows the second separator; after it only a time and zone ("2024-03-15T10:30",
// "2004-01-01+01:00") may follow. Every piece is digits only: a piece with a letter among its
// digits ("2004-06-1O", "1O061999") or a character after the day ("2004-06-10x"), a year below
// 100 and an impossible date give the null QDate. Shows nothing, never fails. `nichtNach` as for
// CTOD.
QDate XSTRING2DATE(const QString& text, const QDate& nichtNach = QDate());

} // namespace edk

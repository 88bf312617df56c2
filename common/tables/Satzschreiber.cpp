#include "common/tables/Satzschreiber.h"

namespace tables
{

bool Satzschreiber::merke(Alt alt)
{
    if (!ok_)
        return false;
    alt_.push_back(std::move(alt));
    return true;
}

void Satzschreiber::text(const QString& field, const QString& value)
{
    if (merke({field, 'C', db_.str(field)}))
        ok_ = db_.putStr(field, value);
}

void Satzschreiber::logisch(const QString& field, bool value)
{
    if (merke({field, 'L', {}, db_.log(field)}))
        ok_ = db_.putLog(field, value);
}

void Satzschreiber::zahl(const QString& field, double value)
{
    if (merke({field, 'N', {}, false, db_.num(field)}))
        ok_ = db_.putNum(field, value);
}

void Satzschreiber::datum(const QString& field, const QDate& value)
{
    if (merke({field, 'D', {}, false, 0, db_.date(field)}))
        ok_ = db_.putDate(field, value);
}

bool Satzschreiber::abschliessen()
{
    if (ok_ && db_.flush())
        return true;
    ok_ = false;
    // Back to the stored values, newest first: a later flush (the close) then writes the record
    // as it was, or nothing.
    for (auto it = alt_.rbegin(); it != alt_.rend(); ++it) {
        switch (it->typ) {
        case 'L':
            (void)db_.putLog(it->feld, it->wert);
            break;
        case 'N':
            (void)db_.putNum(it->feld, it->zahl);
            break;
        case 'D':
            (void)db_.putDate(it->feld, it->datum);
            break;
        default:
            (void)db_.putStr(it->feld, it->text);
        }
    }
    return false;
}

} // namespace tables

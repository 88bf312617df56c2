// What the database tools window needs of the candidate window that opened it. The candidate
// window implements this interface; the tools window finds it on its owner with dynamic_cast.
// An owner without it (the main window) gets the whole-table clean-up buttons instead of the
// list without contract number.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace edk::tools
{

class Werkzeug_Besitzer
{
  public:
    virtual ~Werkzeug_Besitzer() = default;

    // Sets the candidate window up again and rebuilds its list: menu mode, display choice
    // (1 "Alle", 2 "Jahr", 3 "Jahr" with the season), period (empty: the current one), part 2.
    virtual bool SETUP(bool menuMode, int display, const QString& period, bool part2) = 0;
    // Replaces the list by these rows (eleven values each); an empty array changes nothing.
    virtual void FILLLISTVIEW(const std::vector<QStringList>& rows) = 0;
    // Shows the listed count (negative: an empty text) and the record count.
    virtual void ZEIGLENARRAY(int listed, int records) = 0;
    // The candidate window's current part: true for part 2.
    virtual bool GPTEIL() const = 0;
};

} // namespace edk::tools

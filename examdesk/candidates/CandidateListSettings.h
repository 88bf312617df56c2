// What the candidate search window keeps in the user's settings: the three list switches
// (only the installation's trade area, show locked records, sort by name) and the length of
// the test numbers of Teil 1 and Teil 2, with the rule for an automatic test number.
//
// Values are read and written one by one in the user's hive ("TRUE"/"FALSE" for a switch, in
// any letter case when read). A test-number length is 1 to 5 digits; anything else is stored as
// the default "2". Settings and messages go through the run context handed in.
#pragma once

#include <QString>

#include <cstddef>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::candidates
{

class CandidateListSettings
{
  public:
    enum class Switch {
        OwnTradeAreaOnly, // "BerufSelekt"
        ShowLocked,       // "PrSperre"
        SortByName        // "SortName"
    };

    CandidateListSettings(edk::RunContext& context, QWidget* owner)
        : context_(context), owner_(owner)
    {
    }

    bool isOn(Switch s) const;
    void set(Switch s, bool on) const;

    // The stored test-number length of the part; "2" when none is stored.
    QString numberLength(bool part2) const;
    // Stores a length typed by the user after telling what it means; a length outside 1..5 is
    // refused with a message and "2" stored instead. Returns the text that was stored.
    QString storeNumberLength(bool part2, const QString& typed) const;

    // The automatic test number of a new candidate: one more than the records listed, with
    // leading zeros up to the length `lengthText` (its leading number).
    static QString nextNumber(std::size_t listed, const QString& lengthText);

  private:
    edk::RunContext& context_;
    QWidget* owner_;
};

} // namespace edk::candidates

// The examination the database tools work on and the small rules of the tools window that need
// no widgets: the period of the choice, the list of the chosen examination's candidates, the
// group filter, the corrections of the number and group inputs and the group names.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::tools
{

struct Pruefungswahl {
    int jahr = 0;
    bool winter = false;
    bool teil2 = false;
    bool ohneZeitraum = false; // records without a period in the chosen part
    QString gruppe;            // group filter, empty: all groups
};

// "2024SO"/"2024WI", or six blanks for the records without a period.
QString zeitraumVon(const Pruefungswahl& w);
QString zeitraumVon(int jahr, bool winter);

// The earliest year the tools' year field offers: that of the earliest part-1 period shown
// (`zeitGP1`) or of the earliest period folder of the data path, whichever is earlier. The tools
// move out and delete the old periods a board no longer shows (the first start stores the current
// period as the earliest one shown), so those stay within reach; 1900 when `zeitGP1` names no
// year.
int erstesWerkzeugJahr(RunContext& context, const QString& zeitGP1);

// Fields and index of a part.
struct TeilFelder {
    QString jahr, pnr, pgrp, p1, p2, p3, zu, index;
};
const TeilFelder& teilFelder(bool teil2);

// The numeric value of a text as xBase's VAL reads it: leading blanks, an optional sign and the
// digits that follow; 0 without digits.
long long zahlWert(const QString& text);

struct Pruefungsliste {
    bool geoeffnet = false;       // false: the table could not be opened (the user was told)
    std::vector<uint32_t> saetze; // record numbers in the part's exam-number order
    int imBereich = 0;            // candidates of the trade area met (any group)
};

// The candidates of the chosen examination of the trade area `beruf`, read through the part's
// exam-number index of PRUEFUNG.
Pruefungsliste HOLELISTE(RunContext& context, QWidget* owner, const Pruefungswahl& wahl,
                         const QString& beruf);

// Corrections of the inputs. `count` is the number of listed candidates.
// Start number: at most 99999 - count.
int startKorrektur(int start, int count);
// Digits of count + start; nullopt when the sum is 0 (the field stays as it is).
std::optional<int> stellenFuer(int start, int count);
// Group count and offset after the group count lost the focus. Empty texts mean "emptied".
// The group count stays between 1 and 99, the offset at 0 or above, the sum at 99 or below.
struct GruppenEingabe {
    QString gruppen, offset;
};
GruppenEingabe gruppenKorrektur(const GruppenEingabe& in, int count);
// The offset after it lost the focus.
GruppenEingabe offsetKorrektur(const GruppenEingabe& in);

// The name of group m (= offset + group number): "Alpha" AA, AB, ... AZ, BA, ...; otherwise m
// padded on the left with "0" to `width`.
QString gruppenName(int m, bool alpha, int width);

// Which group the k-th processed candidate falls into when `count` candidates are split into
// `groups` groups: the first groups get count div groups, the last count mod groups one more.
class Gruppenteiler
{
  public:
    Gruppenteiler(int count, int groups);
    int gruppe() const { return gruppe_; }
    // Called after the k-th candidate (k counted from 1) was written.
    void weiter(int k);

  private:
    int gruppe_ = 1, groesse_ = 0, grenze_ = 0, kleine_ = 0;
};

} // namespace edk::tools

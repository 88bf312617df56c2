/*
 * Builds the default field texts of the group configuration from the table PARAM and returns them
 * as a map without touching the window. load reads the titles and weights of one part, then
 * complete adds preset sub-areas, part weight and Fachgespräch where they are called for. whole
 * builds on load and also blanks the remaining sub-area rows. A field absent from the returned map
 * has no default to set, which differs from a field present with an empty text.
 */
#include "examdesk/groups/DefaultGroups.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Wichtung.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"

namespace edk::groups
{

namespace
{

// Field numbers: 1 to 75 are the sub-area grid, 15 per group, and 78 to 87 the group titles and
// weights.
constexpr int kFachgespraech = 90;
constexpr int kTeilWichtung = 100;
const QString kFachgespraechStandard = QStringLiteral("30");

QString shown(const FieldTexts& fields, int n)
{
    // A field missing from the map counts the same as a blank one.
    const auto it = fields.find(n);
    return it == fields.end() ? QString() : it->second.trimmed();
}

// The sub-areas, part weight and Fachgespräch a weighting needs before any window accepts it:
// for a new table always (the first sub-area of every group and the part weight), else where
// the window holds none. Group 1 of Teil 2 shares its hundred with the Fachgespräch.
void complete(FieldTexts& out, bool part2, bool newTable, const FieldTexts& current)
{
    double fachgespraech = 0;
    if (part2) {
        const QString now = shown(current, kFachgespraech);
        fachgespraech = toDouble(now);
        // Text that does not count as a number gives 0 and is replaced like an empty field.
        if (now.isEmpty() || fachgespraech == 0) {
            out[kFachgespraech] = kFachgespraechStandard;
            fachgespraech = toDouble(kFachgespraechStandard);
        } else if (!fachgespraechImBereich(fachgespraech)) {
            // Field 90 is left out of the result, but group 1 is still worked out with 30 and so
            // gets 70.
            fachgespraech = toDouble(kFachgespraechStandard); // the user's value is his to mend
        }
    }
    const int groups = part2 ? 4 : 5;
    for (int g = 1; g <= groups; ++g) {
        const int n = 15 * (g - 1) + 1;
        bool empty = true;
        // A group has five rows of three fields, for group 2 the fields 16 to 30. One filled field
        // is enough to leave an existing group alone.
        for (int k = n; k < n + 15; ++k)
            empty = empty && shown(current, k).isEmpty();
        if (!newTable && !empty)
            continue;
        out[n] = QStringLiteral("1");
        out[n + 1] = QStringLiteral("Schriftlich");
        // A Fachgespräch of 40 that is in range leaves 60 for group 1 of Teil 2; other groups get
        // the full 100.
        out[n + 2] = formatPlain(part2 && g == 1 ? 100 - fachgespraech : 100);
    }
    if (newTable || shown(current, kTeilWichtung).isEmpty())
        out[kTeilWichtung] = part2 ? QStringLiteral("70") : QStringLiteral("30");
}

} // namespace

std::optional<FieldTexts> DefaultGroups::load(bool part2, bool newTable,
                                              const FieldTexts& current) const
{
    if (!tables::OPENDB(ctx_.run, QStringLiteral("PARAM")))
        return std::nullopt;
    // Takes the opened table out of the run's shared slot, so this method owns it and closes it
    // below.
    std::unique_ptr<tables::Db> db = std::move(ctx_.run.runTables().SERVER_PARAM);
    if (db->recordCount() == 0) {
        ctx_.tell(
            QStringLiteral("Parameter-Datenbank"),
            QStringLiteral("Es bestehen keine Einträge in der Parameter-Datenbank !") + kCrLf +
                QStringLiteral(
                    "Die im Programm vordefinierten Parameter werden jetzt importiert.") +
                kCrLf +
                QStringLiteral("Wählen Sie im Menü: OPTIONEN-Gruppenkonfiguration wenn Sie etwas "
                               "ändern möchten."));
        tables::PARAM_VORBELEGEN(ctx_.run, ctx_.owner, *db);
    }
    const QString teil = part2 ? QStringLiteral("2") : QStringLiteral("1");
    const int groups = part2 ? 4 : 5;
    FieldTexts out;
    bool partFound = false;
    for (uint32_t r = 1; r <= db->recordCount(); ++r) {
        // A deleted row is no default any more.
        if (!db->goTo(r) || db->deleted() || db->str(QStringLiteral("TEIL")) != teil)
            continue;
        // Set before the group number is checked, so a row with an unusable FOLGE still brings the
        // completions.
        partFound = true;
        const int g = static_cast<int>(toDouble(db->str(QStringLiteral("FOLGE"))));
        // The bound protects other fields: a group number 7 would write its title to 90, the
        // Fachgespräch. If a group occurs twice, the later row wins.
        if (g >= 1 && g <= groups) {
            out[76 + 2 * g] = db->str(QStringLiteral("BEZ")).trimmed();
            out[77 + 2 * g] = db->str(QStringLiteral("WICHT")).trimmed();
        }
    }
    db->closeUnchanged();
    // Without a row of the part the map stays empty, which whole relies on to recognise that case.
    if (partFound)
        complete(out, part2, newTable, current);
    return out;
}

std::optional<FieldTexts> DefaultGroups::whole(bool part2, const FieldTexts& current) const
{
    std::optional<FieldTexts> out = load(part2, true, current);
    // Returned before any blanks are added, so the caller can still tell that there are no
    // defaults.
    if (!out || out->empty())
        return out;
    for (int g = 1; g <= (part2 ? 4 : 5); ++g)
        for (int n = 15 * (g - 1) + 4; n <= 15 * g; ++n)
            (*out)[n] = QString();
    return out;
}

} // namespace edk::groups

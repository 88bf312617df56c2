// The German order of names in lists: umlauts with their base letters, "ß" as "ss", case
// ignored, the plain letter first among names that are otherwise equal.
#include "common/foundation/Namensfolge.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace
{

QStringList geordnet(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), edk::namensfolgeVor);
    return names;
}

} // namespace

TEST(Namensfolge, SortsNamesInGermanOrder)
{
    const struct {
        const char* name;
        QStringList eingabe;
        QStringList erwartet;
    } cases[] = {
        {"umlauts with their base letters",
         {"Ünal", "Özil", "Krüger", "Ulm", "Köhler", "Ohm"},
         {"Köhler", "Krüger", "Ohm", "Özil", "Ulm", "Ünal"}},
        {"Ä with A, not after Z",
         {"Zander", "Ärmel", "Arndt", "Abel"},
         {"Abel", "Ärmel", "Arndt", "Zander"}},
        {"ß as ss", {"Strasser", "Straßburg", "Strast"}, {"Straßburg", "Strasser", "Strast"}},
        {"case does not count", {"von Berg", "Vogel", "VOLK"}, {"Vogel", "VOLK", "von Berg"}},
        {"plain letter first when otherwise equal",
         {"Müller", "Muller", "MÜLLER", "Mueller"},
         {"Mueller", "Muller", "MÜLLER", "Müller"}},
        {"surrounding blanks do not count", {"  Zeh", "Abt  "}, {"Abt  ", "  Zeh"}},
        {"a name before its longer form", {"Ohmann", "Ohm"}, {"Ohm", "Ohmann"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geordnet(c.eingabe), c.erwartet);
    }
}

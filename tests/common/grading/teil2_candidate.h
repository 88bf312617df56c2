// A Teil-2 candidate record for the result matrix: packed area records from one percentage per
// area, the Teil-1 credit beside them, and the group definitions of the four areas
// (Kundenauftrag 36 with its Fachgespräch, Systementwurf 12, Funktions- und Systemanalyse 12,
// WiSo 10: Teil 2 weighs 70).
#pragma once

#include "common/grading/Matrix.h"
#include "fakes.h"

#include <vector>

namespace gradingtest
{

inline std::vector<int> same(int n, int v)
{
    return std::vector<int>(static_cast<size_t>(n), v);
}

// Entries: five sub-area rows (15 entries) from `rows`, then the extra row.
inline QString areaRecord(const std::vector<int>& rows, const std::vector<int>& extra = {},
                          bool held = false, bool held2 = false)
{
    std::vector<int> e = rows;
    e.resize(15, -1);
    e.insert(e.end(), extra.begin(), extra.end());
    return packGroup(e, held, held2);
}

struct Part2 {
    // percentages given by every examiner: Kundenauftrag (sub-areas and Fachgespräch), areas 2-4
    int ka = 70, a2 = 50, a3 = 40, a4 = 80;
    QString pp100 = "60,00";
    QString pp = "18,00";
    QString fg = "20";
    bool wiso = false;
    Record extra; // fields that replace the generated ones

    Record record() const
    {
        Record r;
        r["G1_G"] = areaRecord(same(6, ka), same(3, ka));
        r["G2_G"] = areaRecord(same(3, a2));
        r["G3_G"] = areaRecord(same(3, a3));
        r["G4_G"] = wiso ? QStringLiteral("F") + QString(70, ' ') : areaRecord(same(3, a4));
        r["PP100"] = pp100;
        r["PP"] = pp;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            r[it.key()] = it.value();
        return r;
    }
    edk::Gruppenlieferant groups() const
    {
        const QString f = fg;
        return [f](int g) -> edk::Textzeilen {
            switch (g) {
            case 1:
                return groupParams({"40", "40"}, "", "", "36", f, "1", "Kundenauftrag");
            case 2:
                return groupParams({"100"}, "", "", "12", "", "2", "Systementwurf");
            case 3:
                return groupParams({"100"}, "", "", "12", "", "3", "Funktions- und Systemanalyse");
            default:
                return groupParams({"100"}, "", "", "10", "", "4", "WiSo");
            }
        };
    }
    edk::Ergebnismatrix build(bool displayNull = false) const
    {
        edk::GradingSettings s;
        s.displayNull = displayNull;
        return edk::AUSGABEMATRIX(RecordSatz(record()), true, groups(), s);
    }
};

} // namespace gradingtest

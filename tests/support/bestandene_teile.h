// The stored parts of a candidate who passed the whole examination, for the fixtures of tests
// that need a passed candidate: every list, print, export and run goes by the stored results
// (gespeichertBestanden), never by the flag OK alone, so such a candidate needs them.
#pragma once

#include <QString>

namespace testsupport
{

// Puts the results of four Teil-2 areas (weights 40/20/20/20: 84 of 120 grade 3, 36 of 60
// grade 4, 36 of 60 grade 4, 42 of 60 grade 3) at positions 72-90 of G1_G..G4_G (what stands
// before them stays), the Teil-2 credit PP_G 66 and the Teil-1 credit PP 20 where they are
// empty, and sets OK: the record passed as long as PP_G and PP add up to 50.
template <class Felder> void alsBestandenGespeichert(Felder& f)
{
    const struct {
        double punkte, maximum;
        char note;
    } bereiche[] = {{84, 120, '3'}, {36, 60, '4'}, {36, 60, '4'}, {42, 60, '3'}};
    auto zahl = [](double v) {
        return QString::number(v, 'f', 4)
            .replace(QLatin1Char('.'), QLatin1Char(','))
            .rightJustified(8);
    };
    for (int a = 1; a <= 4; ++a) {
        const auto& b = bereiche[a - 1];
        QString s = f[QStringLiteral("G%1_G").arg(a)].leftJustified(100);
        s.replace(71, 8, zahl(b.punkte));
        s.replace(80, 8, zahl(b.maximum));
        s[89] = QLatin1Char(b.note);
        f[QStringLiteral("G%1_G").arg(a)] = s;
    }
    if (f[QStringLiteral("PP_G")].trimmed().isEmpty())
        f[QStringLiteral("PP_G")] = QStringLiteral("66");
    if (f[QStringLiteral("PP")].trimmed().isEmpty())
        f[QStringLiteral("PP")] = QStringLiteral("20");
    f[QStringLiteral("OK")] = QStringLiteral("T");
}

} // namespace testsupport

// The rounding, number texts and their reading agree, for many values of every kind the grading
// produces, with the plain definition: the value printed at 15 significant digits ("%.14e"), then
// rounded half away from zero at the wanted place.
#include "common/grading/Zahl.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace edk;

namespace
{

// The value at 15 significant digits as sign, an integer digit string and a point position:
// value = 0.<digits> * 10^point.
struct Dezimal {
    bool negativ = false;
    std::string ziffern;
    int punkt = 0;
};

Dezimal fuenfzehnStellen(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    Dezimal d;
    const char* p = buf;
    if (*p == '-') {
        d.negativ = true;
        ++p;
    }
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            d.ziffern.push_back(*p);
    d.punkt = std::atoi(p + 1) + 1;
    return d;
}

// The fixed text with `stellen` places, rounded half away from zero, decimal comma.
std::string festText(double v, int stellen)
{
    Dezimal d = fuenfzehnStellen(v);
    if (v == 0.0)
        d = Dezimal{false, std::string(15, '0'), 1};
    // All digits from 10^max(point,1)-1 down to 10^-(stellen+1).
    std::string alle;
    for (int i = std::min(d.punkt, 0); i < 0; ++i)
        alle.push_back('0');
    alle += d.ziffern;
    int ganz = std::max(d.punkt, 0); // digits before the point in `alle`
    if (d.punkt <= 0) {
        alle = std::string(1, '0').append(alle);
        ganz = 1;
    }
    while (static_cast<int>(alle.size()) < ganz + stellen + 1)
        alle.push_back('0');
    std::string behalten = alle.substr(0, static_cast<size_t>(ganz + stellen));
    if (alle[static_cast<size_t>(ganz + stellen)] >= '5') {
        int i = static_cast<int>(behalten.size()) - 1;
        while (i >= 0 && behalten[static_cast<size_t>(i)] == '9')
            behalten[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            behalten = std::string(1, '1').append(behalten);
            ++ganz;
        } else {
            ++behalten[static_cast<size_t>(i)];
        }
    }
    std::string intTeil = behalten.substr(0, static_cast<size_t>(ganz));
    const std::string frac = behalten.substr(static_cast<size_t>(ganz));
    intTeil.erase(0, std::min(intTeil.find_first_not_of('0'), intTeil.size() - 1));
    const bool null = intTeil == "0" && frac.find_first_not_of('0') == std::string::npos;
    std::string out = (d.negativ && !null) ? "-" : "";
    out += intTeil;
    if (stellen > 0) {
        out.push_back(',');
        out.append(frac);
    }
    return out;
}

double gerundet(double v, int stellen)
{
    std::string t = festText(v, stellen);
    for (char& c : t)
        if (c == ',')
            c = '.';
    return std::strtod(t.c_str(), nullptr);
}

std::string schlicht(double v)
{
    if (v == 0.0)
        return "0";
    const Dezimal d = fuenfzehnStellen(v);
    const size_t letzte = d.ziffern.find_last_not_of('0');
    const int stellen = std::max(0, static_cast<int>(letzte) + 1 - d.punkt);
    return festText(v, stellen);
}

} // namespace

TEST(RoundingAgreesWithDigitDefinition, ManyValuesOfEveryKind)
{
    std::mt19937_64 rng(20240701);
    std::uniform_int_distribution<long long> ganz(0, 30000000);
    std::uniform_int_distribution<int> stellenWahl(0, 9);
    std::uniform_real_distribution<double> breit(-1e6, 1e6);
    std::uniform_int_distribution<std::uint64_t> bits;
    int geprueft = 0;
    for (int i = 0; i < 200000; ++i) {
        double v = 0;
        switch (i % 6) {
        case 0: // a product of two five-place values, as the matrix forms them
            v = double(ganz(rng)) / 1e5 * (double(ganz(rng) % 200000) / 1e5);
            break;
        case 1: // a value just around a half of some place
            v = (double(ganz(rng)) + 0.5) / std::pow(10.0, stellenWahl(rng)) *
                (1 + (double(ganz(rng) % 5) - 2) * 1e-15);
            break;
        case 2:
            v = breit(rng);
            break;
        case 3: // quotients of points by maxima
            v = double(ganz(rng) % 90000) / double(1 + ganz(rng) % 9000) * 100;
            break;
        case 4: { // any finite double
            const std::uint64_t b = bits(rng);
            std::memcpy(&v, &b, sizeof v);
            if (!std::isfinite(v))
                continue;
            break;
        }
        default: // decimals with few places read from text
            v = double(ganz(rng)) / std::pow(10.0, stellenWahl(rng)) * (i % 12 == 5 ? -1 : 1);
            break;
        }
        const int d = i % 10;
        ASSERT_EQ(roundCommercial(v, d), gerundet(v, d)) << v << " at " << d;
        ASSERT_EQ(formatFixed(v, d).toStdString(), festText(v, d)) << v << " at " << d;
        ASSERT_EQ(formatPlain(v).toStdString(), schlicht(v)) << v;
        ASSERT_EQ(readBack(Number(v, d)), gerundet(v, d)) << v << " at " << d;
        std::string plain = schlicht(v);
        for (char& c : plain)
            if (c == ',')
                c = '.';
        ASSERT_EQ(readBack(Number(v)), std::strtod(plain.c_str(), nullptr)) << v;
        // Reading the text back gives the double nearest to it.
        ASSERT_EQ(parseNumber(QString::fromStdString(festText(v, d))).value, gerundet(v, d))
            << festText(v, d);
        ++geprueft;
    }
    EXPECT_GT(geprueft, 190000);
}

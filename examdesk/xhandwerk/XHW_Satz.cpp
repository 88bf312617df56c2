/*
 * Packs points into a fixed-width text and reads them back. Writing and reading share the same
 * arithmetic: slot n starts at (n - 1) * 21. XHW_G_SETZE overwrites in place, so a field must
 * first be filled from XHW_G_START.
 */
#include "examdesk/xhandwerk/XHW_Satz.h"

#include "common/grading/Zahl.h"

namespace edk
{

namespace
{

constexpr int SLOT_BREITE = 21;
constexpr int WERT_BREITE = 6;

QString slotText(double punkte)
{
    const QString wert = formatFixed(punkte, 2, WERT_BREITE) + QLatin1Char(' ');
    return wert + wert + wert;
}

} // namespace

QString XHW_G_START()
{
    return slotText(0).repeated(XHW_G_SLOTS);
}

int XHW_G_SLOT(const QString& referenz)
{
    // The position here plus one is the slot number, so reordering would misplace stored points.
    static const char* const refs[XHW_G_SLOTS] = {"/PR/2/1", "/PR/2/2", "/PR/3", "/PR/4", "/PR/5"};
    for (int i = 0; i < XHW_G_SLOTS; ++i)
        if (referenz.contains(QLatin1String(refs[i])))
            return i + 1;
    return 0;
}

bool XHW_G_PASST(double punkte)
{
    // Rounded first, as stored: 100.004 passes as 100.00, 100.006 is refused.
    const double r = roundCommercial(punkte, 2);
    return r >= 0.0 && r <= 100.0;
}

bool XHW_G_SETZE(QString& feld, int slot, double punkte)
{
    if (slot < 1 || slot > XHW_G_SLOTS || !XHW_G_PASST(punkte) || feld.size() < XHW_G_LAENGE)
        return false;
    feld.replace((slot - 1) * SLOT_BREITE, SLOT_BREITE, slotText(punkte));
    return true;
}

std::array<double, 3> XHW_G_WERTE(const QString& feld, int slot)
{
    std::array<double, 3> r{};
    if (slot < 1 || slot > XHW_G_SLOTS)
        return r;
    const int s = (slot - 1) * SLOT_BREITE;
    // Seven is a value plus its blank: slot 2, i = 1 reads from 28.
    for (int i = 0; i < 3; ++i)
        r[i] = toDouble(feld.mid(s + i * 7, WERT_BREITE));
    return r;
}

bool XHW_G_GEFUELLT(const QString& feld)
{
    // A piece taken over with 0 points counts as unfilled.
    for (int slot = 1; slot <= XHW_G_SLOTS; ++slot)
        for (double v : XHW_G_WERTE(feld, slot))
            if (v != 0.0)
                return true;
    return false;
}

} // namespace edk

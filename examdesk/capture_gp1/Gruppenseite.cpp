// Structure and computation of a Teil-1 group page: group definition, loading, computing,
// showing the results and packing them for the save.
#include "examdesk/capture_gp1/Gruppenseite.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppensatz_Gewsummen.h"
#include "common/grading/Gruppensatz_Teil1.h"
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

namespace edk::gp1
{

namespace
{
bool displayNull(const RunContext& context)
{
    return context.settings().DisplayNull;
}
QString nt(const RunContext& context, double v, int decimals = 0)
{
    return NULLTRIM(Number(v), displayNull(context), decimals);
}
QString txt(int n)
{
    return QStringLiteral("TXT%1").arg(n);
}
} // namespace

// Gives an empty caption for a number outside 1..5. The table is read as UTF-8 because "Übergabe"
// has an umlaut.
QString seitenTitel(int nummer)
{
    static const char* const titel[] = {"Planung", "Montage", "Sicherheit", "Fehlersuche",
                                        "Übergabe"};
    return nummer >= 1 && nummer <= 5 ? QString::fromUtf8(titel[nummer - 1]) : QString();
}

Gruppenseite::Gruppenseite(RunContext& context, int nummer, SeitenBesitzer& besitzer,
                           Gruppenquelle quelle)
    : Punkteseite(context, besitzer), nummer_(nummer), besitzer_(besitzer),
      quelle_(std::move(quelle)), titel_(seitenTitel(nummer))
{
    z_.setText(QStringLiteral("GRP1"), titel_);
    // All 21 points fields and both boxes start locked; SETSLE opens those in use once a group
    // definition has fixed the number of rows.
    for (int n = 1; n <= 21; ++n)
        feldZustand(n, false);
    z_.setAktiv(QStringLiteral("CHK1"), false);
    z_.setAktiv(QStringLiteral("CHK2"), false);
}

// Drops the points and results of the previous period before it asks the source for the
// definition, so a failed read leaves no old computation behind. With an empty definition it
// returns false early: the captions, TXT1 and the tab image then stay as they were.
bool Gruppenseite::PRESETUP(int group, const QString& period)
{
    cgruppe_ = QString::number(group);
    // Live computation rests while the page is rebuilt; UPDATE switches it on again once a
    // candidate's points are in the fields.
    merkwerte().IMMER_RECHNEN = false;
    lchange_ = false;
    ain_ = Gruppenpunkte();
    aout_ = Seitenergebnis();
    asg_[0] = asg_[1] = QStringLiteral("0");
    apr_ = quelle_ ? quelle_(cgruppe_, period) : Textzeilen();
    wichtungFehlt_ = false;
    if (apr_.empty())
        return false;
    // The weights of the two talk phases are kept apart from apr_, because gespraechsphase()
    // overwrites them there with "0" while a box is unticked and needs the original when it is
    // ticked again.
    asg_[0] = zelltext(apr_, 6, 1);
    asg_[1] = zelltext(apr_, 7, 1);
    const int n = static_cast<int>(zellwert(apr_, 7, 3));
    // A missing group weight is told by the window, once for all its pages.
    wichtungFehlt_ = zelltext(apr_, 8, 3).trimmed().isEmpty();
    // This cell is also the page's store for the group weight: DISPLAYARRAY and SCHREIBSATZ read
    // it back from here.
    if (!wichtungFehlt_)
        z_.setText(txt(100), zelltext(apr_, 8, 3));
    // Row k fills one cell in each of three columns, so row 3 goes to TXT113, TXT123 and TXT133.
    for (int k = 1; k <= 5; ++k) {
        z_.setText(txt(110 + k), zelltext(apr_, k, 1));
        z_.setText(txt(120 + k), zelltext(apr_, k, 2));
        z_.setText(txt(130 + k), NULLTRIM(zelltext(apr_, k, 3), displayNull(context_)));
    }
    z_.setText(txt(1), nt(context_, n));
    besitzer_.SETTABIMAGE(nummer_, 2);
    return true;
}

// Replaces the default caption by the one in the definition, both on the page and at the owner.
// When PRESETUP fails, the old caption stays.
bool Gruppenseite::SETUP(int group, const QString& period)
{
    if (!PRESETUP(group, period))
        return false;
    titel_ = zelltext(apr_, 8, 2);
    z_.setText(QStringLiteral("GRP1"), titel_);
    besitzer_.DISPLAYTEXT(group, titel_);
    return true;
}

// Fills the fields first, then applies the boxes, opens the fields in use and computes last, since
// each step reads what the one before has set. Writing through setzeFeld() marks input as pending,
// and without that mark RECHNENEU would compute nothing here.
void Gruppenseite::UPDATE(const Satz& record)
{
    ain_ = LIESDATEN(record.text(QStringLiteral("G") + cgruppe_));
    lmerk_ = true;
    const int rows = zeilen();
    // Each row has three examiners: with 4 rows, fields 1 to 12 are loaded and 13 to 15 emptied
    // below. One empty field in use is enough to clear lmerk_.
    for (int i = 1; i <= 3 * rows && i <= 15; ++i) {
        setzeFeld(i, ain_.punkte[static_cast<size_t>(i - 1)]);
        if (eintrag(i).isEmpty())
            lmerk_ = false;
    }
    // Rows not in use are emptied and locked: they must not keep another candidate's points,
    // since the save packs all 21 fields.
    for (int i = 3 * rows + 1; i <= 15; ++i) {
        setzeFeld(i, QString());
        feldZustand(i, false);
    }
    const bool held[2] = {ain_.gefuehrt1, ain_.gefuehrt2};
    for (int b = 0; b < 2; ++b) {
        const QString box = QStringLiteral("CHK%1").arg(b + 1);
        z_.setHaken(box, held[b]);
        if (held[b]) {
            // Box 1 owns fields 16 to 18 and box 2 fields 19 to 21. Fields of an unticked box
            // don't count as missing points.
            for (int i = 16 + 3 * b; i <= 18 + 3 * b; ++i) {
                setzeFeld(i, eintrag(i));
                if (eintrag(i).isEmpty())
                    lmerk_ = false;
            }
        }
    }
    besitzer_.SETTABIMAGE(nummer_, lmerk_ ? 1 : 2);
    besitzer_.ereignisse();
    // Both ticks must be set by now: SETCHK2 refuses box 2 with a message when box 1 is unticked,
    // and an unticked box gets its three fields emptied and its weight set to "0".
    SETCHK1();
    SETCHK2();
    if (!apr_.empty())
        z_.setText(txt(136), NULLTRIM(zelltext(apr_, 6, 3), displayNull(context_)));
    SETSLE(rows);
    merkwerte().IMMER_RECHNEN = true;
    RECHNENEU(true);
    besitzer_.ENABLERECHNE();
}

// Computes only while unsaved input is pending. `force` replaces just the test for a change since
// the last computation, not the one for pending input. Returns the page itself in either case.
Gruppenseite& Gruppenseite::RECHNENEU(bool force)
{
    if (eingabe().pending() && (lchange_ || force)) {
        aout_ = RECHNEARRAY(ain_, apr_);
        DISPLAYARRAY();
        lchange_ = false;
    }
    return *this;
}

void Gruppenseite::zelle(int nummer, double wert)
{
    z_.setText(txt(nummer), nt(context_, wert, 2));
}

// Shows aout_ in the result cells and reports the group's result with its weight to the owner, so
// it has to run after each computation.
void Gruppenseite::DISPLAYARRAY()
{
    const Seitenergebnis& e = aout_;
    SETCONTROL(141, 145, 1, QStringLiteral("TXT"));
    SETCONTROL(161, 165, 14, QStringLiteral("TXT"));
    SETCONTROL(401, 405, 22, QStringLiteral("TXT"));
    zelle(181, e(6));
    zelle(182, e(7));
    zelle(201, e(27));
    zelle(202, e(28));
    zelle(173, e(50));
    SETCONTROL(174, 176, 30, QStringLiteral("TXT"));
    zelle(183, e(20));
    zelle(203, e(29));
    // The two weights come from the captions that gespraechsphase() writes, which are empty for an
    // unticked box. Weights of 10 and 10 add up to 20 and give the label ending "/ 1,20".
    const double talk = toDouble(z_.text(txt(171))) + toDouble(z_.text(txt(172)));
    z_.setText(txt(129), QStringLiteral("gewicht.Summe A+B bereinigt / 1,") + formatPlain(talk));
    // The amount from the definition is added only to a result above 0; otherwise a page without
    // points would show that amount alone.
    zelle(301, e(50) > 0 ? e(50) + zellwert(apr_, 6, 3) : 0);
    SETCONTROL(302, 305, 55, QStringLiteral("TXT"));
    zelle(306, e(39));
    SETCONTROL(309, 312, 45, QStringLiteral("TXT"));
    zelle(313, e(44));
    SETCONTROL(501, 505, 59, QStringLiteral("TXT"));
    besitzer_.UPDATE(nt(context_, e(48)), nt(context_, e(49)), static_cast<int>(toDouble(cgruppe_)),
                     toDouble(z_.text(txt(100))));
}

// Packs what the fields show, not ain_, and includes locked fields, which is why these must be
// empty when not in use.
QString Gruppenseite::SCHREIBSATZ() const
{
    std::array<QString, 21> felder;
    for (int n = 1; n <= 21; ++n)
        felder[static_cast<size_t>(n - 1)] = z_.text(feld(n));
    return gruppensatzKopfTeil1(felder, z_.haken(QStringLiteral("CHK1")),
                                z_.haken(QStringLiteral("CHK2")), z_.text(txt(100)));
}

// Reads the displayed cells, so the sums are those of the last DISPLAYARRAY.
QString Gruppenseite::LESEGEWSUMMEN() const
{
    return gewsummenSlot({z_.text(txt(309)), z_.text(txt(310)), z_.text(txt(311))});
}

QString Gruppenseite::LESEANFORDERUNG() const
{
    return z_.text(txt(1));
}

} // namespace edk::gp1

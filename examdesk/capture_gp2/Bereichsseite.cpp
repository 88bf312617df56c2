// Structure and computation of a Teil-2 area page: area definition, loading, computing, showing
// the results and packing them for the save.
#include "examdesk/capture_gp2/Bereichsseite.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppensatz_Gewsummen.h"
#include "common/grading/Gruppensatz_Teil2.h"
#include "common/grading/Noten.h"
#include "common/grading/Wichtung.h"
#include "common/grading/Zahl.h"

namespace edk::gp2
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
// Str(value, 7, 2), or seven blanks for 0.
QString summe7(double v)
{
    return v == 0 ? QString(7, QLatin1Char(' ')) : formatFixed(v, 2, 7);
}
} // namespace

QString bereichsTitel(int nummer)
{
    static const char* const titel[] = {"Kundenauftrag", "Systementwurf", "Fu-/Sys-Analyse",
                                        "WiSo"};
    // Any number outside 1 to 4 gives an empty title.
    return nummer >= 1 && nummer <= 4 ? QString::fromUtf8(titel[nummer - 1]) : QString();
}

Bereichsseite::Bereichsseite(RunContext& context, int nummer, BereichsBesitzer& besitzer,
                             Bereichsquelle quelle, const CancelToken& abbruch)
    : Punkteseite(context, besitzer), nummer_(nummer), besitzer_(besitzer),
      quelle_(std::move(quelle)), abbruch_(abbruch), titel_(bereichsTitel(nummer))
{
    z_.setText(QStringLiteral("GRP1"), QStringLiteral("Arbeitsauftrag"));
    // Nothing can be typed or ticked until UPDATE has loaded a candidate.
    for (int n = 1; n <= 18; ++n)
        feldZustand(n, false);
    z_.setAktiv(QStringLiteral("CHK1"), false);
    z_.setAktiv(QStringLiteral("CHK2"), false);
    z_.setSichtbar(QStringLiteral("CHK2"), false);
    z_.setSichtbar(QStringLiteral("PSHSINN"), false);
}

// Answers true only when the page is ready for UPDATE. Results and input of the previous
// definition are dropped before the new one is read, so a failed set-up leaves no old points
// behind. On area 1 the two weights are already written to the window when an unusable
// Fachgespräch weight makes it answer false.
bool Bereichsseite::PRESETUP(int area, const QString& period)
{
    cgruppe_ = QString::number(area);
    // Stays off until UPDATE has filled the fields and turns it on again.
    merkwerte().IMMER_RECHNEN = false;
    lchange_ = false;
    ain_ = Gruppenpunkte();
    aout_ = Seitenergebnis();
    asg_[0] = asg_[1] = QStringLiteral("0");
    // A definition the reader could not find for an earlier page (and told so) is not looked
    // for, and told, again.
    apr_ = quelle_ && !abbruch_.requested() ? quelle_(cgruppe_, period, besitzer_.VERORDNUNG())
                                            : Textzeilen();
    // Reset before the early return, or the window would report the findings of the previous
    // definition.
    wichtungFehlt_ = fachgespraechFehlt_ = false;
    fachgespraechAusserhalb_.clear();
    // The token is tested again because the reader itself can raise it.
    if (apr_.empty() || abbruch_.requested())
        return false;
    // What the definition lacks or holds out of range is told by the window, once for all its
    // pages.
    wichtungFehlt_ = zelltext(apr_, 8, 3).trimmed().isEmpty();
    if (area == 1) {
        besitzer_.wichtung.WICHTUNG_KUNDENAUFTRAG = zellwert(apr_, 8, 3);
        besitzer_.wichtung.WICHTUNG_FACHGESPRAECH = zellwert(apr_, 9, 1);
        const QString fg = QStringLiteral("Fachgespräch ") +
                           formatPlain(besitzer_.wichtung.WICHTUNG_FACHGESPRAECH) +
                           QStringLiteral("%");
        z_.setText(txt(147), fg);
        if (!fachgespraechImBereich(besitzer_.wichtung.WICHTUNG_FACHGESPRAECH)) {
            // Without a Fachgespräch weight in range the area cannot be computed.
            if (besitzer_.wichtung.WICHTUNG_FACHGESPRAECH == 0)
                fachgespraechFehlt_ = true;
            else
                fachgespraechAusserhalb_ = formatPlain(besitzer_.wichtung.WICHTUNG_FACHGESPRAECH);
            return false;
        }
    } else {
        z_.setText(txt(147), QStringLiteral("mdl.Ergänzungsprüfung"));
    }
    asg_[0] = zelltext(apr_, 6, 1);
    asg_[1] = zelltext(apr_, 7, 1);
    // Only the whole-number part is kept, so 50.5 counts as 50; LESEANFORDERUNG later reads the
    // caption back from TXT1.
    const int n = static_cast<int>(zellwert(apr_, 7, 3));
    if (!wichtungFehlt_)
        z_.setText(txt(150), formatFixed(zellwert(apr_, 8, 3), 1, 4));
    // Definition row k fills three captions: row 2 goes to TXT112, TXT122 and TXT132.
    for (int k = 1; k <= 5; ++k) {
        z_.setText(txt(110 + k), zelltext(apr_, k, 1));
        z_.setText(txt(120 + k), zelltext(apr_, k, 2));
        z_.setText(txt(130 + k), NULLTRIM(zelltext(apr_, k, 3), displayNull(context_)));
    }
    z_.setText(txt(1), nt(context_, n));
    besitzer_.SETTABIMAGE(nummer_, 2);
    return true;
}

// The fixed captions are set before PRESETUP so that the group box has a fitting text even when
// the set-up fails; on success the title from the definition replaces them.
bool Bereichsseite::SETUP(int area, const QString& period)
{
    if (area == 1) {
        z_.setSichtbar(QStringLiteral("CHK1"), false);
    } else if (area == 2) {
        z_.setText(QStringLiteral("GRP1"), QStringLiteral("Systementwurf"));
    } else if (area == 3) {
        z_.setText(QStringLiteral("GRP1"), QStringLiteral("Funktions- und Systemanalyse"));
    } else if (area == 4) {
        z_.setText(QStringLiteral("GRP1"), QStringLiteral("Wirtschafts- und Sozialkunde"));
        z_.setSichtbar(QStringLiteral("CHK2"), true);
    }
    if (!PRESETUP(area, period))
        return false;
    titel_ = zelltext(apr_, 8, 2);
    z_.setText(QStringLiteral("GRP1"), titel_);
    besitzer_.DISPLAYTEXT(area, titel_);
    return true;
}

// Loads one candidate: area 2 reads field "G2_G". A leading "F" marks the exemption and empties
// the page; otherwise the stored points are shown field by field and lmerk_ turns false at the
// first required entry that is empty. Both paths end in a forced computation. PRESETUP must have
// run, since it sets the area number and the definition used here.
void Bereichsseite::UPDATE(const Satz& record)
{
    // Lifts the block a kept area puts on RECHNENEU.
    uebernommen_ = false;
    const QString stored = record.text(QStringLiteral("G") + cgruppe_ + QStringLiteral("_G"));
    z_.setAktiv(QStringLiteral("CHK1"), true);
    z_.setHaken(QStringLiteral("CHK2"), false);
    ain_ = LIESDATEN(stored);
    lmerk_ = true;
    z_.setAktiv(QStringLiteral("CHK2"), true);
    if (stored.startsWith(QLatin1Char('F'))) {
        z_.setHaken(QStringLiteral("CHK2"), true);
        CLEARGRP(false);
        besitzer_.SETTABIMAGE(nummer_, 1);
        // An exempt area has nothing to enter: it is complete.
        besitzer_.TABOK(true, nummer_);
    } else {
        // An exempt candidate shown before left the weight at "0".
        if (!zelltext(apr_, 8, 3).trimmed().isEmpty())
            z_.setText(txt(150), formatFixed(zellwert(apr_, 8, 3), 1, 4));
        const int rows = zeilen();
        // Each row has three examiners, so four rows use fields 1 to 12 and leave 13 to 15 to the
        // loop below. The limit of 15 protects 16 to 18, the extra row.
        for (int i = 1; i <= 3 * rows && i <= 15; ++i) {
            setzeFeld(i, eintrag(i));
            if (eintrag(i).isEmpty())
                lmerk_ = false;
        }
        // Rows not in use are emptied and locked: the save packs all 18 fields.
        for (int i = 3 * rows + 1; i <= 15; ++i) {
            setzeFeld(i, QString());
            feldZustand(i, false);
        }
        besitzer_.TABOK(lmerk_, nummer_);
        // On area 1 the extra row always counts, whatever the record says. The flag is written
        // back to ain_ so that the computation agrees with the box.
        const bool held = ain_.gefuehrt1 || nummer_ == 1;
        z_.setHaken(QStringLiteral("CHK1"), held);
        ain_.gefuehrt1 = held;
        for (int i = 16; i <= 18; ++i) {
            setzeFeld(i, held ? eintrag(i) : QString());
            if (held && eintrag(i).isEmpty())
                lmerk_ = false;
        }
        if (nummer_ != 1) {
            // Areas 2, 3 and 4 report their oral examination under index 5, 6 and 7.
            besitzer_.TABOK(held, nummer_ + 3);
            z_.setText(txt(171), held ? NULLTRIM(asg_[0], displayNull(context_)) : QString());
        }
        // The extra row is editable exactly while it counts.
        EDITSLE1(held);
        besitzer_.SETTABIMAGE(nummer_, lmerk_ ? 1 : 2);
        besitzer_.ereignisse();
        if (!apr_.empty())
            z_.setText(txt(136), NULLTRIM(zelltext(apr_, 6, 3), displayNull(context_)));
        SETSLE(rows);
    }
    merkwerte().IMMER_RECHNEN = true;
    RECHNENEU(true);
    besitzer_.ENABLERECHNE();
}

Bereichsseite& Bereichsseite::RECHNENEU(bool force)
{
    // force replaces only the change mark; a kept area, or an input state that is not pending,
    // still skips the computation.
    if (!uebernommen_ && eingabe().pending() && (lchange_ || force)) {
        aout_ = RECHNEARRAY(ain_, apr_, true);
        DISPLAYARRAY();
        lchange_ = false;
    }
    return *this;
}

void Bereichsseite::zelle(int nummer, double wert)
{
    z_.setText(txt(nummer), nt(context_, wert, 2));
}

// The order matters: the later cells are worked out from the texts of TXT504 and TXT505, so these
// must be filled before the weighting and before the window is told.
void Bereichsseite::DISPLAYARRAY()
{
    const Seitenergebnis& e = aout_;
    SETCONTROL(141, 145, 1, QStringLiteral("TXT"));
    SETCONTROL(161, 165, 14, QStringLiteral("TXT"));
    SETCONTROL(401, 405, 22, QStringLiteral("TXT"));
    zelle(181, e(6));
    // Average over the three examiners: a total of 250 gives 83.33.
    z_.setText(txt(201), nt(context_, roundCommercial(e(6) / 3, 2)));
    // Without a counted extra row these cells start at the same result index as TXT401 to TXT405,
    // so TXT504 and TXT505 hold the final figures in either case.
    if (nummer_ == 1 || z_.haken(QStringLiteral("CHK1")))
        SETCONTROL(501, 505, 45, QStringLiteral("TXT"));
    else
        SETCONTROL(501, 505, 22, QStringLiteral("TXT"));
    // Taken from the caption and not from the definition, so the "0" an exempt candidate has there
    // makes the weighted values 0. With 80 in TXT505 and a weight of 40, TXT406 gets 32.
    const double w = toDouble(z_.text(txt(150)));
    z_.setText(txt(406), nt(context_, roundCommercial(toDouble(z_.text(txt(505))) / 100 * w, 2)));
    z_.setText(txt(407), nt(context_, roundCommercial(toDouble(z_.text(txt(504))) / 100 * w, 3)));
    besitzer_.UPDATE(z_.text(txt(504)), z_.text(txt(505)), nummer_, w);
}

// Packs what the fields show, not ain_, so emptied fields are saved empty. The weight comes from
// the definition, which keeps an exemption's "0" in TXT150 out of the record.
QString Bereichsseite::SCHREIBSATZ() const
{
    std::array<QString, 18> felder;
    for (int n = 1; n <= 18; ++n)
        felder[static_cast<size_t>(n - 1)] = z_.text(feld(n));
    return gruppensatzKopfTeil2(felder, z_.haken(QStringLiteral("CHK1")),
                                QString::number(zellwert(apr_, 8, 3)),
                                z_.haken(QStringLiteral("CHK2")));
}

QString Bereichsseite::WICHTUNG() const
{
    return z_.text(txt(150));
}

QString Bereichsseite::LESEGEWSUMMEN(bool bereich1) const
{
    // Areas 2 to 4 take the sums from the result cells, so DISPLAYARRAY must have filled them for
    // the current candidate.
    if (!bereich1)
        return gewsummenSlot({z_.text(txt(401)), z_.text(txt(402)), z_.text(txt(403))});
    QString out;
    // Area 1 joins three computed sums and the three extra-row entries, six slots of seven
    // characters; a zero leaves its slot blank, so the later ones keep their positions.
    for (int i = 51; i <= 53; ++i)
        out += summe7(aout_(i));
    for (int n = 16; n <= 18; ++n)
        out += summe7(toDouble(z_.text(feld(n))));
    return out;
}

QString Bereichsseite::LESEANFORDERUNG() const
{
    return z_.text(txt(1));
}

} // namespace edk::gp2

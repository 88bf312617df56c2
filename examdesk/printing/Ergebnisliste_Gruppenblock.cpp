// One group's (Teil 1) or examination area's (Teil 2) block of the result list.
#include "examdesk/printing/Ergebnisliste.h"

#include "common/foundation/print/AUSGABE.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Zahl.h"

namespace edk::printing
{

namespace
{

// Text positions of the group block (left edges and right edges).
constexpr int kNrX1 = 5, kNrX2 = 150, kTitelX1 = 155, kTitelX2 = 645, kGewX1 = 650;
constexpr int kPSumX1 = 1170, kPSumX2 = 1300, kProzX1 = 1430, kProzX2 = 1560;
constexpr int kMarkeX1 = 1600;
int prueferX1(int k)
{
    return 780 + 130 * (k - 1);
}

} // namespace

class Ergebnisliste::Gruppenblock
{
  public:
    Gruppenblock(Ergebnisliste& l, Tabelle& t, int g)
        : l_(l), y_(l.y_), g_(g), teil2_(l.a_.teil2), nurZ_(l.a_.nurZusammenfassung),
          satz_(t.text(gruppenFeld(g, teil2_))), flags_(slice(satz_, 64, 2)),
          hatT_(flags_.contains(QLatin1Char('T'))),
          uebernommen_(teil2_ && slice(l.uebernahme_, g, 1) == QLatin1String("1")),
          apr_(l.gruppe(g, l.vo_)), gewicht_(roundCommercial(zellwert(apr_, 8, 3), 5)),
          anzahl_(static_cast<int>(zellwert(apr_, 7, 3))),
          ain_(LIESDATEN(satz_, uebernommen_ && l.ggw_.trimmed().isEmpty())),
          aout_(RECHNEARRAY(ain_, apr_, teil2_, uebernommen_)),
          sum_(l.summen_[static_cast<size_t>(g - 1)])
    {
        lFlags_ = flags_.size();
        while (lFlags_ > 0 && flags_[lFlags_ - 1] == QLatin1Char(' '))
            --lFlags_;
        if (g == 1)
            l.gewichtKundenauftrag_ = gewicht_;
    }

    void drucke()
    {
        if (!nurZ_)
            tabelle();
        sum_ = {e(25), e(26), e(22), e(23), e(24)};
        y_ += 50;
        klein();
        if (hatT_) {
            if (!nurZ_ && !uebernommen_)
                muendlich();
            sum_ = {e(48), e(49), e(45), e(46), e(47)};
        }
        sum_[0] = roundCommercial(sum_[0] * gewicht_ / 100, 3);
        sum_[1] = roundCommercial(sum_[1] * gewicht_ / 100, 3);
        if (uebernommen_)
            uebernahme();
        if (!nurZ_)
            ergebniszeile();
        y_ += 50;
        if (y_ + 500 >= l_.fussY_)
            y_ = l_.neueSeite();
    }

  private:
    Ergebnisliste& l_;
    int& y_; // the list's current line
    const int g_;
    const bool teil2_, nurZ_;
    const QString satz_;  // the group's packed field G<g> / G<g>_G
    const QString flags_; // its two flags (oral parts)
    int lFlags_ = 0;      // their length without trailing blanks
    const bool hatT_;
    const bool uebernommen_; // a Teil-2 area kept from an earlier attempt
    const Textzeilen& apr_;
    const double gewicht_;
    const int anzahl_; // task lines
    const Gruppenpunkte ain_;
    const Seitenergebnis aout_;
    std::array<double, 5>& sum_;
    int tabelleOben_ = 0; // the top of the group's grid
    int zusatzKopf_ = 0;  // its row of the extra rows' title

    // "dto. Eingabe ESCAPE S": the Kundenauftrag's written average on the ESCAPE scale.
    bool escapeZeile() const { return teil2_ && g_ == 1 && anzahl_ >= 2; }

    double e(int i) const { return aout_(i); }
    void klein() { l_.font(l_.ps_.SG2, false); }
    void fett40() { l_.font(40, true); }
    void text(int x1, int x2, int y, int align, const QString& s) { l_.text(x1, x2, y, align, s); }
    QString nt(double v, int decimals = 0) const { return l_.nt(v, decimals); }
    QString nt(const QString& v, int decimals = 0) const { return l_.nt(v, decimals); }
    void pruefer(int k, int y, const QString& s)
    {
        text(prueferX1(k), prueferX1(k) + 130, y, 3, s);
    }
    void psum(int y, const QString& s) { text(kPSumX1, kPSumX2, y, 3, s); }
    void proz(int y, const QString& s) { text(kProzX1, kProzX2, y, 3, s); }
    void gew(int y, const QString& s, int x2 = 780) { text(kGewX1, x2, y, 3, s); }
    void label(int y, const QString& s) { text(kTitelX1, kTitelX2, y, 2, s); }

    // The grid with the task lines, the examiner points per task and the written average.
    void tabelle()
    {
        if (y_ + 50 * anzahl_ + 100 * lFlags_ + 300 >= l_.fussY_)
            y_ = l_.neueSeite();
        const QString titel = teil2_ && g_ == 1 ? l_.matrix_(10, 1) : l_.matrix_(2 * g_ - 1, 1);
        // The Kundenauftrag's grid has a row more for "dto. Eingabe ESCAPE S", which follows the
        // written average of two or more task lines only.
        const int zeilen = uebernommen_ ? 0 : anzahl_ + (escapeZeile() ? 1 : 0);
        // The Fachgespräch's row stands in the Kundenauftrag whenever it has extra rows, so its
        // grid counts it also when only the second flag is set.
        QString tabellenFlags = uebernommen_ ? QStringLiteral("  ") : flags_;
        if (teil2_ && g_ == 1 && hatT_ && !uebernommen_)
            tabellenFlags = QStringLiteral("T") + flags_.mid(1, 1);
        const bool extra = hatT_ || g_ == 1;
        tabelleOben_ = y_;
        zusatzKopf_ = Ergebnisliste::kopfzeileDerZusatzzeilen(zeilen, extra);
        l_.TABELLE(*l_.doc_, y_, titel, zeilen, tabellenFlags, teil2_, extra);
        klein();
        if (uebernommen_)
            return;
        for (int i = 1; i <= anzahl_; ++i) {
            const int y = y_ + 50 * i;
            text(kNrX1, kNrX2, y, 1, zelltext(apr_, i, 1));
            text(kTitelX1, kTitelX2, y, 1, zelltext(apr_, i, 2));
            gew(y, nt(zelltext(apr_, i, 3)), 770);
        }
        fett40();
        y_ += 50;
        for (int r = 1; r <= std::min(anzahl_, 5); ++r) {
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, ain_.punkte[static_cast<size_t>(3 * r - 3 + k - 1)]);
            psum(y_, nt(e(r)));
            proz(y_, nt(e(13 + r)));
            y_ += 50;
        }
        if (anzahl_ >= 2)
            schnittSchriftlich();
        else
            y_ -= 50;
    }

    // "gw.Schnitt je Prüfer S" and, for the Kundenauftrag, the same on the ESCAPE scale.
    void schnittSchriftlich()
    {
        y_ += 50;
        label(y_, QStringLiteral("gw.Schnitt je Prüfer S"));
        gew(y_, nt(zelltext(apr_, 6, 3)));
        for (int k = 1; k <= 3; ++k)
            pruefer(k, y_, nt(e(21 + k), 2));
        psum(y_, nt(e(25), 2));
        proz(y_, nt(e(26)));
        if (teil2_ && g_ != 1) {
            text(kMarkeX1, 1650, y_, 1, QStringLiteral("*S"));
        } else if (teil2_) {
            klein();
            text(kMarkeX1, 1750, y_, 1,
                 QStringLiteral("*S ") + nt(zelltext(apr_, 6, 3)) + QStringLiteral("%"));
            const double s = zellwert(apr_, 6, 3);
            label(y_ + 50, QStringLiteral("dto. Eingabe ESCAPE S"));
            gew(y_ + 50, QStringLiteral("100"));
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_ + 50, nt(divOrZero(e(21 + k), s) * 100, 2));
            text(kMarkeX1, 1750, y_ + 50, 1, QStringLiteral("*S 100%"));
        } else if (!hatT_) {
            text(kMarkeX1, 1650, y_, 3, QStringLiteral("*S"));
        }
    }

    // The oral rows (Fachgespräch, oral supplement, situative talk) and the combined average.
    void muendlich()
    {
        // The title shares the grid's second caption row: below the "dto. Eingabe ESCAPE S"
        // row of the Kundenauftrag, else right below the task lines and their average.
        y_ = tabelleOben_ + 50 * (zusatzKopf_ - 1);
        text(kTitelX1, kTitelX2, y_, 1,
             !teil2_   ? QStringLiteral("situative Gesprächsphase")
             : g_ == 1 ? QStringLiteral("Fachgespräch")
                       : QStringLiteral("mündl.Ergänzungsprüfung"));
        const bool fachgespraech = teil2_ && g_ == 1;
        if (flags_.left(1) == QLatin1String("T") || g_ == 1) {
            y_ += 50;
            // The Fachgespräch's weight is its own, not that of a talk phase; one weight a cell.
            if (!fachgespraech)
                gew(y_, nt(zelltext(apr_, 6, 1)));
            if (teil2_)
                text(kMarkeX1, 1650, y_, 1, QStringLiteral("*M"));
            fett40();
            if (fachgespraech)
                gew(y_, nt(zelltext(apr_, 9, 1)));
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, ain_.punkte[static_cast<size_t>(15 + k - 1)]);
            psum(y_, nt(e(6)));
            // Teil 2 shows the oral average as the capture page does: its "PSum" (in the
            // Kundenauftrag already weighted by the Fachgespräch's share) divided by three.
            proz(y_, teil2_ ? nt(roundCommercial(e(6) / 3, 2)) : nt(e(27)));
        }
        klein();
        if (flags_.mid(1, 1) == QLatin1String("T")) {
            y_ += 50;
            gew(y_, nt(zelltext(apr_, 7, 1)));
            fett40();
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, ain_.punkte[static_cast<size_t>(18 + k - 1)]);
            psum(y_, nt(e(7)));
            proz(y_, nt(e(28)));
        }
        fett40();
        y_ += 50;
        if (!teil2_)
            summenTeil1();
        label(y_, QStringLiteral("gw.Schnitt je Prüfer S+M"));
        for (int k = 1; k <= 3; ++k)
            pruefer(k, y_, nt(e(44 + k), 2));
        psum(y_, nt(e(48), 2));
        proz(y_, nt(e(49)));
        if (!teil2_)
            text(kMarkeX1, 1650, y_, 3, QStringLiteral("*S"));
        y_ += 50;
    }

    // Teil 1: the sums of the oral part, of written and oral together and the adjusted sum.
    void summenTeil1()
    {
        const QString digits = formatPlain(roundCommercial(e(50), 2)).remove(QLatin1Char(','));
        const struct {
            QString label;
            QString gewicht;
            int p, s, x;
            bool zwei;
        } rows[] = {
            {QStringLiteral("Summe M"), nt(e(50)), 11, 20, 29, false},
            {QStringLiteral("gw.Schnitt je Prüfer M"), QString(), 30, 33, 34, true},
            {QStringLiteral("Summe S+M"), nt(e(50) + zellwert(apr_, 6, 3)), 35, 38, 39, true},
            {QStringLiteral("Summe bereinigt /1,") + digits, QString(), 40, 43, 44, false},
        };
        for (const auto& row : rows) {
            label(y_, row.label);
            if (!row.gewicht.isNull())
                gew(y_, row.gewicht);
            const int d = row.zwei ? 2 : 0;
            for (int k = 0; k < 3; ++k)
                pruefer(k + 1, y_, nt(e(row.p + k), d));
            psum(y_, nt(e(row.s), d));
            proz(y_, nt(e(row.x)));
            y_ += 50;
        }
    }

    // One row of values of a kept area (printed unless only the summary is wanted).
    void zeile(const QString& titel, const std::array<double, 3>& v, int d, bool mitDrittel)
    {
        if (nurZ_)
            return;
        l_.font(40, false);
        label(y_, titel);
        fett40();
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            pruefer(k + 1, y_, nt(v[static_cast<size_t>(k)], d));
            s += v[static_cast<size_t>(k)];
        }
        psum(y_, nt(s, d));
        if (mitDrittel)
            proz(y_, nt(s / 3, d));
        y_ += 50;
    }

    double ggw(int pos) const { return toDouble(slice(l_.ggw_, pos, 7)); }

    // An area kept from an earlier attempt: its stored sums and the values of that attempt.
    void uebernahme()
    {
        auto& sum = sum_;
        const bool ggwDa = !l_.ggw_.trimmed().isEmpty();
        sum[0] = toDouble(slice(satz_, 72, 8));
        sum[1] = roundCommercial(sum[0] / 3, 2);
        if (g_ == 1) {
            if (ggwDa)
                sum[2] = ggw(1), sum[3] = ggw(8), sum[4] = ggw(15);
            zeile(QStringLiteral("ESCAPE Kundenauftrag"), {sum[2], sum[3], sum[4]}, 2, false);
            if (ggwDa)
                sum[2] = ggw(22), sum[3] = ggw(29), sum[4] = ggw(36);
            zeile(QStringLiteral("Fachgespräch"), {sum[2], sum[3], sum[4]}, 0, false);
            // The stored Kundenauftrag sums are already weighted by their share; only the
            // Fachgespräch takes its weight here, as the capture shows a kept area.
            if (ggwDa)
                for (int k = 0; k < 3; ++k)
                    sum[static_cast<size_t>(2 + k)] = roundCommercial(
                        ggw(1 + 7 * k) + sum[static_cast<size_t>(2 + k)] * l_.fgAnteil_, 2);
        } else {
            if (ggwDa) {
                for (int k = 0; k < 3; ++k)
                    sum[static_cast<size_t>(2 + k)] = ggw(21 * g_ + 1 + 7 * k);
                zeile(QStringLiteral("Werte vorherige Prüfung"), {sum[2], sum[3], sum[4]}, 0, true);
            }
            if (hatT_) {
                std::array<double, 3> m{};
                for (int k = 0; k < 3; ++k) {
                    m[static_cast<size_t>(k)] = ain_.wert(16 + k);
                    sum[static_cast<size_t>(2 + k)] = roundCommercial(
                        (sum[static_cast<size_t>(2 + k)] * 2 + m[static_cast<size_t>(k)]) / 3, 2);
                }
                zeile(QStringLiteral("mündlich"), m, 0, false);
            }
        }
    }

    // "Gruppe bewertet ..%" with the weighted sum and percentage.
    void ergebniszeile()
    {
        fett40();
        const QString w =
            teil2_ && g_ == 4 && l_.wiso_ ? QString() : formatPlain(roundCommercial(gewicht_, 3));
        text(kTitelX1, kTitelX2, y_, 1,
             QStringLiteral("Gruppe bewertet ") + w + QStringLiteral("%"));
        psum(y_, nt(roundCommercial(sum_[0], 2)));
        proz(y_, nt(roundCommercial(sum_[1], 2)));
        if (uebernommen_ && (g_ == 1 || hatT_))
            for (int k = 1; k <= 3; ++k)
                pruefer(k, y_, nt(sum_[static_cast<size_t>(1 + k)]));
        y_ += 50;
    }
};

void Ergebnisliste::gruppenblock(Tabelle& t, int g)
{
    Gruppenblock(*this, t, g).drucke();
}

} // namespace edk::printing

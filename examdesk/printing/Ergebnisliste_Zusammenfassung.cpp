// The result list's summary "Zusammenfassung und Benotung" with the credits and, for Teil 2,
// the overall result and the verdict.
#include "examdesk/printing/Ergebnisliste.h"

#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"

namespace edk::printing
{

void Ergebnisliste::zusammenfassung(Tabelle& t)
{
    const bool teil2 = a_.teil2;
    const int groups = teil2 ? 4 : 5;
    const int lH = lineHeight(ps_.SG2);
    auto m = [&](int r, int c) { return matrix_(r, c); };
    auto zz = [&](int x1, int x2, int y, const QString& s) { text(x1, x2, y, 1, s); };
    auto rg = [&](int g) { return teil2 && g == 1 ? 10 : 2 * g; };
    auto tg = [&](int g) { return teil2 && g == 1 ? 10 : 2 * g - 1; };
    const QString t2 = formatPlain(gs_.wichtungT2);
    const QString t1 = formatPlain(gs_.wichtungT1);

    if (y_ + 600 >= fussY_)
        y_ = neueSeite();
    font(ps_.SG2, true);
    zz(0, 1200, y_, QStringLiteral("Zusammenfassung und Benotung"));
    y_ += 2 * lH;
    const struct {
        int x1, x2;
        const char* s;
    } head[] = {{550, 670, "P1"},          {680, 800, "P2"},         {810, 930, "P3"},
                {1000, 1195, "bw.Punkte"}, {1200, 1395, "max.Pkt."}, {1400, 1595, "Bew.%"},
                {1600, 1795, "Note"}};
    for (const auto& h : head)
        zz(h.x1, h.x2, y_, QString::fromUtf8(h.s));
    for (int g = 1; g <= groups; ++g) {
        const int y = y_ + 50 * g;
        const auto& s = summen_[static_cast<size_t>(g - 1)];
        if (!(teil2 && g == 4 && wiso_))
            zz(0, 540, y, nt(m(rg(g), 16)) + QStringLiteral(" % ") + m(tg(g), 1));
        if (teil2 && g == 2)
            doc_->GDI_LINE(0, y_ + 90, kRechterRand, y_ + 90);
        for (int k = 0; k < 3; ++k)
            zz(550 + 130 * k, 670 + 130 * k, y, nt(s[static_cast<size_t>(2 + k)]));
    }
    for (int g = 1; g <= groups; ++g) {
        const int y = y_ + 50 * g;
        if (teil2 && g == 4 && wiso_)
            matrix_.setzeText(8, 16, QStringLiteral("0"));
        const auto& s = summen_[static_cast<size_t>(g - 1)];
        zz(1000, 1195, y, nt(roundCommercial(s[0], 2)));
        zz(1200, 1395, y, nt(toDouble(m(rg(g), 16)) * 3));
        zz(1400, 1595, y, nt(m(rg(g), 12), 2));
        zz(1600, 1795, y, m(rg(g), 13));
        if (teil2 && g == 4) {
            y_ += 50;
            const int yb = y_ + 200;
            zz(0, 540, yb, QStringLiteral("Summe Block 2"));
            zz(1000, 1195, yb, nt(m(9, 5), 3));
            zz(1200, 1395, yb, nt(toDouble(m(9, 16)) * 3));
            zz(1400, 1595, yb, nt(m(9, 12), 2));
            zz(1600, 1795, yb, m(9, 13));
        }
    }
    y_ += teil2 ? 250 : 300;
    y_ += 10;
    doc_->GDI_LINE(0, y_, kRechterRand, y_);
    y_ += 10;
    summen_ = {};
    if (teil2) {
        zz(160, 995, y_, QStringLiteral("Summe bew.Punkte KA + Block2 "));
        zz(1000, 1195, y_, nt(m(11, 10), 3));
    } else {
        zz(160, 995, y_,
           QStringLiteral("Summe bew.Punkte ") + nt(m(11, 11)) + QStringLiteral("/ % / Note"));
        zz(1000, 1195, y_, nt(m(11, 10), 2));
    }
    zz(1200, 1395, y_, nt(m(11, 11)));
    zz(1400, 1595, y_, nt(m(11, 12), 2));
    zz(1600, 1795, y_, m(11, 13));
    const QString pp = t.text(QStringLiteral("PP"));
    if (teil2) {
        y_ += 50;
        zz(160, 1400, y_,
           QStringLiteral("Wichtung KA + Block2  (") + nt(m(10, 12), 2) + QStringLiteral(" x ") +
               nt(m(10, 16)) + QStringLiteral(" / ") + t2 + QStringLiteral(")") +
               QStringLiteral(" + (") + nt(m(9, 12), 2) + QStringLiteral(" x ") +
               nt(gs_.wichtungT2 - toDouble(m(10, 16))) + QStringLiteral(" / ") + t2 +
               QStringLiteral(") = "));
        if (wiso_)
            zz(1200, 1395, y_, QStringLiteral("(") + nt(m(11, 5), 2) + QStringLiteral(")"));
        zz(1400, 1500, y_, nt(toDouble(m(9, 4)) + toDouble(m(11, 5)), 2));
        y_ += 50;
        zz(160, 995, y_, QStringLiteral("Anrechnung zur Gesellenprüfung "));
        QString s = nt(m(11, 3), 2) + QStringLiteral(" bei ") + t2 + QStringLiteral(" %");
        if (wiso_)
            s +=
                QStringLiteral(" > (") + nt(m(11, 4)) + QStringLiteral(" / 0,9) weil WiSo befreit");
        zz(1000, 1800, y_, s);
        y_ += 50;
        zz(160, 995, y_, QStringLiteral("Anrechnung zur Gesellenprüfung aus Teil 1 "));
        if (!teil1Ergebnis(t)) {
            // Without a result of Teil 1 the examination is not decided: no total, no grade,
            // no verdict.
            zz(1000, 1800, y_, QStringLiteral("kein Ergebnis"));
            y_ = roomFor(y_, 50 + lH, fussY_, [this] { return neueSeite(); });
            font(ps_.SG2, true);
            y_ += 50;
            zz(160, 1800, y_, ohneTeil1KeinGesamtergebnis());
            return;
        }
        s = nt(anrechnungTeil1(t), 2) + QStringLiteral(" bei ") + t1 + QStringLiteral(" %");
        if (wiso_)
            s += QStringLiteral(" > (") + nt(pp) + QStringLiteral(" / 0,9) weil WiSo befreit");
        zz(1000, 1800, y_, s);
    } else {
        y_ += 50;
        zz(160, 995, y_, QStringLiteral("Anrechnung zur Gesellenprüfung "));
        zz(1000, 1400, y_,
           nt(m(11, 3), 2) + QStringLiteral(" Punkte bei ") + nt(toDouble(m(11, 2)) * 100, 1) +
               QStringLiteral(" %"));
        return;
    }

    // The verdict on the values the matrix decided on: the points and maxima of the current
    // attempt, mapped as the Teil-2 capture maps its panel (ergebniswerteDesVersuchs). The line
    // on a failed examination despite its grade points to it ("siehe Folgetext"), so it follows
    // that verdict and not the stored pass flag, which an older save may have left behind.
    ErgebnisOptionen o;
    o.quiet = true;
    o.wisoBefreit = wiso_;
    o.wichtungKundenauftrag = gewichtKundenauftrag_;
    o.displayNull = gs_.displayNull;
    const ErgebnisAntwort verdict = ERGEBNIS(context_, owner_, matrix_.ergebniswerte, o);
    const QString note = m(13, 13);
    const bool trotzNoteNicht = !verdict.bestanden && toDouble(note) < 5;
    // The overall result's lines (with the line on a failed examination despite its grade) one
    // step below each other, on a new page when the last would run past the foot.
    y_ = roomFor(y_, 50 * (trotzNoteNicht ? 3 : 2) + lH, fussY_, [this] { return neueSeite(); });
    font(ps_.SG2, true);
    y_ += 50;
    zz(160, 995, y_, QStringLiteral("Gesamtergebnis der Gesellenprüfung "));
    zz(1000, 1400, y_, nt(m(13, 12), 2) + QStringLiteral(" bei 100 %"));
    y_ += 50;
    zz(160, 995, y_, QStringLiteral("Gesamt-Note der Gesellenprüfung "));
    zz(1000, 1400, y_, note);
    if (trotzNoteNicht) {
        y_ += 50;
        doc_->TXT_GERICHTET(
            y_, 3,
            QStringLiteral("obwohl Gesamtnote ") + note +
                QStringLiteral(" ist die Prüfung nicht bestanden, siehe Folgetext."));
    }
    y_ += 50;
    const QString& urteil = verdict.text;
    // Every line of the verdict is printed, wrapped between words at the width of the page; the
    // wrapped lines and the blank line above them count in the page-break test, so the last line
    // ends above the foot.
    font(ps_.SG2, true);
    const QStringList zeilen = wrapToWidth(*doc_, urteil, breite_);
    y_ = roomFor(y_, 50 * (zeilen.size() + 1) + lH, fussY_, [this] { return neueSeite(); });
    font(ps_.SG2, true);
    y_ += 50;
    for (int i = 0; i < zeilen.size(); ++i)
        doc_->TXT_GERICHTET(y_ + 50 * (i + 1), 1, zeilen[i]);
    y_ += 50 * zeilen.size();
}

} // namespace edk::printing

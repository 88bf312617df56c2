#include "examdesk/candidates/Wiederholung.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"

#include <algorithm>

namespace edk::candidates
{

Markierung RECHNE(const std::array<QString, 4>& noten)
{
    Markierung m;
    for (int i = 0; i < 3; ++i)
        m.rot[size_t(i)] = zahlWert(noten[size_t(i)]) > 4;
    const double wiso = zahlWert(noten[3]);
    m.wisoFrei = wiso == 0;
    m.rot[3] = wiso > 4;
    return m;
}

bool CONTROLCHANGE(WhModus m, const QString& pnr2, const QString& pnr1, const Bereiche& ticked)
{
    const bool area = ticked[0] || ticked[1] || ticked[2] || ticked[3];
    switch (m) {
    case WhModus::Teil1:
        return !pnr1.isEmpty();
    case WhModus::Teil2:
        return !pnr2.isEmpty() && area;
    case WhModus::Beide:
        return !pnr2.isEmpty() && !pnr1.isEmpty() && area;
    default:
        return false;
    }
}

PersnrNeu naechstePersnr(const WhVorgaenger& v, const WhEingabe& e)
{
    PersnrNeu r;
    // The new attempt's time index names its place in the chain behind the chain's 22 characters,
    // as the chain check writes it: a copied "_00" would be a correction that check proposes for
    // every repeat. A previous record without a whole time index passes its value on.
    r.tindexKopiert = v.tindex.trimmed().size() < 22;
    const QString p = v.persnr.trimmed();
    if (p.isEmpty()) {
        // A record without person number gets the form of a new record, numbered by the
        // repetition.
        r.persnr =
            QStringLiteral("A") + v.avnr.trimmed() + QLatin1Char('_') +
            QString::number(int(leadingNumber(e.wiederholung))).rightJustified(3, QLatin1Char('0'));
        return r;
    }
    const int us = p.lastIndexOf(QLatin1Char('_'));
    if (QStringLiteral("ACDFOX").contains(p.at(0))) {
        if (us < 0) {
            r.persnr = p.left(p.size() - 1) + QLatin1Char('1');
        } else {
            // The sequence number keeps its width: 009 becomes 010, not 0010.
            const QString tail = p.mid(us + 1);
            const QString next = QString::number(int(leadingNumber(tail)) + 1);
            r.persnr = p.left(us + 1) +
                       next.rightJustified(std::max<int>(3, tail.size()), QLatin1Char('0'));
        }
        return r;
    }
    r.tindexKopiert = false;
    r.persnr = p;
    if (us >= 0 && p.mid(us + 1).trimmed() != e.pruefung) {
        r.hinweis = QStringLiteral("Mit ESCAPE wurde die neue Prüfungsnummer ") + e.pruefung +
                    QStringLiteral(" übergeben.") + kCrLf +
                    QStringLiteral("Die alte Prüfungsnummer ") + p.mid(us + 1).trimmed() +
                    QStringLiteral(" wird überschrieben !");
        r.persnr = p.left(us + 1) + e.pruefung;
    }
    return r;
}

WhAenderung neuerWiederholer(const WhVorgaenger& v, const WhEingabe& e)
{
    WhAenderung a;
    const PersnrNeu p = naechstePersnr(v, e);
    a.texte[QStringLiteral("PERSNR")] = p.persnr;
    a.persnrHinweis = p.hinweis;
    // The chain numbers its records from 00 (the first attempt) on, as the chain check does:
    // the new record's place, counted from 1, less one.
    if (!p.tindexKopiert)
        a.texte[QStringLiteral("TINDEX")] =
            v.tindex.left(22) + QLatin1Char('_') +
            QString::number(std::max(0, e.folge - 1)).rightJustified(2, QLatin1Char('0'));
    const bool t1 = e.modus == WhModus::Teil1 || e.modus == WhModus::Beide;
    const bool t2 = e.modus == WhModus::Teil2 || e.modus == WhModus::Beide;
    if (t1) {
        a.texte[QStringLiteral("JAHR")] = e.neuerZeitraum;
        a.texte[QStringLiteral("PGRP")] = e.grp1;
        a.texte[QStringLiteral("PNR")] = e.pnr1;
        // Nothing of the repeated attempt may count again: its credit PP, its percentage PP100,
        // its weighted sums GGW and the Teil-1 tail of G5_G (weight, credit, grade from 66 on)
        // go with its points.
        for (const char* f : {"P1", "P2", "P3", "G1", "G2", "G3", "G4", "G5", "PP", "PP100", "GGW"})
            a.texte[QLatin1String(f)] = QString();
    }
    // Positions 1-5 hold the Teil-1 tab pages, 6-9 the Teil-2 areas.
    QString anford = v.anford.leftJustified(9, QLatin1Char(' '), true);
    if (t1)
        anford.replace(0, 5, QString(5, QLatin1Char(' ')));
    const QString g5G = t1 ? v.g5G.left(65) : v.g5G;
    if (t1 && !t2)
        a.texte[QStringLiteral("G5_G")] = g5G;
    if (t2) {
        a.texte[QStringLiteral("JAHR_G")] = e.neuerZeitraum;
        a.texte[QStringLiteral("PGRP_G")] = e.grp2;
        a.texte[QStringLiteral("PNR_G")] = e.pnr2;
        for (const char* f : {"P1_G", "P2_G", "P3_G"})
            a.texte[QLatin1String(f)] = QString();
        QString flags = QStringLiteral("1111");
        const char* areas[] = {"G1_G", "G2_G", "G3_G"};
        for (int i = 0; i < 3; ++i)
            if (e.ticked[size_t(i)]) {
                a.texte[QLatin1String(areas[i])] = QString();
                flags[i] = QLatin1Char(' ');
            }
        // An exempt WiSo area (G4_G beginning with "F") is kept and counts as taken over.
        if (e.ticked[3] && !v.g4G.startsWith(QLatin1Char('F'))) {
            a.texte[QStringLiteral("G4_G")] = QString();
            flags[3] = QLatin1Char(' ');
        }
        a.texte[QStringLiteral("PP_G")] = QString();
        a.texte[QStringLiteral("G5_G")] = flags + g5G.mid(4);
        for (int i = 0; i < 4; ++i)
            if (flags[i] == QLatin1Char(' '))
                anford[5 + i] = QLatin1Char(' ');
    }
    a.texte[QStringLiteral("ANFORD")] = anford.trimmed().isEmpty() ? QString() : anford;
    a.texte[QStringLiteral("VPJAHR")] = e.modus == WhModus::Teil1 ? v.jahr : v.jahrG;
    a.vrecno = v.recno;
    a.logik[QStringLiteral("ZU1")] = e.modus == WhModus::Teil2;
    a.logik[QStringLiteral("ZU2")] = e.modus == WhModus::Teil1;
    const QString digit = e.modus == WhModus::Teil1   ? QStringLiteral("1")
                          : e.modus == WhModus::Teil2 ? QStringLiteral("2")
                                                      : QStringLiteral("3");
    a.texte[QStringLiteral("WH")] = digit + e.wiederholung;
    return a;
}

QString prognoseText(const QString& t1Stored, const QString& t2Stored, const QString& kundenauftrag,
                     double wichtungT1, double wichtungT2, const Bereiche& ticked,
                     const std::array<QString, 3>& notenBlock2)
{
    // The texts as shown (PP as stored keeps the blanks of its field).
    const QString t1Text = t1Stored.trimmed(), t2Text = t2Stored.trimmed();
    const double t1 = zahlWert(t1Text), t2 = zahlWert(t2Text);
    const double l1 = 50 * wichtungT1 / 100, l2 = 50 * wichtungT2 / 100;
    const bool area = ticked[0] || ticked[1] || ticked[2] || ticked[3];
    QString s =
        QStringLiteral("Die Prognose-Methode wird künftig weiter ausgebaut !") + kCrLf + kCrLf;
    if (t1 >= l1) {
        s += QStringLiteral("Die Teil1-Prüfung kann nicht wiederholt werden, da mit ") + t1Text +
             QStringLiteral(" Punkten gleich/größer 50% erreicht.") + kCrLf;
    } else if (!area) {
        s += QStringLiteral("Die Teil1-Prüfung muss wiederholt werden, da mit ") + t1Text +
             QStringLiteral(" Punkten weniger als 50% erreicht und die Teil2-Prüfung bestanden "
                            "ist.") +
             kCrLf;
    } else {
        s +=
            QStringLiteral("Die Teil1-Prüfung kann wiederholt werden, da mit ") + t1Text +
            QStringLiteral(" Punkten weniger als 50% erreicht.") + kCrLf +
            QStringLiteral("Auf die Wiederholung kann verzichtet werden, wenn im Teil2 mehr als ") +
            QString::number(l2 + l1 - t1, 'f', 2)
                .replace(QLatin1Char('.'), QLatin1Char(','))
                .rightJustified(6) +
            QStringLiteral(" Punkte erreicht werden.") + kCrLf;
    }
    if (t2 >= l2 && !area) {
        s += QStringLiteral("Die Teil2-Prüfung kann nicht wiederholt werden, da mit ") + t2Text +
             QStringLiteral(" Punkten gleich/größer 50% erreicht wurde.") + kCrLf;
    } else if (area) {
        if (ticked[0])
            s += QStringLiteral("Der Kundenauftrag muss wiederholt werden, da mit ") +
                 kundenauftrag.trimmed() +
                 QStringLiteral(" Punkten weniger als 50% erreicht wurde.") + kCrLf;
        if (ticked[1] || ticked[2] || ticked[3]) {
            s +=
                QStringLiteral("Die markierten Teil2-Block2-Prüfungsteile können/müssen wiederholt "
                               "werden,");
            const QString joined = notenBlock2[0] + notenBlock2[1] + notenBlock2[2];
            const int fives = int(joined.count(QLatin1Char('5')));
            const int sixes = int(joined.count(QLatin1Char('6')));
            if (fives)
                s += QStringLiteral(" die Note 5 ist ") + QString::number(fives) +
                     QStringLiteral(" mal");
            if (sixes)
                s += (fives ? QStringLiteral(",") : QString()) +
                     QStringLiteral(" die Note 6 ist ") + QString::number(sixes) +
                     QStringLiteral(" mal");
            s += QStringLiteral(" vorhanden.") + kCrLf;
        }
    }
    return s;
}

} // namespace edk::candidates

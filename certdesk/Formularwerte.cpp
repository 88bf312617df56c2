#include "certdesk/Formularwerte.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"

namespace edk::certdesk
{

namespace
{

const QString kBlank = QStringLiteral(" ");

// Words joined by one blank and lines joined by a line break; an empty part leaves neither a
// double blank nor an empty line behind.
QString verbinde(const QStringList& teile, const QString& trenner)
{
    QStringList voll;
    for (const QString& t : teile)
        if (!t.trimmed().isEmpty())
            voll << t.trimmed();
    return voll.join(trenner);
}
QString wortfolge(const QStringList& teile)
{
    return verbinde(teile, kBlank);
}
QString zeilenfolge(const QStringList& teile)
{
    return verbinde(teile, kCrLf);
}

// Reads the record and the matrix for one form and writes the pairs.
class Liste
{
  public:
    explicit Liste(const Formulardaten& d) : d_(d) {}

    QString feld(const char* name) const
    {
        return d_.satz.text(QString::fromLatin1(name)).trimmed();
    }
    QString zelle(int r, int c) const
    {
        if (r < 1 || static_cast<size_t>(r) > d_.matrix.zeilen.size() || c < 1 || c > 16)
            return kBlank;
        return d_.matrix(r, c);
    }
    double zahl(int r, int c) const { return toDouble(zelle(r, c)); }

    void add(const QString& name, const QString& wert) { liste_.push_back({name, wert}); }
    void add(Wertepaar paar) { liste_.push_back(std::move(paar)); }
    void add(const char* name, const QString& wert) { add(QString::fromLatin1(name), wert); }

    Werteliste fertig() { return std::move(liste_); }

    // The number forms.
    static QString dez2(double v) { return NULLTRIM(Number(v), false, 2); }
    static QString ganz(double v) { return NULLTRIM(Number(v), false, 0); }
    static QString gerundet(double v) { return formatFixed(v, 2); }
    // A number first written with two decimals, then without the trailing zeros.
    static QString kurz(double v) { return NULLTRIM(Number(roundCommercial(v, 2)), false, 0); }

    QString datum(const char* name) const
    {
        const QDate date = readDate(d_.satz.text(QString::fromLatin1(name)).trimmed());
        return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
    }

    QString berufName() const
    {
        bool ok = false;
        const int code = d_.beruf.trimmed().toInt(&ok);
        return ok && code >= 1 && code <= d_.berufNamen.size() ? d_.berufNamen[code - 1]
                                                               : QString();
    }
    bool fuerBeruf() const
    {
        const QString code = d_.beruf.trimmed();
        return !code.isEmpty() && QStringLiteral("78").contains(code);
    }
    QString berufAnfang() const
    {
        const QString anrede = feld("ANREDE").toUpper();
        const QString endung = anrede.contains(QLatin1String("HERR"))   ? QString()
                               : anrede.contains(QLatin1String("FRAU")) ? QStringLiteral("in")
                                                                        : QStringLiteral("/-in");
        return QStringLiteral("Elektroniker") + endung;
    }
    // The certificate's trade text breaks the line after the job title.
    QString berufZeugnis() const
    {
        return berufAnfang() + kCrLf +
               wortfolge({fuerBeruf() ? QStringLiteral("für") : QStringLiteral("Fachrichtung:"),
                          berufName()});
    }
    QString berufNiederschrift() const
    {
        return wortfolge({berufAnfang(),
                          fuerBeruf() ? QStringLiteral("für") : QStringLiteral("Fachrichtung:"),
                          berufName()});
    }
    QString adresse() const
    {
        return zeilenfolge(
            {feld("ANREDE"), feld("NAME"), feld("STRASSE"), wortfolge({feld("PLZ"), feld("ORT")})});
    }
    QString firma() const
    {
        return zeilenfolge({feld("FIRMA"), feld("FIRMA2"), feld("FINH"), feld("FSTRASSE"),
                            wortfolge({feld("FPLZ"), feld("FORT")})});
    }
    QString zeitraum() const { return zeitraumText(feld(d_.teil2 ? "JAHR_G" : "JAHR")); }

    // The weighted lines of group `g` whose row `r` sums them up, one text line each: their
    // designation and share (BZr), the points of examiners 1 to 3 (LP1r, LP2r, LP3r) and their
    // sum (LSr), so that a template shows every line with its own points beside the area's
    // row. Templates without these bookmarks keep their own rows.
    void aufgabenzeilen(int r, int g)
    {
        const auto gruppe = static_cast<size_t>(g);
        const QString zeile = QString::number(r);
        add({QStringLiteral("BZ") + zeile, d_.matrix.teilbereiche[gruppe].join(kCrLf), true});
        const std::vector<std::array<double, 3>>& zeilen = d_.matrix.teilbereichPunkte[gruppe];
        QStringList summen;
        for (const std::array<double, 3>& p : zeilen)
            summen << dez2(p[0] + p[1] + p[2]);
        for (size_t j = 0; j < 3; ++j) {
            QStringList punkte;
            for (const std::array<double, 3>& p : zeilen)
                punkte << dez2(p[j]);
            add({QStringLiteral("LP") + QString::number(j + 1) + zeile, punkte.join(kCrLf), true});
        }
        add({QStringLiteral("LS") + zeile, summen.join(kCrLf), true});
    }

    // Each Teil-1 area's name (BEREICH1 to BEREICH5): the group title of its first matrix row,
    // the same on the minutes and the certificate. Templates without these bookmarks keep their
    // own texts.
    void bereichsnamen()
    {
        for (int i = 1; i <= 5; ++i)
            add({QStringLiteral("BEREICH") + QString::number(i), zelle(2 * i - 1, 1).trimmed(),
                 true});
    }

    const Formulardaten& d_;

  private:
    Werteliste liste_;
};

QString nr(int n)
{
    return QString::number(n);
}

} // namespace

QString zeitraumText(const QString& jahrIn)
{
    const QString jahr = jahrIn.trimmed();
    return (jahr.right(2).toUpper() == QLatin1String("SO") ? QStringLiteral("Sommer")
                                                           : QStringLiteral("Winter")) +
           QLatin1Char(' ') + jahr.left(4);
}

QString wiederholungText(const QString& whIn)
{
    const QString wh = whIn.trimmed();
    if (wh.isEmpty())
        return kBlank;
    const QChar teil = wh.front();
    return QString(wh.back()) + QStringLiteral(". Wiederholungsprüfung Teil ") +
           (teil == QLatin1Char('3') ? QStringLiteral("1 und 2") : QString(teil));
}

QString matrixZeitraum(int jahr, bool winter)
{
    return QString::number(jahr) + (winter ? QStringLiteral("WI") : QStringLiteral("SO"));
}

Werteliste zeugnisWerte(const Formulardaten& d)
{
    Liste l(d);
    if (d.teil2) {
        l.add("BERUF", l.berufZeugnis());
        if (d.bestanden)
            l.add("AZUBI",
                  wortfolge({l.feld("ANREDE"), DREHNAME(l.feld("NAME"), QStringLiteral(","))}));
        else
            l.add("AZUBI", l.adresse());
        l.add("GEBDATUM", l.datum("GEBDATUM"));
        if (d.bestanden)
            l.add("NOTE0", l.zelle(13, 14));
        else
            l.add("FIRMA", l.firma());
        l.add("PT1", VORKOMMA(l.zelle(12, 12)));
        l.add("NOTET1", l.zelle(12, 14));
        l.add("PT2", VORKOMMA(l.zelle(11, 12)));
        l.add("NOTET2", l.zelle(11, 14));
        if (!d.bestanden) {
            l.add("XT1", l.zelle(12, 15));
            l.add("XT2", l.zelle(11, 15));
        }
        // The Kundenauftrag (row 10), then the areas 2 to 4 (rows 4, 6, 8).
        for (int i = 1; i <= 4; ++i) {
            const int r = i == 1 ? 10 : 2 * i;
            l.add(QStringLiteral("P") + nr(i), VORKOMMA(l.zelle(r, 12)));
            l.add(QStringLiteral("NOTE") + nr(i), l.zelle(r, 14));
            if (!d.bestanden)
                l.add(QStringLiteral("X") + nr(i), l.zelle(r, 15));
        }
        return l.fertig();
    }
    l.add("BERUF", l.berufZeugnis());
    l.add("FIRMA", l.firma());
    l.add("AZUBI", l.adresse());
    l.add("GEBDATUM", l.datum("GEBDATUM"));
    l.add("AVNR", l.feld("AVNR"));
    l.add("ZEIT", l.zeitraum());
    l.bereichsnamen();
    for (int i = 1; i <= 5; ++i)
        l.add(QStringLiteral("NOTE") + nr(i), l.zelle(2 * i, 14));
    const QString prozent = Liste::kurz(l.zahl(11, 12));
    l.add("P100a", prozent);
    l.add("NOTEG", l.zelle(11, 14));
    l.add("P100b", prozent);
    l.add("PN", Liste::kurz(l.zahl(11, 3)));
    const QString gewicht = Liste::kurz(l.zahl(11, 2) * 100);
    l.add("WI", gewicht);
    l.add("PT1", gewicht);
    l.add("PT2", Liste::kurz((1 - l.zahl(11, 2)) * 100));
    return l.fertig();
}

Werteliste niederschriftWerte(const Formulardaten& d)
{
    Liste l(d);
    const QString beruf = l.berufNiederschrift();
    l.add("BERUF", beruf);
    l.add("FIRMA", l.firma());
    l.add("BERUF1", QString(beruf).replace(kCrLf, kBlank));
    l.add("AZUBI", l.adresse());
    l.add("GEBDATUM", l.datum("GEBDATUM"));
    l.add("LVDATUM", l.datum("LZ1DATUM"));
    l.add("LBDATUM", l.datum("LZ2DATUM"));
    l.add("AVNR", l.feld("AVNR"));
    l.add("WH", wiederholungText(l.feld("WH")));
    l.add("ZEIT", l.zeitraum());

    const auto dez2 = [&](int r, int c) { return Liste::dez2(l.zahl(r, c)); };
    if (d.teil2) {
        const bool ok = d.bestanden;
        l.add("SP12", dez2(12, 12));
        l.add("W12", l.zelle(12, 16));
        l.add("PP12", dez2(12, 3));
        l.add("N12", l.zelle(12, 13));
        // Teil 1 is marked when it is graded at least "ausreichend" (1 to 4); a part without a
        // grade (no points) is not.
        const double noteTeil1 = l.zahl(12, 13);
        l.add("X12", ok || noteTeil1 < 1 || noteTeil1 > 4 ? kBlank : QStringLiteral("X"));
        for (int j = 1; j <= 3; ++j)
            for (int zeile = 1; zeile <= 2; ++zeile)
                l.add(QStringLiteral("P") + nr(j) + nr(zeile), dez2(zeile, j + 1));
        for (int zeile = 1; zeile <= 2; ++zeile) {
            l.add(QStringLiteral("S") + nr(zeile), dez2(zeile, 5));
            l.add(QStringLiteral("F") + nr(zeile), dez2(zeile, 6));
            l.add(QStringLiteral("SF") + nr(zeile), dez2(zeile, 7));
            l.add(QStringLiteral("N") + nr(zeile), l.zelle(zeile, 13));
        }
        l.add("SFK", Liste::dez2(l.zahl(1, 7) + l.zahl(2, 7)));
        l.add("SP10", dez2(10, 12));
        l.add("W10", l.zelle(10, 16));
        l.add("PP10", Liste::dez2(l.zahl(10, 16) * l.zahl(10, 12) / 100));
        l.add("N10", l.zelle(10, 13));
        l.add("X10", ok ? kBlank : l.zelle(10, 15));
        for (int r = 3; r <= 7; r += 2) {
            const int s = r + 1;
            for (int j = 1; j <= 3; ++j) {
                l.add(QStringLiteral("P") + nr(j) + nr(r), dez2(r, j + 1));
                l.add(QStringLiteral("P") + nr(j) + nr(s), dez2(s, j + 1));
            }
            for (int zeile : {r, s}) {
                l.add(QStringLiteral("S") + nr(zeile), dez2(zeile, 5));
                l.add(QStringLiteral("F") + nr(zeile), dez2(zeile, 6));
                l.add(QStringLiteral("SF") + nr(zeile), dez2(zeile, 7));
            }
            l.add(QStringLiteral("P") + nr(s), dez2(s, 12));
            l.add(QStringLiteral("W") + nr(s), l.zelle(s, 16));
            const double anteil = l.zahl(s, 16) * l.zahl(s, 12) / 100;
            l.add(QStringLiteral("PP") + nr(s), anteil == 0 ? kBlank : Liste::dez2(anteil));
            l.add(QStringLiteral("N") + nr(s), l.zelle(s, 13));
            l.add(QStringLiteral("X") + nr(s), ok ? kBlank : l.zelle(s, 15));
        }
        l.add("P9", dez2(9, 12));
        l.add("W9", l.zelle(9, 16));
        l.add("PP9", Liste::dez2(l.zahl(9, 16) * l.zahl(9, 12) / 100));
        l.add("N9", l.zelle(9, 13));
        // The percentage of Teil 2 is the matrix's, as the certificate and the result table
        // give it: the points of the areas that count over their maxima. Its weight is that of
        // those areas, so that the row reads percentage times weight (divided by 0.9 for a
        // candidate exempt from WiSo, as the note below says) and gives the credited points.
        const bool wisoBefreit = l.feld("G4_G").startsWith(QLatin1Char('F'));
        l.add("SP11", dez2(11, 12));
        l.add("W11", Liste::ganz(l.zahl(11, 16) - (wisoBefreit ? l.zahl(8, 16) : 0.0)));
        l.add("PP11", dez2(11, 3));
        // The grade of Teil 2 in the same form for every candidate: whether the examination is
        // passed stands in the rows below ("N13", "X", "Y").
        l.add("N11", l.zelle(11, 13));
        l.add("PP13", dez2(13, 12));
        l.add("N13", ok ? l.zelle(13, 13) : QStringLiteral("nicht bestanden"));
        l.add("WiSo", wisoBefreit
                          ? QStringLiteral("Hinweis: Ergebnis-Punkte von T1 und T2 wurden durch "
                                           "0,9 dividiert, da WISO befreit")
                          : kBlank);
        l.add("X", ok ? QStringLiteral("X") : kBlank);
        l.add("Y", ok ? kBlank : QStringLiteral("X"));
        // The lines the written row of each area 2 to 4 sums up.
        for (int r = 3; r <= 7; r += 2)
            l.aufgabenzeilen(r, (r + 1) / 2);
        return l.fertig();
    }

    for (int i = 1; i <= 5; ++i) {
        const int a = 2 * i - 1;
        const int b = 2 * i;
        // Groups with a talk phase weigh the task and the talk with the talk's factor.
        const bool ohneFaktor = l.zelle(b, 6).trimmed().isEmpty();
        const double faktor = l.zahl(b, 6);
        for (int c = 2; c <= 4; ++c)
            l.add(QStringLiteral("P") + nr(c - 1) + nr(i),
                  ohneFaktor
                      ? l.zelle(a, c)
                      : Liste::gerundet((l.zahl(a, c) + l.zahl(b, c) * faktor) / (faktor + 1)));
        l.add(QStringLiteral("S") + nr(i),
              Liste::gerundet((l.zahl(a, 7) + l.zahl(b, 7)) / (ohneFaktor ? 1 : faktor + 1)));
        l.add(QStringLiteral("F") + nr(i), dez2(b, 9));
        l.add(QStringLiteral("SF") + nr(i), dez2(b, 10));
        l.add(QStringLiteral("M") + nr(i), Liste::ganz(l.zahl(b, 11)));
        l.add(QStringLiteral("XP") + nr(i), dez2(b, 12));
        l.add(QStringLiteral("N") + nr(i), l.zelle(b, 13));
    }
    l.add("SF6", dez2(11, 10));
    l.add("M6", Liste::ganz(l.zahl(11, 11)));
    l.add("XP6", dez2(11, 12));
    l.add("FA6", QStringLiteral("1,00"));
    l.add("WP6", dez2(11, 12));
    l.add("MP6", QStringLiteral("100"));
    l.add("N6", l.zelle(11, 13));
    l.add("WP7", dez2(11, 12));
    l.add("MP7", QStringLiteral("100"));
    l.add("N7", l.zelle(11, 13));
    l.add("P100", dez2(11, 12));
    l.add("PN", dez2(11, 3));
    l.add("WI", Liste::dez2(l.zahl(11, 2) * 100));
    l.add("PT1", Liste::dez2(l.zahl(11, 2) * 100));
    l.add("PT2", Liste::dez2((1 - l.zahl(11, 2)) * 100));
    // Each area's name and the lines its row sums up, as in the Teil-2 minutes: an area of two
    // weighted lines shows both.
    l.bereichsnamen();
    for (int i = 1; i <= 5; ++i)
        l.aufgabenzeilen(2 * i - 1, i);
    return l.fertig();
}

namespace
{
Fehlmeldung meldung(const QString& caption, const QString& anfang, const QString& name)
{
    return {caption,
            anfang + name.trimmed() + QStringLiteral(" konnten nicht alle Werte übergeben werden."),
            name.trimmed()};
}
} // namespace

Fehlmeldung zeugnisFehlmeldung(const QString& name)
{
    return meldung(QStringLiteral("Zeugnisdruck"), QStringLiteral("An das Zeugnis für "), name);
}

Fehlmeldung niederschriftFehlmeldung(const QString& name)
{
    return meldung(QStringLiteral("Niederschriftdruck"),
                   QStringLiteral("An die Niederschrift für "), name);
}

Fehlmeldung formularFehlmeldung(const QString& name)
{
    return meldung(QStringLiteral("Formulardruck"), QStringLiteral("An das Formular für "), name);
}

} // namespace edk::certdesk

/*
 * Finds, reads, computes and writes task tables as plain text files. A period leads to a folder
 * and a file name; reading splits the text into header texts and task lines, zeilenAusDatei makes
 * rows of them, RECHNE fills the computed columns, and tabellenText with tabelleSchreiben turns
 * rows back into a file. Task lines as read keep their "W" in front, so column c of a row is
 * element c + 1 of a line. prueflingsdaten and verlorenBeimErsetzen compare an old and a new table
 * before one replaces the other.
 */
#include "examdesk/groups/Aufgabentabelle_Datei.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_DBF_Kopf.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/STRING_LES.h"
#include "examdesk/groups/Window_KONFIG.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace edk::groups
{

namespace
{

const QString kMarker = QStringLiteral("Liesmich.txt");
// tabellenText writes this heading and prueflingsdaten compares against it, so a changed text
// would no longer match the heading in existing files.
const QString kKopfSpalten = QStringLiteral("Nr;P1;P2;P3;%;Summe;P1%;P2%;P3%;Aufgabe");
constexpr int kMaxZeilenlaenge = 1000;

// The marker in any case. The usual spellings are probed directly, so that a folder of many
// tables is read through only when the marker is spelled otherwise or missing.
bool hatMarker(const QString& ordner)
{
    for (const char* name : {"Liesmich.txt", "Liesmich.Txt", "LIESMICH.TXT", "liesmich.txt"})
        if (QFileInfo(ordner + QLatin1String(name)).isFile())
            return true;
    if (!QFileInfo(ordner).isDir())
        return false;
    // The name filter ignores case unless QDir::CaseSensitive is given, so other spellings reach
    // the comparison; folders of that name do not count.
    QDirIterator it(ordner, {kMarker}, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(kMarker, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Short lines are allowed: a missing field reads as an empty text instead of an access past the
// end.
QString feld(const QStringList& linie, int i)
{
    return i < linie.size() ? linie.at(i) : QString();
}

// One line of a table: a header text ("T"), a task line ("W") or nothing.
void aufnehmen(GeleseneTabelle& t, const QString& linie)
{
    // The line must not be empty; both readers stop at an empty line before calling this. For
    // "T;Text" the first two characters are dropped and "Text" is kept.
    if (linie.at(0) == QLatin1Char('T'))
        t.texte << linie.mid(2);
    else if (linie.at(0) == QLatin1Char('W'))
        t.zeilen.push_back(STRING2ARRAY(linie));
}

// Weights of 100 / n as exact texts adding up to 100.
QStringList gewichte(int n)
{
    // Three decimals, the last row taking the remainder, so that any count adds up to 100.
    return aufgabenWichtungen(n, 3);
}

} // namespace

// Rounding comes first so that binary error cannot decide at the edge: three weights of 33.33 add
// up to 99.99 and pass. 100.0094 becomes 100.009 and passes, 100.0096 becomes 100.01 and fails.
bool imWichtungsband(double summe)
{
    const double s = roundCommercial(summe, 3);
    return s >= kWichtungMin && s <= kWichtungMax;
}

// "24SO" is checked as "2024SO"; the length test keeps a longer or shorter text from passing as a
// period. Trade code and short name are cleaned before they become parts of the path.
QString tabellenOrdner(edk::RunContext& context, const QString& kurzZeitraum)
{
    const QString period = QStringLiteral("20") + kurzZeitraum;
    if (kurzZeitraum.size() != 4 || !gueltigerZeitraum(period))
        return {};
    const QString basis =
        tables::dataPath(context) + period.toUpper() + QStringLiteral("/Tabellen/");
    const QString kurz = tables::cleanFolderPart(tables::TAB_BERUF(context));
    const QString code = tables::cleanFolderPart(tables::beruf(context));
    const QString erster = basis + code + QLatin1Char('_') + kurz + QLatin1Char('/');
    if (hatMarker(erster))
        return erster;
    // An empty short name would only lead to the base folder again, with a doubled separator.
    if (!kurz.isEmpty()) {
        const QString zweiter = basis + kurz + QLatin1Char('/');
        if (hatMarker(zweiter))
            return zweiter;
    }
    return basis;
}

// An invalid period stores an empty TabPath, replacing the folder set before.
QString TABPATHCONTROL(edk::RunContext& context, const QString& kurzZeitraum)
{
    const QString ordner = tabellenOrdner(context, kurzZeitraum);
    context.settings().TabPath = ordner;
    return ordner;
}

// Codes count from 1 and the list from 0, so code 3 reads entry 2; the range is checked before the
// access.
QString berufsName(const edk::RunContext& context)
{
    const int i = static_cast<int>(toDouble(tables::beruf(context)));
    return i >= 1 && i <= context.runTables().BERUFSLISTE.size()
               ? context.runTables().BERUFSLISTE.at(i - 1)
               : QString();
}

// Takes the last two characters as year and the first two as season without checking them;
// tabellenOrdner checks the period it is given.
QString kurzZeitraumAusTitel(const QString& titel)
{
    const QString t = titel.trimmed();
    return t.right(2) + t.left(2).toUpper();
}

QString tabellenDateiname(edk::RunContext& context, const QString& kurzZeitraum,
                          const QString& teilName, const QString& gruppenTitel,
                          const QString& unterbereich, const QString& endung,
                          tables::Umlaute umlaute)
{
    return tables::taskTableFileName(kurzZeitraum, tables::beruf(context), teilName, gruppenTitel,
                                     unterbereich, endung, umlaute);
}

// The first form found on the disk wins, so the order of taskTableNameForms decides between
// several existing files.
QString vorhandeneTabelle(const QString& pfad)
{
    for (const QString& form : tables::taskTableNameForms(pfad))
        if (QFileInfo::exists(form))
            return form;
    return pfad;
}

std::optional<GeleseneTabelle> TABELLELESEN(edk::RunContext& context, QWidget* owner,
                                            const QString& pfad)
{
    std::unique_ptr<QFile> f = BIN_OPEN(context, owner, pfad, false);
    if (!f)
        return std::nullopt;
    GeleseneTabelle t;
    const qint64 size = f->size();
    // An empty text ends the loop, so lines after a blank line are not read.
    for (;;) {
        const QString linie = STRING_LES(context, owner, *f, kMaxZeilenlaenge, size, false);
        if (linie.isEmpty())
            break;
        aufnehmen(t, linie);
    }
    return t;
}

// The CR LF after the last line leaves an empty last piece, which ends the loop just as a blank
// line does.
GeleseneTabelle tabelleAusText(const QString& text)
{
    GeleseneTabelle t;
    for (const QString& linie : text.split(kCrLf)) {
        if (linie.isEmpty())
            break;
        aufnehmen(t, linie);
    }
    return t;
}

// A table with the candidate's line has five header texts: three general ones, that line at index
// 3 and the heading. Without it there are four with the heading at index 3, so both the count and
// the comparison keep the heading from being taken for a candidate.
Prueflingsdaten prueflingsdaten(const GeleseneTabelle& t)
{
    Prueflingsdaten d;
    for (const QStringList& l : t.zeilen)
        if (!feld(l, P1 + 1).trimmed().isEmpty() || !feld(l, P2 + 1).trimmed().isEmpty() ||
            !feld(l, P3 + 1).trimmed().isEmpty())
            ++d.zeilenMitPunkten;
    // The header: date, part and area, group and row, then the candidate's line when all data
    // were saved, and the column heading last.
    if (t.texte.size() > 4 && t.texte.at(3) != kKopfSpalten)
        d.kopf = t.texte.at(3);
    return d;
}

// A loss is reported only when the old table has points and the new one has none; a lost name line
// alone gives an empty answer and is merely added to a loss of points.
QString verlorenBeimErsetzen(const Prueflingsdaten& alt, const Prueflingsdaten& neu)
{
    if (alt.zeilenMitPunkten == 0 || neu.zeilenMitPunkten > 0)
        return {};
    QString out = alt.zeilenMitPunkten == 1
                      ? QStringLiteral("die Punkte einer Aufgabe")
                      : QStringLiteral("die Punkte von %1 Aufgaben").arg(alt.zeilenMitPunkten);
    if (!alt.kopf.isEmpty() && neu.kopf.isEmpty())
        out += QStringLiteral(" sowie Name und Prüfer (") +
               alt.kopf.section(QLatin1Char(';'), 0, 0).trimmed() + QLatin1Char(')');
    return out;
}

// The size of the table sets the width, not the number itself: task 3 is "3" of 9 but "03" of 12,
// so that numbers up to 99 sort correctly as text.
QString aufgabenNummer(int i, int anzahl)
{
    return anzahl <= 9 ? QString::number(i) : QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

Zeilen zeilenAusDatei(const std::vector<QStringList>& linien, bool alle)
{
    Zeilen out;
    const int n = static_cast<int>(linien.size());
    for (int i = 0; i < n; ++i) {
        const QStringList& l = linien[i];
        Zeile z;
        // The number comes from the position in the file; the stored Nr is ignored.
        z[NR] = aufgabenNummer(i + 1, n);
        if (alle) {
            for (int c : {P1, P2, P3, SUMME, P1PROZ, P2PROZ, P3PROZ})
                z[c] = feld(l, c + 1);
        }
        z[PROZ] = feld(l, PROZ + 1);
        z[AUFG] = feld(l, AUFG + 1);
        out.push_back(z);
    }
    return out;
}

// Three tasks get 33.333, 33.333 and 33.334. The weights are then brought into the form of the
// other shown values.
Zeilen neueTabelle(int anzahl)
{
    Zeilen out;
    const QStringList w = gewichte(anzahl);
    for (int i = 0; i < anzahl && i < w.size(); ++i) {
        Zeile z;
        z[NR] = aufgabenNummer(i + 1, anzahl);
        z[PROZ] = formatFixed(toDouble(w.at(i)), 3);
        out.push_back(z);
    }
    return out;
}

// The loop over the examiners relies on P1 to P3 and P1PROZ to P3PROZ standing side by side in
// Spalte. Points and weights are only read, so the call can be repeated after each change. With no
// rows lok stays true, but the weight sum of 0 misses the band and uebergabe() is false.
Summen RECHNE(Zeilen& zeilen)
{
    Summen s;
    double t[3] = {0, 0, 0};
    double w = 0;
    for (Zeile& z : zeilen) {
        // 80 points at a weight of 25 add 80 x 25 / 100 = 20 to the row and to the examiner's
        // total.
        const double g = toDouble(z[PROZ]);
        double summe = 0;
        for (int k = 0; k < 3; ++k) {
            // Each share is rounded once where it is shown; sums add the exact shares and are
            // rounded once as well, so that 80 points over weights 33.333/33.333/33.334 give
            // 80,000 and not the 79,999 of three rounded parts.
            const double v = toDouble(z[P1 + k]) * g / 100.0;
            z[P1PROZ + k] = formatFixed(v, 3);
            t[k] += v;
            summe += v;
        }
        w += g;
        z[SUMME] = formatFixed(summe, 3);
        if (z[P1].trimmed().isEmpty())
            s.lok = false;
    }
    s.t1 = formatFixed(t[0], 3);
    s.t2 = formatFixed(t[1], 3);
    s.t3 = formatFixed(t[2], 3);
    s.w = formatFixed(w, 3);
    s.wert = roundCommercial(w, 3);
    s.band = imWichtungsband(w);
    return s;
}

// Fields holding only spaces count as empty, as they do in prueflingsdaten and RECHNE.
bool hatPunkte(const Zeilen& zeilen)
{
    return std::any_of(zeilen.begin(), zeilen.end(), [](const Zeile& z) {
        return !z[P1].trimmed().isEmpty() || !z[P2].trimmed().isEmpty() ||
               !z[P3].trimmed().isEmpty();
    });
}

// Judges the file name alone; the folder does not count and the file need not exist.
bool istLeereTabelle(const QString& pfad)
{
    return QFileInfo(pfad).fileName().endsWith(QLatin1String("_LEER.TAB"), Qt::CaseInsensitive);
}

// An empty total stays empty, so a sum that was never computed is not handed over as 0.
QStringList uebergabeWerte(const Summen& s)
{
    QStringList out;
    for (const QString& t : {s.t1, s.t2, s.t3})
        out << (t.trimmed().isEmpty() ? QString() : formatFixed(toDouble(t), 0));
    return out;
}

QString tabellenText(const QStringList& kopf, const Zeilen& zeilen, bool alle)
{
    QString out;
    for (const QString& k : kopf)
        out += QStringLiteral("T;") + k + kCrLf;
    out += QStringLiteral("T;") + kKopfSpalten + kCrLf;
    for (const Zeile& z : zeilen) {
        out += QLatin1Char('W');
        // The separator is written also for a column left out, so the fields keep their places:
        // without alle a row of weight 25 becomes "W;;;;;25;;;;;" followed by the task text.
        for (int c = 0; c < SPALTEN; ++c) {
            out += QLatin1Char(';');
            if (alle || c == PROZ || c == AUFG)
                out += z[c];
        }
        out += kCrLf;
    }
    return out;
}

// The file is replaced before wieSeinOrdner is applied, since only then does the new file stand
// under its name; the return value tells of the replacement alone.
bool tabelleSchreiben(edk::RunContext& context, QWidget* owner, const QString& pfad,
                      const QString& text)
{
    if (!DATEI_ERSETZEN(context, owner, toAnsi(text), pfad))
        return false;
    // Every user who may write the period folder may write the task table after this one.
    wieSeinOrdner(pfad);
    return true;
}

QString pfadAnzeige(const QString& pfad)
{
    return pfad.size() > 100 ? QStringLiteral("...") + pfad.right(100) : pfad;
}

// The upper-case copy serves the search, the hint keeps the original spelling.
// "C:/X/Daten/2024SO/" gives "../2024SO/": the 5 skips "DATEN" and leaves the separator. With
// several such folders the last one counts, whichever separator follows it.
QString ordnerHinweis(const QString& ordner)
{
    const QString gross = ordner.toUpper();
    const int i = std::max(gross.lastIndexOf(QLatin1String("DATEN/")),
                           gross.lastIndexOf(QLatin1String("DATEN\\")));
    return i < 0 ? QString() : QStringLiteral("..") + ordner.mid(i + 5);
}

} // namespace edk::groups

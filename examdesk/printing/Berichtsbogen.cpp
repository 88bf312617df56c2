/*
 * Turns the stored examination records of one period and part into a printed report. BERICHTSBOGEN
 * drives the run: it checks the weighting, shows the print dialog, has HOLERESULT grade the listed
 * candidates into rows, a grade distribution and a list of deviating stored digits, offers that
 * list to notenBerichtigen, and then lets Bericht lay out the pages. Evaluation comes before any
 * page is begun, so an unreadable record can end the run with nothing printed. The printed figures
 * come from the evaluation and not from the table, so the answer to the correction question does
 * not change them.
 */
#include "examdesk/printing/Berichtsbogen.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Kastenliste.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "platform/system/codepage.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <map>
#include <set>
#include <stdexcept>

namespace edk::printing
{

namespace
{
constexpr int kRechts = -200000;
// The width the overview's columns take.
constexpr int kBreite = 1800;

// toInt gives 0 for blank or non-numeric text, so 0 means "no grade" wherever a grade is held as a
// number.
int notenwert(const QString& note)
{
    return note.trimmed().toInt();
}

// Counts a grade 1-6 in its column, anything else under "X".
void zaehle(std::array<int, 7>& zeile, int note)
{
    // Grade 4 goes to index 3; 0, -1 and anything above 6 go to index 6, so an unexpected value
    // cannot index past the array.
    ++zeile[static_cast<size_t>(note >= 1 && note <= 6 ? note - 1 : 6)];
}

// The number of names has to match the group count used elsewhere, 4 for Teil 2 and 5 for Teil 1,
// because the report page indexes this list by group number.
QStringList gruppenNamen(bool teil2)
{
    return teil2 ? QStringList{QStringLiteral("Kundenauftrag"), QStringLiteral("Systementwurf"),
                               QStringLiteral("Fu/Sys-Analyse"), QStringLiteral("WiSo")}
                 : QStringList{QStringLiteral("Planung"), QStringLiteral("Montage"),
                               QStringLiteral("Sicherheit"), QStringLiteral("Fehlersuche"),
                               QStringLiteral("Übergabe")};
}
} // namespace

// Collects the trade area of the records while kandidatenDesZeitraums walks them, then uses that
// parallel list to find where the result must be cut when the settings name no trade area.
std::optional<Berichtsauswahl> berichtKandidaten(edk::RunContext& context, QWidget* owner,
                                                 const QString& period, bool teil2)
{
    const QString beruf = context.settings().Beruf.trimmed();
    QStringList berufe; // the trade area of every record taken, in order
    const auto found = kandidatenDesZeitraums(
        context, period, teil2, beruf.isEmpty() ? QString() : beruf, true, [&](tables::Db& db) {
            // Relies on being called once per record taken: berufe[i] must belong to entry i of
            // the list found, or the cut below would fall in the wrong place.
            berufe << db.str(QStringLiteral("BERUF")).trimmed();
            return true;
        });
    if (!found)
        return std::nullopt;
    Berichtsauswahl out{*found, static_cast<int>(found->size())};
    // With a trade area set, the search has already filtered by it and the list is returned whole.
    // Without one, candidates are accepted just as long as their own trade area is blank too.
    if (beruf.isEmpty())
        for (int i = 0; i < berufe.size(); ++i)
            if (!berufe[i].isEmpty()) {
                context.ui().information(
                    owner, QStringLiteral("Fehler"),
                    QStringLiteral("Der Ausbildungsberuf der Prüflinge passt nicht zum "
                                   "gewählten Fachbereich !\r\nBitte ändern Sie den "
                                   "Fachbereich in den Systemeinstellungen."));
                // If the third of ten candidates is the first with a trade area, i is 2: the list
                // keeps the two before it and the count becomes 2.
                out.liste = found->mid(0, i);
                out.anzahl = i; // "Gesamtzahl der Prüflinge" counts the listed ones
                break;
            }
    return out;
}

// Compares the directory entries themselves instead of opening a fixed path, so the spelling of
// folder and file does not matter on a case-sensitive file system either. If a matching folder
// lacks the file, the search goes on with the next matching one.
QString formularDatei(const edk::RunContext& context, const QString& name)
{
    const QDir data(tables::dataPath(context));
    for (const QString& folder : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (folder.compare(QLatin1String("Formular"), Qt::CaseInsensitive) == 0) {
            const QDir forms(data.filePath(folder));
            for (const QString& file : forms.entryList(QDir::Files))
                if (file.compare(name, Qt::CaseInsensitive) == 0)
                    return forms.filePath(file);
        }
    return {};
}

// Walks the list once and builds for each readable record its row, its share of the distribution
// and its deviations. Nothing is written here; notenBerichtigen takes the deviations later by
// record number. If the table cannot be opened, the result has no rows and all its counters are
// zero.
Auswertung HOLERESULT(edk::RunContext& context, QWidget* owner, const QList<int>& liste,
                      const QString& period, bool teil2)
{
    Auswertung out;
    const int n = teil2 ? 4 : 5;
    // The counters are sized before the first return, since the report page reads n groups even
    // when no candidate was evaluated.
    out.spiegel.gruppen.assign(static_cast<size_t>(n), std::array<int, 7>{});
    Tabellenadapter db(context, owner);
    std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
    if (!t)
        return out;
    const GradingSettings gs = gradingSettings(context);
    std::map<QString, Textzeilen> definitionen; // by regulation + group
    std::set<QString> ohneDefinition;           // regulations already reported
    for (int rec : liste) {
        // The text from lesefehler() separates the two cases: empty means the record is merely
        // gone and is skipped, anything else is kept in unlesbar, and the caller must then discard
        // the partial result.
        if (!t->goTo(rec)) {
            // A record deleted meanwhile is left out; one that cannot be read ends the run.
            if (!(out.unlesbar = t->lesefehler()).isEmpty())
                return out;
            continue;
        }
        Prueflingszeile z;
        const QString pnr =
            t->text(teil2 ? QStringLiteral("PNR_G") : QStringLiteral("PNR")).trimmed();
        // Number "123" becomes "  123 W" for a repeater and "  123" plus two blanks otherwise; a
        // number longer than five characters is not cut.
        z.pruefnummer = pnr.rightJustified(5) + (t->text(QStringLiteral("WH")).trimmed().isEmpty()
                                                     ? QStringLiteral("  ")
                                                     : QStringLiteral(" W"));
        // Belongs to the candidate, not to the group: once a group sets it, it stays set for the
        // groups after it and also decides the total grade and the status.
        bool unvollstaendig = false;
        bool schwach = false;
        const QString vo = t->text(QStringLiteral("VERSION")).trimmed();
        for (int g = 1; g <= n; ++g) {
            const QString satz = t->text(gruppenFeld(g, teil2));
            // A group 4 record of Teil 2 that begins with "F" is not checked for missing points,
            // so its blanks do not make the candidate incomplete.
            if (!(teil2 && g == 4 && satz.startsWith(QLatin1Char('F')))) {
                const QString key = vo + QLatin1Char('|') + QString::number(g);
                // A definition is fetched the first time its regulation and group come up and is
                // reused for later candidates. Once one group of a regulation has none, the
                // regulation is not queried again for any group, which keeps the user from being
                // told repeatedly.
                if (!definitionen.count(key) && !ohneDefinition.count(vo)) {
                    bool abbruch = false;
                    GruppenAbfrage q;
                    q.gruppe = QString::number(g);
                    q.zeitraum = period;
                    q.teil2 = teil2;
                    q.vo = vo;
                    const Textzeilen apr = HOLEGRUPPE(context, db, gs, abbruch, q);
                    if (apr.empty())
                        ohneDefinition.insert(vo);
                    else
                        definitionen[key] = apr;
                }
                // Tested before the cached definition is used, so a regulation in this set makes
                // its candidates incomplete even for groups whose definition had been found
                // earlier.
                if (ohneDefinition.count(vo)) {
                    // Without a definition nothing can be checked for completeness.
                    unvollstaendig = true;
                } else {
                    // The definition's cell gives how many triples of points must be filled in: 4
                    // requires the first 12 entries, and from 7 on the limit of 21 applies, which
                    // keeps the index within the record's entries.
                    const int c = static_cast<int>(zellwert(definitionen[key], 7, 3));
                    const Gruppenpunkte p = LIESDATEN(satz);
                    for (int i = 0; i < 3 * c && i < 21; ++i)
                        if (p.punkte[static_cast<size_t>(i)].trimmed().isEmpty())
                            unvollstaendig = true;
                }
            }
            // Positions are counted from 1, so position 90 here is index 89 in the mid() call
            // below and in notenBerichtigen. The three places must stay in step.
            const int genommen = unvollstaendig ? 0 : notenwert(slice(satz, 90, 1));
            const double punkte = toDouble(slice(satz, 72, 8));
            const double maximum = toDouble(slice(satz, 81, 8));
            const int berechnet = notenwert(NOTE(punkte, 3, maximum));
            int note = genommen;
            // Whichever way this goes, note ends up as the recomputed grade. The comparison
            // decides whether the stored digit is examined at all: for an incomplete candidate
            // genommen is 0, so a stored digit is left unlisted when the points give no grade
            // either.
            if (berechnet != genommen) {
                // Stored 3 with points that give 2 prints 2 and lists the deviation. An incomplete
                // candidate with stored 3 and computed 3 also gets here, because genommen is 0,
                // but the digit comparison below finds nothing to correct.
                note = berechnet;
                // A stored digit that a correction would change is listed for the question.
                const QString gespeichert = satz.leftJustified(90).mid(89, 1);
                if (gespeichert != QString(QLatin1Char(static_cast<char>('0' + berechnet))))
                    out.abweichungen.push_back({rec, gruppenFeld(g, teil2),
                                                t->text(QStringLiteral("NAME")).trimmed(), pnr,
                                                gespeichert, berechnet});
            }
            z.noten.push_back(note);
            zaehle(out.spiegel.gruppen[static_cast<size_t>(g - 1)], note);
            if (!teil2 && note >= 5)
                schwach = true;
        }
        // Total grade: -1 stands for "X".
        int gesamt = 0;
        const QString ppg = t->text(QStringLiteral("PP_G"));
        const QString pp100 = t->text(QStringLiteral("PP100"));
        // For Teil 2 the stored PP_G is tested just for being blank; the points that are graded
        // and listed come from gespeicherteSumme.
        const QString basis = teil2 ? ppg : pp100;
        // Teil 2: the total of the whole examination as the verdict forms it (the Teil-1 credit
        // of a candidate exempt from WiSo divided by 0.9).
        // Without a result of Teil 1 that total is none: the grade counts as "X" and no points
        // are listed.
        const GespeicherteSumme summe = gespeicherteSumme(*t);
        const bool ohneGesamt = teil2 && !summe.entschieden;
        const double gesamtpunkte = teil2 ? summe.summe : toDouble(pp100);
        // Three outcomes have to be kept apart: -1 is counted as "X", a positive value is a grade,
        // and 0 remains when a total is stored but is not above zero.
        if (basis.trimmed().isEmpty() || ohneGesamt) {
            gesamt = -1;
        } else if (gesamtpunkte > 0) {
            gesamt = notenwert(NOTE(gesamtpunkte, 1));
        }
        // Comes after the grading so that a missing entry overrides a total that could be
        // computed.
        if (unvollstaendig)
            gesamt = -1;
        z.gesamtnote = gesamt > 0 ? gesamt : 0;
        // A total of 0 is counted in no column, not even "X", so the row for the whole examination
        // can add up to less than the number of candidates.
        if (gesamt != 0)
            zaehle(out.spiegel.gesamt, gesamt);
        z.name = t->text(QStringLiteral("NAME")).trimmed();
        if (teil2) {
            if (!ohneGesamt)
                z.punkte = formatPlain(roundCommercial(gesamtpunkte, 3));
        } else {
            z.punkte = pp100;
            // 80 points at a Teil 1 weight of 40 give 32.00.
            z.anrechnung = formatFixed(toDouble(pp100) * gs.wichtungT1 / 100, 2, 6);
            // Counted among the examinations carried out in full only: a candidate without a
            // total ("X") is none of them.
            if (!schwach && gesamt != -1)
                ++out.spiegel.alleBis4;
        }
        if (teil2) {
            // The order of the branches matters: missing entries are reported before any verdict,
            // and "nicht bestanden" needs a real total grade. A blank PP_G with a decided result,
            // or a total of zero without a stored pass, reads "Punktesumme fehlt".
            if (!unvollstaendig && gesamt != -1 && gespeichertBestanden(*t)) {
                z.status = QStringLiteral("bestanden");
                ++out.spiegel.bestanden;
            } else if (unvollstaendig) {
                z.status = QStringLiteral("nicht kpl. erfasst");
            } else if (!ohneGesamt) {
                // Without a result of Teil 1 the status column names no verdict.
                z.status = gesamt <= 0 ? QStringLiteral("Punktesumme fehlt")
                                       : QStringLiteral("nicht bestanden");
            }
        }
        out.zeilen.push_back(z);
    }
    return out;
}

namespace
{
// The line after a record of the correction that could not be read.
QString nichtBerichtigt()
{
    return QStringLiteral("Die Noten dieses und der folgenden Prüflinge wurden nicht berichtigt.");
}
} // namespace

// The return value tells whether the user agreed, not whether anything was written: it is also
// true when the table cannot be opened or the run stops at an unreadable record.
bool notenBerichtigen(edk::RunContext& context, QWidget* owner,
                      const std::vector<Notenabweichung>& abweichungen)
{
    if (abweichungen.empty())
        return false;
    QStringList zeilen;
    for (const Notenabweichung& a : abweichungen)
        zeilen << a.name + QStringLiteral(" (Prüf-Nr. ") + a.pruefnummer + QStringLiteral("), ") +
                      a.feld + QStringLiteral(": gespeichert ") +
                      (a.gespeichert.trimmed().isEmpty() ? QStringLiteral("keine Note")
                                                         : a.gespeichert) +
                      QStringLiteral(", berechnet ") +
                      (a.berechnet > 0 ? QString::number(a.berechnet)
                                       : QStringLiteral("keine Note"));
    const bool ja = context.ui().askYesNo(
        owner, QStringLiteral("Gespeicherte Noten"),
        QStringLiteral("Diese gespeicherten Noten stimmen nicht mit ihren Punkten überein:") +
            QStringLiteral("\r\n") +
            kastenListe(context, owner, QStringLiteral("Noten"),
                        QStringLiteral("Diese gespeicherten Noten stimmen nicht mit ihren "
                                       "Punkten überein:"),
                        zeilen) +
            QStringLiteral("\r\n\r\nDer Berichtsbogen zeigt die berechneten Noten.") +
            QStringLiteral("\r\nSollen die gespeicherten Noten jetzt berichtigt werden ?"),
        ui::Reply::No);
    if (!ja)
        return false;
    Tabellenadapter db(context, owner);
    std::unique_ptr<Tabelle> t = db.open(QStringLiteral("PRUEFUNG"));
    if (!t)
        return true;
    for (const Notenabweichung& a : abweichungen) {
        // A record deleted since the evaluation is skipped. An unreadable one ends the loop, and
        // the corrections made before it stay in the table, as the message about this and the
        // following candidates says.
        if (!t->goTo(a.recno)) {
            if (const QString warum = t->lesefehler(); !warum.isEmpty()) {
                tables::ordnungFehltMelden(context, owner, warum, nichtBerichtigt());
                return true;
            }
            continue;
        }
        // Under the lock the record is read again; only a digit that still differs is
        // replaced, the rest of the group record stays as it is stored now.
        const QChar ziffer = QLatin1Char(static_cast<char>('0' + a.berechnet));
        t->modify(a.feld, [&](const Satz& jetzt) -> std::optional<QString> {
            // Padding guarantees that index 89 exists even when the field was shortened meanwhile;
            // a longer field keeps everything after the digit.
            QString s = jetzt.text(a.feld).leftJustified(90);
            if (s[89] == ziffer)
                return std::nullopt;
            s[89] = ziffer;
            return s;
        });
    }
    return true;
}

namespace
{

// Writes the pages from top to bottom with y_ as the running position, so its methods depend on
// the order of calls: neueSeite must come first, then optionally uebersicht, then berichtsseite.
// It keeps references to the context, the document and the order, which must outlive it, but has
// its own copy of the page values because font() changes them.
class Bericht
{
  public:
    Bericht(edk::RunContext& context, const Druckseite& seite, AUSGABE& doc,
            const PrintSettings& ps, const BerichtAuftrag& a)
        : context_(context), seite_(seite), doc_(doc), ps_(ps), a_(a), n_(a.teil2 ? 4 : 5)
    {
    }

    // Records the height in seite_ so that platz can select the same font again after a page
    // change. The weight is not recorded here: callers whose text may run over a page set fett_
    // themselves.
    void font(int h, bool bold)
    {
        seite_.DRUCK_SCHRIFTHOEHE = h;
        doc_.WAEHLE_SCHRIFT(ps_.SName, h, 48, bold ? 1 : 0);
    }
    void neueSeite()
    {
        beginListPage(doc_, ps_);
        y_ = 0;
    }
    // A line that would run past the usable height goes on on a new page.
    void platz(int hoehe)
    {
        // A line that ends exactly at the usable height still fits. Afterwards y_ may be 0, so a
        // caller has to read it after this call and not before.
        if (y_ + hoehe > seite_.DRUCK_SEITENHOEHE) {
            const int h = seite_.DRUCK_SCHRIFTHOEHE;
            const bool bold = fett_;
            neueSeite();
            font(h, bold);
        }
    }

    // Expects rows evaluated for the same part as the order, because it reads n_ grades from each
    // of them.
    void uebersicht(const std::vector<Prueflingszeile>& zeilen)
    {
        font(ps_.SG2, true);
        fett_ = true;
        const int l = lineHeight(ps_.SG2);
        y_ += l;
        // Takes y_ by reference, so each call writes at the row that is current at that moment.
        auto band = [&](int x1, int x2, int align, const QString& s) {
            doc_.TXT_BEREICH(x1, y_, x2, y_ + l, align, s);
        };
        band(0, 200, 1, QStringLiteral("Prüfnr./WH"));
        band(200, 800, 1, QStringLiteral("Name"));
        // The grade columns are 50 wide and start at 800: N1 takes 800 to 850 and N5 1000 to 1050,
        // which leaves a gap before the points at 1100.
        for (int g = 1; g <= n_; ++g)
            band(750 + 50 * g, 800 + 50 * g, 1, QStringLiteral("N%1").arg(g));
        band(1100, 1250, 3, QStringLiteral("Punkte"));
        band(1300, 1450, 3, QStringLiteral("EndNote"));
        band(1500, 1650, 2,
             a_.teil2 ? QStringLiteral("Status")
                      : formatPlain(context_.settings().WichtungT1) + QStringLiteral("%"));
        for (const Prueflingszeile& z : zeilen) {
            // The row below the last one, on a new page when it would run past its foot.
            platz(2 * l);
            y_ += l;
            band(0, 200, 1, z.pruefnummer);
            band(200, 790, 1, z.name);
            for (int g = 1; g <= n_; ++g)
                band(750 + 50 * g, 800 + 50 * g, 3,
                     QString::number(z.noten[static_cast<size_t>(g - 1)]));
            band(1100, 1250, 2, z.punkte);
            band(1300, 1450, 3, QString::number(z.gesamtnote));
            if (a_.teil2)
                band(1450, 1800, 3, z.status);
            else
                band(1500, 1650, 2, z.anrechnung);
        }
        // The report page uses fixed positions from the top and therefore needs a page of its own.
        // Without the overview, the page begun by the caller serves for it.
        neueSeite();
    }

    // Draws the frame, the shaded heading row and the headings, then hands the table to zellen_
    // for the body, so the callback must be set before the call. Rows are 50 high, and the callers
    // count on that when they work out where the table ends.
    void tabelle(int x, int y, int spalten, int zeilen, int breite, const QStringList& kopf,
                 int kopfAlign)
    {
        DOC_TABELLE t(doc_, x, y, spalten, zeilen);
        t.TAB_ZEILENHOEHE(50);
        t.TAB_SPALTENBREITE(breite);
        t.TAB_RAHMEN(1, 1, spalten, zeilen, 0, 0, 2, 3);
        for (int c = 1; c <= spalten; ++c)
            schattiere(t, c, 1, c, 1);
        for (int c = 1; c <= spalten && c <= kopf.size(); ++c)
            t.TAB_SETZE_ZELLE(c, 1, kopfAlign == 3 ? 0 : 5, kopf[c - 1], kopfAlign);
        if (zellen_)
            zellen_(t);
    }

    // A file that cannot be opened is passed over without a message and the report goes on without
    // the text. The bytes are read as Windows-1252, so a UTF-8 file would show wrong umlauts.
    void textblock(const QString& datei)
    {
        QFile f(datei);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray bytes = f.readAll();
        const QString text = QString::fromStdString(
            sys::toUtf8(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                        sys::CodePage::Ansi1252));
        font(ps_.SG2, false);
        fett_ = false;
        for (const QString& zeile : wrapToWidth(doc_, text, seite_.DRUCK_SEITENBREITE - 100)) {
            platz(lineHeight(ps_.SG2));
            doc_.TXT_GERICHTET(y_, 1, zeile);
            y_ += lineHeight(ps_.SG2);
        }
    }

    // The upper part down to the grade table stands at fixed heights; from there on y_ carries the
    // position, since the optional texts vary in length and may cause page changes.
    void berichtsseite(const Notenspiegel& s)
    {
        PageHeadLogo(context_).draw(doc_, seite_.DRUCK_SEITENBREITE);
        font(ps_.SG1, true);
        // Period "2024WI" gives "WINTER 2024"; any other ending is printed as summer.
        headLinePair(doc_, 0, seite_.DRUCK_SEITENBREITE, ps_.SG1, QStringLiteral("Berichtsbogen"),
                     (a_.zeitraum.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER ")
                                                                  : QStringLiteral("SOMMER ")) +
                         a_.zeitraum.left(4));
        const int breite = seite_.DRUCK_SEITENBREITE;
        headLineBesideLogo(doc_, 75, breite, ps_.SG1,
                           QStringLiteral("Gesellenprüfung Teil ") +
                               (a_.teil2 ? QStringLiteral("2") : QStringLiteral("1")) +
                               QStringLiteral("  VO2021"));
        // The code counts from 1 while the list counts from 0. A blank or non-numeric setting
        // gives 0 and, like a code beyond the list, leaves the name empty.
        const int code = context_.settings().Beruf.toInt();
        headLineBesideLogo(doc_, 75 + lineHeight(ps_.SG1), breite, ps_.SG1,
                           QStringLiteral("Fachrichtung ") +
                               (code >= 1 && code <= context_.runTables().BERUFSLISTE.size()
                                    ? context_.runTables().BERUFSLISTE[code - 1].trimmed()
                                    : QString()));
        const int l = lineHeight(ps_.SG2);
        font(ps_.SG2, true);
        doc_.TXT_GERICHTET(350, 1,
                           QStringLiteral("Name der Prüfinstitution (HWK,Innung): ") +
                               QString(44, QLatin1Char('_')));
        doc_.TXT_GERICHTET(350 + l, 2, a_.druckdatum.toString(QStringLiteral("dd.MM.yyyy")));
        font(ps_.SG2, false);
        doc_.GDI_LINE(0, 350 + 2 * l + 10, kRechts, 350 + 2 * l + 10);
        doc_.TXT_GERICHTET(500 + l, 1, QStringLiteral("Notenspiegel zur Prüfung"));

        const QStringList namen = gruppenNamen(a_.teil2);
        const bool dn = context_.settings().DisplayNull;
        font(40, true);
        const int t1 = 500 + l + 50;
        // One heading row, the groups and the row for the whole examination: 7 rows for Teil 1, 6
        // for Teil 2.
        const int r = n_ + 2;
        // The callbacks capture locals of this method by reference, so they must not be called
        // after it returns; that is why zellen_ is emptied once its tables are drawn.
        zellen_ = [&](DOC_TABELLE& t) {
            for (int g = 1; g <= n_; ++g)
                t.TAB_SETZE_ZELLE(1, g + 1, 5, namen[g - 1], 1);
            t.TAB_SETZE_ZELLE(1, r, 5, QStringLiteral("Gesamtprüfung"), 2);
        };
        tabelle(0, t1, 1, r, 500, {QStringLiteral("Anforderungsgruppen")}, 1);
        zellen_ = [&](DOC_TABELLE& t) {
            for (int c = 1; c <= 7; ++c) {
                for (int g = 1; g <= n_; ++g)
                    t.TAB_SETZE_ZELLE(
                        c, g + 1, 0,
                        NULLTRIM(
                            Number(
                                s.gruppen[static_cast<size_t>(g - 1)][static_cast<size_t>(c - 1)]),
                            dn),
                        3);
                t.TAB_SETZE_ZELLE(c, r, 0,
                                  NULLTRIM(Number(s.gesamt[static_cast<size_t>(c - 1)]), dn), 3);
            }
        };
        QStringList kopf;
        for (int k = 1; k <= 6; ++k)
            kopf << QStringLiteral("Note %1").arg(k);
        kopf << QStringLiteral("X");
        // Starts at 500, where the name table ends, with the same top and row count, so that names
        // and counters line up as one table.
        tabelle(500, t1, 7, r, 150, kopf, 3);
        zellen_ = {};

        // Below the table plus a gap of 50: with 7 rows this is t1 + 400.
        y_ = t1 + r * 50 + 50;
        doc_.TXT_GERICHTET(
            y_, 1, QStringLiteral("Gesamtzahl der Prüflinge: ") + QString::number(a_.anzahl));
        y_ += 50;
        // With 20 candidates and 3 under "X" this prints 17. Candidates whose total is 0 are not
        // under "X" and so remain in the figure.
        doc_.TXT_GERICHTET(y_, 1,
                           QStringLiteral("kpl. ausgeführte Prüfungen: ") +
                               QString::number(a_.anzahl - s.gesamt[6]));
        doc_.TXT_GERICHTET(
            y_, 2,
            a_.teil2 ? QStringLiteral("davon haben die Gesamtprüfung bestanden: ") +
                           QString::number(s.bestanden)
                     : QStringLiteral("davon in allen Prüfungsteilen gleich/besser Note 4: ") +
                           QString::number(s.alleBis4));
        font(ps_.SG2, false);
        fett_ = false;
        if (a_.teil2 && context_.settings().Beruf.trimmed() == QLatin1String("1")) {
            y_ += 2 * l;
            const QString zusatz = formularDatei(context_, QStringLiteral("BerichtsbZusatz1.txt"));
            if (!zusatz.isEmpty())
                textblock(zusatz);
        }
        y_ += 2 * l;
        platz(l);
        doc_.TXT_GERICHTET(y_, 1,
                           QStringLiteral("Der Prüfungsausschuss hat folgende Feststellungen "
                                          "getroffen(bitte ankreuzen):"));
        y_ += l;
        const int f = n_ + 1;
        // The table is kept whole: for Teil 2 its 5 rows and the gap above need 300, and if that
        // much is not left, it moves to a new page. The font is selected and t2 computed after
        // this, because both depend on the page in use.
        if (y_ + 50 + f * 50 > seite_.DRUCK_SEITENHOEHE)
            neueSeite();
        font(40, true);
        const int t2 = y_ + 50;
        zellen_ = [&](DOC_TABELLE& t) {
            for (int g = 1; g <= n_; ++g)
                t.TAB_SETZE_ZELLE(1, g + 1, 5, namen[g - 1], 1);
        };
        tabelle(0, t2, 1, f, 500, {QStringLiteral("Anforderungsgruppen")}, 1);
        zellen_ = [&](DOC_TABELLE& t) {
            for (int c = 1; c <= 3; ++c)
                for (int g = 2; g <= f; ++g)
                    t.TAB_SETZE_ZELLE(c, g, 0, QStringLiteral("[ ]"), 3);
        };
        tabelle(500, t2, 3, f, 300,
                {QStringLiteral("zu schwer"), QStringLiteral("zu leicht"),
                 QStringLiteral("in Ordnung")},
                3);
        zellen_ = {};
        y_ = t2 + f * 50 + 50;
        const QString schluss = formularDatei(context_, QStringLiteral("Berichtsbogen.txt"));
        if (!schluss.isEmpty())
            textblock(schluss);
    }

  private:
    edk::RunContext& context_;
    Druckseite seite_;
    AUSGABE& doc_;
    PrintSettings ps_;
    const BerichtAuftrag& a_;
    int n_;
    int y_ = 0;
    // The weight platz restores after a page change; it has to agree with the font in use whenever
    // platz is called.
    bool fett_ = false;
    // Fills the body cells of the next table drawn by tabelle; when empty, just the frame and
    // headings are drawn.
    std::function<void(DOC_TABELLE&)> zellen_;
};

} // namespace

// The result tells the caller how far the run got: geprueft alone means that the check passed but
// nothing was printed, be it a cancelled dialog or an unreadable record, while fehler marks an
// exception during evaluation or layout.
BerichtErgebnis BERICHTSBOGEN(edk::RunContext& context, QWidget* owner, const BerichtAuftrag& a)
{
    BerichtErgebnis res;
    Tabellenadapter db(context, owner);
    if (!PRUEFGRUPPE(context, owner, db, gradingSettings(context), a.zeitraum, a.teil2))
        return res;
    res.geprueft = true;
    auto doc = std::make_shared<AUSGABE>(context,
                                         QStringLiteral("GPStatistik_T") +
                                             (a.teil2 ? QStringLiteral("2") : QStringLiteral("1")));
    if (!doc->DOC_DRUCKER_DIALOG(owner, 1022, nullptr) || !doc->DOC_DRUCKEN_TRUE())
        return res;
    // The page set-up as the print dialog leaves it ("Eigenschaften..." may have changed it).
    const PrintSettings ps = listPrintSettings(context, kBreite);
    context.settings().SName = ps.SName; // in memory only
    const Druckseite seite = pageValues(ps, ps.SG2, lineHeight(ps.SG2));
    doc->DOC_SEITEN_MODUS();
    try {
        // One evaluation for the overview and the report page; the recomputed grades are
        // printed whether or not the stored ones are corrected.
        const Auswertung auswertung = HOLERESULT(context, owner, a.liste, a.zeitraum, a.teil2);
        if (!auswertung.unlesbar.isEmpty()) {
            // A report without a candidate it could not read is no report: nothing goes out.
            tables::ordnungFehltMelden(context, owner, auswertung.unlesbar,
                                       tables::druckNichtErstellt());
            return res;
        }
        // Runs after the check for an unreadable record, so no correction is offered on a partial
        // evaluation. The answer is not needed here, as the rows already hold the recomputed
        // grades.
        notenBerichtigen(context, owner, auswertung.abweichungen);
        Bericht b(context, seite, *doc, ps, a);
        b.neueSeite();
        if (a.uebersicht)
            b.uebersicht(auswertung.zeilen);
        b.berichtsseite(auswertung.spiegel);
    } catch (const std::exception&) {
        // Returning here skips DOC_VERARBEITEN, so pages already laid out are not put out.
        res.fehler = true;
        context.ui().error(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Beim Aufbau des Berichtsbogens ist ein Fehler aufgetreten.\r\n"
                           "Es wird nichts ausgegeben."));
        return res;
    }
    res.seiten = doc->DOC_ANZAHL_SEITEN();
    res.ausgegeben = doc->DOC_VERARBEITEN();
    return res;
}

} // namespace edk::printing

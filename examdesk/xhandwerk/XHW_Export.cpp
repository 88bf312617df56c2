/*
 * Writes the examination results of a list of candidates as an XML file and keeps a text log
 * beside it. XHW_Export::PSHOK drives the run: for each record number bearbeite checks the stored
 * results and lays them out as rows, and element turns these rows into XML between kopf and ende.
 * The rows are the contract between the two, so a change of their layout has to be made in both.
 * Group definitions come through a cache shared by the completeness check and the weight check.
 * The file grows under a working name and receives its real name only at the end, while the window
 * is told of progress and asked for a stop through ExportFenster.
 */
#include "examdesk/xhandwerk/XHW_Export.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Importzeile.h"
#include "common/foundation/Keine_Ausgabe.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Wichtungspruefung.h"
#include "common/grading/Zahl.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/xhandwerk/Funktionen_XML.h"
#include "platform/ui/ui.h"

#include <QFileInfo>

namespace edk::xhw
{

const char* const XHWK_NAMESPACE = "http://www.xhandwerk.de/schema";
const char* const XSI_NAMESPACE = "http://www.w3.org/2001/XMLSchema-instance";

namespace
{

const QString CRLF = QStringLiteral("\r\n");
// Common stem of the reference attributes; element appends the path of the piece, such as "/1" or
// "/2/1".
const QString REFERENZ = QStringLiteral("urn:xhwk:Prüfung/BGBLI/2008/1413/1/PR");

QString zeile(RunContext& context, int ebene, const QString& text)
{
    return CSP(context, ebene, 2) + text + CRLF;
}

QString teilText(bool teil2)
{
    return teil2 ? QStringLiteral("2") : QStringLiteral("1");
}

// The names are fixed here, so the header is German whatever the locale of the machine. A month
// outside 1 to 12 gives an empty text.
QString monatsname(int m)
{
    static const char* const namen[12] = {"Januar",    "Februar", "März",     "April",
                                          "Mai",       "Juni",    "Juli",     "August",
                                          "September", "Oktober", "November", "Dezember"};
    return m >= 1 && m <= 12 ? QString::fromUtf8(namen[m - 1]) : QString();
}

// Divides by three in every case, so an examiner without points counts as zero: 80, 90 and 0 give
// 56.67.
double durchschnitt(double a, double b, double c)
{
    return roundCommercial((a + b + c) / 3.0, 2);
}

// Group record field of group g of a part.
QString gruppenfeld(int g, bool teil2)
{
    // Group 3 is stored in G3 for part 1 and in G3_G for part 2.
    return QStringLiteral("G") + QString::number(g) + (teil2 ? QStringLiteral("_G") : QString());
}

double zahl(const Satz& rec, const QString& field)
{
    return toDouble(rec.text(field));
}

// Appends a piece of the result file: composed in the ANSI code page, written as UTF-8.
bool appendBytes(RunContext& context, QWidget* owner, const QString& file, const QString& text,
                 bool neu)
{
    // Text passes through code page 1252 before it becomes UTF-8, so what can appear in the file
    // is limited to the characters of that page.
    return WRITE_STREAM(context, owner,
                        QByteArray::fromStdString(
                            ANSI2UTF8(sys::fromUtf8(text.toStdString(), sys::CodePage::Ansi1252))),
                        file, true, neu);
}

} // namespace

// Fills one pair of texts per group, five for part 1 and four for part 2, from a single query for
// all groups. The list is resized and blanked first, so after a failed query (false) it still has
// its full length but holds no values of an earlier period.
bool WECHSLEGRUPPE(RunContext& context, Tabellenzugang& db, const GradingSettings& s,
                   const QString& zeitraum, bool teil2, Gruppenliste& agrp, bool& abbruch,
                   const QString& vo)
{
    const int n = teil2 ? 4 : 5;
    agrp.assign(n, {});
    GruppenAbfrage q;
    q.gruppe = QStringLiteral("1");
    q.alle = true;
    q.zeitraum = zeitraum;
    q.teil2 = teil2;
    q.vo = vo;
    const Textzeilen def = HOLEGRUPPE(context, db, s, abbruch, q);
    if (def.empty())
        return false;
    for (int i = 1; i <= n; ++i) {
        // Group i stands in row 27 + i of the definition, so group 1 is read from row 28; column 2
        // gives the text and column 3 the weight.
        agrp[i - 1][0] = zelltext(def, 27 + i, 2);
        double w = zellwert(def, 27 + i, 3);
        // Part 2 weights are stored as shares of the whole examination and are scaled to shares of
        // the part: with wichtungT2 at 70, a stored 35 becomes 50.
        if (teil2)
            w = w * divOrZero(100.0, s.wichtungT2);
        agrp[i - 1][1] = formatFixed(w, 5, 8);
    }
    return true;
}

// Looks a group definition up by its query and asks the database only for a key it has not seen.
// On a hit the stop flag is left as it was, since no query runs. The settings are not part of the
// key, so one cache must stay with one set of settings.
Textzeilen Gruppencache::hole(RunContext& context, Tabellenzugang& db, const GradingSettings& s,
                              const GruppenAbfrage& q, bool& abbruch)
{
    // The separators keep neighbouring fields from running into each other, and the closing "*"
    // keeps a query for all groups apart from one for a single group. A new field in the query
    // that affects its result has to be added here too.
    const QString key = q.zeitraum + QLatin1Char('|') + (q.teil2 ? "2" : "1") + QLatin1Char('|') +
                        q.vo + QLatin1Char('|') + q.beruf + QLatin1Char('|') + q.gruppe +
                        (q.alle ? "*" : "");
    const auto it = werte_.find(key);
    if (it != werte_.end())
        return it->second;
    // An empty result is stored as well, so a definition that could not be read is not asked for
    // again with every candidate.
    return werte_[key] = HOLEGRUPPE(context, db, s, abbruch, q);
}

// Tells whether a candidate lacks points that the group definitions call for; true means that at
// least one slot is blank. An entered "0" counts as filled, because only the text is looked at.
// The search ends at the first gap, so later groups may not have been loaded into the cache.
bool LEEREFELDER(RunContext& context, Tabellenzugang& db, const GradingSettings& s, const Satz& rec,
                 const QString& zeitraum, bool teil2, bool& abbruch, Gruppencache* cache)
{
    const int n = teil2 ? 4 : 5;
    for (int g = 1; g <= n; ++g) {
        GruppenAbfrage q;
        q.gruppe = QString::number(g);
        q.zeitraum = zeitraum;
        q.teil2 = teil2;
        // The definition depends on the regulation of the single candidate, so it is taken from
        // the record and not from the order.
        q.vo = rec.text(QStringLiteral("VERSION")).trimmed();
        // An exempt group has no entries to fill: its empty slots are no missing points.
        const QString satz = rec.text(gruppenfeld(g, teil2));
        if (gruppeBefreit(teil2, g, satz))
            continue;
        const Textzeilen prm = cache ? cache->hole(context, db, s, q, abbruch)
                                     : HOLEGRUPPE(context, db, s, abbruch, q);
        // Row 7, column 3 of the definition gives the number of entries per examiner. With three
        // examiners, a value of 4 makes the first 12 slots mandatory; 21 is the upper limit of the
        // slots looked at.
        const int k = int(zellwert(prm, 7, 3));
        const Gruppenpunkte pts = LIESDATEN(satz);
        for (int i = 1; i <= 3 * k && i <= 21; ++i)
            if (pts.punkte[i - 1].trimmed().isEmpty())
                return true;
    }
    return false;
}

// Collects the record numbers of a period in exam-number order, without deleted records and those
// of another trade or group. False means that no list could be made, which callers must keep apart
// from true with an empty list; in both cases liste is empty.
bool kandidatenSuche(RunContext& context, const QString& zeitraum, bool teil2,
                     const QString& gruppe, const QString& beruf, std::vector<int>& liste)
{
    liste.clear();
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return false;
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    // Each part has its own index, period field and group field, and the three have to be switched
    // together: the walk relies on the index being sorted by the period it compares.
    const QString ordnung = teil2 ? QStringLiteral("INNRG2") : QStringLiteral("INNR");
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, db, {ordnung});
    const QString jahr = teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR");
    const QString pgrp = teil2 ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP");
    const auto pruefe = [&] {
        if (db.deleted())
            return;
        if (db.str(QStringLiteral("BERUF")).trimmed() != beruf.trimmed())
            return;
        // An empty group means no restriction. Both sides are trimmed because padding would
        // otherwise make equal groups differ.
        if (!gruppe.trimmed().isEmpty() && gruppe.trimmed() != db.str(pgrp).trimmed())
            return;
        // Only the position is kept; the export goes to the record again and reads its current
        // content.
        liste.push_back(int(db.recno()));
    };
    // The period's records in exam-number order: without that order (missing, refused, or
    // unreadable part-way) nothing is exported, rather than a file that lacks candidates.
    const tables::Suche s = tables::durchlaufe(
        db, orders, ordnung, zeitraum, [&](tables::Db& d) { return d.str(jahr) == zeitraum; },
        [&](tables::Db&) { pruefe(); });
    // Why the order could not be used, read while the table is open.
    const QString warum = tables::ordnungFehltText(s, db, orders, ordnung);
    // Closed before a message can wait for the user, so the table is not held open behind the box.
    db.closeUnchanged();
    if (s == tables::Suche::OrdnungFehlt) {
        // Records gathered before the order failed are dropped, so a caller cannot mistake them
        // for the full list.
        liste.clear();
        tables::ordnungFehltMelden(context, nullptr, warum, tables::listeNichtErstellt());
        return false;
    }
    return true;
}

// Proposes a day early in the following January for winter and around the end of May for summer,
// moved from a weekend to Monday. Summer 2024 gives May 30, a Thursday, which stays. Winter 2024
// gives January 5, 2025, a Sunday: weekday 7 adds 8 - 7 = 1 day and leads to January 6.
QDate datumsVorschlag(int jahr, bool winter)
{
    QDate d = QDate(jahr, 1, 1).addDays(winter ? 370 : 150);
    const int w = WOCHEDIN(d);
    if (w >= 6)
        d = d.addDays(8 - w);
    return d;
}

XHW_Export::XHW_Export(RunContext& context, QWidget* owner, Tabellenzugang& db,
                       const GradingSettings& settings, ExportFenster& fenster)
    : context_(context), owner_(owner), db_(db), s_(settings), fenster_(fenster)
{
}

// Composes the start of the file and leaves two elements open, Gesellenprüfungen and
// Gesellenprüfung, which ende closes. The period is split into its parts: "2024WI" becomes
// zeitraum="Winter" and jahr="2024", and any other ending than WI counts as summer.
QString XHW_Export::kopf(const QString& dateiName, const QString& zeitraum, bool teil2,
                         const QDateTime& jetzt) const
{
    const QDate d = jetzt.date();
    QString t;
    // The declaration has to be the very first text of an XML file, without even a blank before
    // it, hence level 0 and nothing ahead of it.
    t += zeile(context_, 0, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?> "));
    t += zeile(context_, 0, QStringLiteral("<!--"));
    // XML allows no double hyphen inside a comment, so texts placed in one go through
    // xmlKommentar, while element and attribute values use xmlText.
    t += zeile(context_, 1, QStringLiteral("Dokument     : ") + xmlKommentar(dateiName));
    t += zeile(context_, 1,
               QStringLiteral("erstellt     : ") + d.toString(QStringLiteral("dd")) +
                   QStringLiteral(". ") + monatsname(d.month()) + QLatin1Char(' ') +
                   d.toString(QStringLiteral("yyyy")) + QLatin1Char(' ') +
                   jetzt.time().toString(QStringLiteral("hh:mm")));
    t += zeile(context_, 1,
               QStringLiteral("Beschreibung : GP-Export / Teil ") +
                   (teil2 ? QStringLiteral("2/AP") : QStringLiteral("1/ZP")));
    t += zeile(context_, 0, QStringLiteral("--> "));
    const QString xhwk = QString::fromLatin1(XHWK_NAMESPACE);
    t += zeile(context_, 0,
               QStringLiteral("<xhwk:Gesellenprüfungen xmlns:xsi=\"") +
                   QString::fromLatin1(XSI_NAMESPACE) + QStringLiteral("\" xmlns:xhwk=\"") + xhwk +
                   QStringLiteral("\" xsi:schemaLocation=\"") + xhwk +
                   QStringLiteral(" GPErgebnis.xsd\">"));
    t += CRLF;
    t += zeile(context_, 1,
               QStringLiteral("<xhwk:Gesellenprüfung referenz=\"") + REFERENZ +
                   QStringLiteral("\" art=\"") +
                   (teil2 ? QStringLiteral("GP/AP") : QStringLiteral("T1/ZP")) +
                   QStringLiteral("\" zeitraum=\"") +
                   (zeitraum.mid(4, 2) == QLatin1String("WI") ? QStringLiteral("Winter")
                                                              : QStringLiteral("Sommer")) +
                   QStringLiteral("\" jahr=\"") + zeitraum.left(4) + QStringLiteral("\">"));
    t += CRLF;
    return t;
}

// Closes the two elements opened by kopf, the inner one first. Both levels have to match those
// used there.
QString XHW_Export::ende() const
{
    return zeile(context_, 1, QStringLiteral("</xhwk:Gesellenprüfung>")) +
           zeile(context_, 0, QStringLiteral("</xhwk:Gesellenprüfungen>"));
}

// The place is cut to five characters before its umlauts are spelt out, so its part of the name
// can be longer than five: "Münster" is cut to "Münst" and becomes "Muenst". The time to the
// second keeps the files of successive runs apart.
QString XHW_Export::ergebnisName(const ExportAuftrag& a, const QDateTime& jetzt) const
{
    // The place's first five characters, its umlauts spelt out rather than dropped.
    return DATEINAMENTEXT(owner_, umlauteUmschreiben(a.ort.left(5))) +
           QStringLiteral("_GPErgebnis_") + a.zeitraum + QStringLiteral("_Teil") +
           teilText(a.teil2) + QLatin1Char('_') +
           jetzt.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".XML");
}

// Uses the time passed by the caller, which PSHOK reads separately from that of the result file,
// so the two stamps can differ by the time the user needs to answer a question.
QString XHW_Export::protokollName(const ExportAuftrag& a, const QDateTime& jetzt)
{
    return QStringLiteral("Exportprotokoll_") + a.zeitraum + QStringLiteral("_Teil") +
           teilText(a.teil2) + QLatin1Char('_') +
           jetzt.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QStringLiteral(".TXT");
}

// Turns the rows of one checked candidate into a complete Prüfling element. Row 0 holds the part 1
// total, and the following rows hold one group each: cells 0 to 2 are the points of the three
// examiners, and the later cells carry the oral points in part 2 or the marker in part 1. AGRP
// must have been filled for the same period and part, since part 1 takes its weights from it.
QString XHW_Export::element(int ebene, const ExportAuftrag& a, const Satz& rec,
                            const Ergebniszeilen& zeilen) const
{
    const bool dn = s_.displayNull;
    const auto N = [dn](double v) { return NULLTRIM(Number(v), dn, 2, true); };
    // Rows differ in length, four cells in part 1 and six in part 2, and a cell that is not there
    // reads as 0 instead of reaching past the end.
    const auto wert = [&](int row, int i) {
        return row < int(zeilen.size()) && i < int(zeilen[row].size()) ? zeilen[row][i] : 0.0;
    };
    const int L = ebene;
    QString t;
    const auto kommentar = [&](int l, const QString& text) {
        t += zeile(context_, l, QStringLiteral("<!-- ") + text + QStringLiteral(" -->"));
    };
    const auto oeffne = [&](int l, const QString& ref) {
        t += zeile(context_, l,
                   QStringLiteral("<xhwk:Teilablegung referenz=\"") + REFERENZ + ref +
                       QStringLiteral("\">"));
    };
    const auto punkte = [&](int l, double v) {
        t += zeile(context_, l,
                   QStringLiteral("<xhwk:Punkte>") + N(v) + QStringLiteral("</xhwk:Punkte>"));
    };
    const auto schliesse = [&](int l) {
        t += zeile(context_, l, QStringLiteral("</xhwk:Teilablegung>"));
        t += CRLF;
    };
    // Writes one examiner's points, with n as the examiner number 1 to 3. The extra attribute
    // marks points from an oral supplementary examination.
    const auto ergebnis = [&](int l, int n, double v, bool ergaenzung) {
        t += zeile(context_, l,
                   QStringLiteral("<xhwk:Teilergebnis punkte=\"") + N(v) +
                       QStringLiteral("\" prüfernummer=\"") + QString::number(n) +
                       (ergaenzung ? QStringLiteral("\" ergänzungsprüfung=\"true\"/>")
                                   : QStringLiteral("\"/>")));
    };
    const auto keinWert = [&](int l, const QString& text) {
        kommentar(l, QStringLiteral("Kein Wert > 0 im ") + text + QStringLiteral(" vorhanden"));
        t += CRLF;
    };
    const auto wiederholer = [&](int l, const QString& text) {
        kommentar(l, QStringLiteral("Wiederholer, keine Ausgabe von ") + text);
        t += CRLF;
    };

    // Repetition digit of the exported part.
    const QString wh = rec.text(QStringLiteral("WH"));
    // The first character of WH names the repeated part, with 3 for both, and the second one the
    // number of repetitions. "21" therefore gives 1 for a part 2 export and 0 for part 1, while
    // "31" gives 1 for either. Anything but a digit in second place leaves 0.
    QString ziffer = QStringLiteral("0");
    if (wh.left(1) == teilText(a.teil2) || wh.left(1) == QLatin1String("3")) {
        const QString z = wh.mid(1, 1);
        if (!z.isEmpty() && z.at(0).isDigit())
            ziffer = z;
    }
    const bool istWiederholer = ziffer.toInt() > 0;

    kommentar(L + 1, QStringLiteral("Ausbildungsvertragsnummer / Name: ") +
                         xmlKommentar(rec.text(QStringLiteral("NAME")).trimmed()));
    // The contract number goes into an attribute and therefore has to be escaped.
    const QString avnr = xmlText(rec.text(QStringLiteral("AVNR")).trimmed());
    t += zeile(context_, L + 1,
               QStringLiteral("<xhwk:Prüfling quellreferenz=\"") + avnr +
                   (a.teil2 ? QStringLiteral("\">")
                            : QStringLiteral("\" aufgabenstruktur=\"NRW-Elektroniker/Version ") +
                                  a.zeitraum + QStringLiteral("\">")));
    t += zeile(context_, L + 2,
               QStringLiteral("<xhwk:Beruf referenz=\"urn:xhwk:Beruf/BGBLI/2008/1413/1/fs/") +
                   xmlText(s_.beruf) + QStringLiteral("\"></xhwk:Beruf>"));
    // The day comes from the date value, not from the displayed text; pruefTagText is only used in
    // the log.
    t += zeile(context_, L + 2,
               QStringLiteral("<xhwk:Datum>") + SQLDATUM(a.pruefTag) +
                   QStringLiteral("</xhwk:Datum>"));
    t += zeile(context_, L + 2,
               QStringLiteral("<xhwk:Ort>") + xmlText(a.ort) + QStringLiteral("</xhwk:Ort>"));
    t += zeile(context_, L + 2,
               QStringLiteral("<xhwk:Wiederholung>") + ziffer +
                   QStringLiteral("</xhwk:Wiederholung>"));
    t += CRLF;

    const int l3 = L + 2, l4 = L + 3, l5 = L + 4;
    const double gesamt = wert(0, 0);
    // Part 2 writes separate Teilablegung blocks and replaces each missing or exempted piece by a
    // comment. Part 1 puts all five tasks into one block.
    if (a.teil2) {
        if (istWiederholer) {
            kommentar(l3, QStringLiteral("Wiederholer, keine Ausgabe der Gesamtpunkte Teil 1"));
            t += CRLF;
        } else if (gesamt > 0) {
            oeffne(l3, QStringLiteral("/1"));
            kommentar(l4, QStringLiteral("Punkte gesamt Teil 1"));
            punkte(l4, gesamt);
            schliesse(l3);
        } else {
            kommentar(l3, QStringLiteral("Kein Wert > 0 im Teil 1 vorhanden"));
            t += CRLF;
        }
        // G5_G is a row of flags that count for repeaters only: position 0 stands for the
        // Kundenauftrag and positions 1 to 3 for the three written areas. With "1010" a repeater
        // gets neither piece of the Kundenauftrag and no Funktions- und Systemanalyse, since those
        // results are not repeated here.
        const QString g5 = rec.text(QStringLiteral("G5_G"));
        // Kundenauftrag: written part and Fachgespräch.
        const struct {
            const char* name;
            int von;
            const char* ref;
        } stuecke[2] = {{"schriftlicher Teil", 0, "/2/1"}, {"Fachgespräch", 3, "/2/2"}};
        for (const auto& st : stuecke) {
            const QString name = QString::fromUtf8(st.name);
            if (istWiederholer && g5.mid(0, 1) == QLatin1String("1")) {
                wiederholer(l3, QStringLiteral("Kundenauftrag-") + name);
                continue;
            }
            const double v[3] = {wert(1, st.von), wert(1, st.von + 1), wert(1, st.von + 2)};
            const double avg = durchschnitt(v[0], v[1], v[2]);
            // Only an average above zero makes an element. Otherwise a comment takes its place, so
            // a reader of the file can see that the piece was looked at.
            if (avg > 0) {
                kommentar(l3, name);
                oeffne(l3, QString::fromLatin1(st.ref));
                kommentar(l4, QStringLiteral("Schnittergebnis"));
                punkte(l4, avg);
                for (int n = 1; n <= 3; ++n)
                    ergebnis(l4, n, v[n - 1], false);
                schliesse(l3);
            } else {
                keinWert(l3, name);
            }
        }
        const char* const bereiche[3] = {"Systementwurf", "Funktions- und Systemanalyse",
                                         "Wirtschafts- und Sozialkunde"};
        for (int b = 0; b < 3; ++b) {
            const QString name = QString::fromUtf8(bereiche[b]);
            // Three offsets hang on b and have to move together: area 0 has its points in row 2,
            // its repeater flag at position 1 and its reference "/3".
            const int row = b + 2;
            if (istWiederholer && g5.mid(b + 1, 1) == QLatin1String("1")) {
                wiederholer(l3, name);
                continue;
            }
            const double w = durchschnitt(wert(row, 0), wert(row, 1), wert(row, 2));
            // A "T" at position 63 of the group field, counted from 0, says that an oral
            // supplementary examination was held. Only then do cells 3 to 5 enter the result.
            const bool muendlich =
                rec.text(gruppenfeld(b + 2, true)).mid(63, 1) == QLatin1String("T");
            double res = w;
            if (muendlich) {
                const double o = durchschnitt(wert(row, 3), wert(row, 4), wert(row, 5));
                // The written average counts twice and the oral one once: 40 written and 70 oral
                // give (80 + 70) / 3 = 50.
                res = roundCommercial((2 * w + o) / 3.0, 2);
            }
            const int passes = muendlich ? 2 : 1;
            // With an oral examination there are two passes within one Teilablegung. The first
            // opens it and writes the combined result with the written points, the second adds the
            // oral points, and the last pass closes it. Cell (pass - 1) * 3 + n - 1 is 0 for
            // examiner 1 in the first pass and 3 in the second.
            for (int pass = 1; pass <= passes; ++pass) {
                if (res > 0) {
                    if (pass == 1) {
                        kommentar(l3, name);
                        oeffne(l3, QStringLiteral("/") + QString::number(b + 3));
                        kommentar(l4, QStringLiteral("Schnittergebnis"));
                        punkte(l4, res);
                    }
                    for (int n = 1; n <= 3; ++n)
                        ergebnis(l4, n, wert(row, (pass - 1) * 3 + n - 1), pass == 2);
                    if (pass == passes)
                        schliesse(l3);
                } else {
                    keinWert(l3, name);
                }
            }
        }
    } else {
        // This block stays open across the five tasks and is closed after the loop.
        oeffne(l3, QStringLiteral("/1"));
        t += zeile(context_, l4, QStringLiteral("<!--  Gesamtpunkte Arbeitsauftrag T1  -->"));
        punkte(l4, gesamt);
        t += CRLF;
        const char* const aufgaben[5] = {"Planung", "Montage", "Sicherheit", "Fehlersuche",
                                         "Übergabe"};
        for (int i = 1; i <= 5; ++i) {
            const QString name = QString::fromUtf8(aufgaben[i - 1]);
            // AGRP holds percentages, so a weight of 20 becomes 0.2. A group that AGRP does not
            // have gets weight 0.
            const double gewicht = i <= int(AGRP.size()) ? toDouble(AGRP[i - 1][1]) / 100.0 : 0.0;
            kommentar(l4, QStringLiteral("Punkte ") + name);
            t += zeile(context_, l4,
                       QStringLiteral("<xhwk:Teilaufgabe bezeichnung=\"") + name +
                           QStringLiteral("\" maximalepunktzahl=\"100\" gewichtung=\"") +
                           NULLTRIM(Number(gewicht), dn, 0, true) + QStringLiteral("\">"));
            kommentar(l5, QStringLiteral("Schnittergebnis"));
            punkte(l5, durchschnitt(wert(i, 0), wert(i, 1), wert(i, 2)));
            // Cell 3 is set by bearbeite to exactly 1.0 or 0.0, which makes the comparison
            // reliable. In part 1 the supplementary examination is noted only in an XML comment
            // behind each result, not as an attribute.
            const bool marker = wert(i, 3) == 1.0;
            for (int n = 1; n <= 3; ++n)
                t += zeile(context_, l5,
                           QStringLiteral("<xhwk:Ergebnis punkte=\"") + N(wert(i, n - 1)) +
                               QStringLiteral("\" prüfernummer=\"") + QString::number(n) +
                               QStringLiteral("\"/>") +
                               (marker ? QStringLiteral("<!-- ergänzungsprüfung=\"true\" -->")
                                       : QString()));
            t += zeile(context_, l4, QStringLiteral("</xhwk:Teilaufgabe>"));
            t += CRLF;
        }
        schliesse(l3);
    }
    t += zeile(context_, L + 1, QStringLiteral("</xhwk:Prüfling>"));
    t += CRLF;
    return t;
}

// Outcome of the check of one candidate. The rows may be exported only if neither fehlendeWerte
// nor gruppenfehler is set; in the other cases they can be incomplete. PSHOK counts the first kind
// under missing points, whereas the second appears only in the candidate's own log line. eintrag
// collects the text for the log.
struct XHW_Export::Kandidat {
    QString eintrag;
    bool fehler = false;
    bool fehlendeWerte = false;
    bool gruppenfehler = false;
    Ergebniszeilen zeilen;
};

// Checks a candidate in two stages without writing anything. First come the stored totals and
// entries, and a gap there ends the check. Then each group's definition and weight are verified
// while the rows for element are built. All messages of the first stage are gathered, so the log
// names every gap found and not just the first.
XHW_Export::Kandidat XHW_Export::bearbeite(const ExportAuftrag& a, const Satz& rec, bool& abbruch)
{
    Kandidat k;
    const bool t2 = a.teil2;
    const QString teil = teilText(t2);
    const double gesamt = zahl(rec, QStringLiteral("PP100"));
    // Results computed as zero are stored blank: a blank there is then no missing entry.
    const bool null1 = nullErgebnis(rec, false);
    const bool null2 = t2 && nullErgebnis(rec, true);
    // The part 1 total is required for a part 2 export too, because it is handed over in row 0.
    if (gesamt == 0 && !null1) {
        k.fehler = true;
        k.eintrag += QStringLiteral("kein 100% Punkteeintrag Teil 1 | ");
        if (zahl(rec, QStringLiteral("PP")) == 0)
            k.eintrag += QStringLiteral("kein ") + formatPlain(s_.wichtungT1) +
                         QStringLiteral("% Punkteeintrag Teil 1 | ");
    }
    // Row 0 has to be added before the groups, since element and the log loop address group g as
    // row g.
    k.zeilen.push_back({gesamt, 0, 0, 0, 0, 0});
    const bool leer = LEEREFELDER(context_, db_, s_, rec, a.zeitraum, t2, abbruch, &gruppen_);
    if (t2) {
        // Only a remark for the log; the exemption is not an error and does not keep the candidate
        // out.
        if (rec.text(QStringLiteral("G4_G")).left(1) == QLatin1String("F"))
            k.eintrag += QStringLiteral("WISO befreit | ");
        if (leer) {
            k.fehler = true;
            k.eintrag += QStringLiteral("nicht alle Felder ausgefüllt Teil 2 | ");
        }
        if (zahl(rec, QStringLiteral("PP_G")) == 0 && !null2)
            k.fehler = true;
        // GGW_G holds the examiners' group points from which the rows are cut. If it is blank
        // although points exist, the result has to be calculated again in the program before it
        // can be exported.
        if (rec.text(QStringLiteral("GGW_G")).trimmed().isEmpty() && !null2) {
            k.fehler = true;
            k.eintrag +=
                QStringLiteral("fehlerhafte Ergebnisspeicherung (T2 neu berechnen) Teil 2| ");
        }
    } else {
        if (leer) {
            k.fehler = true;
            k.eintrag += QStringLiteral("nicht alle Felder ausgefüllt Teil1 | ");
        }
        if (zahl(rec, QStringLiteral("PP")) == 0 && !null1)
            k.fehler = true;
        if (rec.text(QStringLiteral("GGW")).trimmed().isEmpty() && !null1) {
            k.fehler = true;
            k.eintrag +=
                QStringLiteral("fehlerhafte Ergebnisspeicherung (T1 neu berechnen) Teil 1| ");
        }
    }
    // Nothing after this point may rely on blank results, so the candidate leaves here, before any
    // group row exists.
    if (k.fehler) {
        k.fehlendeWerte = true;
        k.eintrag += QStringLiteral("*** keine Übergabe, Berechnungswerte fehlen.| ");
        return k;
    }
    k.eintrag += CRLF;

    double gewichtSumme = 0;
    const QString ggw = rec.text(t2 ? QStringLiteral("GGW_G") : QStringLiteral("GGW"));
    const int n = t2 ? 4 : 5;
    for (int g = 1; g <= n; ++g) {
        const QString feld = rec.text(gruppenfeld(g, t2));
        GruppenAbfrage q;
        q.gruppe = QString::number(g);
        q.zeitraum = a.zeitraum;
        q.teil2 = t2;
        q.vo = rec.text(QStringLiteral("VERSION")).trimmed();
        // Same query as in LEEREFELDER, so the definition normally comes from the cache. Exempt
        // groups were skipped there and are loaded here, as their weight is needed.
        const Textzeilen prm = gruppen_.hole(context_, db_, s_, q, abbruch);
        if (prm.empty() || zelltext(prm, 1, 1).isEmpty()) {
            k.gruppenfehler = true;
            k.eintrag +=
                QStringLiteral("fehlerhafte Gruppenauslesung Teil ") + teil + QStringLiteral("| ");
            break;
        }
        const double fg = zellwert(prm, 9, 1);
        double summe = 0;
        for (int r = 1; r <= 5; ++r)
            summe += zellwert(prm, r, 3);
        // Rounding to ten places removes the binary remainders of the addition, which would
        // otherwise show up in the logged sum.
        summe = roundCommercial(summe, 10);
        // The weights inside a group should add up to 100, with some tolerance. Group 1 of part 2
        // is the exception: its sum is short by the value in row 9, column 1, so with 30 there the
        // accepted range is 69.99 to 70.9.
        const double shift = t2 && g == 1 ? fg : 0.0;
        if (summe < 99.99 - shift || summe > 100.9 - shift) {
            k.gruppenfehler = true;
            k.eintrag += QStringLiteral("fehlerhafte Wichtungssumme in der Gruppe (") +
                         formatPlain(summe) + QStringLiteral(") Teil ") + teil +
                         QStringLiteral("| ");
            break;
        }
        // An exempt group stores no weight of its own: it takes part in the total with the
        // weight its definition gives the area, which the exemption stands for.
        gewichtSumme += gruppeBefreit(t2, g, feld) ? zellwert(prm, 8, 3)
                        : t2                       ? toDouble(slice(feld, 91, 8))
                                                   : toDouble(slice(feld, 66, 3));
        const Gruppenpunkte pts = LIESDATEN(feld);
        if (t2) {
            // Start columns in GGW_G, counted from 1, of the three seven-character cells of each
            // group. They are not evenly spaced: group 1 ends at column 21, but group 2 starts at
            // 43, so a formula like that of part 1 would not fit.
            static const int starts[4][3] = {{1, 8, 15}, {43, 50, 57}, {64, 71, 78}, {85, 92, 99}};
            k.zeilen.push_back({toDouble(slice(ggw, starts[g - 1][0], 7)),
                                toDouble(slice(ggw, starts[g - 1][1], 7)),
                                toDouble(slice(ggw, starts[g - 1][2], 7)), pts.wert(16),
                                pts.wert(17), pts.wert(18)});
        } else {
            // In part 1 the groups follow each other in steps of 21 columns: group 1 starts at 1,
            // 8 and 15, group 2 at 22, 29 and 36. The fourth cell becomes 1 if either of the two
            // flags is set, and drives the marker in element and "mEP" in the log.
            k.zeilen.push_back(
                {toDouble(slice(ggw, 21 * g - 20, 7)), toDouble(slice(ggw, 21 * g - 13, 7)),
                 toDouble(slice(ggw, 21 * g - 6, 7)), pts.gefuehrt1 || pts.gefuehrt2 ? 1.0 : 0.0});
        }
    }

    const auto N = [&](double v) { return NULLTRIM(Number(v), s_.displayNull, 2, true); };
    // The rows are logged even if a group error ended the loop early; the log then shows how far
    // the reading got. In part 2 the lines "S=" and "M=" separate cells 0 to 2 from cells 3 to 5.
    for (size_t r = 0; r < k.zeilen.size(); ++r) {
        const auto& z = k.zeilen[r];
        if (t2 && r == 0) {
            k.eintrag += QStringLiteral("T1= ") + N(z[0]) + CRLF;
        } else if (t2) {
            k.eintrag += QStringLiteral("S= ") + N(z[0]) + QLatin1Char('|') + N(z[1]) +
                         QLatin1Char('|') + N(z[2]) + CRLF;
            k.eintrag += QStringLiteral("M= ") + N(z[3]) + QLatin1Char('|') + N(z[4]) +
                         QLatin1Char('|') + N(z[5]) + CRLF;
        } else {
            k.eintrag += N(z[0]) + QLatin1Char('|') + N(z[1]) + QLatin1Char('|') + N(z[2]) +
                         (z.size() > 3 && z[3] == 1.0 ? QStringLiteral("|mEP") : QString()) + CRLF;
        }
    }
    gewichtSumme = roundCommercial(gewichtSumme, 10);
    // The group weights are shares of the whole examination in part 2 and of the part in part 1,
    // so they have to add up to about 70 or about 100.
    const double lo = t2 ? 69.9 : 99.9, hi = t2 ? 70.9 : 100.9;
    if (gewichtSumme < lo || gewichtSumme > hi) {
        k.gruppenfehler = true;
        k.eintrag += QStringLiteral("fehlerhafte Gesamt-Wichtungssumme (") +
                     formatPlain(gewichtSumme) + QStringLiteral(") Teil ") + teil;
    }
    return k;
}

// Runs the export from the first checks to the closing message. exportPfad must end with a slash,
// as names are appended directly, and it comes back changed if the run had to move to the temp
// folder. Every way out has to call freigeben, or the window stays locked. fertig becomes true
// only if the file was completed with at least one candidate and without a stop.
void XHW_Export::PSHOK(const ExportAuftrag& a, QString& exportPfad, const QString& tempPfad)
{
    fenster_.SETCONTROLS(false);
    // A request left over from before would end the loop at its first record.
    fenster_.abbruch().reset();
    fertig = false;
    const auto freigeben = [&] { fenster_.SETCONTROLS(true); };

    if (a.liste.empty()) {
        keineAusgabe(context_.ui(), owner_, keinPrueflingGelistet(a.zeitraum, a.teil2, a.gruppe));
        freigeben();
        return;
    }
    if (a.ort.isEmpty()) {
        context_.ui().information(owner_, QStringLiteral("Fehler"),
                                  QStringLiteral("Kein Ort der Prüfung eingetragen !"));
        freigeben();
        // The focus can only be set once the controls are enabled again, so this follows
        // freigeben.
        fenster_.fokusOrt();
        return;
    }
    if (!PRUEFWICHTUNG(context_, owner_, db_, a.zeitraum, Wichtungsumfang::teil(a.teil2))) {
        freigeben();
        return;
    }
    bool abbruch = false;
    WECHSLEGRUPPE(context_, db_, s_, a.zeitraum, a.teil2, AGRP, abbruch);
    // A stop during the group query does not return here; it takes effect at the first check
    // inside the loop.
    fenster_.abbruch().requestIf(abbruch);

    const QString name = ergebnisName(a, jetzt());
    CDATEI = exportPfad + name;
    if (QFileInfo::exists(CDATEI)) {
        const QString frage = QStringLiteral("Die Datei") + CRLF + name + CRLF +
                              QStringLiteral("ist im Verzeichnis") + CRLF + exportPfad + CRLF +
                              QStringLiteral("bereits vorhanden !") + CRLF +
                              QStringLiteral("Möchten Sie die Datei überschreiben ?");
        // The default answer is No, so a hasty Enter keeps the existing file.
        if (!context_.ui().askYesNo(owner_, QStringLiteral("Anfrage"), frage, ui::Reply::No)) {
            freigeben();
            return;
        }
    }
    std::unique_ptr<Tabelle> tab = db_.open(QStringLiteral("PRUEFUNG"));
    if (!tab) {
        freigeben();
        return;
    }
    const QDateTime jetztLog = jetzt();
    CPDATEI = exportPfad + protokollName(a, jetztLog);
    QString kopfLog = QStringLiteral("Protokoll zum Ergebnis-Export") + CRLF +
                      DTOC(jetztLog.date()) + QStringLiteral(" Zeit:") +
                      jetztLog.time().toString(QStringLiteral("hh:mm:ss")) + CRLF +
                      QStringLiteral("Zeitraum: ") + a.zeitraum +
                      QStringLiteral("  Prüfung Teil:") + teilText(a.teil2) + CRLF;
    if (!a.gruppe.trimmed().isEmpty())
        kopfLog += QStringLiteral("nur Prüfgruppe: ") + a.gruppe.trimmed() + CRLF;
    kopfLog += QStringLiteral("Prüfdatum: ") + a.pruefTagText + CRLF + CRLF;
    // A failed write tells its own box, naming the file and why.
    if (!WRITE_STREAM(context_, owner_, protokollAnsi(kopfLog), CPDATEI, true, true)) {
        freigeben();
        return;
    }
    if (!PFADPRUEF(context_, owner_, exportPfad)) {
        context_.ui().information(
            owner_, QStringLiteral("Pfadwechsel"),
            QStringLiteral("Der Import-Export-Pfad ist nicht erreichbar. Es wird zur "
                           "Ausgabe der Datei auf den Temporär-Pfad gewechselt."));
        // The reference parameter carries the new folder back to the window, and CDATEI has to be
        // rebuilt because it still names the old one.
        exportPfad = tempPfad;
        CDATEI = exportPfad + name;
    }
    // The file is built under a working name beside its target and renamed when complete and
    // holding a candidate.
    const QString arbeit = arbeitsname(CDATEI);
    // Set before the first line is composed, as zeile hands this context to CSP for the
    // indentation.
    context_.XML_EINRUECKUNG = true;
    // A failed write tells its own box, naming the file and why.
    if (!appendBytes(context_, owner_, arbeit, kopf(name, a.zeitraum, a.teil2, jetzt()), true)) {
        // Removes what a failed write may have left behind under the working name.
        QFile::remove(arbeit);
        freigeben();
        return;
    }

    // bearbeitet counts the candidates that reached the check, including those then refused.
    // geschrieben counts only those in the file and also decides whether the file is kept.
    int bearbeitet = 0, andererBeruf = 0, geschlossen = 0, fehlend = 0, geschrieben = 0;
    bool dateiFehler = false;
    fenster_.setLaeuft(true);
    for (const int recno : a.liste) {
        // Pending input is processed before the stop is checked, so a request made during the
        // previous candidate already prevents this one.
        fenster_.ereignisse();
        const bool da = tab->goTo(recno);
        if (fenster_.abbruch().requested())
            break;
        if (!da)
            continue; // marked as deleted (or gone): no entry
        QString eintrag =
            gezeigterWert(tab->text(QStringLiteral("NAME")).trimmed()) + QStringLiteral(" | ") +
            gezeigterWert(tab->text(QStringLiteral("AVNR")).trimmed()) + QStringLiteral(" | ");
        const QString pg = tab->text(a.teil2 ? QStringLiteral("PGRP_G") : QStringLiteral("PGRP"));
        // Repeats the group filter of the search on the current record. Records of another group
        // are passed over without a log line.
        if (!a.gruppe.trimmed().isEmpty() && a.gruppe.trimmed() != pg.trimmed())
            continue;
        QString zeileLog;
        bool kandidat = false;
        // The tests run in a fixed order and only the first one that applies is logged: a closed
        // record of another trade counts as another trade, not as closed.
        if (tab->text(QStringLiteral("BERUF")).trimmed() != s_.beruf.trimmed()) {
            ++andererBeruf;
            zeileLog = eintrag + QStringLiteral("*** keine Übergabe, falscher Ausbildungsberuf.| ");
        } else if (tab->text(QStringLiteral("ZU1")) == QLatin1String("T") &&
                   tab->text(QStringLiteral("ZU2")) == QLatin1String("T")) {
            ++geschlossen;
            zeileLog = eintrag + QStringLiteral("*** keine Übergabe, geschlossener Datensatz, "
                                                "vermutlich existiert Wiederholer.| ");
        } else if (tab->text(QStringLiteral("VERSION")).trimmed() != QLatin1String("VO2021")) {
            zeileLog = eintrag + QStringLiteral("*** keine Übergabe, VO2008 Prüfling.| ");
        } else if (const QString b = tables::ausgabeBefunde(
                       {{QStringLiteral("NAME"), tab->text(QStringLiteral("NAME"))},
                        {QStringLiteral("AVNR"), tab->text(QStringLiteral("AVNR"))}});
                   !b.isEmpty()) {
            // A stored text with a control character never goes into the chamber's file.
            zeileLog = eintrag + QStringLiteral("*** keine Übergabe, ") + b + QStringLiteral("| ");
        } else {
            kandidat = true;
        }
        bool logOk = true;
        if (!kandidat) {
            logOk = WRITE_STREAM(context_, owner_, protokollAnsi(zeileLog + CRLF), CPDATEI);
        } else {
            ++bearbeitet;
            bool hgAbbruch = false;
            Kandidat k = bearbeite(a, *tab, hgAbbruch);
            // A stop reported by the check does not discard this candidate; it is finished and
            // logged, and the loop ends at the next record.
            fenster_.abbruch().requestIf(hgAbbruch);
            eintrag += k.eintrag;
            if (k.fehlendeWerte) {
                ++fehlend;
                logOk = WRITE_STREAM(context_, owner_, protokollAnsi(eintrag + CRLF), CPDATEI);
            } else if (k.gruppenfehler) {
                logOk = WRITE_STREAM(context_, owner_, protokollAnsi(eintrag + CRLF), CPDATEI);
            } else {
                // Level 1 puts the Prüfling element one step below Gesellenprüfung, since element
                // adds one to it. The text is appended in one piece, so a stop between records
                // never leaves half a candidate.
                const bool ok =
                    appendBytes(context_, owner_, arbeit, element(1, a, *tab, k.zeilen), false);
                if (ok) {
                    ++geschrieben;
                    fenster_.zeigeGeschrieben(geschrieben);
                } else {
                    // The candidate's log line is still written below before the loop ends.
                    dateiFehler = true;
                }
                eintrag += ok ? QStringLiteral(" Übergabe - OK")
                              : QStringLiteral("Werte möglicherweise fehlerhaft.");
                logOk =
                    WRITE_STREAM(context_, owner_, protokollAnsi(eintrag + CRLF + CRLF), CPDATEI);
            }
        }
        // Without a working log the run does not go on, but the candidates already written are
        // kept and the file is completed below.
        if (!logOk) // told by the write's own box
            break;
        if (dateiFehler)
            break;
    }
    // The closing tags are also written after a stop, so the file stays well-formed and holds the
    // candidates exported up to then.
    if (!dateiFehler)
        dateiFehler = !appendBytes(context_, owner_, arbeit, XHW_Export::ende(), false);
    // A failed write has told its own box; a failed rename is told below with its reason. A
    // file without a candidate is no result file: it is not handed out.
    const int umbenannt = arbeitsdateiAbschliessen(arbeit, CDATEI, !dateiFehler && geschrieben > 0);
    // The result of the rename is an errno value, with 0 for success; it is kept apart so that the
    // reason can be shown below.
    dateiFehler = dateiFehler || umbenannt != 0;
    // The table is released before the log is opened and any message waits for the user.
    tab.reset();
    fenster_.setLaeuft(false);

    // The total after "von" is the length of the list, so it also includes deleted records and
    // those refused before the check.
    QString summe = CRLF + QStringLiteral("bearbeitete Datensätze: ") +
                    QString::number(bearbeitet) + QStringLiteral(" von ") +
                    QString::number(int(a.liste.size())) + CRLF + QStringLiteral("davon") + CRLF;
    if (andererBeruf)
        summe += QStringLiteral("anderer Beruf ") + QString::number(andererBeruf) + CRLF;
    if (geschlossen)
        summe += QStringLiteral("waren geschlossen ") + QString::number(geschlossen) + CRLF;
    if (fehlend)
        summe += QStringLiteral("fehlende Punkte ") + QString::number(fehlend) + CRLF;
    summe += QStringLiteral("wurden bewertet ") + QString::number(geschrieben) + CRLF;
    // A failure tells its own box.
    (void)WRITE_STREAM(context_, owner_, protokollAnsi(summe), CPDATEI);
    if (QFileInfo::exists(CPDATEI)) {
        // The log is shown after every run that got this far, also a stopped or failed one, since
        // it holds the reasons for refused candidates.
        fenster_.oeffnen(CPDATEI);
        fenster_.protokollVorhanden();
    }

    // The cases are ordered by weight: a failure is reported before a stop, and a stop before an
    // empty result, so only one message explains the outcome. Only the last case sets fertig, and
    // the window offers OK again after all others.
    if (umbenannt != 0) {
        DOS_ERRORBOX(context_, owner_, dosFehlerAusErrno(umbenannt, CDATEI), CDATEI,
                     QStringLiteral("Die Ergebnis-Export-Datei konnte nicht vollständig "
                                    "geschrieben werden und wurde entfernt."));
    } else if (dateiFehler) {
        // told by the write's own box
    } else if (fenster_.abbruch().requested()) {
        context_.ui().information(owner_, QStringLiteral("Abbruch"),
                                  QStringLiteral("Ausgabe-Vorgang abgebrochen"));
    } else if (geschrieben == 0) {
        keineAusgabe(context_.ui(), owner_,
                     keinerUebergeben(qsizetype(a.liste.size()),
                                      QFileInfo::exists(CPDATEI) ? CPDATEI : QString()));
    } else {
        fertig = true;
        const QString T = QStringLiteral("Sie finden die Ergebnis-Export-Datei") + CRLF +
                          QFileInfo(CDATEI).fileName() + CRLF + QStringLiteral("im Verzeichnis") +
                          CRLF + exportPfad;
        // With ergebnisZeigen the closing message becomes a question, and the file is opened only
        // if the user agrees and it still exists.
        if (a.ergebnisZeigen) {
            if (context_.ui().askYesNo(
                    owner_, QStringLiteral("Fertig"),
                    QStringLiteral("Ausgabe-Vorgang beendet") + CRLF + T + CRLF + CRLF +
                        QStringLiteral("Möchten Sie die Datei mit Ihrem Text-System "
                                       "öffnen ?"),
                    ui::Reply::Yes) &&
                QFileInfo::exists(CDATEI))
                fenster_.oeffnen(CDATEI);
        } else {
            context_.ui().information(owner_, QString(), T);
        }
    }
    // Clears the request before the controls are released, so the window starts its next action
    // without an old stop.
    fenster_.abbruch().reset();
    freigeben();
}

} // namespace edk::xhw

/*
 * Prints the candidates of the table PRUEFUNG, either as detailed entries or as a ranking.
 * PSHDRUCK reads the whole table once for the sort keys, sorts record numbers in memory and then
 * visits the records in that order, filtering each one. An entry is drawn at once by eintrag,
 * while ranking rows are collected and drawn by rangfolge after the loop. All drawing shares the
 * running height y_ and the page start seitenAnfang_, which neueSeite renews at every page change.
 * Output is released only after the table is closed, and not at all if a record was unreadable or
 * an exception occurred; a cancelled run still puts out what it had gathered.
 */
#include "examdesk/printing/Prueflingsliste.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Namensfolge.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <stdexcept>

namespace edk::printing
{

namespace
{
constexpr int kRechts = -200000;
// The width the list's columns take: the ranking's last column ends at 170 mm.
constexpr int kBreite = 1800;

// An invalid date prints as an empty date pattern, so the label before it keeps a recognisable
// blank.
QString datum(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QStringLiteral("  .  .    ");
}

// Codes count from 1: "3" takes element 2 of the list. Text that is no number becomes 0 and gives
// an empty name, as does a code beyond the list.
QString berufName(const edk::RunContext& context, const QString& code)
{
    const int n = code.trimmed().toInt();
    return n >= 1 && n <= context.runTables().BERUFSLISTE.size()
               ? context.runTables().BERUFSLISTE[n - 1].trimmed()
               : QString();
}
} // namespace

// One ranking row, held as copied values because the table has moved on to other records by the
// time the rows are sorted and drawn.
struct Prueflingsliste::Rang {
    QString name, ppG;
    GespeicherteSumme ergebnis; // the credits and the total as the verdict forms them
    bool ok = false;
    QString firma;
};

// An empty period means the whole table, and then teil2, nurWiederholer and beruf are not looked
// at. A table that cannot be opened and a search without a result both give 0, so the caller
// cannot tell them from an empty selection.
int prueflingeZaehlen(edk::RunContext& context, const QString& period, bool teil2,
                      bool nurWiederholer, const QString& beruf)
{
    if (period.isEmpty()) {
        if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
            return 0;
        // Every record the list prints: records marked as deleted do not count.
        tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
        // Record numbers run from 1 to recordCount() inclusive. The condition adds 1 or 0, so a
        // record that cannot be reached is passed over here, whereas it stops the printed list.
        int n = 0;
        for (uint32_t r = 1, ende = db.recordCount(); r <= ende; ++r)
            n += db.goTo(r) && !db.deleted();
        db.closeUnchanged();
        // db refers to the object in this shared slot, so nothing may use it after the reset.
        context.runTables().SERVER_PRUEFUNG.reset();
        return n;
    }
    // The filter passes every candidate unless only repeaters are wanted; a repeater is a record
    // whose WH is not blank.
    const auto found =
        kandidatenDesZeitraums(context, period, teil2, beruf, false, [&](tables::Db& db) {
            return !nurWiederholer || !db.str(QStringLiteral("WH")).trimmed().isEmpty();
        });
    return found ? static_cast<int>(found->size()) : 0;
}

// Without a token from the caller the object falls back on its own, so the print loop can query
// abbruch_ without a null test.
Prueflingsliste::Prueflingsliste(edk::RunContext& context, QWidget* owner, CancelToken* abbruch)
    : context_(context), owner_(owner), abbruch_(abbruch ? *abbruch : eigenerAbbruch_)
{
}

Prueflingsliste::~Prueflingsliste() = default;

// Starts a page and returns the height of its first free row: 0 without a head, 270 with one, and
// further down when the ranking adds its column heads. Both ways out leave the plain SG2 face
// selected, so a caller that wants bold must choose it again afterwards.
int Prueflingsliste::SEITENEU(bool kopf)
{
    beginListPage(*doc_, ps_);
    if (kopf) {
        seite_.DRUCK_SCHRIFTHOEHE = ps_.SG1;
        doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG1, 48, 1);
        // With all candidates selected the period means nothing, so neither it nor the part of the
        // examination appears in the head.
        const QString auswahl =
            a_.alle ? QStringLiteral("Alle Prüflinge")
                    : (a_.zeitraum.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER ")
                                                                   : QStringLiteral("SOMMER ")) +
                          a_.zeitraum.left(4);
        logo_->draw(*doc_, breite_);
        QString titel = QStringLiteral("Prüflingsliste");
        if (!a_.alle)
            titel += QStringLiteral(" Gesellenprüfung Teil ") +
                     (a_.teil2 ? QStringLiteral("2") : QStringLiteral("1"));
        headLinePair(*doc_, 0, breite_, ps_.SG1, titel, auswahl);
        headLineBesideLogo(*doc_, 75, breite_, ps_.SG1,
                           QStringLiteral("Fachrichtung ") +
                               berufName(context_, context_.settings().Beruf));
        seite_.DRUCK_SCHRIFTHOEHE = ps_.SG2;
        doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 1);
        // Indexed by the numeric value of the sort order, so these texts must stand in the order
        // of the enumerators.
        static const char* const sortiert[] = {"Name alphabethisch", "Ausbildungsvertragsnummer",
                                               "Prüfnummer", "Rangfolge"};
        doc_->TXT_GERICHTET(150, 1,
                            QStringLiteral("Druckdatum: ") + datum(a_.druckdatum) +
                                QStringLiteral("   Sortiert nach: ") +
                                QString::fromUtf8(sortiert[static_cast<int>(a_.sortierung)]));
        const int regel = 200 + schritt_ + 10;
        doc_->GDI_LINE(0, regel, kRechts, regel);
        int y = 270;
        if (a_.sortierung == PListeAuftrag::Sortierung::Rangfolge) {
            const struct {
                int x1, x2, align;
                const char* text;
            } heads[] = {{10, 200, 2, "Folge"},       {210, 600, 1, "Name"},
                         {650, 800, 1, "Teil1"},      {850, 1000, 1, "Teil2"},
                         {1050, 1200, 1, "Teil1+2"},  {1250, 1400, 1, "Note"},
                         {1450, 1700, 1, "bestanden"}};
            for (const auto& h : heads)
                doc_->TXT_BEREICH(h.x1, y, h.x2, y + schritt_, h.align, QString::fromUtf8(h.text));
            // With a step of 40 the column heads stand at 270, their rule at 320 and the first
            // ranking row at 330.
            y = y + schritt_ + 10;
            doc_->GDI_LINE(0, y, kRechts, y);
            y += 10;
        }
        seite_.DRUCK_SCHRIFTHOEHE = ps_.SG2;
        doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 0);
        return y;
    }
    seite_.DRUCK_SCHRIFTHOEHE = ps_.SG2;
    doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 0);
    return 0;
}

int Prueflingsliste::neueSeite()
{
    // The page start is remembered so that eintrag can see whether anything has been printed on
    // the page yet.
    seitenAnfang_ = SEITENEU(a_.kopfJedeSeite);
    return seitenAnfang_;
}

// Prints one logical line as as many rows as it needs and moves y_ below them. The face is chosen
// before wrapping because the width of the text depends on it. Room is tested row by row, so a
// long text may continue on the next page.
void Prueflingsliste::zeile(const QString& text, bool fett)
{
    doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, fett ? 1 : 0);
    for (const QString& z : wrapToWidth(*doc_, text, breite_)) {
        y_ = roomFor(y_, schritt_, fussY_, [this] { return neueSeite(); });
        doc_->TXT_GERICHTET(y_, 1, z);
        y_ += schritt_;
    }
}

// Only collects the lines of an entry and draws nothing, so that eintrag can measure the whole
// entry before deciding on a page change. The line order here is the printed order.
std::vector<Prueflingsliste::Zeile> Prueflingsliste::eintragsZeilen(tables::Db& db)
{
    // s gives a field as stored, t without surrounding blanks, l as a flag.
    auto s = [&db](const char* f) { return db.str(QLatin1String(f)); };
    auto t = [&db](const char* f) { return db.str(QLatin1String(f)).trimmed(); };
    auto l = [&db](const char* f) { return db.log(QLatin1String(f)); };
    std::vector<Zeile> out;
    // Hides the method of the same name: inside this function zeile appends to the list and does
    // not print.
    auto zeile = [&out](const QString& text, bool fett) { out.push_back({text, fett, {}}); };
    const QString wh = t("WH");
    // The first character of WH is the part, the last one the number of the repetition: "21" gives
    // "Prüfung Teil 2 - 1.Wiederholungsprüfung". The number of the previous record goes into the
    // right-hand text, which shares the row with this line.
    if (!wh.isEmpty())
        out.push_back({QStringLiteral("Prüfung Teil ") + wh.left(1) + QStringLiteral(" - ") +
                           wh.right(1) + QStringLiteral(".Wiederholungsprüfung"),
                       true,
                       a_.folge ? QStringLiteral("vorheriger Satz ") +
                                      formatPlain(db.num(QStringLiteral("VRECNO")))
                                : QString()});
    if (a_.person) {
        zeile(QStringLiteral("Persönliche Daten:"), true);
        zeile(QStringLiteral("Anrede: ") + t("ANREDE") + QStringLiteral("; Geburtsdatum: ") +
                  datum(db.date(QStringLiteral("GEBDATUM"))) +
                  QStringLiteral("; Datenbank-Erfassungsdatum: ") +
                  datum(db.date(QStringLiteral("DATUM"))),
              false);
        if (!t("INNUNG").isEmpty())
            zeile(QStringLiteral("Zusatz: ") + t("INNUNG"), false);
        zeile(QStringLiteral("Adresse: ") + t("STRASSE") + QStringLiteral("; ") + t("PLZ") +
                  QLatin1Char(' ') + t("ORT"),
              false);
    }
    if (a_.firma) {
        zeile(QStringLiteral("Firmen-Daten:"), true);
        zeile(QStringLiteral("Firma: ") + t("FIRMA") + QLatin1Char(' ') + t("FIRMA2") +
                  QStringLiteral("; Inh.: ") + t("FINH"),
              false);
        zeile(QStringLiteral("Adresse: ") + t("FSTRASSE") + QStringLiteral("; ") + t("FPLZ") +
                  QLatin1Char(' ') + t("FORT"),
              false);
    }
    if (a_.pruefung) {
        const QString beruf = t("BERUF");
        // A blank code is named as missing, while a code outside the list leaves the place after
        // the colon empty.
        zeile(QStringLiteral("Prüfungs-Daten im Beruf: ") +
                  (beruf.isEmpty() ? QStringLiteral("kein Eintrag") : berufName(context_, beruf)),
              true);
        zeile(QStringLiteral("Beginn der Lehrzeit: ") + datum(db.date(QStringLiteral("LZ1DATUM"))) +
                  QStringLiteral("; Ende der Lehrzeit: ") +
                  datum(db.date(QStringLiteral("LZ2DATUM"))),
              false);
        // Only VO2021 is recognised; any other content, a blank field included, prints as the
        // regulation of 2008.
        zeile(QStringLiteral("Prüfung nach Verordnung vom: ") +
                  (t("VERSION") == QLatin1String("VO2021") ? QStringLiteral("März 2021")
                                                           : QStringLiteral("Juli 2008")),
              false);
        zeile(QStringLiteral("Zeitpunkt T1: ") + t("JAHR") + QStringLiteral("; Prüfnummer: ") +
                  t("PNR") + QStringLiteral("; Prüfgruppe: ") + t("PGRP"),
              true);
        zeile(QStringLiteral("Prüfer T1: ") + t("P1") + QStringLiteral("; ") + t("P2") +
                  QStringLiteral("; ") + t("P3"),
              false);
        zeile(QStringLiteral("Zeitpunkt T2: ") + t("JAHR_G") + QStringLiteral("; Prüfnummer: ") +
                  t("PNR_G") + QStringLiteral("; Prüfgruppe: ") + t("PGRP_G"),
              true);
        zeile(QStringLiteral("Prüfer T2: ") + t("P1_G") + QStringLiteral("; ") + t("P2_G") +
                  QStringLiteral("; ") + t("P3_G"),
              false);
        zeile(QStringLiteral("Punkte T1: ") + s("PP") + QStringLiteral("  Punkte T2: ") + s("PP_G"),
              false);
        // Decided by gespeichertBestanden from the stored record, the same source as the pass
        // column of the ranking.
        if (gespeichertBestanden(DbSatz(db)))
            zeile(QStringLiteral("Gesamtprüfung bestanden !"), true);
        if (l("ZU1"))
            zeile(QStringLiteral("Prüfung T1 abgeschlossen, keine Änderung mehr möglich."), false);
        if (l("ZU2"))
            zeile(QStringLiteral("Prüfung T2 abgeschlossen, keine Änderung mehr möglich."), false);
    }
    if (a_.escape && !t("PERSNR").isEmpty()) {
        const QString p = s("PERSNR");
        // The last underscore separates the two numbers, so earlier ones stay in the personnel
        // number: "A_12_7" gives "A_12" and "7". Without an underscore both parts are empty and
        // the line is still printed.
        const int at = p.lastIndexOf(QLatin1Char('_'));
        const QString nr = at < 0 ? QString() : p.left(at).trimmed();
        const QString pruef = at < 0 ? QString() : p.mid(at + 1).trimmed();
        zeile(QStringLiteral("ESCAPE-Personalnummer: ") + nr +
                  QStringLiteral(" - Prüfungsnummer: ") + pruef,
              false);
    }
    if (a_.notiz && !t("NOTIZ").isEmpty()) {
        zeile(QStringLiteral("Notiz zum Prüfling:"), true);
        zeile(t("NOTIZ"), false);
    }
    return out;
}

// Draws one record: a head row, the collected lines and a closing rule. db must already stand on
// the record, and y_ is left at the start of the next entry.
void Prueflingsliste::eintrag(tables::Db& db)
{
    const std::vector<Zeile> zeilen = eintragsZeilen(db);
    // The lines the entry takes as drawn (wrapped lines counted) with its first row: an entry
    // that does not fit below the last one starts a new page; one longer than a page goes on
    // line by line on the next.
    int hoehe = schritt_;
    for (const Zeile& z : zeilen) {
        // Measured in the same face and width that zeile uses later; otherwise the counted rows
        // could differ from the printed ones. Three lines of which one wraps into two give 1 + 4 =
        // 5 steps.
        doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, z.fett ? 1 : 0);
        hoehe += schritt_ * static_cast<int>(wrapToWidth(*doc_, z.text, breite_).size());
    }
    // At the top of a page a change would gain nothing: an entry longer than a page would only
    // leave an empty page behind.
    if (y_ > seitenAnfang_)
        y_ = roomFor(y_, hoehe, fussY_, [this] { return neueSeite(); });

    auto t = [&db](const char* f) { return db.str(QLatin1String(f)).trimmed(); };
    // Chosen after the possible page change, because a new page ends with the plain face selected.
    doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 1);
    // Every text of the entry's first row in a box of its own (a long name is set smaller in
    // its box): the name ends before the lock note of a locked record.
    const bool gesperrt = db.log(QStringLiteral("ZU1")) && db.log(QStringLiteral("ZU2"));
    // Each record counts as locked only when both parts are closed; the name box then ends at 1080
    // instead of 1200 to clear the note starting at 1100.
    doc_->TXT_BEREICH(0, y_, 480, y_ + schritt_, 1, t("AVNR"));
    doc_->TXT_BEREICH(500, y_, gesperrt ? 1080 : 1200, y_ + schritt_, 1, t("NAME"));
    if (gesperrt)
        doc_->TXT_BEREICH(1100, y_, 1400, y_ + schritt_, 1, QStringLiteral("Datensatz gesperrt"));
    const QString rec = QString::number(db.recno());
    // A repeater's own record is called the current one, to set it apart from the previous record
    // that its first line may name.
    doc_->TXT_BEREICH(
        1420, y_, breite_, y_ + schritt_, 2,
        (t("WH").isEmpty() ? QStringLiteral("Satz ") : QStringLiteral("aktueller Satz ")) + rec);
    y_ += schritt_;
    for (const Zeile& z : zeilen) {
        if (!z.rechts.isEmpty()) {
            // Room is made before the right-hand text, for exactly one row. The test in zeile then
            // finds the same room for the first row of the line, so both texts stay at the same
            // height on the same page.
            y_ = roomFor(y_, schritt_, fussY_, [this] { return neueSeite(); });
            doc_->TXT_GERICHTET(y_, 2, z.rechts);
        }
        zeile(z.text, z.fett);
    }
    // The rule below the entry, one step down; the next entry one step below it.
    y_ = roomFor(y_, schritt_ + 10, fussY_, [this] { return neueSeite(); });
    // With a step of 40 the rule lies 50 below the last text position and the next entry starts
    // another 50 below the rule. The rule is not part of the height measured above, hence its own
    // test for room.
    y_ += schritt_ + 10;
    doc_->GDI_LINE(0, y_, kRechts, y_);
    y_ += 10 + schritt_;
}

void Prueflingsliste::rangfolge(std::vector<Rang>& liste)
{
    // Largest total first; equal totals keep the order in which they were read. A candidate
    // without a result of Teil 1 has no total to rank by: those follow the ranked ones, in the
    // order read.
    std::stable_sort(liste.begin(), liste.end(), [](const Rang& a, const Rang& b) {
        // When just one of the two has a result, that one comes first, whatever the totals say.
        if (a.ergebnis.entschieden != b.ergebnis.entschieden)
            return a.ergebnis.entschieden;
        return a.ergebnis.summe > b.ergebnis.summe;
    });
    doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 0);
    const bool dn = context_.settings().DisplayNull;
    for (size_t i = 0; i < liste.size(); ++i) {
        // The company line is counted with its row, so the two are never split between pages.
        const Rang& r = liste[i];
        // The row with the company line below it, on a new page when it would run past the foot.
        y_ = roomFor(y_, schritt_ * (a_.firma ? 2 : 1), fussY_, [this] { return neueSeite(); });
        auto area = [&](int x1, int x2, int align, const QString& s) {
            doc_->TXT_BEREICH(x1, y_, x2, y_ + schritt_, align, s);
        };
        // The number is the position in the sorted list, so equal totals do not share a rank: 80,
        // 80 and 70 print as 1, 2 and 3. Candidates without a result of Teil 1 are numbered on as
        // well.
        area(10, 200, 2, QString::number(i + 1).rightJustified(4) + QLatin1Char('.'));
        area(210, 600, 1, r.name);
        // Teil 1 as it counts (divided by 0.9 for a candidate exempt from WiSo), so that the
        // row adds up to the total its grade is taken from.
        area(650, 800, 1, NULLTRIM(rounded(r.ergebnis.teil1, 2), dn));
        area(850, 1000, 1, r.ppG);
        // Without a result of Teil 1 neither the total nor its grade.
        if (r.ergebnis.entschieden) {
            area(1050, 1200, 1, NULLTRIM(rounded(r.ergebnis.summe, 2), dn));
            // The grade comes from three times the unrounded total, not from the figure printed
            // beside it: a total of 81.456 is graded on 244.368.
            area(1250, 1400, 1, NOTE(3 * r.ergebnis.summe));
        }
        // Printed for undecided candidates too, since it does not depend on the total or the
        // grade.
        area(1450, 1700, 1, r.ok ? QStringLiteral("ja") : QStringLiteral("nein"));
        y_ += schritt_;
        if (a_.firma) {
            doc_->TXT_BEREICH(210, y_, 1200, y_ + schritt_, 1, r.firma);
            y_ += schritt_;
        }
    }
}

// Runs the print job from the dialog to the output. A declined dialog or a missing table returns
// with all result flags false; the other outcomes are sorted out after the loop.
PListeErgebnis Prueflingsliste::PSHDRUCK(const PListeAuftrag& auftrag)
{
    PListeErgebnis res;
    // Kept in the object because the page head and the entries read the order while they draw.
    a_ = auftrag;
    const bool rang = a_.sortierung == PListeAuftrag::Sortierung::Rangfolge;

    doc_ = std::make_shared<AUSGABE>(context_, QStringLiteral("Prüflinge"));
    if (!doc_->DOC_DRUCKER_DIALOG(owner_, 1022, nullptr) || !doc_->DOC_DRUCKEN_TRUE()) {
        doc_.reset();
        return res;
    }
    // The page set-up as the print dialog leaves it ("Eigenschaften..." may have changed it).
    ps_ = listPrintSettings(context_, kBreite);
    context_.settings().SName = ps_.SName; // in memory only
    // Must be set before any page is begun: the head, the rows and every test for room count in
    // this step.
    schritt_ = lineHeight(ps_.SG2);
    logo_ = std::make_unique<PageHeadLogo>(context_);
    seite_ = pageValues(ps_, ps_.SG2, schritt_);
    fussY_ = seite_.DRUCK_SEITENHOEHE;
    breite_ = seite_.DRUCK_SEITENBREITE;
    // The footer is written once between the two mode switches, before the first page; the page
    // content follows after the second switch.
    doc_->DOC_FUSSZEILEN_MODUS();
    doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 0);
    doc_->TXT_GERICHTET(fussY_, 2, QStringLiteral("Seite %s von %g"));
    doc_->DOC_SEITEN_MODUS();
    // Without the table there is nothing to print: the run ends without output.
    // The list's own table: the events of its loop let other windows (the pick list) open and
    // close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context_, QStringLiteral("PRUEFUNG"));
    if (!eigen) {
        doc_.reset();
        return res;
    }
    tables::Db& db = *eigen;
    QString unlesbar; // why a record could not be read: nothing is printed
    try {
        // The order of the chosen index key, built in memory (records of equal keys in record
        // order), names in German order; the ranking reads in record order.
        // A record that cannot be read ends the run: no list is printed without it.
        std::vector<std::pair<QString, uint32_t>> folge;
        const bool gelesen = tables::jederSatz(
            db,
            [&](tables::Db&) {
                // Stays empty for the ranking. Equal keys keep their place in the stable sort,
                // which leaves the record order as it was.
                QString key;
                switch (a_.sortierung) {
                case PListeAuftrag::Sortierung::Name:
                    key = namensfolge(db.str(QStringLiteral("NAME")));
                    break;
                case PListeAuftrag::Sortierung::Ausbildungsvertrag:
                    key = db.str(QStringLiteral("AVNR"));
                    break;
                case PListeAuftrag::Sortierung::Pruefnummer:
                    // The period stands before the number, so the list runs period by period and
                    // by number within each. The keys compare as text, not as numbers.
                    key = a_.teil2
                              ? db.str(QStringLiteral("JAHR_G")) + db.str(QStringLiteral("PNR_G"))
                              : db.str(QStringLiteral("JAHR")) + db.str(QStringLiteral("PNR"));
                    break;
                case PListeAuftrag::Sortierung::Rangfolge:
                    break;
                }
                // Keeps just the key and the record number; the fields are read again when the
                // record is printed.
                folge.emplace_back(key, db.recno());
                return true;
            },
            unlesbar);
        // The partial order is thrown away so that the loop below has no work; the reason in
        // unlesbar then suppresses the output.
        if (!gelesen)
            folge.clear();
        std::stable_sort(folge.begin(), folge.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });

        // Called directly and not through neueSeite because the first page has a head even when
        // the order wants none on later pages; the page start must therefore be set here as well.
        y_ = seitenAnfang_ = SEITENEU(true);
        // Drops a request left from before, so that only a cancel during this loop counts.
        abbruch_.reset();
        std::vector<Rang> rangliste;
        const QString beruf = context_.settings().Beruf.trimmed();
        for (size_t i = 0; i < folge.size(); ++i) {
            // Lets a cancel from the user interface arrive; the request is tested right after,
            // before the next record is touched.
            context_.ui().processEvents();
            if (nachEreignissen)
                nachEreignissen(static_cast<int>(i + 1));
            if (abbruch_.requested())
                break;
            if (!db.goTo(folge[i].second)) {
                unlesbar = tables::satzNichtLesbarText(db, folge[i].second);
                break;
            }
            // Locked means both parts closed; a record with only one closed part is printed in any
            // case.
            if (!a_.gesperrte && db.log(QStringLiteral("ZU1")) && db.log(QStringLiteral("ZU2")))
                continue;
            // Selecting all candidates drops the trade filter together with the period. The trade
            // is compared without surrounding blanks, the period exactly as stored.
            if (!a_.alle && (db.str(QStringLiteral("BERUF")).trimmed() != beruf ||
                             db.str(a_.teil2 ? QStringLiteral("JAHR_G") : QStringLiteral("JAHR")) !=
                                 a_.zeitraum))
                continue;
            if (a_.nurWiederholer && db.str(QStringLiteral("WH")).trimmed().isEmpty())
                continue;
            // Counted after all filters, so it matches the entries or ranking rows, also in a
            // cancelled run.
            ++res.anzahl;
            if (rang) {
                // Nothing can be drawn yet: the place of a candidate is known only when all
                // records have been read.
                Rang e;
                e.name = db.str(QStringLiteral("NAME")).trimmed();
                e.ppG = db.str(QStringLiteral("PP_G"));
                e.ergebnis = gespeicherteSumme(DbSatz(db));
                e.ok = gespeichertBestanden(DbSatz(db));
                e.firma = db.str(QStringLiteral("FIRMA")).trimmed() + QLatin1Char(' ') +
                          db.str(QStringLiteral("FIRMA2")).trimmed();
                rangliste.push_back(e);
                continue;
            }
            eintrag(db);
        }
        // Must be read before the token is reset further down, or a cancelled run would look
        // complete.
        res.abgebrochen = abbruch_.requested();
        if (rang) {
            rangfolge(rangliste);
        } else {
            // The count line one line below the last entry.
            y_ = roomFor(y_, 2 * schritt_, fussY_, [this] { return neueSeite(); }) + schritt_;
            doc_->WAEHLE_SCHRIFT(ps_.SName, ps_.SG2, 48, 0);
            doc_->TXT_BEREICH(5, y_, 400, y_ + schritt_, 1,
                              QString::number(res.anzahl) + QStringLiteral(" Datensätze"));
        }
    } catch (const std::exception&) {
        // Only noted here, so that the table is still closed and the token reset before the error
        // box opens.
        res.fehler = true;
    }
    db.closeUnchanged();
    abbruch_.reset();
    // An unreadable record takes precedence over a general failure, so at most one box is shown.
    // In both cases DOC_VERARBEITEN is not reached.
    if (!unlesbar.isEmpty()) {
        // A list without a candidate it could not read is no list: nothing goes out.
        tables::ordnungFehltMelden(context_, owner_, unlesbar, tables::druckNichtErstellt());
    } else if (res.fehler) {
        context_.ui().error(
            owner_, QStringLiteral("Fehler"),
            QStringLiteral("Beim Aufbau der Prüflingsliste ist ein Fehler aufgetreten.") +
                QStringLiteral("\r\nEs wird nichts ausgegeben."));
    } else {
        res.ausgegeben = doc_->DOC_VERARBEITEN();
    }
    // Gives up this run's hold on the document; the next run creates a new one.
    doc_.reset();
    return res;
}

} // namespace edk::printing

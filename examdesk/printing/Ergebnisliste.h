// The result list ("Ergebnis-Liste") of one examination period and part: the candidates of the
// period collected from the candidate table, and the print run that builds one print document
// "GP" with, per candidate, the page head, one block per group or examination area and the
// summary with grades and (Teil 2) the pass/fail verdict.
//
// The run is a plain class, driven by the print dialog (Window_DRUCK) and by tests. It reads the
// candidate table through the grading's table interface and recomputes every value from the
// packed points and the period's group definition; the only write is the Teil-1 tail of G5_G
// (weight, credited points and percentage), done read-modify-write under the record lock.
//
// Coordinates are tenths of a millimetre inside the page margins; a row is 50 high. The columns
// take 180 mm: where the page set-up leaves less between the side margins, the pages are drawn
// scaled down to that width, so the list keeps inside the margins on every paper.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QWidget;

namespace edk
{
class AUSGABE;
class DOC_TABELLE;
class Tabellenzugang;
class Tabelle;
class Satz;
} // namespace edk

namespace tables
{
class Db;
}

namespace edk::printing
{

// The period of a print window: four-digit year and "WI" (winter ticked) or "SO".
QString zeitraumVon(int year, bool winter);
// Captions of the season and part boxes of the print windows: the current state and, in
// brackets, the one the next click selects.
QString saisonText(bool winter);
QString teilText(bool teil2);

// Fills a cell range of a printed table light grey with a bold top edge (a caption row), and
// with `zweiteZeile` > 0 the same columns of that row too, then sets the brush back to white and
// the colour to black.
void schattiere(DOC_TABELLE& t, int c1, int r1, int c2, int r2, int zweiteZeile = 0);

// HOLEDATEN: record numbers of the candidates of the period and part in the trade area, in the
// order of the index INNR (Teil 1) or INNRG2 (Teil 2); records of another trade area and, with
// `ohneErsetzte`, records whose part was superseded by a repeat (ZU1 / ZU2) are passed over;
// records marked as deleted never. nullopt when the candidate table cannot be opened (the user
// has been told). Without the index file the table is walked in record order.
// A null `beruf` takes records of every trade area. `auch`, when given, is a further test on the
// current record.
std::optional<QList<int>> kandidatenDesZeitraums(edk::RunContext& context, const QString& period,
                                                 bool teil2, const QString& beruf,
                                                 bool ohneErsetzte = true,
                                                 const std::function<bool(tables::Db&)>& auch = {});

// A candidate of the run whose result list cannot be printed (no points of the part, or the
// record is marked as deleted).
struct NichtDruckbar {
    QString name;
    QString avnr;
    int satz = 0;
};
// The notice on those candidates: for one the notice as it always was, for several one notice
// that counts them and names the first of them, each on a line of its own; a longer list goes
// whole into a protocol that the notice names (Kastenliste.h).
QString nichtDruckbarText(RunContext& context, QWidget* owner,
                          const std::vector<NichtDruckbar>& kandidaten);

// What the print dialog hands to the run.
struct Listenauftrag {
    QString zeitraum;                // e.g. "2024SO"
    bool teil2 = false;              // CHK4
    bool einzeln = false;            // RDB1: only `recno`
    int recno = 0;                   // NRECNO_
    QList<int> liste;                // ALIST_ (group mode)
    QString gruppe;                  // SLE1: group filter, empty = all
    bool kopfJedeSeite = true;       // CHK1
    bool nurZusammenfassung = false; // CHK2
    bool schreiben = false;          // CHK5
    QDate druckdatum;                // DTP2
};

// Outcome of a run, for the dialog (and the tests).
struct Listenergebnis {
    int gedruckt = 0;        // candidates printed
    int abgearbeitet = 0;    // list entries the loop completed
    bool ausgegeben = false; // the document went to its target
    bool abgebrochen = false;
    bool fehler = false; // a run-time failure stopped the run
};

class Ergebnisliste
{
  public:
    // `owner` owns the boxes and the print dialog; `db` gives the tables. `abbruch` is the cancel
    // request of the window that starts the run (without one the run has its own); the run
    // takes it back at its start and end and stops before its next candidate once it is raised.
    Ergebnisliste(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                  CancelToken* abbruch = nullptr);
    ~Ergebnisliste();

    // DRUCKLISTE: the whole run, from the weighting check and the print dialog to the output.
    Listenergebnis DRUCKLISTE(const Listenauftrag& auftrag);

    // Called before each candidate (pending events are let in before it at most every 50 ms);
    // tests use it to cancel a run half-way.
    std::function<void(int listIndex)> nachEreignissen;
    // The pages of a list for a printer or a file reach it as they are finished (see
    // AUSGABE::streamPages); off, the whole document is built first and output at the end, as
    // a preview needs it. Both give the same pages.
    bool seitenweise = true;

    // Page head (full or the one-line short head) on a new page; returns the body start.
    // `record` null: a record marked as deleted (labels only).
    int SEITENEU(AUSGABE& doc, bool full, const Satz* record);
    // The empty grid of one group's table with its top edge at y; returns y.
    int TABELLE(AUSGABE& doc, int y, const QString& title, int rows, const QString& flags,
                bool teil2, bool extra);
    // The row of that grid (from 1) below its task lines and their average: without extra rows
    // its last row, with them the second caption row, which the extra rows' title shares.
    static int kopfzeileDerZusatzzeilen(int rows, bool extra);

  private:
    static constexpr int kRechterRand = -200000; // x of the right edge of the printable area
    // The width the list's columns take; a narrower printable area draws the list scaled down.
    static constexpr int kSpaltenBreite = 1800;

    // The candidate's texts in the page head, read from the record once per candidate.
    struct Kopf {
        QString name, pnr, wh, jahr, firma, innung, strasse, plzOrt, avnr, datum;
        std::array<QString, 3> pruefer;
    };
    Kopf kopfVon(const Satz& record) const;
    int seiteMitKopf(AUSGABE& doc, bool full, const Kopf* kopf);
    void font(int height, bool bold);
    void text(int x1, int x2, int y, int align, const QString& s);
    QString nt(double v, int decimals = 0) const;
    QString nt(const QString& v, int decimals = 0) const;
    int neueSeite();
    // The group's definition lines, looked up once per run (empty when there are none).
    const Textzeilen& gruppe(int g, const QString& vo);
    // The Teil-2 candidate's definition (Ergebnisliste_Teil2.cpp): false when the candidate is
    // left out of the list; a definition without usable weights is told once per run.
    bool pruefeTeil2(Tabelle& t);
    bool pruefeDefinition(Tabelle& t, const Textzeilen& def, const QString& key);
    void wichtungMelden(Tabelle& t, const Textzeilen& def);
    // Tells when the candidate's stored area weights differ from the definition's (the last
    // pruefeTeil2 that returned true).
    void wichtungVergleichen(Tabelle& t);
    void kandidat(Tabelle& t);
    // The box that says that the period (and group) chosen hold no candidate to print.
    void keinerGefunden();
    class Gruppenblock; // one group's block of the list, a step per method
    void gruppenblock(Tabelle& t, int g);
    void zusammenfassung(Tabelle& t);
    void teil1Schreiben(Tabelle& t);

    edk::RunContext& context_;
    QWidget* owner_;
    Tabellenzugang& db_;
    CancelToken eigenerAbbruch_;
    CancelToken& abbruch_;
    GradingSettings gs_;
    PrintSettings ps_;
    Druckseite seite_; // the page being laid out
    Listenauftrag a_;
    std::shared_ptr<AUSGABE> doc_;
    int y_ = 0;
    const Satz* satz_ = nullptr; // the candidate being printed
    Kopf kopf_;                  // its page head's texts
    int fussY_ = 0;
    int breite_ = 0;
    QString vo_;
    Matrixwerte matrix_;
    QString uebernahme_;
    QString ggw_;
    bool wiso_ = false;
    double fgAnteil_ = 0;
    double aaAnteil_ = 1;
    double gewichtKundenauftrag_ = 0;
    double gewichtFachgespraech_ = 0;
    std::array<std::array<double, 5>, 6> summen_{};
    std::map<std::pair<QString, int>, Textzeilen> gruppen_; // by regulation and group
    const Textzeilen keineGruppe_;                          // the answer for a group without lines
    // The matrix's group definitions (the run's trade area, current regulation), read once.
    std::optional<Gruppendefinitionen> matrixGruppen_;
    std::map<QString, Textzeilen> definitionen_; // whole definitions by period, trade, regulation
    std::set<QString> gemeldet_;                 // definitions told unusable in this run
    std::vector<double> gewichteTeil2_;          // the area weights of the candidate's definition
    std::optional<bool> logoDa_;                 // the logo file exists (looked at once per run)
    mutable NullTrimTexte zahlen_;               // the run's number texts, each written once
};

} // namespace edk::printing

// The xHandwerk result export: the candidates of one period, part and trade area as an xHandwerk
// XML result file (UTF-8, CR LF, two blanks per level) with a plain-text export log beside it.
//
// The run reads the candidate table and the period's weighting table and writes nothing into
// them. The result file is written under a temporary name in the export folder and gets its own
// name only when every piece is on disk, so a half-written file never carries a result-file name;
// a cancelled run still leaves a complete frame (head and end) with the candidates written so far.
// A file that holds no candidate never gets its name: an empty list, or a run whose candidates
// were all passed over (the log names why), writes no result file and says so in one box.
// The log is appended entry by entry, so it is complete on disk after every candidate.
//
// Texts taken from the data are escaped for XML (& < > "), and a "--" inside the name comment is
// written "- -"; the place's five characters of the file name go through DATEINAMENTEXT.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenzugang.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::xhw
{

// Namespace of the xHandwerk result schema and of the W3C schema instance.
extern const char* const XHWK_NAMESPACE;
extern const char* const XSI_NAMESPACE;

// Group titles and weights of a part (AGRP_): per group {title, weight as text of width 8 with
// five decimals}; Teil-2 weights put on a 100 scale (x 100 / WichtungT2).
using Gruppenliste = std::vector<std::array<QString, 2>>;

// WECHSLEGRUPPE: the titles and weights of the groups of `zeitraum` and part for the current
// trade area and `vo` ("VO2021" when empty). False, with empty rows, when the weighting table
// gave no definition (HOLEGRUPPE has told the user and set `abbruch`).
bool WECHSLEGRUPPE(RunContext& context, Tabellenzugang& db, const GradingSettings& s,
                   const QString& zeitraum, bool teil2, Gruppenliste& agrp, bool& abbruch,
                   const QString& vo = {});

// The group parameters a run has read, so that thousands of candidates of one period read the
// weighting table once per group and regulation. A failed read is kept too (its message was
// shown once and `abbruch` set).
class Gruppencache
{
  public:
    Textzeilen hole(RunContext& context, Tabellenzugang& db, const GradingSettings& s,
                    const GruppenAbfrage& q, bool& abbruch);

  private:
    std::map<QString, Textzeilen> werte_;
};

// LEEREFELDER: true when the record lacks a point entry of a weighted sub-area (three entries per
// weighted sub-area, counted from the start of each group record).
bool LEEREFELDER(RunContext& context, Tabellenzugang& db, const GradingSettings& s, const Satz& rec,
                 const QString& zeitraum, bool teil2, bool& abbruch, Gruppencache* cache = nullptr);

// HOLEDATEN's search: the record numbers of the candidates of `zeitraum` and part (JAHR/JAHR_G
// through the index INNR/INNRG2), of trade area `beruf` and, when `gruppe` is not empty, of that
// examination group (PGRP/PGRP_G, compared trimmed), in the order of the exam number. False when
// the candidate table could not be opened (the opening has told the user).
bool kandidatenSuche(RunContext& context, const QString& zeitraum, bool teil2,
                     const QString& gruppe, const QString& beruf, std::vector<int>& liste);

// The proposed examination day: 1 January of `jahr` + 150 days (summer) or + 370 days (winter),
// moved from a Saturday or Sunday to the next Monday.
QDate datumsVorschlag(int jahr, bool winter);

// The result rows of one candidate: row 1 {Teil-1 total, 0, 0, 0, 0, 0}; Teil 2 then per area
// {examiner 1..3 weighted sums, examiner 1..3 points of the extra row}; Teil 1 per group
// {examiner 1..3 weighted sums, marker 1 when an extra row was held}.
using Ergebniszeilen = std::vector<std::vector<double>>;

// What the run takes from the export window's controls.
struct ExportAuftrag {
    bool teil2 = false;
    QString zeitraum;            // e.g. "2023SO"
    QString gruppe;              // group filter; empty: all groups
    QDate pruefTag;              // examination day
    QString pruefTagText;        // as the date picker shows it
    QString ort;                 // place, as typed
    bool ergebnisZeigen = false; // offer to open the result file at the end
    std::vector<int> liste;      // record numbers found by the window's search, in order
};

// The window around the run.
class ExportFenster
{
  public:
    virtual ~ExportFenster() = default;
    virtual void SETCONTROLS(bool frei) = 0;
    virtual void setLaeuft(bool aktiv) = 0;   // LTURN_
    virtual void zeigeGeschrieben(int n) = 0; // TXT103
    virtual void protokollVorhanden() = 0;    // enables the "Protokoll" button
    virtual void fokusOrt() = 0;
    virtual void ereignisse() = 0;                 // lets pending window events run
    virtual void oeffnen(const QString& file) = 0; // CALLEXPLORER of the main window
    // The cancel request of the window's run: the run takes it back at its start and end,
    // stops before its next candidate once it is raised, and raises it when a group definition
    // cannot be read.
    virtual CancelToken& abbruch() = 0;
};

class XHW_Export
{
  public:
    XHW_Export(RunContext& context, QWidget* owner, Tabellenzugang& db,
               const GradingSettings& settings, ExportFenster& fenster);

    // The run behind "BUE-Export-Datei erzeugen". Folders end with '/'. `exportPfad` may be
    // switched to `tempPfad` when it cannot be reached (the caller keeps the switch).
    void PSHOK(const ExportAuftrag& auftrag, QString& exportPfad, const QString& tempPfad);

    QString CDATEI;  // the result file of the last run
    QString CPDATEI; // its log
    // The last run wrote its result file whole and said where it lies; a run that did not is
    // offered again by the window.
    bool fertig = false;
    Gruppenliste AGRP;

    // The XML element of one candidate (XML_AUSGABE's text, before conversion to UTF-8).
    QString element(int ebene, const ExportAuftrag& a, const Satz& rec,
                    const Ergebniszeilen& zeilen) const;
    // The file head and end.
    QString kopf(const QString& dateiName, const QString& zeitraum, bool teil2,
                 const QDateTime& jetzt) const;
    QString ende() const;
    // File names, from the place, period, part and clock.
    QString ergebnisName(const ExportAuftrag& a, const QDateTime& jetzt) const;
    static QString protokollName(const ExportAuftrag& a, const QDateTime& jetzt);

  private:
    struct Kandidat;
    Kandidat bearbeite(const ExportAuftrag& a, const Satz& rec, bool& abbruch);

    RunContext& context_;
    QWidget* owner_;
    Tabellenzugang& db_;
    GradingSettings s_;
    ExportFenster& fenster_;
    Gruppencache gruppen_;
};

} // namespace edk::xhw

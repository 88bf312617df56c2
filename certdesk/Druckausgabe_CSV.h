// The CSV result tables of the print run: "Tabelle CSV" (the full result matrix per candidate,
// for a spreadsheet) and "Tabelle ESCAPE CSV" (the examiners' points per requirement for the
// chamber software). Windows-1252, CR LF, ";" between fields.
//
// "Tabelle CSV" quotes every matrix cell and doubles quotes inside it, and quotes a name or
// contract number that holds ";" or a quote; "Tabelle ESCAPE CSV" keeps the plain form its
// reader expects.
#pragma once

#include "common/grading/Matrix.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

struct CsvKandidat {
    QString avnr, name; // as stored; trimmed here
    QString zeitraum;   // JAHR_G (Teil 2) or JAHR, as stored
    QString wh;         // repeat code as stored
};

// "Prot_AusgabeMatrix_yyyymmdd_hh_mm_ss.csv" in `ordner`; a taken name gets "_2", "_3", ...
QString csvDateiname(const QString& ordner, const QDateTime& jetzt);
// The folder a result table is written to: the data path's folder of `zeitraum` (a period of
// four digits and SO/WI), or the data path itself for any other text. Ends with '/'.
QString ergebnisOrdner(const QString& datenpfad, const QString& zeitraum);

// The block of one candidate in "Tabelle CSV".
QString csvBlock(const CsvKandidat& k, const edk::Ergebnismatrix& m);
// The heading lines (1 and 2) and the row lines of one candidate in "Tabelle ESCAPE CSV"; Teil 2
// leaves out rows 9 to 13.
QString escapeKopf(const CsvKandidat& k);
QStringList escapeZeilen(const edk::Ergebnismatrix& m, bool teil2);

// The result table of one run, written under a free name. A table that is not completed (a
// write failed, the run was cancelled or ended early) is removed, so that no half table lies
// under a result's name; every failure is told by the writer's own box, naming the file and why.
class Ergebnistabelle
{
  public:
    Ergebnistabelle(edk::RunContext& context, QWidget* owner) : context_(context), owner_(owner) {}
    ~Ergebnistabelle(); // a table that was not completed leaves nothing
    Ergebnistabelle(const Ergebnistabelle&) = delete;
    Ergebnistabelle& operator=(const Ergebnistabelle&) = delete;

    // Starts the table in `ordner` under csvDateiname(ordner, now).
    bool anlegen(const QString& ordner);
    // Appends `text`; after a failure the table is removed.
    bool schreiben(const QString& text);
    // Hands the complete table over: its name, or "" when there is none (never started, or
    // removed after a failure).
    QString fertig();
    // Gives a table that is not completed up: its file is removed.
    void aufgeben();

  private:
    edk::RunContext& context_;
    QWidget* owner_;
    QString datei_; // empty when no table is being written
};

} // namespace edk::certdesk

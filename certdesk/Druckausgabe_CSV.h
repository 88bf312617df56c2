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

} // namespace edk::certdesk

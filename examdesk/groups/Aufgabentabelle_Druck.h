// The print of task tables: one table on A4 portrait pages through the print document. A page
// holds the title block, the candidate's and the examiners' lines, the tasks with the three
// examiners' points, the weights and the weighted percentages, and on the last page of a table
// the sums, the note on rounding and the grade key. Rows that do not fit above the grade key
// continue on a further page with the title block and the column headings. The tables take
// 183 mm: where the page set-up leaves less between the side margins, the pages are drawn scaled
// down to that width.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/print/PrintSettings.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace edk
{
class AUSGABE;
class DOC_TABELLE;
class PageHeadLogo;
} // namespace edk

namespace edk::groups
{

// The texts of one printed table besides its rows.
struct DruckKopf {
    QString links;      // y 0, left: the trade area
    QString rechts;     // y 0, right: the period caption
    QString zeile75;    // "Bewertung der Einzelaufgaben aus " + part
    QString zeile175;   // the sub-area line
    QStringList person; // name, exam number, examiners 1-3 (printed only for a candidate's table)
};

// The title block of a page of the window on a capture page: the capture window's candidate
// texts (seven), its part name, the page's sub-area designation and the window caption.
DruckKopf kopfSeitenModus(const edk::RunContext& context, const QStringList& pruefung,
                          const QString& fenster, const QString& bezeichnung,
                          const QString& fensterTitel);
// The title block in menu mode from the table's own header texts.
DruckKopf kopfMenueModus(const edk::RunContext& context, const QStringList& texte);

// Makes a table of the print document; tests replace it by a recording one.
using TabellenFabrik = std::function<std::unique_ptr<DOC_TABELLE>(
    AUSGABE& doc, std::int32_t x, std::int32_t y, std::int32_t columns, std::int32_t rows)>;
TabellenFabrik standardTabellen();

// The settings the task tables print with: the run's, scaled to the width of the tables.
PrintSettings tabellenDruckEinstellungen(const edk::RunContext& context);

// What one printed table shows besides its rows.
struct DruckArt {
    bool alle = false;        // a candidate's table (points, person texts, date, sums and
                              // note) rather than an empty master
    bool uebernommen = false; // the rounded percentages went to the capture page
};

// Draws the pages of one table into the open document. Returns the number of pages drawn. The
// page values of `seite` (page height and width) place the rows and the logo.
int tabelleDrucken(edk::RunContext& context, QWidget* owner, AUSGABE& doc, const DruckKopf& kopf,
                   const Zeilen& zeilen, DruckArt art, PageHeadLogo& logo, const PrintSettings& ps,
                   Druckseite& seite, const TabellenFabrik& fabrik = standardTabellen());

// The task rows that fit on one page above the grade key with the settings.
int zeilenProSeite(const Druckseite& seite, const PrintSettings& ps);

} // namespace edk::groups

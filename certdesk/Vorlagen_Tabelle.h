// The template table VORLAGEN of the data path: its field list, opening with certdesk's table
// messages, and reading its rows in record order.
//
// A row ties a template file in "Formular/" to a trade area (FACHB "1".."8"), a kind (ART: part
// digit, then 1 minutes, 2 certificate, 3 certificate of a candidate who did not pass) and a
// position in the template window's list (POS "01".."99").
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace certdesk
{

struct VorlagenZeile {
    QString begriff, datei, fachb, art, pos; // as stored (filled with blanks)
    uint32_t recno = 0;
    QString schluessel() const { return fachb + art; }
};

// BEGRIFF C50, DATEI C30, FACHB C1, ART C2, POS C2.
tables::Structure vorlagenStruktur();
// The table's file: data path + "VORLAGEN.DBF".
QString vorlagenDatei(const QString& datenpfad);

// Opens VORLAGEN shared (or exclusively); null after the box naming the missing file or the
// failed open.
std::unique_ptr<tables::Db> oeffneVorlagen(QWidget* owner, const QString& datenpfad,
                                           bool shared = true);
// Every record from the first to the last, deleted ones left out.
std::vector<VorlagenZeile> leseVorlagen(tables::Db& db);
// The row of record `recno` as it stands now; false when there is no such record or it is
// marked as deleted.
bool leseZeile(tables::Db& db, uint32_t recno, VorlagenZeile& out);

} // namespace certdesk

// The template table VORLAGEN of the data path: opening it into its table slot for one piece of
// work, and reading its rows in record order. Its layout is tables::DBSTRUC_VORLAGEN.
//
// A row ties a template file in "Formular/" to a trade area (FACHB "1".."8"), a kind (ART: part
// digit, then 1 minutes, 2 certificate, 3 certificate of a candidate who did not pass) and a
// position in the template window's list (POS "01".."99").
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <vector>

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

struct VorlagenZeile {
    QString begriff, datei, fachb, art, pos; // as stored (filled with blanks)
    uint32_t recno = 0;
    QString schluessel() const { return fachb + art; }
};

// VORLAGEN opened through OPENDB into the run's SERVER_VORLAGEN (shared or exclusively), with
// OPENDB's messages; the table is closed again when the holder goes out of scope. False after the
// box naming the missing file or the failed open.
class VorlagenZugriff
{
  public:
    explicit VorlagenZugriff(edk::RunContext& context, bool shared = true);
    ~VorlagenZugriff();
    VorlagenZugriff(const VorlagenZugriff&) = delete;
    VorlagenZugriff& operator=(const VorlagenZugriff&) = delete;

    explicit operator bool() const { return ok_; }
    tables::Db& operator*() const;
    tables::Db* operator->() const { return &**this; }

  private:
    edk::RunContext& context_;
    bool ok_ = false;
};

// Every record from the first to the last, deleted ones left out.
std::vector<VorlagenZeile> leseVorlagen(tables::Db& db);
// The row of record `recno` as it stands now; false when there is no such record or it is
// marked as deleted.
bool leseZeile(tables::Db& db, uint32_t recno, VorlagenZeile& out);

} // namespace edk::certdesk

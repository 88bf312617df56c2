/*
 * Opens the template table into its run-wide slot and copies rows out of it. leseVorlagen walks
 * the record numbers from 1 to recordCount and leaves testing and reading to leseZeile, so both
 * treat deleted records alike.
 */
#include "certdesk/Vorlagen_Tabelle.h"

#include "certdesk/Tabellen_Druck.h"
#include "common/tables/RunTables.h"

namespace edk::certdesk
{

VorlagenZugriff::VorlagenZugriff(edk::RunContext& context, bool shared)
    : context_(context), ok_(OPENDB(context, QStringLiteral("VORLAGEN"), shared))
{
}

VorlagenZugriff::~VorlagenZugriff()
{
    // A user of the holder may have closed the table early, as VORLAGEN does, so the open state is
    // tested first.
    if (context_.runTables().SERVER_VORLAGEN && context_.runTables().SERVER_VORLAGEN->isOpen())
        context_.runTables().SERVER_VORLAGEN->closeUnchanged();
}

tables::Db& VorlagenZugriff::operator*() const
{
    return *context_.runTables().SERVER_VORLAGEN;
}

bool leseZeile(tables::Db& db, uint32_t recno, VorlagenZeile& z)
{
    // The number is checked before goTo moves the table; on false z keeps its former content.
    if (recno == 0 || recno > db.recordCount() || !db.goTo(recno) || db.deleted())
        return false;
    z.begriff = db.str(QStringLiteral("BEGRIFF"));
    z.datei = db.str(QStringLiteral("DATEI"));
    z.fachb = db.str(QStringLiteral("FACHB"));
    z.art = db.str(QStringLiteral("ART"));
    z.pos = db.str(QStringLiteral("POS"));
    z.recno = recno;
    return true;
}

std::vector<VorlagenZeile> leseVorlagen(tables::Db& db)
{
    std::vector<VorlagenZeile> rows;
    const uint32_t n = db.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        VorlagenZeile z;
        if (leseZeile(db, r, z))
            rows.push_back(z);
    }
    return rows;
}

} // namespace edk::certdesk

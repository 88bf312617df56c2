#include "certdesk/Vorlagen_Tabelle.h"

#include "platform/ui/ui.h"

#include <QFileInfo>

namespace certdesk
{

tables::Structure vorlagenStruktur()
{
    return {{QStringLiteral("BEGRIFF"), 'C', 50, 0},
            {QStringLiteral("DATEI"), 'C', 30, 0},
            {QStringLiteral("FACHB"), 'C', 1, 0},
            {QStringLiteral("ART"), 'C', 2, 0},
            {QStringLiteral("POS"), 'C', 2, 0}};
}

QString vorlagenDatei(const QString& datenpfad)
{
    return datenpfad + QStringLiteral("VORLAGEN.DBF");
}

std::unique_ptr<tables::Db> oeffneVorlagen(QWidget* owner, const QString& datenpfad, bool shared)
{
    const QString file = vorlagenDatei(datenpfad);
    if (!QFileInfo(file).isFile()) {
        ui::error(owner, QStringLiteral("Fehler"), file + QStringLiteral("\r\nist nicht vorhanden !"));
        return nullptr;
    }
    auto db = tables::engine().open(file, shared ? tables::Share::Shared : tables::Share::Exclusive);
    if (!db || !db->isOpen()) {
        ui::error(owner, QStringLiteral("Fehler"),
                  QStringLiteral("Datei-Öffnungs-Fehler\r\n") + file);
        return nullptr;
    }
    return db;
}

bool leseZeile(tables::Db& db, uint32_t recno, VorlagenZeile& z)
{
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

} // namespace certdesk

#include "examdesk/groups/GroupFileImport.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Tabellen_Engine.h"

#include <QFileInfo>
#include <vector>

namespace edk::groups
{

namespace
{

struct Row {
    QString ug, bg, gg;
};

} // namespace

GroupFileImport::Source GroupFileImport::describe(const QString& file)
{
    Source s;
    s.name = QFileInfo(file).completeBaseName();
    s.part = s.name.startsWith(QLatin1String("G1"), Qt::CaseInsensitive) ? QStringLiteral("1")
                                                                         : QStringLiteral("2");
    s.part2 = s.name.startsWith(QLatin1String("G2"), Qt::CaseInsensitive);
    s.period = s.name.mid(2, 6);
    const QString last = s.name.right(1);
    const QString codeChar =
        last.compare(QLatin1String("A"), Qt::CaseInsensitive) == 0 ? s.name.right(2).left(1) : last;
    s.code = static_cast<int>(toDouble(codeChar));
    return s;
}

std::optional<GroupFileImport::Fields> GroupFileImport::run(bool part2Window) const
{
    const QString file = ctx_.ui.openFileName(
        ctx_.owner, QStringLiteral("Import-Datei für Gruppen-Parameter auswählen"), ctx_.dataPath,
        part2Window ? QStringLiteral("G2*.DBF") : QStringLiteral("G1*.DBF"));
    if (file.isEmpty())
        return std::nullopt;
    return take(file, part2Window);
}

std::optional<GroupFileImport::Fields> GroupFileImport::take(const QString& file,
                                                             bool part2Window) const
{
    std::unique_ptr<tables::Db> db = ctx_.engine.open(file, tables::Share::Shared, true);
    if (!db || !db->isOpen())
        return std::nullopt;
    const Source src = describe(file);
    if (!db->hasField(QStringLiteral("UG")) || !db->hasField(QStringLiteral("BG")) ||
        !db->hasField(QStringLiteral("GG")) || src.code < 1 ||
        src.code > ctx_.run.runTables().BERUFSLISTE.size()) {
        ctx_.tell(QStringLiteral("Anfrage zur Daten-Übernahme"),
                  QStringLiteral("Die Datei ") + src.name +
                      QStringLiteral(" ist keine Gruppen-Datei (Felder UG, BG, GG und "
                                     "Berufs-Kennziffer) !"));
        db->close();
        return std::nullopt;
    }

    // Every record by number; a record that cannot be read counts as empty.
    std::vector<Row> rows;
    QString list;
    for (uint32_t r = 1; r <= db->recordCount(); ++r) {
        if (!db->goTo(r)) {
            rows.emplace_back();
            continue;
        }
        const QString ug = db->str(QStringLiteral("UG"));
        const QString bg = db->str(QStringLiteral("BG"));
        const QString gg = db->str(QStringLiteral("GG"));
        list += ug + QLatin1Char('|') + bg + QLatin1Char('|') + gg + kCrLf;
        rows.push_back({ug.trimmed(), bg.trimmed(), gg.trimmed()});
    }
    db->close();

    const bool yes = ctx_.ask(
        QStringLiteral("Anfrage zur Daten-Übernahme"),
        QStringLiteral("Teil ") + src.part + QStringLiteral(" Zeitraum ") + src.period +
            QStringLiteral(" Beruf ") + ctx_.run.runTables().BERUFSLISTE.at(src.code - 1) + kCrLf +
            kCrLf + list + kCrLf + QStringLiteral("Möchten Sie die Daten der gewählten Datei ") +
            src.name + QStringLiteral(" in die Konfiguration übernehmen ?"),
        // "Ja" replaces every field of the grid shown.
        ui::Reply::No);
    if (!yes)
        return std::nullopt;
    ctx_.ui.tone(500, 100);

    auto row = [&rows](int r) { return r <= static_cast<int>(rows.size()) ? rows[r - 1] : Row{}; };
    Fields out;
    const int gridRows = src.part2 ? 20 : 25;
    for (int r = 1; r <= gridRows; ++r) {
        out[3 * r - 2] = row(r).ug;
        out[3 * r - 1] = row(r).bg;
        out[3 * r] = row(r).gg;
    }
    for (int r = 28; r <= (src.part2 ? 31 : 32); ++r) {
        if (!row(r).bg.isEmpty())
            out[2 * r + 22] = row(r).bg;
        if (!row(r).gg.isEmpty())
            out[2 * r + 23] = row(r).gg;
    }
    if (!part2Window) {
        out[76] = row(26).gg;
        out[77] = row(27).gg;
    }
    return out;
}

} // namespace edk::groups

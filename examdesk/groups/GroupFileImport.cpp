#include "examdesk/groups/GroupFileImport.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Importzeile.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Tabellen_Engine.h"
#include "examdesk/groups/Wichtung_Eingabe.h"

#include <QFileInfo>
#include <vector>

namespace edk::groups
{

namespace
{

struct Row {
    QString ug, bg, gg;
};

// A value of the file without the blanks around it: a line break, tab or other control
// character at either end stays, for the check to see.
QString withoutBlanks(const QString& value)
{
    qsizetype a = 0, e = value.size();
    while (e > a && value[e - 1] == QLatin1Char(' '))
        --e;
    while (a < e && value[a] == QLatin1Char(' '))
        ++a;
    return value.mid(a, e - a);
}

// A value of the file as the question shows it: a character that is no text by its code.
QString shown(const QString& value)
{
    return edk::gezeigterWert(value, value.size());
}

// The fields of the weighting record as the configuration stores them: a group title keeps its
// first kTitelLaenge characters.
tables::Structure weightingFields()
{
    tables::Structure fields = tables::DBSTRUC_WICHTUNG();
    for (tables::StructField& f : fields)
        if (f.name.startsWith(QLatin1String("GT")))
            f.length = kTitelLaenge;
    return fields;
}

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
        db->closeUnchanged();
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
        list += shown(ug) + QLatin1Char('|') + shown(bg) + QLatin1Char('|') + shown(gg) + kCrLf;
        rows.push_back({withoutBlanks(ug), withoutBlanks(bg), withoutBlanks(gg)});
    }
    db->closeUnchanged();

    // The fields to set, in the order of the file's records, each value checked against the field
    // of the weighting record it is stored in: one that would not arrive as written is held back
    // and named, and its field keeps its entry.
    const tables::Importwerte pruefung(weightingFields(), sys::CodePage::Oem850);
    Fields out;
    QStringList heldBack;
    auto offer = [&](int n, int record, const char* field, const QString& value) {
        QString why = pruefung.befund(wichtungFeld(n), value);
        // A weight is checked as the window's field takes it: a word would count as 0.
        if (why.isEmpty())
            why = gewichtsBefund(n, value);
        if (!why.isEmpty())
            heldBack << QStringLiteral("- Satz >") + QString::number(record) +
                            QStringLiteral("<, ") +
                            tables::feldBefund(QString::fromLatin1(field), why);
        else
            out[n] = value;
    };
    auto row = [&rows](int r) { return r <= static_cast<int>(rows.size()) ? rows[r - 1] : Row{}; };
    const int gridRows = src.part2 ? 20 : 25;
    for (int r = 1; r <= gridRows; ++r) {
        offer(3 * r - 2, r, "UG", row(r).ug);
        offer(3 * r - 1, r, "BG", row(r).bg);
        offer(3 * r, r, "GG", row(r).gg);
    }
    if (!part2Window) {
        offer(76, 26, "GG", row(26).gg);
        offer(77, 27, "GG", row(27).gg);
    }
    for (int r = 28; r <= (src.part2 ? 31 : 32); ++r) {
        if (!row(r).bg.isEmpty())
            offer(2 * r + 22, r, "BG", row(r).bg);
        if (!row(r).gg.isEmpty())
            offer(2 * r + 23, r, "GG", row(r).gg);
    }

    const bool yes = ctx_.ask(
        QStringLiteral("Anfrage zur Daten-Übernahme"),
        QStringLiteral("Teil ") + src.part + QStringLiteral(" Zeitraum ") + src.period +
            QStringLiteral(" Beruf ") + ctx_.run.runTables().BERUFSLISTE.at(src.code - 1) + kCrLf +
            kCrLf + list + kCrLf +
            (heldBack.isEmpty()
                 ? QString()
                 : QStringLiteral("Diese Werte der Datei werden nicht übernommen, ihr Feld "
                                  "behält seinen Eintrag:") +
                       kCrLf + heldBack.join(kCrLf) + kCrLf + kCrLf) +
            QStringLiteral("Möchten Sie die Daten der gewählten Datei ") + src.name +
            QStringLiteral(" in die Konfiguration übernehmen ?"),
        // "Ja" replaces every field of the grid shown.
        ui::Reply::No);
    if (!yes)
        return std::nullopt;
    ctx_.ui.tone(500, 100);
    return out;
}

} // namespace edk::groups

// The records of a table that are not marked as deleted, read through the program's engine, for
// the tests that cut a run off and compare what each table holds afterwards.
#pragma once

#include "common/tables/Tabellen_Zugriff.h"

#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <optional>
#include <set>

namespace testsupport
{

// The records of the table `file` not marked as deleted, each as its fields `felder` (trimmed)
// and its note NOTIZ, joined by "|"; nothing when the table does not open or a record cannot be
// read.
inline std::optional<std::multiset<QString>>
lebendeSaetze(tables::Engine& engine, const QString& file, const QStringList& felder)
{
    if (!QFileInfo::exists(file))
        return std::nullopt;
    std::unique_ptr<tables::Db> t = engine.open(file, tables::Share::Shared, true);
    if (!t || !t->isOpen())
        return std::nullopt;
    std::multiset<QString> out;
    for (uint32_t r = 1; r <= t->recordCount(); ++r) {
        QString note;
        if (!t->goTo(r) || !t->memo("NOTIZ", note))
            return std::nullopt;
        if (t->deleted())
            continue;
        QStringList teile;
        for (const QString& feld : felder)
            teile << t->str(feld).trimmed();
        teile << note;
        out.insert(teile.join(QLatin1Char('|')));
    }
    t->closeUnchanged();
    return out;
}

} // namespace testsupport

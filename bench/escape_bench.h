// Shared set-up of the exchange benchmarks: a private data path with an empty candidate table,
// the exchange folder and temp path, the built-in trade areas, and the weighting table of 2024SO.
#pragma once

#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"

#include <QDate>
#include <QDir>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace escapebench
{

// Writes `fields` (name, text) into the current record; a benchmark whose set-up cannot be
// written measures nothing, so a failed write ends it.
inline void felderSetzen(tables::Db& db,
                         std::initializer_list<std::pair<const char*, QString>> fields)
{
    for (const auto& [name, text] : fields)
        if (!db.putStr(QString::fromLatin1(name), text))
            std::abort();
}

// Data path `root`/DATEN/ with an empty PRUEFUNG, exchange folder `root`/tausch/, temp path
// `root`/temp/, trade area 1. False when the candidate table cannot be created.
inline bool umgebung(edk::RunContext& context, const QString& root)
{
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.settings().WarnGrDat = false;
    context.settings().Beruf = QStringLiteral("1");
    context.runTables().BERUFSLISTE.clear();
    for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
        context.runTables().BERUFSLISTE << b.beruf;
    const QString data = root + QStringLiteral("/DATEN/");
    context.setTempFolder(root + QStringLiteral("/temp/"));
    context.settings().ImExportPath = root + QStringLiteral("/tausch/");
    for (const QString& d : {data, context.tempFolder(), context.settings().ImExportPath})
        QDir().mkpath(d);
    tables::setDataPath(context, data);
    return tables::DAT_CREATE(context, nullptr, data + QStringLiteral("PRUEFUNG"));
}

// The weighting table of 2024SO for trade area 1: Teil 1 (groups 20/40/20/10/10) and, with
// `teil2`, Teil 2 (areas 36/12/12/10).
inline bool wichtung(edk::RunContext& context, bool teil2)
{
    const QString data = tables::dataPath(context);
    const QString file = data + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
    QDir().mkpath(data + QStringLiteral("2024SO"));
    if (!context.engine().create(file, tables::DBSTRUC_WICHTUNG(), false))
        return false;
    auto db = context.engine().open(file, tables::Share::Exclusive);
    if (!db)
        return false;
    for (const bool t1 : {true, false}) {
        if (!t1 && !teil2)
            break;
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr(QStringLiteral("VO"), QStringLiteral("VO2021"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("TEIL"), t1 ? QStringLiteral("1") : QStringLiteral("2"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("KZ"), QStringLiteral("1"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("BERUF"), context.runTables().BERUFSLISTE.value(0))))
            std::abort();
        if (!(db->putDate(QStringLiteral("DATUM"), QDate(2024, 3, 1))))
            std::abort();
        if (!(db->putStr(QStringLiteral("WIG"), t1 ? QStringLiteral("30") : QStringLiteral("70"))))
            std::abort();
        const QStringList w =
            t1 ? QStringList{"20", "40", "20", "10", "10"} : QStringList{"36", "12", "12", "10"};
        for (int g = 1; g <= w.size(); ++g) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(g), QStringLiteral("Gruppe %1").arg(g))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(g), w.at(g - 1))))
                std::abort();
            if (!(db->putStr(QStringLiteral("U%1").arg(g) + QLatin1Char('1'), QStringLiteral("1"))))
                std::abort();
            if (!(db->putStr(QStringLiteral("G%1").arg(g) + QLatin1Char('1'),
                             QStringLiteral("100"))))
                std::abort();
        }
    }
    benchclose::closeOrStop(*db);
    return true;
}

} // namespace escapebench

// The data path both capture benchmarks work on, laid down in a folder: the candidate table with
// `count` candidates of 2024SO (Teil-1 and Teil-2 points stored, index files on JAHR+PNR and the
// name), the examiner table with its index and the weighting table of 2024SO for both parts;
// and the run context's settings the capture windows read.
#pragma once

#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace capturebench
{

// The candidate with record number `recno` is found by this name (the names are a permutation).
inline QString candidateName(int recno, int count)
{
    return QStringLiteral("Kandidat%1").arg((recno * 7919) % count, 5, 10, QLatin1Char('0'));
}

// The capture settings of the data path `dp`, with the settings files `ini` and machine.ini of
// the folder `home`.
inline void setUp(edk::RunContext& context, const QString& home, const QString& ini,
                  const QString& dp)
{
    registry::setLocations(home + QLatin1Char('/') + ini, home + QStringLiteral("/machine.ini"));
    tables::setDataPath(context, dp);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.settings().WarnGrDat = false;
    context.settings().Beruf = QStringLiteral("1");
    context.settings().ZeitGP1 = QStringLiteral("2020SO");
    context.runTables().BERUFSLISTE = QStringList{QStringLiteral("Beruf")};
}

// A packed group record: 21 points of 0 to 100 and its flags.
inline QString packed(int seed)
{
    QString r;
    for (int i = 0; i < 21; ++i)
        r += QString::number((seed * 31 + i * 17) % 101).rightJustified(3);
    return r + QStringLiteral("TF");
}

// Lays down the data path in the existing folder `dp` (with a trailing slash); false when a
// table or an index file could not be made.
inline bool layDataPath(edk::RunContext& context, const QString& dp, int count)
{
    tables::Engine& e = context.engine();
    QDir().mkpath(dp + QStringLiteral("2024SO"));
    const QString w = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
    if (!e.create(w, tables::DBSTRUC_WICHTUNG(), false) ||
        !e.create(dp + QStringLiteral("PRUEFUNG.DBF"), tables::DBSTRUC_PRUEFUNG(), false) ||
        !e.create(dp + QStringLiteral("PRUEFER.DBF"), tables::DBSTRUC_PRUEFER(), false))
        return false;
    {
        auto db = e.open(w, tables::Share::Exclusive);
        if (!(db->appendBlank()))
            std::abort();
        for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
                 {"VO", "VO2021"}, {"TEIL", "1"}, {"KZ", "1"}, {"SG1", "10"}, {"SG2", "10"}})
            if (!(db->putStr(QString::fromLatin1(k), QString::fromLatin1(v))))
                std::abort();
        const char* gw[] = {"20", "40", "20", "10", "10"};
        for (int g = 1; g <= 5; ++g) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(g), QStringLiteral("Gruppe %1").arg(g))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(g), QString::fromLatin1(gw[g - 1]))))
                std::abort();
            for (int k = 1; k <= 5; ++k) {
                if (!(db->putStr(QStringLiteral("U%1%2").arg(g).arg(k), QString::number(k))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("B%1%2").arg(g).arg(k), QStringLiteral("Teil"))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("G%1%2").arg(g).arg(k), QStringLiteral("20"))))
                    std::abort();
            }
        }
        // Teil 2: Kundenauftrag 50 % (Fachgespräch 25), the other areas 20, 20 and 10 %.
        if (!(db->appendBlank()))
            std::abort();
        for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
                 {"VO", "VO2021"}, {"TEIL", "2"}, {"KZ", "1"}, {"FG2", "25"}})
            if (!(db->putStr(QString::fromLatin1(k), QString::fromLatin1(v))))
                std::abort();
        const char* gw2[] = {"50", "20", "20", "10"};
        for (int a = 1; a <= 4; ++a) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(a), QStringLiteral("Bereich %1").arg(a))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(a), QString::fromLatin1(gw2[a - 1]))))
                std::abort();
            for (int k = 1; k <= 3; ++k) {
                if (!(db->putStr(QStringLiteral("U%1%2").arg(a).arg(k), QString::number(k))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("B%1%2").arg(a).arg(k), QStringLiteral("Teil"))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("G%1%2").arg(a).arg(k),
                                 a == 1 ? QStringLiteral("25") : (k == 1 ? "40" : "30"))))
                    std::abort();
            }
        }
        benchclose::closeOrStop(*db);
    }
    {
        auto db = e.open(dp + QStringLiteral("PRUEFER.DBF"), tables::Share::Exclusive);
        const char* names[] = {"Lehrer", "Meister", "Geselle"};
        for (int i = 0; i < 3; ++i) {
            if (!(db->appendBlank()))
                std::abort();
            if (!(db->putStr(QStringLiteral("PRNAME"), QString::fromLatin1(names[i]))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GRUPPE"), QString::number(i + 1))))
                std::abort();
        }
        db->createIndex(dp + QStringLiteral("INPRNAME.CDX"), QStringLiteral("UPPER(PRNAME)"), {});
        benchclose::closeOrStop(*db);
    }
    auto db = e.open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
    for (int i = 1; i <= count; ++i) {
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr(QStringLiteral("NAME"), candidateName(i, count))))
            std::abort();
        if (!(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PNR"), QString::number(i))))
            std::abort();
        if (!(db->putStr(QStringLiteral("BERUF"), QStringLiteral("1"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("P1"), QStringLiteral("Lehrer"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("P2"), QStringLiteral("Meister"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("P3"), QStringLiteral("Geselle"))))
            std::abort();
        for (int g = 1; g <= 5; ++g)
            if (!(db->putStr(QStringLiteral("G%1").arg(g), packed(i + g))))
                std::abort();
        if (!(db->putStr(QStringLiteral("JAHR_G"), QStringLiteral("2024SO"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PNR_G"), QString::number(i))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PP"), QStringLiteral("24"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("VERSION"), QStringLiteral("VO2021"))))
            std::abort();
        for (int i2 = 1; i2 <= 3; ++i2)
            if (!(db->putStr(QStringLiteral("P%1_G").arg(i2),
                             db->str(QStringLiteral("P%1").arg(i2)))))
                std::abort();
        for (int a = 1; a <= 4; ++a)
            if (!(db->putStr(QStringLiteral("G%1_G").arg(a), packed(i + a).left(54) +
                                                                 QString(9, QLatin1Char(' ')) +
                                                                 QLatin1Char('T'))))
                std::abort();
    }
    if (!(db->flush()))
        std::abort();
    const bool ok =
        db->createIndex(dp + QStringLiteral("INNR.CDX"), QStringLiteral("JAHR+PNR"), {}) &&
        db->createIndex(dp + QStringLiteral("INNAME.CDX"), QStringLiteral("Upper(NAME)"), {});
    benchclose::closeOrStop(*db);
    return ok;
}

// The data path DATEN/ of `count` candidates laid down in the folder `home` and set up in
// `context` (settings file user.ini), with its time printed; empty when it could not be made.
inline QString prepare(edk::RunContext& context, const QString& home, int count)
{
    const QString dp = home + QStringLiteral("/DATEN/");
    QDir().mkpath(dp);
    setUp(context, home, QStringLiteral("user.ini"), dp);
    QElapsedTimer t;
    t.start();
    if (!layDataPath(context, dp, count)) {
        std::fprintf(stderr, "could not lay down the data path\n");
        return {};
    }
    std::printf("data path with %d candidates laid down in %.1f s\n", count,
                static_cast<double>(t.elapsed()) / 1000.0);
    return dp;
}

} // namespace capturebench

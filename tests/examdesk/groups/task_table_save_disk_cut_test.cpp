// A task table's save as the task-table window saves it (the whole file put in place through
// DATEI_ERSETZEN, then the file under the former name removed once the new one is on the disk),
// under the rules a disk follows (disk_power_cut.h): a power cut anywhere leaves the candidate's
// table whole at least once and never a half, the new one once the save said it was done, and a
// repeat of the save leaves the new one alone under the current name, without the working file a
// cut-off save left beside it. Such a working file confuses no load of the folder's tables.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/run_context.h"

#include "../../platform/xbase/disk_power_cut.h"

#include <cstdio>

using namespace edk::groups;
using tasktest::TaskTest;

namespace
{

// The save of TABELLESCHREIBEN: the file, then the former name's removal.
bool speichern(const QString& datei, const QString& text)
{
    return tabelleSchreiben(testsupport::context(), nullptr, datei, text) &&
           tables::retireFormerTaskTable(datei);
}

} // namespace

TEST_F(TaskTest, ASaveCutAnywhereLeavesTheTableWholeAndARepeatLeavesTheNewOneAlone)
{
    const QString datei = tabellen + "24SO1GP1_P_1_Abel@AV1.TAB";
    const QString frueher =
        tabellen + "24SO1GP1_P_1_Abel" + QString(tasktest::kAlterKey) + "AV1.TAB";
    const QByteArray alt = "T;alter Stand\r\nW;;1;2;3;20;;;;;alt\r\n";
    const QString neuText = QStringLiteral("T;neuer Stand\r\nW;;4;5;6;20;;;;;neu\r\n");
    const QByteArray neu = edk::toAnsi(neuText);
    // The candidate's table over its current name, and under its former name.
    for (const bool unterFrueherem : {false, true}) {
        SCOPED_TRACE(unterFrueherem ? "under the former name" : "under the current name");
        QFile::remove(datei);
        QFile::remove(frueher);
        schreibe(unterFrueherem ? frueher : datei, alt);
        disk_power_cut::DiskLog log;
        bool ok = false;
        log.record(tabellen.chopped(1).toStdString(), 512, [&] {
            ok = speichern(datei, neuText);
            log.done();
        });
        ASSERT_TRUE(ok) << ui->log().join("\n").toStdString();
        const disk_power_cut::Sweep sweep =
            disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State& cut) -> std::string {
                const bool da = QFileInfo::exists(datei);
                const bool frueherDa = QFileInfo::exists(frueher);
                const QByteArray jetzt = da ? groupstest::readAll(datei) : QByteArray();
                if (da && jetzt != neu && jetzt != alt)
                    return "the table is neither the old nor the whole new one";
                if (!da && !(frueherDa && groupstest::readAll(frueher) == alt))
                    return "the table is lost";
                if (log.reportedDone(0, cut) && (jetzt != neu || frueherDa))
                    return "not the new table alone after the save said it was done";
                if (!speichern(datei, neuText))
                    return "a repeat of the save fails: " + ui->log().join(" | ").toStdString();
                if (groupstest::readAll(datei) != neu || QFileInfo::exists(frueher))
                    return "not the new table alone after a repeat of the save";
                if (QFileInfo::exists(edk::arbeitsname(datei)))
                    return "the working file of the save stays beside the table after a repeat";
                return {};
            });
        std::printf("[ task-table save ] power cuts %d (and %d the same), wrong %d\n", sweep.states,
                    sweep.same, sweep.wrong);
        EXPECT_GT(sweep.states, 1);
        EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
    }
}

// What a save cut off before its rename leaves beside the candidate's table, under the working
// name: the whole new text, a part of it, or an empty file (beside the table, or where the save
// was the table's first). The folder's tables are loaded as they stand: the table's own text,
// and the working file is no task table of the folder; the next save of the table removes it, and
// the table read afterwards is the one saved.
TEST_F(TaskTest, AWorkingFileACutLeftConfusesNoLoadAndGoesWithTheNextSave)
{
    const QString datei = tabellen + "24SO1GP1_P_1_Abel@AV1.TAB";
    const QString rest = edk::arbeitsname(datei);
    const QByteArray alt = "T;alter Stand\r\nW;;1;2;3;20;;;;;alt\r\n";
    const QString neuText = QStringLiteral("T;neuer Stand\r\nW;;4;5;6;20;;;;;neu\r\n");
    const QByteArray neu = edk::toAnsi(neuText);
    const std::pair<const char*, QByteArray> reste[] = {
        {"the whole new text", neu}, {"a part of it", neu.left(17)}, {"nothing yet", {}}};
    const auto texte = [&](const QString& pfad) {
        const auto t = TABELLELESEN(testsupport::context(), nullptr, pfad);
        return t ? t->texte : QStringList{QStringLiteral("(not read)")};
    };
    const auto gelistet = [&] {
        QStringList out;
        for (const QFileInfo& fi :
             tables::HOLETABELLEN(testsupport::context(), "1", "2024SO", tabellen))
            out << fi.fileName();
        return out;
    };
    for (const bool tabelleDa : {true, false})
        for (const auto& [was, bytes] : reste) {
            SCOPED_TRACE(std::string(was) + (tabelleDa ? " beside the table" : " and no table"));
            QFile::remove(datei);
            schreibe(rest, bytes);
            if (tabelleDa)
                schreibe(datei, alt);
            EXPECT_EQ(vorhandeneTabelle(datei), datei);
            EXPECT_EQ(gelistet(),
                      tabelleDa ? QStringList{QFileInfo(datei).fileName()} : QStringList{});
            if (tabelleDa) {
                EXPECT_EQ(texte(datei), QStringList{"alter Stand"});
            }
            ASSERT_TRUE(speichern(datei, neuText)) << ui->log().join("\n").toStdString();
            EXPECT_FALSE(QFileInfo::exists(rest)) << "the working file stays after the save";
            EXPECT_EQ(groupstest::readAll(datei), neu);
            EXPECT_EQ(texte(datei), QStringList{"neuer Stand"});
            EXPECT_EQ(gelistet(), QStringList{QFileInfo(datei).fileName()});
        }
}

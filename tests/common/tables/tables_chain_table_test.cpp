// The record-chain check over a real candidate table with broken, doubled and look-alike chains:
// the question of a check, the repair of the re-index, its reports and boxes and the values it
// leaves in every record are pinned as the check gave them record by record; a second run and a
// declined check leave the table's bytes as they were.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tables;

namespace
{

struct Row {
    const char *avnr, *name, *plz, *persnr, *tindex, *jahrG, *wh;
    QDate geb{};
    double vrecno = 0;
    bool deleted = false;
};

// A time index made now carries the clock's time: that part is left out of the comparison.
QString masked(QString s)
{
    static const QRegularExpression time(QStringLiteral("([0-9]{8}| {8})_[0-9]{6}_([0-9]{6}_)"));
    return s.replace(time, QStringLiteral("\\1_hhmmss_\\2"));
}

class ChainTable : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();

    void SetUp() override
    {
        ASSERT_TRUE(DAT_CREATE(context, nullptr, env.dp + "PRUEFUNG"));
        std::unique_ptr<Db> db = context.engine().open(env.dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        const QString nbsp(QChar(0xA0));
        const Row rows[] = {
            {"A100", "Adam, Karl", "80331", "", "", "2024SO", ""}, // 1
            {"A200", "Bauer, Jan", "10115", "B200", "20230101_101010_000002_00", "2024SO", ""},
            {"A100", "Adam, Karl", "80331", "", "", "2025SO", "12"},                      // 3
            {"A300", "Müller, Eva", "50667", "", "x_y", "2024SO", "", QDate(2001, 1, 1)}, // 4
            {"A301", "MÜLLER, EVA", "50667", "", "", "2024WI", ""},                       // 5
            {"A302", "Müller, Eva", "50667", "", "", "2025SO", "", QDate(2001, 1, 1)},    // 6
            {"A200", "Bauer, Jan", "10115", "B200", "20230101_101010_000002_00", "2025SO", "21"},
            {"A400", "Strauß, Ida", "01067", "F400_000", "20220101_090909_000008_00", "2024SO", ""},
            {"A401", "STRAUSS, IDA", "01067", "F400_001", "20220101_090909_000008_01", "2025SO",
             ""},                                                                       // 9
            {"A500", "Klein, Tom", "80331", "", "", "2024SO", "", {}, 0, true},         // 10
            {"A500", "Klein, Tom", "80331", "", "", "2025SO", "11"},                    // 11
            {"A600", "Weiß, Lea", "80331", "", "", "2024SO", ""},                       // 12
            {"A600", "Weiß, Lea", "80331", "", "", "2025SO", ""},                       // 13
            {"A700", "Doppel, Uwe", "20095", "", "", "2024SO", ""},                     // 14
            {"A700", "Anders, Rita", "20095", "", "", "2024SO", ""},                    // 15
            {"A800", "Zweifel, Max", "30159", "", "", "2024SO", "", QDate(2000, 1, 1)}, // 16
            {"A801", "Zweifel, Max", "30159", "", "", "2025SO", "", QDate(1999, 9, 9)}, // 17
            {"A900", "Kette, Ina", "40210", "K900_000", "20210101_080808_000018_00", "2022SO", ""},
            {"A901", "Kette, Ina", "40210", "K900_001", "20210101_080808_000018_01", "2023SO", ""},
            {"A902", "Neu, Otto", "40210", "K900_002", "20210101_080808_000018_02", "2023SO", ""},
            {"A100", "Adam, Karl", "80331", "", "", "2026SO", "13", {}, 7}, // 21
        };
        for (const Row& r : rows) {
            ASSERT_TRUE(db->appendBlank());
            // Record 12 carries a no-break space behind its name: trimmed like a blank.
            const QString name = QString::fromUtf8(r.name) + (db->recno() == 12 ? nbsp : QString());
            ASSERT_TRUE(db->putStr("AVNR", r.avnr) && db->putStr("NAME", name) &&
                        db->putStr("PLZ", r.plz) && db->putStr("PERSNR", r.persnr) &&
                        db->putStr("TINDEX", r.tindex) && db->putStr("JAHR_G", r.jahrG) &&
                        db->putStr("WH", r.wh) && db->putStr("VPJAHR", "2023WI") &&
                        db->putDate("DATUM", QDate(2024, 5, 2)) && db->putDate("GEBDATUM", r.geb) &&
                        db->putNum("VRECNO", r.vrecno))
                << db->lastError().toStdString();
            ASSERT_TRUE(db->flush());
        }
        EXPECT_TRUE(db->close());
        ASSERT_TRUE(REINDEX(context, nullptr, false, "PRUEFUNG", {}, false));
        DATABASECLOSE(context);
        // Marked as deleted after the re-index, which packs the table.
        db = context.engine().open(env.dp + "PRUEFUNG.DBF", Share::Exclusive);
        ASSERT_TRUE(db);
        for (uint32_t i = 1; i <= std::size(rows); ++i) {
            if (rows[i - 1].deleted) {
                ASSERT_TRUE(db->goTo(i) && db->deleteRecord() && db->flush());
            }
        }
        EXPECT_TRUE(db->close());
        ui->boxes.clear();
    }
    void TearDown() override { DATABASECLOSE(context); }

    QByteArray tableBytes() const
    {
        QFile f(env.dp + "PRUEFUNG.DBF");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // PERSNR | TINDEX | VRECNO | ZU1 ZU2 of every record, one line each.
    QString records()
    {
        std::unique_ptr<Db> db = context.engine().open(env.dp + "PRUEFUNG.DBF", Share::Shared);
        QString out;
        for (uint32_t i = 1; db && i <= db->recordCount() && db->goTo(i); ++i)
            out += QString::number(i) + ": " + db->str("PERSNR").trimmed() + " | " +
                   db->str("TINDEX").trimmed() + " | " + QString::number(db->num("VRECNO")) +
                   " | " + (db->log("ZU1") ? "T" : "F") + (db->log("ZU2") ? "T" : "F") + "\n";
        return masked(out);
    }
    QString boxes()
    {
        QString out;
        for (const ui::ShownBox& b : ui->boxes)
            out += b.caption + ": " + b.text + "\n";
        ui->boxes.clear();
        return masked(out);
    }
};

} // namespace

TEST_F(ChainTable, RepairReportsAndValuesStayAsPinned)
{
    // A check that is declined lists its repair and leaves every byte.
    const QByteArray before = tableBytes();
    ui->replies = {ui::Reply::No};
    const FolgenErgebnis query = FOLGENUMMER(context, nullptr, true, 0, true);
    EXPECT_FALSE(query.geschrieben);
    EXPECT_EQ(tableBytes(), before);
    QString seen = "== check\n" + masked(query.korrekturen) + "== boxes\n" + boxes();

    // The repair of the re-index.
    const FolgenErgebnis run = FOLGENUMMER(context, nullptr, false, 0, true);
    seen += "== repair\n" + masked(folgeBerichtText(run.berichte)) + "== boxes\n" + boxes() +
            "== records\n" + records();
    QFile pinned(QStringLiteral(EDK_FIXTURES "/chains/chain_check.txt"));
    ASSERT_TRUE(pinned.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.toStdString(), QString::fromUtf8(pinned.readAll()).toStdString());

    // A second run writes nothing.
    const QByteArray repaired = tableBytes();
    FOLGENUMMER(context, nullptr, false, 0, true);
    EXPECT_EQ(tableBytes(), repaired);
}

// The time index written digit by digit reads as Qt's date and time formats write it.
TEST(TimeIndex, DigitsAsTheFormatsWriteThem)
{
    const struct {
        QDate date;
        uint32_t recno;
        QTime time;
    } cases[] = {{QDate(2024, 5, 2), 1, QTime(0, 0, 0)},
                 {QDate(2024, 12, 31), 999999, QTime(23, 59, 59, 999)},
                 {QDate(987, 1, 9), 1234567, QTime(9, 5, 7)},
                 {QDate(), 42, QTime(12, 30, 0)},
                 {QDate(2024, 5, 2), 7, QTime()}};
    for (const auto& c : cases) {
        const QString d = c.date.isValid() ? c.date.toString(QStringLiteral("yyyyMMdd"))
                                           : QString(8, QLatin1Char(' '));
        EXPECT_EQ(neuerZeitindex(c.date, c.recno, c.time),
                  d + '_' + c.time.toString(QStringLiteral("HHmmss")) + '_' +
                      QStringLiteral("%1").arg(c.recno, 6, 10, QLatin1Char('0')) + "_00");
    }
}

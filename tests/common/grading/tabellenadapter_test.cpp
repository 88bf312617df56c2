// The grading's record interfaces over the real tables: HOLEGRUPPE reads a weighting table
// through the adapter, writes reach the file (read back with dbfread), deleted records cannot be
// reached, and a record held locked by another open is not overwritten.
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

class AdapterTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    ui::ScopedUi ui;
    QString dp, file;

    // The definition of group 1, trade area 1, Teil 1 of the period 2024SO, read through `db`.
    edk::Textzeilen holeGruppe(edk::Tabellenadapter& db, bool& abbruch) const
    {
        edk::GradingSettings gs;
        gs.datenpfad = dp;
        edk::GruppenAbfrage q;
        q.gruppe = QStringLiteral("1");
        q.alle = true;
        q.zeitraum = QStringLiteral("2024SO");
        q.beruf = QStringLiteral("1");
        return edk::HOLEGRUPPE(testsupport::context(), db, gs, abbruch, q);
    }

    void SetUp() override
    {
        dp = root.path() + QStringLiteral("/DATEN/");
        QDir().mkpath(dp + QStringLiteral("2024SO"));
        tables::setDataPath(testsupport::context(), dp);
        testsupport::context().STANDARDTREIBER = QStringLiteral("DBFCDX");
        file = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
        ASSERT_TRUE(
            testsupport::context().engine().create(file, tables::DBSTRUC_WICHTUNG(), false));
        std::unique_ptr<tables::Db> db =
            testsupport::context().engine().open(file, tables::Share::Exclusive);
        ASSERT_TRUE(db);
        struct R {
            const char *vo, *teil, *kz, *gt1;
            bool del;
        } rows[] = {{"VO2021", "1", "1", "Gelöscht", true},
                    {"VO2021", "1", "1", "Planung", false},
                    {"VO2021", "2", "1", "Kundenauftrag", false}};
        for (const R& r : rows) {
            ASSERT_TRUE(db->appendBlank());
            EXPECT_TRUE(db->putStr("VO", r.vo));
            EXPECT_TRUE(db->putStr("TEIL", r.teil));
            EXPECT_TRUE(db->putStr("KZ", r.kz));
            EXPECT_TRUE(db->putStr("GT1", QString::fromUtf8(r.gt1)));
            EXPECT_TRUE(db->putStr("G11", "100"));
            EXPECT_TRUE(db->putDate("DATUM", QDate(2024, 3, 1)));
            if (r.del) {
                EXPECT_TRUE(db->deleteRecord());
            }
        }
        EXPECT_TRUE(db->close());
    }

    QString dbfreadField(int index, const char* field)
    {
        QString out;
        const QString script = QStringLiteral(
            "import sys, dbfread\n"
            "t = list(dbfread.DBF(sys.argv[1], encoding='cp850', ignore_missing_memofile=True))\n"
            "sys.stdout.buffer.write(str(t[int(sys.argv[2])][sys.argv[3]]).encode('utf-8'))\n");
        EXPECT_EQ(testsupport::runProgram(testsupport::systemPython(),
                                          {QStringLiteral("-c"), script, file,
                                           QString::number(index), QLatin1String(field)},
                                          &out),
                  0)
            << out.toStdString();
        return out;
    }
    // Another workstation writes `gt1` into record `recno` of the table.
    void writeElsewhere(uint32_t recno, const char* gt1)
    {
        std::unique_ptr<tables::Db> other =
            testsupport::context().engine().open(file, tables::Share::Shared);
        ASSERT_TRUE(other && other->goTo(recno) && other->lockRecord());
        EXPECT_TRUE(other->putStr("GT1", QString::fromUtf8(gt1)));
        EXPECT_TRUE(other->flush());
        EXPECT_TRUE(other->unlockAll());
        EXPECT_TRUE(other->close());
    }
};

} // namespace

TEST_F(AdapterTest, HolegruppeReadsTheRealTableSkippingDeletedRecords)
{
    edk::Tabellenadapter db(testsupport::context());
    bool abbruch = false;
    const edk::Textzeilen def = holeGruppe(db, abbruch);
    ASSERT_FALSE(def.empty()) << ui->log().join('\n').toStdString();
    EXPECT_EQ(edk::zelltext(def, 28, 2), "Planung");
    EXPECT_EQ(edk::zelltext(def, 1, 3), "100");
    EXPECT_EQ(edk::zelltext(def, 33, 1), "01.03.2024");
    EXPECT_FALSE(abbruch);
    EXPECT_TRUE(db.exists(QStringLiteral("2024SO/24SO_WICHTUNG.DBF")));
    EXPECT_FALSE(db.exists(QStringLiteral("../outside.DBF")));
    ASSERT_TRUE(db.headerDate(QStringLiteral("2024SO/24SO_WICHTUNG.DBF")).has_value());
}

// A weighting table that is there but does not open is told by the open alone; a missing one by
// the open and by what it means for the period. Every caller of the definition stops.
TEST_F(AdapterTest, HolegruppeTellsAnUnreadableWeightingTableOnceAndNeverCallsItMissing)
{
    struct Case {
        const char* name;
        qint64 keep; // bytes of the table kept; -1: the file removed
        QStringList captions;
    };
    const Case cases[] = {
        {"empty", 0, {QStringLiteral("Tabelle öffnen")}},
        {"cut off in its header", 20, {QStringLiteral("Tabelle öffnen")}},
        {"missing",
         -1,
         {QStringLiteral("Tabelle fehlt"), QStringLiteral("Fehlende Wichtungs-Parameter-Datei")}},
    };
    QFile whole(file);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (c.keep >= 0) {
            QFile cut(file);
            ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
            cut.write(bytes.left(c.keep));
        }
        ui->boxes.clear();
        edk::Tabellenadapter db(testsupport::context());
        bool abbruch = false;
        EXPECT_TRUE(holeGruppe(db, abbruch).empty());
        EXPECT_TRUE(abbruch);
        QStringList captions;
        for (const auto& b : ui->boxes)
            captions << b.caption;
        EXPECT_EQ(captions, c.captions) << ui->log().join('\n').toStdString();
        EXPECT_EQ(QFileInfo(file).size(), c.keep < 0 ? 0 : c.keep) << "nothing written";
    }
}

TEST_F(AdapterTest, WritesGoToTheFileCutToTheFieldWidth)
{
    edk::Tabellenadapter db(testsupport::context());
    std::unique_ptr<edk::Tabelle> t = db.open(QStringLiteral("2024SO/24SO_WICHTUNG"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->count(), 3);
    EXPECT_FALSE(t->goTo(1)) << "a deleted record cannot be reached";
    ASSERT_TRUE(t->goTo(2));
    EXPECT_EQ(t->recno(), 2);
    EXPECT_EQ(t->text(QStringLiteral("GT1")), QStringLiteral("Planung").leftJustified(25));
    EXPECT_EQ(t->text(QStringLiteral("DATUM")), "01.03.2024");
    EXPECT_TRUE(
        t->write(QStringLiteral("GT1"), QStringLiteral("Prüfung mit einem sehr langen Titel")));
    EXPECT_TRUE(t->write(QStringLiteral("DATUM"), QStringLiteral("02.05.2024")));
    EXPECT_FALSE(t->write(QStringLiteral("NOFIELD"), QStringLiteral("x")));
    t.reset();
    EXPECT_EQ(dbfreadField(0, "GT1"), QStringLiteral("Prüfung mit einem sehr la"));
    EXPECT_EQ(dbfreadField(0, "DATUM"), "2024-05-02");
}

TEST_F(AdapterTest, RecordLockedElsewhereIsNotOverwritten)
{
    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(file, tables::Share::Shared);
    ASSERT_TRUE(other && other->goTo(2) && other->lockRecord());
    edk::Tabellenadapter db(testsupport::context());
    std::unique_ptr<edk::Tabelle> t = db.open(QStringLiteral("2024SO/24SO_WICHTUNG"));
    ASSERT_TRUE(t && t->goTo(2));
    ui->replies.push_back(ui::Reply::No); // give up after the first ten tries
    EXPECT_FALSE(t->write(QStringLiteral("GT1"), QStringLiteral("Fremd")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Satz-Verriegelung")));
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    t.reset();
    EXPECT_EQ(dbfreadField(0, "GT1"), "Planung");
}

TEST_F(AdapterTest, ProcessWideTableObjectStaysOpenAndPositioned)
{
    ASSERT_TRUE(tables::OPENDB(testsupport::context(), QStringLiteral("2024SO\\24SO_WICHTUNG")));
    ASSERT_TRUE(testsupport::context().runTables().SERVER_WICHTUNG->goTo(3));
    {
        edk::Tabellenadapter db(testsupport::context());
        std::unique_ptr<edk::Tabelle> t = db.open(QStringLiteral("2024SO/24SO_WICHTUNG"));
        ASSERT_TRUE(t && t->goTo(2));
    }
    ASSERT_TRUE(testsupport::context().runTables().SERVER_WICHTUNG &&
                testsupport::context().runTables().SERVER_WICHTUNG->isOpen());
    EXPECT_EQ(testsupport::context().runTables().SERVER_WICHTUNG->recno(), 3u);
    tables::DATABASECLOSE(testsupport::context());

    // Names that are no table of the data path are refused with the table functions' message.
    edk::Tabellenadapter db(testsupport::context());
    EXPECT_FALSE(db.open(QStringLiteral("../2024SO/24SO_WICHTUNG")));
    EXPECT_FALSE(db.open(QStringLiteral("2099SO/99SO_WICHTUNG")));
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Tabelle fehlt"), QStringLiteral("ist nicht vorhanden !")));
}

TEST_F(AdapterTest, ModifyComputesFromTheRecordAsStoredUnderTheLock)
{
    edk::Tabellenadapter db(testsupport::context());
    std::unique_ptr<edk::Tabelle> t = db.open(QStringLiteral("2024SO/24SO_WICHTUNG"));
    ASSERT_TRUE(t && t->goTo(2));
    EXPECT_EQ(t->text(QStringLiteral("GT1")).trimmed(), "Planung");
    // Another workstation changes the record after it was read here.
    ASSERT_NO_FATAL_FAILURE(writeElsewhere(2, "Planung neu"));
    EXPECT_TRUE(t->modify(QStringLiteral("GT1"), [](const edk::Satz& now) {
        return std::optional<QString>(now.text(QStringLiteral("GT1")).trimmed() + "!");
    }));
    // A change that finds nothing to do writes nothing.
    EXPECT_FALSE(t->modify(QStringLiteral("GT1"),
                           [](const edk::Satz&) { return std::optional<QString>(); }));
    t.reset();
    EXPECT_EQ(dbfreadField(0, "GT1"), "Planung neu!");
}

// A record another workstation appends while the table is open is reached and read: the table
// layer keeps the record count it read last and reads it again beyond that.
TEST_F(AdapterTest, RecordAppendedElsewhereIsReachedAndRead)
{
    edk::Tabellenadapter db(testsupport::context());
    std::unique_ptr<edk::Tabelle> t = db.open(QStringLiteral("2024SO/24SO_WICHTUNG"));
    ASSERT_TRUE(t && t->goTo(3));
    EXPECT_EQ(t->text(QStringLiteral("GT1")).trimmed(), "Kundenauftrag");
    EXPECT_FALSE(t->goTo(4));
    std::unique_ptr<tables::Db> other =
        testsupport::context().engine().open(file, tables::Share::Shared);
    ASSERT_TRUE(other && other->appendBlank());
    ASSERT_TRUE(other->putStr("GT1", "Nachgetragen"));
    ASSERT_TRUE(other->flush());
    EXPECT_TRUE(other->unlockAll());
    EXPECT_TRUE(other->close());
    ASSERT_TRUE(t->goTo(4));
    EXPECT_EQ(t->text(QStringLiteral("GT1")).trimmed(), "Nachgetragen");
    EXPECT_EQ(t->count(), 4);
    ASSERT_TRUE(t->goTo(3));
    EXPECT_EQ(t->text(QStringLiteral("GT1")).trimmed(), "Kundenauftrag");
}

// The texts of a record are read once while the table stands on it: a write through the table
// or through the table object beneath, a move to another record and a move back (which reads the
// record again, with what another workstation wrote meanwhile) are all seen.
TEST_F(AdapterTest, TextsReadFollowWritesAndMoves)
{
    edk::Tabellenadapter db(testsupport::context());
    std::unique_ptr<edk::Tabelle> t = db.open(QStringLiteral("2024SO/24SO_WICHTUNG"));
    auto* tabelle = dynamic_cast<edk::DbTabelle*>(t.get());
    ASSERT_TRUE(tabelle && t->goTo(2));
    const QString gt1 = QStringLiteral("GT1");
    auto gelesen = [&] { return t->text(gt1).trimmed(); };
    EXPECT_EQ(gelesen(), "Planung");
    EXPECT_EQ(gelesen(), "Planung");
    ASSERT_TRUE(t->write(gt1, QStringLiteral("Geschrieben")));
    EXPECT_EQ(gelesen(), "Geschrieben");
    ASSERT_TRUE(tabelle->db().lockRecord());
    ASSERT_TRUE(tabelle->db().putStr("GT1", "Direkt"));
    EXPECT_EQ(gelesen(), "Direkt");
    ASSERT_TRUE(tabelle->db().flush());
    EXPECT_TRUE(tabelle->db().unlockAll());
    ASSERT_TRUE(t->goTo(3));
    EXPECT_EQ(gelesen(), "Kundenauftrag");
    ASSERT_NO_FATAL_FAILURE(writeElsewhere(3, "Fremd"));
    ASSERT_TRUE(t->goTo(3));
    EXPECT_EQ(gelesen(), "Fremd");
    ASSERT_TRUE(t->goTo(2));
    EXPECT_EQ(gelesen(), "Direkt");
    EXPECT_EQ(t->text(QStringLiteral("DATUM")), "01.03.2024");
}

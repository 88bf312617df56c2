// What the shared lookups make of a record that cannot be read (once, or for good) on the real
// engine, as the engine fails (tests/support/seek_fault_engine.h: the table stands at its end
// after a failed read): the exam-number registry answers "cannot look" and frees no number the
// record may hold, and a record lock asked for while no record is selected is refused as that,
// at once, not as another workstation's lock to wait for.
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/seek_fault_engine.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{

// PRUEFUNG with three candidates of 2024SO, numbered 1, 2, 3, in `dir`; its path.
QString dreiKandidaten(const testsupport::TempDir& dir)
{
    edk::RunContext& context = testsupport::context();
    const QString dbf = dir.path() + QStringLiteral("/PRUEFUNG.DBF");
    EXPECT_TRUE(context.engine().create(dbf, tables::DBSTRUC_PRUEFUNG(), true));
    auto db = context.engine().open(dbf, tables::Share::Exclusive);
    EXPECT_TRUE(db && db->isOpen());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(db->appendBlank());
        EXPECT_TRUE(db->putStr(QStringLiteral("NAME"), QStringLiteral("Name%1").arg(i)));
        EXPECT_TRUE(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO")));
        EXPECT_TRUE(db->putStr(QStringLiteral("PNR"), QString::number(i)));
    }
    EXPECT_TRUE(db->close());
    return dbf;
}

const testsupport::Fault::Span kSpans[] = {testsupport::Fault::Once, testsupport::Fault::ForGood};

} // namespace

// The registry reads every stored number once; a record it cannot read may hold the number a row
// asks for: every check answers that the numbers cannot be looked at, naming the record and the
// table, and no number is taken as free.
TEST(ReadFaults, TheExamNumberRegistryFreesNoNumberWhenARecordCannotBeRead)
{
    for (const auto span : kSpans) {
        SCOPED_TRACE(span == testsupport::Fault::Once ? "once" : "for good");
        testsupport::TempDir dir;
        const QString dbf = dreiKandidaten(dir);
        edk::RunContext& context = testsupport::context();
        testsupport::SeekFaultEngine fault(context, QStringLiteral("PRUEFUNG\\.DBF"),
                                           {testsupport::Fault::Read, span, 2});
        auto db = context.engine().open(dbf, tables::Share::Shared);
        ASSERT_TRUE(db && db->isOpen());
        tables::Pruefnummern nummern(db.get());
        // Record 2's number, and one nobody holds: neither is free.
        for (const char* pnr : {"2", "9"}) {
            const QString befund = nummern.nehmen({QStringLiteral("2024SO"),
                                                   QString::fromLatin1(pnr),
                                                   {},
                                                   {},
                                                   QStringLiteral("Zeile")});
            EXPECT_TRUE(befund.contains(dbf + QStringLiteral(" kann nicht gelesen werden")))
                << pnr << ": " << befund.toStdString();
        }
        EXPECT_TRUE(nummern.unlesbar().contains(QStringLiteral("Der Datensatz 2 der Tabelle ")))
            << nummern.unlesbar().toStdString();
        db->closeUnchanged();
    }
}

// After a read that failed the table stands on no record: LOCK refuses the record lock at once,
// with a box that says why, and never waits or asks to try again as for another workstation's
// lock.
TEST(ReadFaults, ARecordLockAfterAFailedReadIsRefusedAtOnceAndNotWaitedFor)
{
    for (const auto span : kSpans) {
        SCOPED_TRACE(span == testsupport::Fault::Once ? "once" : "for good");
        testsupport::TempDir dir;
        const QString dbf = dreiKandidaten(dir);
        edk::RunContext& context = testsupport::context();
        ui::ScopedUi ui;
        testsupport::SeekFaultEngine fault(context, QStringLiteral("PRUEFUNG\\.DBF"),
                                           {testsupport::Fault::Read, span, 2});
        auto db = context.engine().open(dbf, tables::Share::Shared);
        ASSERT_TRUE(db && db->isOpen());
        ASSERT_FALSE(db->goTo(2));
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::No};
        EXPECT_FALSE(tables::LOCK(context, nullptr, db.get(), QStringLiteral("R")));
        const QString log = ui->log().join(QLatin1Char('\n'));
        EXPECT_FALSE(ui->shown(QStringLiteral("Satz-Verriegelung"))) << log.toStdString();
        EXPECT_TRUE(ui->shown(QStringLiteral("Problem"), QStringLiteral("Kein Satz der Tabelle")))
            << log.toStdString();
        db->closeUnchanged();
    }
}

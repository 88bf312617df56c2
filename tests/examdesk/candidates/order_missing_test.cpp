// A check that needs an order (exam number, contract number, name) while that order's index file
// is another order's copy, a file with a second name, or missing, or while a step through it or
// a read of the record it needs fails: the candidate save, the deletion's chain rule and the
// repeat window stop and name the file instead of taking "no order" for "no record"; an open
// that may write marks a file it may not attach, so that nobody trusts it until it is built anew.
#include "common/foundation/RunContext.h"
#include "examdesk/support/candidate_form.h"
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Loeschen.h"
#include "examdesk/candidates/Pruefling_Speichern.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"
#include "platform/xbase/fault.h"
#include "support/seek_fault_engine.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>

using namespace edk::candidates;
using ui::Reply;

namespace
{

class OrderMissing : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto k = kandidat;
        std::vector<candtest::Fields> recs = {
            k("700005", "Adler, Anna", "2026WI", "05", "2027SO", "05"),
            k("700006", "Berg, Bernd", "2026WI", "06", "2027SO", "06"),
        };
        // Points of both parts: the repeat window may be set up on the first candidate.
        recs[0]["PP"] = "13,5";
        recs[0]["PP100"] = "45";
        recs[0]["PP_G"] = "50";
        recs[0]["GGW_G"] = "70";
        add("PRUEFUNG", recs);
        QDir().mkpath(root.path() + "/backup");
    }

    static PrueflingFormular form(const QString& avnr, const QString& name, const QString& pnr,
                                  const QString& pnrG)
    {
        return candtest::neuesFormular(avnr, name, pnr, pnrG, "2026WI", "2027SO");
    }

    // What became of the index file of `order`.
    struct Damage {
        const char* what;
        bool exists; // the file stays under its name (and is marked by a writing open)
        std::function<void(const QString& dp, const QString& backup, const QString& order)> make;
    };
    static QString cdx(const QString& dir, const QString& order) { return dir + order + ".CDX"; }
    static const std::vector<Damage>& damages()
    {
        static const std::vector<Damage> d = {
            {"another order's copy", true,
             [](const QString& dp, const QString&, const QString& order) {
                 const QString other = order == "INNAME" ? "INNR" : "INNAME";
                 ASSERT_TRUE(QFile::remove(cdx(dp, order)));
                 ASSERT_TRUE(QFile::copy(cdx(dp, other), cdx(dp, order)));
             }},
            {"a second name given by a backup tool", true,
             [](const QString& dp, const QString& backup, const QString& order) {
                 ASSERT_EQ(::link(QFile::encodeName(cdx(dp, order)).constData(),
                                  QFile::encodeName(cdx(backup, order)).constData()),
                           0);
             }},
            {"missing", false,
             [](const QString& dp, const QString&, const QString& order) {
                 ASSERT_TRUE(QFile::remove(cdx(dp, order)));
             }},
        };
        return d;
    }
    QString tindex1; // the first record's time index before a run
    void restore()
    {
        for (const char* o : {"INNR", "INNRG2", "INNAME", "INAVNR"})
            QFile::remove(cdx(root.path() + "/backup/", o));
        reindex("PRUEFUNG");
    }
};

// The F7 save of a new candidate whose exam number (Teil 1, Teil 2), AVNR or name another
// record holds: with the order it needs unusable, the save is refused with a box that names the
// index file and "Index neu", nothing is stored, and a file that stays under its name is marked.
TEST_F(OrderMissing, TheCandidateSaveStopsAndNamesTheFileWhenACheckHasNoOrder)
{
    const struct {
        const char* check;
        const char* order;
        PrueflingFormular f;
    } checks[] = {
        {"exam number Teil 1", "INNR", form("800001", "Neu, Nina", "05", "20")},
        {"exam number Teil 2", "INNRG2", form("800001", "Neu, Nina", "20", "05")},
        {"AVNR", "INAVNR", form("700005", "Neu, Nina", "20", "20")},
        {"name", "INNAME", form("800001", "Adler, Anna", "20", "20")},
    };
    const QString backup = root.path() + "/backup/";
    for (const auto& c : checks)
        for (const Damage& d : damages()) {
            SCOPED_TRACE(std::string(c.check) + ", " + c.order + " " + d.what);
            restore();
            d.make(dp, backup, c.order);
            ui->boxes.clear();
            ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes, Reply::Yes};
            PrueflingFormular f = c.f;
            const SpeicherErgebnis r = PSHSAVE(context(), &groups, nullptr, f, {.neu = true});
            const QString log = ui->log().join("\n");
            EXPECT_EQ(r.art, SpeicherErgebnis::NichtGespeichert) << log.toStdString();
            EXPECT_TRUE(ui->shown("Problem", cdx(dp, c.order))) << log.toStdString();
            EXPECT_TRUE(ui->shown("Problem", "Index neu")) << log.toStdString();
            EXPECT_TRUE(ui->shown("Problem", "Die Daten wurden NICHT gespeichert."));
            EXPECT_EQ(records().size(), 2) << "stored without its check";
            if (d.exists) {
                EXPECT_TRUE(context().engine().indexInterrupted(cdx(dp, c.order)))
                    << "a file left behind by a writing open is not marked";
            }
        }
    restore();
}

// The candidate window (F7) as a user meets it: another member copied INNAME.CDX over INNR.CDX
// after the start; a new candidate typed with the Teil-1 number 05 of 2026WI, which Adler, Anna
// holds, is not stored. The boxes say why and name the file.
TEST_F(OrderMissing, TheCandidateWindowStoresNoTakenNumberWhileItsOrderIsAnotherOrdersCopy)
{
    damages()[0].make(dp, root.path() + "/backup/", "INNR");
    SUCH_WND w(context(), neighbours(), nullptr);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(w.SETUP(true, 1, {}, false));
    w.show();
    w.control<QPushButton>("PSHNEU")->click();
    QTest::keyClicks(w.control<QLineEdit>("SLE1"), "800001");
    QTest::keyClicks(w.control<QLineEdit>("SLE2"), "Neu, Nina");
    w.control<QDateEdit>("DTP5")->setDate(QDate(2026, 1, 1));
    auto* winter = w.control<QCheckBox>("CHK5");
    QTest::mouseClick(winter, Qt::LeftButton, {}, QPoint(6, winter->height() / 2));
    ASSERT_TRUE(winter->isChecked());
    QTest::keyClicks(w.control<QLineEdit>("SLE9"), "05");
    auto* eingabe = w.control<QCheckBox>("CHK1");
    QTest::mouseClick(eingabe, Qt::LeftButton, {}, QPoint(6, eingabe->height() / 2));
    auto* geburt = w.control<QDateEdit>("DTP1");
    geburt->setFocus();
    QTest::keyClicks(geburt, "04.03.2001");
    QTest::keyClick(geburt, Qt::Key_Tab);
    ui->boxes.clear();
    ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes};
    ASSERT_TRUE(w.control<QPushButton>("PSHSAVE")->isEnabled());
    w.control<QPushButton>("PSHSAVE")->click();
    const QString log = ui->log().join("\n");
    EXPECT_TRUE(ui->shown("Problem", cdx(dp, "INNR"))) << log.toStdString();
    EXPECT_TRUE(ui->shown("Problem", "Die Daten wurden NICHT gespeichert."));
    EXPECT_EQ(records().size(), 2) << "the taken number was stored";
    EXPECT_EQ(w.control<QLineEdit>("SLE9")->text(), "05") << "the typed input is kept";
    restore();
}

// The deletion and the repeat window find a person's chain of attempts through INAVNR: without
// that order the deletion deletes nothing and the repeat window is not set up (the marked record
// is not taken for the latest attempt); each box names the file.
TEST_F(OrderMissing, TheChainOfAttemptsIsNotTakenAsOneRecordWithoutTheContractNumberOrder)
{
    const QString backup = root.path() + "/backup/";
    const struct {
        const char* what;
        const char* caption;
        std::function<bool()> run;
    } runs[] = {
        {"deletion", "Problem",
         [this] { return loescheSatz(context(), &groups, nullptr, 1, tindex1, "700005"); }},
        {"repeat window", "Fehler im Setup des Wiederholer-Dialog",
         [] {
             WIEDER_WND w(context(), nullptr);
             return w.SETUP("1", "77");
         }},
    };
    for (const auto& r : runs)
        for (const Damage& d : damages()) {
            SCOPED_TRACE(std::string(r.what) + ", INAVNR " + d.what);
            restore();
            tindex1 = val(records(), 0, "TINDEX");
            d.make(dp, backup, "INAVNR");
            ui->boxes.clear();
            ui->replies = {Reply::Yes, Reply::Yes};
            EXPECT_FALSE(r.run());
            EXPECT_TRUE(ui->shown(r.caption, cdx(dp, "INAVNR")))
                << ui->log().join("\n").toStdString();
            EXPECT_EQ(records().size(), 2);
        }
    restore();
}

// A read-only open leaves a file it may not attach as it is; a writing open marks it.
TEST_F(OrderMissing, OnlyAWritingOpenMarksAFileItMayNotAttach)
{
    const QString backup = root.path() + "/backup/";
    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writing");
        restore();
        damages()[1].make(dp, backup, "INNR");
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared, readOnly);
        ASSERT_TRUE(db && db->isOpen());
        EXPECT_EQ(db->attachIndex(cdx(dp, "INNR")), 0);
        db->closeUnchanged();
        EXPECT_EQ(context().engine().indexInterrupted(cdx(dp, "INNR")), !readOnly);
    }
    restore();
}

// A writing open that may not attach an index file and cannot write its mark either (the mark's
// write does not reach the disk) writes nothing at all: whichever write it tries is refused with
// a text that names the file, and the table stays as it was.
TEST_F(OrderMissing, AWritingOpenThatCannotMarkAFileWritesNothing)
{
    const QString backup = root.path() + "/backup/";
    const QString file = cdx(dp, "INNR");
    const struct {
        const char* write;
        std::function<bool(tables::Db&)> go;
    } writes[] = {
        {"append", [](tables::Db& db) { return db.appendBlank(); }},
        {"record lock", [](tables::Db& db) { return db.goTo(1) && db.lockRecord(); }},
        {"file lock", [](tables::Db& db) { return db.lockFile(); }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.write);
        restore();
        damages()[1].make(dp, backup, "INNR");
        ui->boxes.clear();
        std::unique_ptr<tables::Db> db =
            context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
        ASSERT_TRUE(db && db->isOpen());
        const std::string syncStep = "index.sync:" + QFile::encodeName(file).toStdString();
        xbase::setFaultHook([&](std::string_view step) { return step == syncStep; });
        const int order = db->attachIndex(file);
        xbase::setFaultHook({});
        EXPECT_EQ(order, 0);
        EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", "nichts in die Tabelle gespeichert"))
            << ui->log().join("\n").toStdString();
        EXPECT_FALSE(w.go(*db)) << "written although the file is neither kept nor marked";
        EXPECT_TRUE(db->lastError().contains(file)) << db->lastError().toStdString();
        db->closeUnchanged();
        EXPECT_EQ(records().size(), 2);
    }
    restore();
}

// The same checks while a step through their order or the read of the record they need (Adler,
// Anna's) fails, once or for good, as the engine fails (a failed step leaves the table where it
// stood, a failed read at its end): each run ends (the double's bound stops one that turns on a
// failed step), stores, deletes or sets up nothing, and its box names the file or the table that
// could not be read.
TEST_F(OrderMissing, EveryCheckThatDecidesAWriteStopsWhereAStepOrAReadFails)
{
    const auto f7 = [this](const PrueflingFormular& typed) {
        PrueflingFormular f = typed;
        (void)PSHSAVE(context(), &groups, nullptr, f, {.neu = true});
    };
    const struct {
        const char* run;
        const char* order;
        std::function<void()> go;
    } runs[] = {
        {"F7, exam number Teil 1", "INNR", [&] { f7(form("800001", "Neu, Nina", "05", "20")); }},
        {"F7, exam number Teil 2", "INNRG2", [&] { f7(form("800001", "Neu, Nina", "20", "05")); }},
        {"F7, AVNR", "INAVNR", [&] { f7(form("700005", "Neu, Nina", "20", "20")); }},
        {"F7, name", "INNAME", [&] { f7(form("800001", "Adler, Anna", "20", "20")); }},
        {"deletion's chain rule", "INAVNR",
         [this] {
             (void)loescheSatz(context(), &groups, nullptr, 1, val(records(), 0, "TINDEX"),
                               "700005");
         }},
        {"repeat window's latest attempt", "INAVNR",
         [] {
             WIEDER_WND w(context(), nullptr);
             EXPECT_FALSE(w.SETUP("1", "77")) << "set up on what it could not read";
         }},
    };
    for (const auto& r : runs)
        for (const testsupport::ReadFaultCase& c : testsupport::readFaults(1)) {
            SCOPED_TRACE(std::string(r.run) + ", " + c.what);
            restore();
            const QJsonArray before = records();
            ui->boxes.clear();
            ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes, Reply::Yes};
            {
                std::optional<testsupport::SeekFaultEngine> fault;
                testsupport::underFault(fault, context(), c,
                                        QString::fromLatin1(r.order) + "\\.CDX");
                r.go();
            }
            const QString log = ui->log().join("\n");
            EXPECT_EQ(records(), before) << "written without its check\n" << log.toStdString();
            const QString named = c.fault.kind == testsupport::Fault::Read
                                      ? dp + "PRUEFUNG.DBF"
                                      : cdx(dp, QString::fromLatin1(r.order));
            EXPECT_TRUE(log.contains(named + " kann nicht gelesen werden")) << log.toStdString();
        }
    restore();
}

} // namespace

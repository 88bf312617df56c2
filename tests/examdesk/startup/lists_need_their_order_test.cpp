// The runs that list records in the order of an index file (the result list, the ODAV and
// xHandwerk exports, the examiner list and the examiner boxes of the capture windows, the
// take-over of examiners after a capture save) while that file is another order's copy or
// missing: each stops with a box that names the file, and lists, exports or adds nothing,
// instead of reading what it could as the whole.
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefer_Modell.h"
#include "examdesk/capture/Prueferfamilie.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/xhandwerk/XHW_Export.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/other_programs_writer.h"

#include <QFile>
#include <functional>
#include <memory>

namespace
{

using ui::Reply;

// The capture window as the examiner family needs it: three examiner boxes, capture allowed.
class Fenster final : public edk::PrueferFenster
{
  public:
    edk::Steuerzustand zustand;
    edk::UnsavedInput ungespeichert;
    edk::Steuerzustand& steuer() override { return zustand; }
    bool ladelauf() const override { return false; }
    int geladenerSatz() const override { return 1; }
    void setzeLset(bool) override {}
    void setListe() override {}
    bool erfassenErlaubt() override { return true; }
    edk::UnsavedInput& eingabe() override { return ungespeichert; }
};

class ListsNeedTheirOrder : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        add("PRUEFUNG", {kandidat("700005", "Adler, Anna", "2026WI", "05"),
                         kandidat("700006", "Berg, Bernd", "2026WI", "06")});
        add("PRUEFER", {{{"PRNAME", "Kraus, Karl"}, {"GRUPPE", "1"}},
                        {{"PRNAME", "Lang, Lena"}, {"GRUPPE", "2"}}});
    }
    QString cdx(const QString& order) const { return dp + order + ".CDX"; }
    // The runs that list records through an order. Each: true when it went on as if it had read
    // every record (a list, a question).
    struct Lauf {
        const char* run;
        const char* order;
        const char* table;
        std::function<bool()> go;
    };
    std::vector<Lauf> laeufe()
    {
        return {
            {"result list", "INNR", "PRUEFUNG",
             [] {
                 return edk::printing::kandidatenDesZeitraums(context(), "2026WI", false, QString(),
                                                              false, {})
                     .has_value();
             }},
            {"ODAV export", "INNR", "PRUEFUNG",
             [] {
                 std::vector<int> l;
                 return edk::escape::odavListe(context(), "2026WI", false, QString(), l) ||
                        !l.empty();
             }},
            {"xHandwerk export", "INNR", "PRUEFUNG",
             [] {
                 std::vector<int> l;
                 return edk::xhw::kandidatenSuche(context(), "2026WI", false, QString(), "1", l) ||
                        !l.empty();
             }},
            {"examiner list", "INPRNAME", "PRUEFER",
             [] { return edk::candidates::prueferDurchlaufen(context(), [](tables::Db&) {}); }},
            {"examiner boxes", "INPRNAME", "PRUEFER",
             [] {
                 const auto listen = edk::prueferListen(context());
                 return !listen[0].isEmpty() || !listen[1].isEmpty() || !listen[2].isEmpty();
             }},
            {"examiner take-over", "INPRNAME", "PRUEFER",
             [this] {
                 // Kraus, Karl is known: without the name order he would be offered (and stored)
                 // again.
                 Fenster f;
                 f.zustand.setText("CBEX1", "Kraus, Karl");
                 edk::Prueferfamilie familie(context(), f);
                 familie.PRUEFERUEBERNEHMEN();
                 return ui->shown("Anfrage") || records("PRUEFER").size() != 2;
             }},
        };
    }
};

TEST_F(ListsNeedTheirOrder, EachRunStopsAndNamesTheFileInsteadOfListingPart)
{
    const std::vector<Lauf> runs = laeufe();
    const struct {
        const char* what;
        std::function<void(const QString& file)> make;
    } damages[] = {
        {"another order's copy",
         [this](const QString& file) {
             ASSERT_TRUE(QFile::remove(file));
             ASSERT_TRUE(QFile::copy(cdx("INNAME"), file));
         }},
        {"missing", [](const QString& file) { ASSERT_TRUE(QFile::remove(file)); }},
    };
    for (const auto& r : runs)
        for (const auto& d : damages) {
            SCOPED_TRACE(std::string(r.run) + ", " + r.order + " " + d.what);
            reindex(r.table);
            d.make(cdx(r.order));
            ui->boxes.clear();
            ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes};
            EXPECT_FALSE(r.go()) << "went on without its order";
            const QString log = ui->log().join("\n");
            EXPECT_TRUE(ui->shown("Problem", cdx(r.order))) << log.toStdString();
            EXPECT_TRUE(ui->shown("Problem", "Index neu")) << log.toStdString();
        }
    reindex("PRUEFUNG");
    reindex("PRUEFER");
}

// With its order in place each run lists every record of the period (and the take-over asks
// for nobody it knows): the stop above is the order's, not the run's.
TEST_F(ListsNeedTheirOrder, WithItsOrderEachRunListsEveryRecord)
{
    const auto found =
        edk::printing::kandidatenDesZeitraums(context(), "2026WI", false, QString(), false, {});
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 2);
    std::vector<int> l;
    EXPECT_TRUE(edk::escape::odavListe(context(), "2026WI", false, QString(), l));
    EXPECT_EQ(l, (std::vector<int>{1, 2}));
    EXPECT_TRUE(edk::xhw::kandidatenSuche(context(), "2026WI", false, QString(), "1", l));
    EXPECT_EQ(l, (std::vector<int>{1, 2}));
    QStringList namen;
    EXPECT_TRUE(edk::candidates::prueferDurchlaufen(
        context(), [&](tables::Db& db) { namen << db.str("PRNAME").trimmed(); }));
    EXPECT_EQ(namen, (QStringList{"Kraus, Karl", "Lang, Lena"}));
    const auto listen = edk::prueferListen(context());
    EXPECT_EQ(listen[0], QStringList{"Kraus, Karl"});
    Fenster f;
    f.zustand.setText("CBEX1", "Kraus, Karl");
    edk::Prueferfamilie familie(context(), f);
    familie.PRUEFERUEBERNEHMEN();
    EXPECT_FALSE(ui->shown("Anfrage"));
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
}

// While another xBase program's record lock keeps an index file, which a dead writer left marked,
// from its rebuild, a run that lists records through it names that program's lock as the cause
// (waiting ends it), not the file as unusable, which "Index neu" would not put right; nothing is
// listed, offered or stored meanwhile.
TEST_F(ListsNeedTheirOrder, AListHeldUpByAnotherProgramsLockNamesThatLock)
{
    // Each try waits for the other program's lock a while: not long in a test.
    const int wait = xbase::updateLockWaitMs();
    const auto restoreWait = xbase::HeldLock([wait] { xbase::setUpdateLockWaitMs(wait); });
    xbase::setUpdateLockWaitMs(200);
    for (const Lauf& r : laeufe()) {
        SCOPED_TRACE(r.run);
        reindex(r.table);
        const QString dbf = dp + r.table + ".DBF";
        {
            std::unique_ptr<tables::Db> db = context().engine().open(dbf, tables::Share::Shared);
            ASSERT_TRUE(db && db->markIndexStale(cdx(r.order)))
                << (db ? db->lastError().toStdString() : std::string());
            EXPECT_TRUE(db->close());
        }
        auto other = std::make_unique<table_test::OtherProgramsWriter>(
            dbf.toStdString(), xbase::LockScheme::FoxPro, 1);
        ASSERT_TRUE(other->lock());
        ui->boxes.clear();
        EXPECT_FALSE(r.go()) << "went on without its order";
        other.reset();
        const QString log = ui->log().join("\n");
        EXPECT_TRUE(ui->shown("Problem", "Ein anderes Programm hält einen Satz der Tabelle " + dbf))
            << log.toStdString();
        EXPECT_FALSE(ui->shown("Problem", "kann nicht verwendet werden")) << log.toStdString();
    }
    reindex("PRUEFUNG");
    reindex("PRUEFER");
}

} // namespace

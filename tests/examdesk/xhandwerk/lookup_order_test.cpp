// The xHandwerk import finds a stored participant by his contract number through INAVNR, or by a
// pass over every record while that file is missing or refused at the open. An INAVNR that cannot
// be read stops the run at that participant with a box and a log line that name the file, instead
// of adding him a second time; so does a step through it or a read of his record that fails, once
// or for good.
#include "import_fixture.h"
#include "support/seek_fault_engine.h"

#include <QFile>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

namespace
{

TEST_F(XhwImport, AParticipantThatCannotBeLookedUpStopsTheRunAndIsNotAddedTwice)
{
    // What became of INAVNR, or which read of it fails (as the engine fails: a failed step
    // leaves the table where it stood, a failed read of the stored participant's record at its
    // end), once or for good.
    struct Damage {
        std::string what;
        std::function<void()> make;
        std::optional<testsupport::ReadFaultCase> fault{};
    };
    std::vector<Damage> damages = {
        {"in place", [] {}},
        {"INAVNR missing", [this] { ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX")); }},
        {"INAVNR another order's copy",
         [this] {
             auto db = testsupport::context().engine().open(dp + "PRUEFUNG.DBF",
                                                            tables::Share::Exclusive);
             ASSERT_TRUE(db && db->createIndex(dp + "INNAME.CDX", "Upper(NAME)", {}));
             EXPECT_TRUE(db->close());
             ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX"));
             ASSERT_TRUE(QFile::copy(dp + "INNAME.CDX", dp + "INAVNR.CDX"));
         }},
        {"INAVNR unreadable", [] {}, testsupport::ReadFaultCase{"every seek and step fails", {}}},
    };
    for (const testsupport::ReadFaultCase& c : testsupport::readFaults(1))
        damages.push_back({c.what, [] {}, c});
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        neuerBestand();
        stored({{{"AVNR", "AV100001"}, {"NAME", "Alt, Ada"}, {"JAHR_G", "2024SO"}}});
        d.make();
        BUE_IN_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        w.PSHDATEI(copy("teilnahme.xml"));
        ui->boxes.clear();
        // A participant found is not overwritten: the question's Cancel ends the run.
        ui->replies.push_back(ui::Reply::Cancel);
        std::optional<testsupport::SeekFaultEngine> fault;
        if (d.fault)
            testsupport::underFault(fault, testsupport::context(), *d.fault, "INAVNR\\.CDX");
        w.PSHOK();
        const bool stops = fault && fault->failed(); // a run that met the failure stops
        fault.reset();
        const QString boxes = ui->log().join('\n');
        int ada = 0;
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        for (const QJsonValue& r : recs)
            ada += r.toObject().value("AVNR").toString().trimmed() == "AV100001" ? 1 : 0;
        EXPECT_EQ(ada, 1) << "added a second time\n" << boxes.toStdString();
        EXPECT_EQ(recs.size(), 1) << "the run went on after the participant it could not look up";
        EXPECT_EQ(ui->shown("Anfrage", "AV100001"), !stops) << boxes.toStdString();
        const QString angehalten = "Der Import wurde bei Datensatz 1 angehalten";
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_EQ(ui->shown("Problem", angehalten), stops) << boxes.toStdString();
        const QString named = d.fault && d.fault->fault.kind == testsupport::Fault::Read
                                  ? dp + "PRUEFUNG.DBF kann nicht gelesen werden"
                                  : "Die Indexdatei " + dp + "INAVNR.CDX";
        EXPECT_EQ(ui->shown("Problem", named), stops) << boxes.toStdString();
        EXPECT_EQ(log.contains(named), stops) << log.toStdString();
    }
}

} // namespace

// The xHandwerk import finds a stored participant by his contract number through INAVNR, or by a
// pass over every record while that file is missing or refused at the open. An INAVNR that cannot
// be read stops the run at that participant with a box and a log line that name the file, instead
// of adding him a second time.
#include "import_fixture.h"
#include "support/seek_fault_engine.h"

#include <QFile>
#include <functional>
#include <optional>

using namespace edk;
using namespace edk::xhw;
using namespace xhwtest;

namespace
{

TEST_F(XhwImport, AParticipantThatCannotBeLookedUpStopsTheRunAndIsNotAddedTwice)
{
    const struct {
        const char* what;
        bool unreadable;
        std::function<void()> make;
    } damages[] = {
        {"in place", false, [] {}},
        {"INAVNR unreadable", true, [] {}},
        {"INAVNR missing", false, [this] { ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX")); }},
        {"INAVNR another order's copy", false,
         [this] {
             auto db = testsupport::context().engine().open(dp + "PRUEFUNG.DBF",
                                                            tables::Share::Exclusive);
             ASSERT_TRUE(db && db->createIndex(dp + "INNAME.CDX", "Upper(NAME)", {}));
             EXPECT_TRUE(db->close());
             ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX"));
             ASSERT_TRUE(QFile::copy(dp + "INNAME.CDX", dp + "INAVNR.CDX"));
         }},
    };
    for (const auto& d : damages) {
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
        if (d.unreadable)
            fault.emplace(testsupport::context(), "INAVNR\\.CDX");
        w.PSHOK();
        fault.reset();
        const QString boxes = ui->log().join('\n');
        int ada = 0;
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        for (const QJsonValue& r : recs)
            ada += r.toObject().value("AVNR").toString().trimmed() == "AV100001" ? 1 : 0;
        EXPECT_EQ(ada, 1) << "added a second time\n" << boxes.toStdString();
        EXPECT_EQ(recs.size(), 1) << "the run went on after the participant it could not look up";
        EXPECT_EQ(ui->shown("Anfrage", "AV100001"), !d.unreadable) << boxes.toStdString();
        const QString angehalten = "Der Import wurde bei Datensatz 1 angehalten";
        const QString log = QString::fromLatin1(groupstest::readAll(w.protokoll()));
        EXPECT_EQ(ui->shown("Problem", angehalten), d.unreadable) << boxes.toStdString();
        EXPECT_EQ(ui->shown("Problem", "Die Indexdatei " + dp + "INAVNR.CDX"), d.unreadable)
            << boxes.toStdString();
        EXPECT_EQ(log.contains("Die Indexdatei " + dp + "INAVNR.CDX"), d.unreadable)
            << log.toStdString();
    }
}

} // namespace

// A CSV import by a member of the data folder's group in the protected set-up (the folder with
// the setgid and the sticky bit, every file of it the administrator's), with real other users
// (run as root): the import appends its records, and its closing re-index builds the index files
// of the candidate table in place, where the member may not rename new ones over them. Every
// index file stays the administrator's and agrees with the table, so that everybody searches it
// afterwards. The pack the member may not run there (a record marked as deleted) is refused once,
// in one box that names the table, its owner and who is to run it.
#include "csv_lauf_fixture.h"
#include "platform/xbase/index.h"
#include "support/case_name.h"
#include "support/other_users.h"

#include <sys/stat.h>
#include <unistd.h>

namespace csvlauftest
{

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

struct Case {
    const char* label;
    bool deleted; // the candidate table holds a record marked as deleted
};

const Case kCases[] = {{"nothing in the way", false}, {"a record marked as deleted", true}};

class MemberImport : public ImportsCsvLauf, public ::testing::WithParamInterface<Case>
{
};

} // namespace

TEST_P(MemberImport, BuildsTheOwnersIndexFilesInPlace)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    const Case& c = GetParam();
    makePruefung({{{"AVNR", "1"}, {"NAME", "Eins"}}});
    ASSERT_TRUE(context.engine().create(dp + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), false));
    ASSERT_TRUE(tables::REINDEX(context, nullptr, false, {}, {}, false))
        << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);
    if (c.deleted) {
        auto db = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(1) && db->deleteRecord() && db->flush());
        EXPECT_TRUE(db->close());
    }
    lesen({"AVNR", "NAME", "STRASSE", "PLZ", "ORT"},
          {{"3", "Drei", "", "", ""}, {"2", "Zwei", "", "", ""}});

    // The protected set-up; the protocol folder and the CSV file's folder are the member's to
    // write as well.
    ASSERT_TRUE(testsupport::protectedSetUp(dp));
    for (const QString& folder : {temp, aus})
        ASSERT_EQ(::chmod(enc(folder).constData(), 0777), 0);
    const testsupport::PassableFor toData(dp);
    const testsupport::PassableFor toTemp(temp);
    const testsupport::PassableFor toCsv(aus);

    vorschau({0, 1});
    CsvLaufErgebnis r;
    {
        const testsupport::ActingAs member(testsupport::kSecondOtherUser,
                                           {testsupport::kSharedGroup});
        ASSERT_TRUE(member.ok());
        r = lauf();
        tables::DATABASECLOSE(context);
    }
    const std::string shown = ui->log().join("\n").toStdString();
    EXPECT_EQ(r.zugefuegt, 2) << shown;
    int refusals = 0;
    for (const ui::ShownBox& box : ui->boxes)
        refusals += box.text.contains("Lassen Sie das Packen beim Indizieren (Datenbanken - Index "
                                      "neu) vom Eigentümer der Datei (nobody) ausführen.")
                        ? 1
                        : 0;
    EXPECT_EQ(refusals, c.deleted ? 1 : 0) << shown;
    EXPECT_EQ(ui->shown("Indizieren"), c.deleted) << shown;
    EXPECT_FALSE(ui->log().join("\n").contains("Fehler bei Indizierung")) << shown;
    EXPECT_EQ(ui->shown("Problem !", "beim Indizieren sind 1 Fehler aufgetreten !"), c.deleted)
        << shown;
    for (const tables::IndexOrder& o : tables::indexOrders()) {
        const QString path = dp + o.order + ".CDX";
        struct stat st {
        };
        ASSERT_EQ(::stat(enc(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_uid, testsupport::kFirstOtherUser) << path.toStdString();
        EXPECT_FALSE(xbase::Index::changeInterrupted(path.toStdString())) << path.toStdString();
    }
    QStringList orders;
    for (const tables::IndexOrder& o : tables::indexOrders())
        if (o.table == QLatin1String("PRUEFUNG"))
            orders << dp + o.order + ".CDX";
    EXPECT_EQ(context.engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", orders), QStringList());
    // Another user searches the candidate table by its contract numbers.
    auto db = context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared, true);
    ASSERT_TRUE(db && db->attachIndex(dp + "INAVNR.CDX") > 0);
    ASSERT_TRUE(db->setOrder(1));
    EXPECT_TRUE(db->seek("3") && !db->eof()) << db->lastError().toStdString();
    EXPECT_EQ(db->str("NAME").trimmed(), "Drei");
    EXPECT_EQ(db->recordCount(), 3u) << "the refused pack ran after all";
}

INSTANTIATE_TEST_SUITE_P(Cases, MemberImport, ::testing::ValuesIn(kCases), testsupport::ByLabel{});

} // namespace csvlauftest

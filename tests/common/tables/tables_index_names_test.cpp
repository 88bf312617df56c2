// An index file is what its name says. A member who copies INNAME.CDX to INNR.CDX, or gives one
// index file a second name (a hard link), leaves a file that agrees with the records by its own
// key, yet holds another order than its name: every lookup by exam number through it finds
// nothing, and a rebuild in place under one name writes the other name's file too. The start
// rebuilds such a file under its own name (one box names it), every open refuses to attach it
// (one box names it), and where a member may not take the second name off, the start refuses
// with a box that names the file, the other name and who can act. The files' tags and keys are
// read by Perl's XBase::Index.
#include "real_tables_fixture.h"

#include "support/other_users.h"

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QByteArray enc(const QString& p)
{
    return QFile::encodeName(p);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each tag of a CDX file as "TAG KEY", as Perl XBase::Index reads it (a FOR condition appended).
QStringList tagsOf(const QString& file)
{
    QString out;
    const int rc =
        testsupport::runProgram("perl", {scripts() + "tables_index_tags.pl", file}, &out);
    EXPECT_EQ(rc, 0) << file.toStdString() << ": " << out.toStdString();
    QStringList tags;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split('\t');
        tags << parts.value(0).toUpper() + " " + parts.value(1).toUpper() +
                    (parts.value(2).isEmpty() ? QString() : " FOR " + parts.value(2));
    }
    return tags;
}

int links(const QString& path)
{
    struct stat st {
    };
    return ::lstat(enc(path).constData(), &st) == 0 ? int(st.st_nlink) : 0;
}

class IndexNames : public RealTables
{
  protected:
    edk::RunContext& context = testsupport::context();
    QString pristine = env.dir.path() + "/pristine/";
    QString outside = env.dir.path() + "/outside/";

    void SetUp() override
    {
        ASSERT_TRUE(DATENPFADEINRICHTEN(context, nullptr)) << ui->log().join("\n").toStdString();
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        {
            std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFER.DBF", Share::Exclusive);
            ASSERT_TRUE(db);
            for (const char* n : {"Weber, Otto", "Arndt, Lea"})
                ASSERT_TRUE(db->appendBlank() && db->putStr("PRNAME", n) &&
                            db->putStr("GRUPPE", "1") && db->flush());
            EXPECT_TRUE(db->close());
        }
        ASSERT_TRUE(REINDEX(context, nullptr, false, {}, {}, false));
        DATABASECLOSE(context);
        QDir().mkpath(pristine);
        QDir().mkpath(outside);
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(dp + f, pristine + f));
        ui->boxes.clear();
    }
    void restore()
    {
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dp + f);
        for (const QString& f : QDir(pristine).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(pristine + f, dp + f));
        for (const QString& f : QDir(outside).entryList(QDir::Files))
            QFile::remove(outside + f);
        ui->boxes.clear();
    }
    QString cdx(const QString& order) const { return dp + order + ".CDX"; }
    // Every index file of the program with what it holds, one line each.
    std::string held()
    {
        QStringList out;
        for (const IndexOrder& o : indexOrders())
            out << o.order + ": " + tagsOf(cdx(o.order)).join(", ");
        return out.join("\n").toStdString();
    }
    static std::string defined()
    {
        QStringList out;
        for (const IndexOrder& o : indexOrders())
            out << o.order + ": " + o.order + " " + o.keyExpr.toUpper();
        return out.join("\n").toStdString();
    }
    // The AVNR of the record that a lookup by exam number (period + number, through INNR)
    // finds; empty when it finds none.
    QString byExamNumber(const QString& key)
    {
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
        if (!db)
            return "(not open)";
        const int order = db->attachIndex(cdx("INNR"));
        const QString found = order > 0 && db->setOrder(order) && db->seek(key) && !db->eof()
                                  ? db->str("AVNR").trimmed()
                                  : QString();
        db->closeUnchanged();
        return found;
    }
};

// What a member does to the data path: the file `order` becomes a copy or a second name.
struct Damage {
    const char* label;
    const char* named; // the file the start's box names
    std::function<void(const QString& dp, const QString& outside)> make;
    const char* untouched; // a file the start must leave byte for byte (outside the data path)
};

void copyOver(const QString& dp, const char* from, const char* to)
{
    ASSERT_TRUE(QFile::remove(dp + to + QString(".CDX")));
    ASSERT_TRUE(QFile::copy(dp + from + QString(".CDX"), dp + to + QString(".CDX")));
}
void linkOver(const QString& existing, const QString& name)
{
    QFile::remove(name);
    ASSERT_EQ(::link(enc(existing).constData(), enc(name).constData()), 0) << name.toStdString();
}

const Damage kDamages[] = {
    {"INNAME.CDX copied to INNR.CDX", "INNR",
     [](const QString& dp, const QString&) { copyOver(dp, "INNAME", "INNR"); }, nullptr},
    {"INNR.CDX copied to INNRG2.CDX", "INNRG2",
     [](const QString& dp, const QString&) { copyOver(dp, "INNR", "INNRG2"); }, nullptr},
    {"INNAME.CDX copied to the imports' INPERSNR.CDX", "INPERSNR",
     [](const QString& dp, const QString&) {
         ASSERT_TRUE(QFile::copy(dp + "INNAME.CDX", dp + "INPERSNR.CDX"));
     },
     nullptr},
    {"INNR.CDX a second name of INNAME.CDX", "INNR",
     [](const QString& dp, const QString&) { linkOver(dp + "INNAME.CDX", dp + "INNR.CDX"); },
     nullptr},
    {"INPRNAME.CDX a second name of INNR.CDX", "INPRNAME",
     [](const QString& dp, const QString&) { linkOver(dp + "INNR.CDX", dp + "INPRNAME.CDX"); },
     nullptr},
    {"INNR.CDX a second name of a copy outside the data path", "INNR",
     [](const QString& dp, const QString& outside) {
         ASSERT_TRUE(QFile::copy(dp + "INNR.CDX", outside + "INNR.CDX"));
         linkOver(outside + "INNR.CDX", dp + "INNR.CDX");
     },
     "INNR.CDX"},
};

TEST_F(IndexNames, TheStartRebuildsAFileThatIsNotWhatItsNameSaysUnderItsOwnName)
{
    ASSERT_EQ(held(), defined());
    ASSERT_EQ(byExamNumber("2023WI00012").toStdString(), "A-300");
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.label);
        restore();
        d.make(dp, outside);
        const QByteArray before = d.untouched ? bytesOf(outside + d.untouched) : QByteArray();

        EXPECT_TRUE(INDEX_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
        DATABASECLOSE(context);

        const QString log = ui->log().join("\n");
        EXPECT_TRUE(ui->shown("Datenbank-Reorganisation", cdx(d.named))) << log.toStdString();
        EXPECT_EQ(held(), defined()) << log.toStdString();
        const QString persnr = cdx("INPERSNR");
        if (QFileInfo::exists(persnr)) {
            EXPECT_EQ(tagsOf(persnr).join(", ").toStdString(), "INPERSNR PERSNR");
        }
        for (const IndexOrder& o : indexOrders())
            EXPECT_EQ(links(cdx(o.order)), 1) << o.order.toStdString();
        if (d.untouched) {
            EXPECT_EQ(bytesOf(outside + d.untouched), before) << "written through its second name";
        }
        // A lookup by exam number finds its candidate.
        EXPECT_EQ(byExamNumber("2023WI00012").toStdString(), "A-300");
        EXPECT_EQ(byExamNumber("2024SO00009").toStdString(), "A-050");
        // The next start finds nothing to do: no rebuild at every start.
        ui->boxes.clear();
        EXPECT_TRUE(INDEX_PRUEF(context, nullptr));
        DATABASECLOSE(context);
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    }
}

// An open in a running program (another workstation's start did not see the file yet) never
// attaches such a file: its box names the file and what it holds instead, and the lookup
// through it is refused, not answered "not found" by another order's keys.
TEST_F(IndexNames, AnOpenRefusesToAttachAFileThatIsNotWhatItsNameSays)
{
    const struct {
        const char* label;
        std::function<void(const QString& dp, const QString& outside)> make;
        const char* told;
    } cases[] = {
        {"a copy of INNAME.CDX",
         [](const QString& dp, const QString&) { copyOver(dp, "INNAME", "INNR"); },
         "sondern den Index INNAME (Schlüssel UPPER(NAME))"},
        {"a second name of INNAME.CDX",
         [](const QString& dp, const QString&) { linkOver(dp + "INNAME.CDX", dp + "INNR.CDX"); },
         "ist dieselbe Datei wie"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        restore();
        c.make(dp, outside);
        std::unique_ptr<Db> db = context.engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->attachIndex(cdx("INNR")), 0);
        EXPECT_TRUE(db->lastError().contains(cdx("INNR"))) << db->lastError().toStdString();
        db->closeUnchanged();
        const QString log = ui->log().join("\n");
        EXPECT_TRUE(ui->shown("Datenbank-Überprüfung", cdx("INNR"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QString::fromUtf8(c.told), Qt::CaseInsensitive))
            << log.toStdString();
        EXPECT_TRUE(log.contains("Index neu")) << log.toStdString();
        EXPECT_EQ(byExamNumber("2023WI00012").toStdString(), "");
    }
}

// The protected set-up (run as root): every file the administrator's in a folder with the
// sticky bit, INNR.CDX a second name of INNAME.CDX. A member may not take the second name off:
// the start refuses with one box that names both names, the owner and who may act, and says
// nothing of free space; neither file is written through the other.
TEST_F(IndexNames, AStartThatMayNotTakeASecondNameOffRefusesWithItsNamesAndWhoCanAct)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as other users";
    linkOver(cdx("INNAME"), cdx("INNR"));
    const QByteArray before = bytesOf(cdx("INNAME"));
    ASSERT_TRUE(testsupport::protectedSetUp(dp));
    const testsupport::PassableFor toData(dp);
    bool started = true;
    {
        const testsupport::ActingAs member(testsupport::kSecondOtherUser,
                                           {testsupport::kSharedGroup});
        ASSERT_TRUE(member.ok());
        started = INDEX_PRUEF(context, nullptr);
        DATABASECLOSE(context);
    }
    EXPECT_FALSE(started);
    const QString log = ui->log().join("\n");
    ASSERT_FALSE(ui->boxes.empty());
    const ui::ShownBox& last = ui->boxes.back();
    EXPECT_EQ(last.caption, "Indexprüfung beim Programmstart");
    for (const QString& part :
         {cdx("INNR"), cdx("INNAME"), QString("dieselbe Datei wie"), QString("nobody"),
          QString("Eigentümer des Ordners"), QString("Das Programm wird jetzt beendet.")})
        EXPECT_TRUE(last.text.contains(part)) << part.toStdString() << "\n" << log.toStdString();
    EXPECT_FALSE(last.text.contains("Speicherplatz")) << log.toStdString();
    EXPECT_EQ(bytesOf(cdx("INNAME")), before) << "written through its second name";
    EXPECT_EQ(links(cdx("INNR")), 2);
}

} // namespace

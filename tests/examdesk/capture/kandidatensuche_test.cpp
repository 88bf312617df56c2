// The searches of the capture windows: the pick list of a name search shows the names in German
// order; after another workstation died mid-save a search finds what is there, and an index
// that cannot be read is reported as such, never as "not found".
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/capture/Kandidatensuche.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/table.h"
#include "support/mid_save_kill.h"
#include "support/run_context.h"
#include "support/satz_hinter_der_zahl.h"
#include "support/seek_fault_engine.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// PRUEFUNG with candidates of 2024SO by these names (numbered 1, 2, ...) and its number and name
// indexes, in `dir`.
void candidates(const testsupport::TempDir& dir, std::initializer_list<const char*> names)
{
    edk::RunContext& context = testsupport::context();
    const QString dbf = dir.path() + QStringLiteral("/PRUEFUNG.DBF");
    ASSERT_TRUE(context.engine().create(dbf, tables::DBSTRUC_PRUEFUNG(), true));
    auto db = context.engine().open(dbf, tables::Share::Exclusive);
    ASSERT_TRUE(db && db->isOpen());
    int pnr = 0;
    for (const char* name : names) {
        ASSERT_TRUE(db->appendBlank());
        ASSERT_TRUE(db->putStr(QStringLiteral("NAME"), QString::fromUtf8(name)));
        ASSERT_TRUE(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO")));
        ASSERT_TRUE(db->putStr(QStringLiteral("PNR"), QString::number(++pnr)));
    }
    ASSERT_TRUE(
        db->createIndex(dir.path() + QStringLiteral("/INNR.CDX"), QStringLiteral("JAHR+PNR"), {}));
    ASSERT_TRUE(db->createIndex(dir.path() + QStringLiteral("/INNAME.CDX"),
                                QStringLiteral("Upper(NAME)"), {}));
    EXPECT_TRUE(db->close());
}

// The table of `candidates` with both indexes attached; null when it cannot be opened.
std::unique_ptr<tables::Db> openWithIndexes(const testsupport::TempDir& dir, tables::Share share)
{
    edk::RunContext& context = testsupport::context();
    auto db = context.engine().open(dir.path() + QStringLiteral("/PRUEFUNG.DBF"), share);
    if (!db || !db->isOpen() || db->attachIndex(dir.path() + QStringLiteral("/INNR.CDX")) == 0 ||
        db->attachIndex(dir.path() + QStringLiteral("/INNAME.CDX")) == 0)
        return nullptr;
    return db;
}

// The orders openWithIndexes attached, as a search is handed them.
tables::Ordnungen beideOrdnungen(const testsupport::TempDir& dir)
{
    return {{{QStringLiteral("INNR"), 1}, {QStringLiteral("INNAME"), 2}},
            {{QStringLiteral("INNR"), dir.path() + QStringLiteral("/INNR.CDX")},
             {QStringLiteral("INNAME"), dir.path() + QStringLiteral("/INNAME.CDX")}}};
}

} // namespace

// The pick list of a name search shows the names sharing the typed beginning in German order,
// although the name index holds them in byte order ("KRÜGER" before "KÖHLER"); the index file
// itself is left as it is.
TEST(Kandidatensuche, PickListOfANameSearchIsInGermanOrder)
{
    testsupport::TempDir dir;
    edk::RunContext& context = testsupport::context();
    candidates(dir, {"Krüger", "Köhler", "Kaiser", "Kühn", "Kuhn"});
    auto db = openWithIndexes(dir, tables::Share::Exclusive);
    ASSERT_TRUE(db) << "the table cannot be opened";

    QStringList gezeigt;
    const int gewaehlt = edk::sucheKandidat(
        context, nullptr, *db, beideOrdnungen(dir), edk::kSucheTeil1, QStringLiteral("2024SO"),
        QStringLiteral("k"), QString(),
        [&](const QList<edk::AuswahlSpalte>&, const QList<QStringList>& rows, const QString&) {
            for (const QStringList& r : rows)
                gezeigt << r[1];
            return rows.last().last(); // Esc: the last row shown
        });
    EXPECT_EQ(gezeigt, (QStringList{"Kaiser", "Köhler", "Krüger", "Kuhn", "Kühn"}));
    EXPECT_EQ(gewaehlt, 4) << "the last row shown is Kühn's record";

    // The index keeps its byte order: walking it still meets KRÜGER before KÖHLER.
    QStringList indexFolge;
    db->setOrder(2);
    ASSERT_TRUE(db->seek(QStringLiteral("K")));
    for (; !db->eof(); db->skip())
        indexFolge << db->str(QStringLiteral("NAME")).trimmed();
    EXPECT_EQ(indexFolge, (QStringList{"Kaiser", "Krüger", "Kuhn", "Köhler", "Kühn"}));
    EXPECT_TRUE(db->close());
}

// Another workstation died while it saved a changed name (between the record and its index
// pages): the exam-number search of this one finds the candidate, and so does the name search
// by the new name; neither says that the record is not there.
TEST(Kandidatensuche, ASearchAfterAnotherWorkstationDiedMidSaveFindsTheCandidate)
{
    testsupport::TempDir dir;
    candidates(dir, {"Adler, Anna", "Berg, Bernd", "Cramer, Carl"});
    const std::string dbf = dir.str() + "/PRUEFUNG.DBF";
    const pid_t pid = ::fork();
    if (pid == 0) {
        xbase::Table t;
        xbase::Error e;
        if (!t.open(dbf, xbase::ShareMode::Shared, false, e) ||
            !t.openIndex(dir.str() + "/INNR.CDX", e) ||
            !t.openIndex(dir.str() + "/INNAME.CDX", e) || !t.go(2, &e) || !t.lockRecord(e) ||
            !t.putString("NAME", "Bergmann, Bernd", e))
            _exit(1);
        testsupport::dieBetweenRecordAndIndexPages();
        _exit(t.unlockAll(&e) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the other workstation was not killed mid-save";

    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    auto db = openWithIndexes(dir, tables::Share::Shared);
    ASSERT_TRUE(db) << "the table cannot be opened";
    EXPECT_EQ(edk::sucheKandidat(context, nullptr, *db, beideOrdnungen(dir), edk::kSucheTeil1,
                                 QStringLiteral("2024SO"), QString(), QStringLiteral("2"), {}),
              2);
    EXPECT_EQ(edk::sucheKandidat(context, nullptr, *db, beideOrdnungen(dir), edk::kSucheTeil1,
                                 QStringLiteral("2024SO"), QStringLiteral("bergm"), QString(), {}),
              2);
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(db->close());
}

// An index that no workstation can put right (marked without a journal by a writer that died
// before its count, its record behind the count: only the next start's repair can): the search
// says that it cannot search and why, never that the candidate is not there.
TEST(Kandidatensuche, ASearchInAnIndexThatCannotBeReadSaysSoInsteadOfNotFound)
{
    testsupport::TempDir dir;
    candidates(dir, {"Adler, Anna", "Berg, Bernd", "Cramer, Carl"});
    {
        auto db = testsupport::context().engine().open(dir.path() + QStringLiteral("/PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db && db->markIndexStale(dir.path() + QStringLiteral("/INNR.CDX")));
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(testsupport::satzHinterDerZahl(dir.path() + QStringLiteral("/PRUEFUNG.DBF")));
    ui::ScopedUi ui;
    edk::RunContext& context = testsupport::context();
    auto db = openWithIndexes(dir, tables::Share::Shared);
    ASSERT_TRUE(db) << "the table cannot be opened";
    EXPECT_EQ(edk::sucheKandidat(context, nullptr, *db, beideOrdnungen(dir), edk::kSucheTeil1,
                                 QStringLiteral("2024SO"), QString(), QStringLiteral("2"), {}),
              0);
    EXPECT_FALSE(ui->shown(QStringLiteral("Suche"), QStringLiteral("nicht gefunden")))
        << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui->shown(QStringLiteral("Suche"), QStringLiteral("ist nicht möglich")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Suche"), QStringLiteral("INNR.CDX")));
    EXPECT_TRUE(db->close());
}

// The number order is another order's copy, a file with a second name (a backup tool's) or
// missing: the search by exam number says it cannot search and names the file, never that the
// candidate is not there, and never searches by number in the name order.
TEST(Kandidatensuche, ASearchWithoutItsNumberOrderNamesTheFileInsteadOfNotFound)
{
    testsupport::TempDir dir;
    edk::RunContext& context = testsupport::context();
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    tables::setDataPath(context, dir.path() + QStringLiteral("/"));
    const QString innr = dir.path() + QStringLiteral("/INNR.CDX");
    const QString inname = dir.path() + QStringLiteral("/INNAME.CDX");
    const QString backup = dir.path() + QStringLiteral("/backup");
    const struct {
        const char* what;
        std::function<void()> make;
    } damages[] = {
        {"INNAME.CDX copied over INNR.CDX",
         [&] { ASSERT_TRUE(QFile::remove(innr) && QFile::copy(inname, innr)); }},
        {"INNR.CDX with a second name",
         [&] {
             ASSERT_TRUE(QDir().mkpath(backup));
             ASSERT_EQ(::link(QFile::encodeName(innr).constData(),
                              QFile::encodeName(backup + QStringLiteral("/INNR.CDX")).constData()),
                       0);
         }},
        {"INNR.CDX missing", [&] { ASSERT_TRUE(QFile::remove(innr)); }},
    };
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        QFile::remove(backup + QStringLiteral("/INNR.CDX"));
        QFile::remove(innr);
        QFile::remove(inname);
        candidates(dir, {"Adler, Anna", "Berg, Bernd", "Cramer, Carl"});
        d.make();
        ui::ScopedUi ui;
        auto db = context.engine().open(dir.path() + QStringLiteral("/PRUEFUNG.DBF"),
                                        tables::Share::Shared);
        ASSERT_TRUE(db && db->isOpen());
        const tables::Ordnungen orders = edk::suchOrdnungen(context, *db, edk::kSucheTeil1);
        EXPECT_EQ(edk::sucheKandidat(context, nullptr, *db, orders, edk::kSucheTeil1,
                                     QStringLiteral("2024SO"), QString(), QStringLiteral("2"), {}),
                  0);
        const std::string log = ui->log().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(ui->shown(QStringLiteral("Suche"), QStringLiteral("nicht gefunden"))) << log;
        EXPECT_TRUE(ui->shown(QStringLiteral("Suche"), QStringLiteral("ist nicht möglich"))) << log;
        EXPECT_TRUE(ui->shown(QStringLiteral("Suche"), innr)) << log;
        db->closeUnchanged();
    }
}

// The searches by exam number and by name while a step through their order or the read of the
// candidate's record fails, once or for good (as the engine fails: a failed step leaves the
// table where it stood, a failed read at its end): each search ends, finds nobody and says that
// it cannot search, naming the file or the table, never that the candidate is not there.
TEST(Kandidatensuche, ASearchWhoseStepOrReadFailsSaysSoInsteadOfNotFound)
{
    const struct {
        const char* search;
        const char* order;
        const char* nummer;
        const char* name;
    } searches[] = {
        {"by number", "INNR", "2", ""},
        {"by name", "INNAME", "", "Berg"},
    };
    for (const auto& s : searches)
        for (const testsupport::ReadFaultCase& c : testsupport::readFaults(2)) {
            SCOPED_TRACE(std::string(s.search) + ", " + c.what);
            testsupport::TempDir dir;
            candidates(dir, {"Adler, Anna", "Berg, Bernd", "Cramer, Carl"});
            ui::ScopedUi ui;
            edk::RunContext& context = testsupport::context();
            std::optional<testsupport::SeekFaultEngine> fault;
            testsupport::underFault(fault, context, c, QString::fromLatin1(s.order) + "\\.CDX");
            auto db = openWithIndexes(dir, tables::Share::Shared);
            ASSERT_TRUE(db) << "the table cannot be opened";
            const int found =
                edk::sucheKandidat(context, nullptr, *db, beideOrdnungen(dir), edk::kSucheTeil1,
                                   QStringLiteral("2024SO"), QString::fromLatin1(s.name),
                                   QString::fromLatin1(s.nummer), {});
            const bool failed = fault->failed();
            db->closeUnchanged();
            db.reset();
            fault.reset();
            const QString log = ui->log().join(QLatin1Char('\n'));
            EXPECT_FALSE(ui->shown(QStringLiteral("Suche"), QStringLiteral("nicht gefunden")))
                << log.toStdString();
            if (!failed) {
                EXPECT_EQ(found, 2) << log.toStdString();
                continue;
            }
            EXPECT_EQ(found, 0) << log.toStdString();
            EXPECT_TRUE(ui->shown(QStringLiteral("Suche"), QStringLiteral("ist nicht möglich")))
                << log.toStdString();
            const QString named = c.fault.kind == testsupport::Fault::Read
                                      ? QStringLiteral("PRUEFUNG.DBF kann nicht gelesen werden")
                                      : QString::fromLatin1(s.order) +
                                            QStringLiteral(".CDX kann nicht gelesen werden");
            EXPECT_TRUE(ui->shown(QStringLiteral("Suche"), named)) << log.toStdString();
        }
}

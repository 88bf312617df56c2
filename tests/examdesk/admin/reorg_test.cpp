// The reorganisation window offscreen: field lists read from the header (compared with
// dbfread), the physical sort only for the candidates, the rebuild in field order with its index
// files (no second build after it), and the re-index on close and before the DBF import, only
// after a successful run.
#include "admin_fixture.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/admin/Window_REORG.h"
#include "examdesk/imports/Services.h"
#include "examdesk/support/tools_services_fake.h"
#include "support/main_window_fake.h"
#include "support/other_tool_table.h"
#include "support/run_context.h"
#include "ui_reorg_wnd.h"

#include <QJsonArray>

using namespace edk::admin;

namespace
{

// The DBF import as the reorganisation calls it: counts the calls and runs the test's check.
class FakeImports final : public edk::imports::Services
{
  public:
    std::function<void()> onImport;
    int imports = 0;
    void openDbfImport(QWidget*) override
    {
        ++imports;
        if (onImport)
            onImport();
    }
};

// The main window's status line: a re-index ends with "Ende der Indizierung".
class StatusLine final : public testsupport::FakeMainWindow
{
  public:
    QStringList texts;
    void showStatusText(const QString& text) override { texts << text; }
};

class Reorg : public admintest::AdminTest
{
  protected:
    std::function<bool(const QString&, const QString&)> savedReorgRename;
    void SetUp() override
    {
        AdminTest::SetUp();
        savedReorgRename = testsupport::context().renameFile;
        entferneIndizes();
    }
    void TearDown() override
    {
        testsupport::context().renameFile = savedReorgRename;
        AdminTest::TearDown();
    }
    void entferneIndizes()
    {
        for (const tables::IndexOrder& o : tables::indexOrders())
            QFile::remove(dp + o.order + QStringLiteral(".CDX"));
    }
    bool indizesDa() const
    {
        for (const tables::IndexOrder& o : tables::indexOrders())
            if (!QFileInfo::exists(dp + o.order + QStringLiteral(".CDX")))
                return false;
        return true;
    }
    static QStringList liste(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
};

TEST_F(Reorg, TablesAndFieldListsFromTheHeader)
{
    REORG_WND w(testsupport::context(), nullptr, nullptr, nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(liste(w.form().LST1), (QStringList{"PRUEFER", "PRUEFUNG"}));
    EXPECT_EQ(w.form().LST2->count(), 0);
    for (QWidget* b : std::initializer_list<QWidget*>{w.form().PSHOK, w.form().PSHINFO,
                                                      w.form().CHK1, w.form().PSHDATEI})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    struct Fall {
        const char* tabelle;
        bool physikalisch;
    };
    for (const Fall f : {Fall{"PRUEFER", false}, Fall{"PRUEFUNG", true}}) {
        w.waehleFeld(QStringLiteral("NAME"));
        w.waehleTabelle(QString::fromLatin1(f.tabelle));
        EXPECT_EQ(w.form().TXT4->text(), QStringLiteral("keine Sortierung"));
        EXPECT_EQ(w.form().CHK1->isEnabled(), f.physikalisch) << f.tabelle;
        EXPECT_TRUE(w.form().PSHOK->isEnabled());
        EXPECT_FALSE(w.form().PSHINFO->isEnabled()); // no structure viewer installed
        dbfread(dp + QLatin1String(f.tabelle) + QStringLiteral(".DBF"));
        QStringList erwartet;
        for (const QJsonValue& v : lastFields)
            erwartet << v.toString().toUpper();
        erwartet.sort();
        EXPECT_EQ(liste(w.form().LST2), erwartet) << f.tabelle;
    }
}

TEST_F(Reorg, RebuildInFieldOrderComesWithItsIndexFilesAndReindexesAllOnCloseOnlyAfterSuccess)
{
    kandidaten({{"Albers, Carl", "C3", "2024SO", ""}});
    StatusLine status;
    {
        REORG_WND w(testsupport::context(), nullptr, nullptr, nullptr);
        w.SETUP();
        w.waehleTabelle(QStringLiteral("PRUEFUNG"));
        w.waehleFeld(QStringLiteral("NAME"));
        w.form().CHK1->setChecked(true);
        w.PSHOK();
        EXPECT_TRUE(w.reorganisiert()) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(w.form().TXT2->text().isEmpty());
        EXPECT_FALSE(w.form().CHK1->isEnabled());
        EXPECT_FALSE(w.form().CHK1->isChecked());
        EXPECT_FALSE(w.form().PSHOK->isEnabled());
        EXPECT_EQ(w.form().TXT4->text(), QStringLiteral("NAME"));
        QJsonArray namen;
        for (const QJsonValue& v : dbfread(dp + QStringLiteral("PRUEFUNG.DBF")))
            namen.append(v.toObject().value(QStringLiteral("NAME")).toString().trimmed());
        EXPECT_EQ(namen, (QJsonArray{"Albers, Carl", "Meier, Anna", "Otto, Ben"}));
        // The reorganised table's index files came with it and agree with its new record
        // numbers; no re-index ran, the candidates' record chains were checked.
        for (const tables::IndexOrder& o : tables::indexOrders()) {
            if (o.table != QLatin1String("PRUEFUNG"))
                continue;
            const QString datei = dp + o.order + QStringLiteral(".CDX");
            EXPECT_TRUE(QFileInfo::exists(datei)) << o.order.toStdString();
            EXPECT_FALSE(testsupport::context().engine().indexDisagrees(
                dp + QStringLiteral("PRUEFUNG.DBF"), datei))
                << o.order.toStdString();
        }
        EXPECT_FALSE(status.texts.contains(QStringLiteral("Ende der Indizierung")));
        EXPECT_TRUE(ui->shown(QStringLiteral("Hinweis"), QStringLiteral("Der jetzt folgende")));
        w.PSHCANCEL();
        EXPECT_TRUE(status.texts.contains(QStringLiteral("Ende der Indizierung")));
        EXPECT_TRUE(indizesDa());
    }
    entferneIndizes();
    {
        // A failed run changes nothing of the state that decides the re-index.
        testsupport::context().renameFile = [](const QString&, const QString&) { return false; };
        REORG_WND w(testsupport::context(), nullptr, nullptr, nullptr);
        w.SETUP();
        w.waehleTabelle(QStringLiteral("PRUEFER"));
        w.PSHOK();
        EXPECT_FALSE(w.reorganisiert());
        EXPECT_TRUE(w.form().TXT2->text().isEmpty());
        EXPECT_FALSE(w.form().PSHOK->isEnabled());
        w.PSHCANCEL();
        EXPECT_FALSE(indizesDa());
    }
}

// The requirement check after a reorganisation of the candidates writes nothing unasked: it
// lists what it would change and asks once; "Nein" (the default) keeps the stored values, also
// through the re-index when the window closes.
TEST_F(Reorg, RequirementCheckAsksBeforeItChangesAField)
{
    for (const ui::Reply answer : {ui::Reply::No, ui::Reply::Yes}) {
        SCOPED_TRACE(int(answer));
        const bool yes = answer == ui::Reply::Yes;
        entferneIndizes();
        QFile::remove(dp + QStringLiteral("PRUEFUNG.DBF"));
        ASSERT_TRUE(
            tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("PRUEFUNG")));
        kandidaten({{"Meier, Anna", "A1", "2024SO", "2025WI"}});
        {
            auto db = testsupport::context().engine().open(dp + QStringLiteral("PRUEFUNG.DBF"),
                                                           tables::Share::Exclusive);
            ASSERT_TRUE(db && db->isOpen() && db->goTo(1));
            ASSERT_TRUE(db->putStr(QStringLiteral("WH"), QStringLiteral("14")));
            EXPECT_TRUE(db->close());
        }
        ui->boxes.clear();
        ui->replies = {answer};
        REORG_WND w(testsupport::context(), nullptr, nullptr, nullptr);
        w.SETUP();
        w.waehleTabelle(QStringLiteral("PRUEFUNG"));
        w.PSHOK();
        ASSERT_TRUE(w.reorganisiert()) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(ui->shown(QStringLiteral("Anforderungen korrigieren"),
                              QStringLiteral("Satz >1<  WH >14< -> ><")))
            << ui->log().join('\n').toStdString();
        w.PSHCANCEL();
        const QJsonArray recs = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
        ASSERT_EQ(recs.size(), 1);
        EXPECT_EQ(recs[0].toObject().value(QStringLiteral("WH")).toString(),
                  yes ? QString() : QStringLiteral("14"));
    }
}

// The candidates as another tool wrote them, reorganised through the window: the question names
// each value the current layout would change, "Nein" (the default) leaves the table as it was
// and the window as before a run, "Ja" takes the values so.
TEST_F(Reorg, TheWindowsRunNamesTheValuesItWouldChangeAndAsks)
{
    for (const ui::Reply answer : {ui::Reply::No, ui::Reply::Yes}) {
        SCOPED_TRACE(int(answer));
        const bool yes = answer == ui::Reply::Yes;
        entferneIndizes();
        QFile::remove(dp + QStringLiteral("PRUEFUNG.DBF"));
        QFile::remove(dp + QStringLiteral("PRUEFUNG.FPT"));
        ASSERT_NO_FATAL_FAILURE(testsupport::writeOtherToolsCandidates(dp));
        const QJsonArray before = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
        ui->boxes.clear();
        ui->replies = {answer, ui::Reply::No};
        REORG_WND w(testsupport::context(), nullptr, nullptr, nullptr);
        w.SETUP();
        w.waehleTabelle(QStringLiteral("PRUEFUNG"));
        w.PSHOK();
        EXPECT_EQ(w.reorganisiert(), yes) << ui->log().join('\n').toStdString();
        EXPECT_TRUE(ui->shown(QStringLiteral("Datei-Reorganisation"),
                              QStringLiteral("Satz 1, Feld VRECNO: „2.50“ wird „3“")))
            << ui->log().join('\n').toStdString();
        w.PSHCANCEL();
        const QJsonArray recs = dbfread(dp + QStringLiteral("PRUEFUNG.DBF"));
        ASSERT_EQ(recs.size(), 2);
        if (!yes) {
            EXPECT_EQ(recs, before);
            continue;
        }
        EXPECT_EQ(recs[0].toObject().value(QStringLiteral("NAME")).toString().trimmed(),
                  testsupport::kOtherToolsLongName.left(40));
        EXPECT_EQ(recs[0].toObject().value(QStringLiteral("VRECNO")).toDouble(), 3);
    }
}

TEST_F(Reorg, ImportButtonReindexesFirstAndHandsOverToTheImport)
{
    bool indiziertBeimImport = false;
    FakeImports imports;
    imports.onImport = [&] { indiziertBeimImport = indizesDa(); };
    edk::toolstest::FakeToolServices tools;
    REORG_WND w(testsupport::context(), &tools, &imports, nullptr);
    w.SETUP();
    EXPECT_TRUE(w.form().PSHDATEI->isEnabled());
    w.waehleTabelle(QStringLiteral("PRUEFER"));
    ASSERT_TRUE(w.form().PSHINFO->isEnabled());
    w.PSHINFO();
    EXPECT_EQ(tools.structureShown, QStringList{dp + QStringLiteral("PRUEFER.DBF")});
    w.PSHOK();
    ASSERT_TRUE(w.reorganisiert());
    w.PSHDATEI();
    EXPECT_EQ(imports.imports, 1);
    EXPECT_TRUE(indiziertBeimImport);
}

} // namespace

// The period folder of the group configuration without the window: a missing weighting table is
// made only after a Yes and only for a valid period, and the caller learns whether it was there,
// made now or is missing; the layout check tells an outdated table from a current one.
#include "examdesk/groups/WeightingTableFolder.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

using edk::groups::ConfigContext;
using edk::groups::WeightingTableFolder;
using groupstest::GroupsTest;

TEST_F(GroupsTest, WeightingTableFolderEnsure)
{
    using Ensured = WeightingTableFolder::Ensured;
    makeTable(table("2024SO"), standardRecords());
    struct Case {
        const char* period;
        ui::Reply answer;
        Ensured expected;
        bool asked;
        bool infoShown;
    };
    const std::vector<Case> cases = {
        {"2024SO", ui::Reply::No, Ensured::Present, false, false},
        {"2025WI", ui::Reply::No, Ensured::Missing, true, false},
        {"2025WI", ui::Reply::Yes, Ensured::Created, true, true},
        // A period that is not four digits and SO/WI never becomes a folder.
        {"20x5SO", ui::Reply::Yes, Ensured::Missing, true, false},
        {"2026so", ui::Reply::Yes, Ensured::Missing, true, false},
    };
    const ConfigContext ctx{testsupport::context(), nullptr, ui.get(),
                            testsupport::context().engine(), dp};
    const WeightingTableFolder folder(ctx);
    for (const Case& c : cases) {
        const QString period = QLatin1String(c.period);
        SCOPED_TRACE(c.period);
        const QString file = folder.file(period);
        EXPECT_EQ(file, dp + period + QLatin1Char('/') + period.right(4) +
                            QStringLiteral("_WICHTUNG.DBF"));
        const bool existed = QFileInfo::exists(file);
        ui->boxes.clear();
        ui->replies = {c.answer};
        EXPECT_EQ(folder.ensure(file, period), c.expected) << ui->log().join('\n').toStdString();
        EXPECT_EQ(ui->shown(QStringLiteral("Hinweis"),
                            QStringLiteral("Soll diese Datei/Ordner jetzt automatisch")),
                  c.asked);
        EXPECT_EQ(ui->shown(QStringLiteral("Info"), QStringLiteral("wurde erzeugt.")), c.infoShown);
        EXPECT_EQ(QFileInfo::exists(file), c.expected != Ensured::Missing);
        if (c.expected == Ensured::Missing && !existed) {
            EXPECT_FALSE(QFileInfo::exists(dp + period)) << "no folder is left behind";
        }
    }
    // The table made is one of the current layout.
    EXPECT_TRUE(WeightingTableFolder::hasCurrentLayout(testsupport::context(),
                                                       folder.file(QStringLiteral("2025WI"))));
}

TEST_F(GroupsTest, WeightingTableFolderLayoutCheck)
{
    tables::Structure withoutTalk = tables::DBSTRUC_WICHTUNG();
    withoutTalk.erase(
        std::remove_if(withoutTalk.begin(), withoutTalk.end(),
                       [](const tables::StructField& f) { return f.name == QLatin1String("FG2"); }),
        withoutTalk.end());
    tables::Structure wider = tables::DBSTRUC_WICHTUNG();
    wider.front().length += 1;
    struct Case {
        const char* what;
        tables::Structure structure; // empty: no table at all
        bool current;
    };
    const std::vector<Case> cases = {
        {"current", tables::DBSTRUC_WICHTUNG(), true},
        {"field missing", withoutTalk, false},
        {"field wider", wider, false},
        {"no table", {}, true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dp + QStringLiteral("L%1/WICHTUNG.DBF").arg(++i);
        if (!c.structure.empty())
            makeTable(file, {}, c.structure);
        EXPECT_EQ(WeightingTableFolder::hasCurrentLayout(testsupport::context(), file), c.current);
    }
}

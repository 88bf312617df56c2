// The reorganisation of a candidate table that another tool wrote (python's dbf module) with a
// wider name and a record link with decimals: it names each value the current layout would
// change and asks, "Nein" by default. On "Nein" the table stays as it was and the run fails (the
// start then stops as for any failed reorganisation); on "Ja" the values are taken so.

#include "real_tables_fixture.h"

#include "common/tables/Tabellen_Pruefung.h"

#include "support/other_tool_table.h"

#include <algorithm>

using testsupport::kOtherToolsLongName;

TEST_F(RealTables, AReorganisationNamesEachValueItWouldChangeAndAsks)
{
    struct Case {
        const char* label;
        ui::Reply answer;
        bool done;
        bool atStart; // through the start's table check, after its question on the layout
    } cases[] = {{"answered no", ui::Reply::No, false, false},
                 {"answered yes", ui::Reply::Yes, true, false},
                 {"at the start, answered no", ui::Reply::No, false, true},
                 {"at the start, answered yes", ui::Reply::Yes, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QDir(dp).removeRecursively();
        QDir().mkpath(dp);
        ASSERT_NO_FATAL_FAILURE(testsupport::writeOtherToolsCandidates(dp));
        const QByteArray before = digest(dp + "PRUEFUNG.DBF");
        ui->boxes.clear();
        if (c.atStart) {
            ui->replies = {ui::Reply::Yes, c.answer};
            // On "Nein" the start stops, as after any reorganisation that failed.
            EXPECT_EQ(DAT_PRUEF(testsupport::context(), nullptr, {"PRUEFUNG"}, false), c.done);
            EXPECT_EQ(ui->shown("Datenbank-Reorganisation", "konnte nicht reorganisiert werden"),
                      !c.done);
        } else {
            ui->replies = {c.answer};
            EXPECT_EQ(REORG(testsupport::context(), nullptr, "PRUEFUNG"), c.done);
        }
        EXPECT_TRUE(ui->replies.empty()) << "the reorganisation asked nothing";
        const auto asked = std::find_if(ui->boxes.begin(), ui->boxes.end(), [](const auto& b) {
            return b.caption == QStringLiteral("Datei-Reorganisation");
        });
        ASSERT_NE(asked, ui->boxes.end()) << ui->log().join("\n").toStdString();
        const ui::ShownBox& question = *asked;
        EXPECT_EQ(question.defaultReply, ui::Reply::No);
        EXPECT_TRUE(question.text.contains(QStringLiteral("Satz 1, Feld NAME: „") +
                                           kOtherToolsLongName + QStringLiteral("“ wird „") +
                                           kOtherToolsLongName.left(40) + QStringLiteral("“")))
            << question.text.toStdString();
        EXPECT_TRUE(question.text.contains(QStringLiteral("Satz 1, Feld VRECNO: „2.50“ wird „3“")))
            << question.text.toStdString();
        EXPECT_FALSE(question.text.contains(QStringLiteral("Satz 2")))
            << "a value that arrives as it is was named: " << question.text.toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(",").toStdString();
        if (!c.done) {
            EXPECT_EQ(digest(dp + "PRUEFUNG.DBF"), before);
            EXPECT_TRUE(
                ui->log().join("\n").contains("Die ursprüngliche Datei ist unverändert erhalten."));
            EXPECT_FALSE(ui->shown("Hinweis", "beendet."));
            continue;
        }
        EXPECT_TRUE(ui->shown("Hinweis", "beendet."));
        std::unique_ptr<Db> t =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
        ASSERT_TRUE(t && t->isOpen());
        ASSERT_EQ(t->recordCount(), 2u);
        ASSERT_TRUE(t->goTo(1));
        EXPECT_EQ(t->str("NAME").trimmed(), kOtherToolsLongName.left(40));
        EXPECT_EQ(t->num("VRECNO"), 3);
        ASSERT_TRUE(t->goTo(2));
        EXPECT_EQ(t->str("NAME").trimmed(), QStringLiteral("Kurz, Anna"));
        EXPECT_EQ(t->num("VRECNO"), 7);
    }
}

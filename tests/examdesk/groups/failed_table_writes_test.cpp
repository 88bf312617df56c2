// A task table that cannot be written is told once, by the writer's own box naming the file and
// why, from both windows that write one: the task-table window's save and the configuration
// window's empty master. No success is claimed and nothing is left behind: the table is written
// beside its place and put there only when it is whole.
#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QLineEdit>
#include <cerrno>
#include <functional>

using edk::groups::KONFIG_WND;
using edk::groups::SLEGRP_WND;
using tasktest::StubErfassung;
using tasktest::TaskTest;

namespace
{

enum class Bruch { OrdnerAnSeinerStelle, OrdnerFehlt, OrdnerIstDatei };

struct Fenster {
    const char* name;
    QString ziel; // the file the window writes
    std::function<void()> speichern;
    std::vector<Bruch> brueche; // what can stand in the way of its write
};

} // namespace

class FailedTableWrites : public TaskTest
{
  protected:
    QString rechte;
    void SetUp() override
    {
        TaskTest::SetUp();
        rechte = testsupport::context().RECHTESTRING;
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
    }
    void TearDown() override
    {
        testsupport::context().RECHTESTRING = rechte;
        TaskTest::TearDown();
    }
};

TEST_F(FailedTableWrites, AFailedSaveIsToldOnceByTheWritersBoxAndLeavesNothingBehind)
{
    makeTable(table(QStringLiteral("2024SO")), standardRecords());

    StubErfassung erf;
    SLEGRP_WND tabelle(testsupport::context(), testsupport::merkwerte(), erf.seite);
    ASSERT_TRUE(tabelle.SETUP(erf.seite, "SLE1"));
    tabelle.sle(5)->setText(QStringLiteral("3"));
    tabelle.TABELLECREATE(nullptr);
    tabelle.chk(5)->setChecked(true);

    KONFIG_WND konfig(testsupport::context(), nullptr);
    ASSERT_TRUE(konfig.SETUP(QStringLiteral("2024SO")));
    konfig.sle(4)->setText(QStringLiteral("1-3"));
    konfig.sle(5)->setText(QStringLiteral("Praxis"));

    const QString eigene = root.file(QStringLiteral("eigene/Tabelle.TAB"));
    const Fenster fenster[] = {
        {"task-table window",
         eigene,
         [&] {
             ui->paths.push_back(eigene);
             tabelle.PSHSAVE();
         },
         {Bruch::OrdnerAnSeinerStelle, Bruch::OrdnerFehlt, Bruch::OrdnerIstDatei}},
        // (an entry in the master's place is an existing master: the window offers to edit it)
        {"configuration window",
         tabellen + QStringLiteral("24SO1GP1_Planung_Praxis_LEER.TAB"),
         [&] {
             ui->replies.push_back(ui::Reply::Yes); // go on with the new master
             konfig.TABELLESCHREIBENLEER(konfig.sle(4));
         },
         {Bruch::OrdnerFehlt, Bruch::OrdnerIstDatei}},
    };
    for (const Fenster& f : fenster)
        for (const Bruch b : f.brueche) {
            SCOPED_TRACE(std::string(f.name) + " / " + std::to_string(static_cast<int>(b)));
            const QString ordner = QFileInfo(f.ziel).path();
            QDir(ordner).removeRecursively();
            int grund = 0;
            if (b == Bruch::OrdnerAnSeinerStelle) {
                ASSERT_TRUE(QDir().mkpath(f.ziel));
                grund = edk::dosFehlerAusErrno(EISDIR, f.ziel);
            } else if (b == Bruch::OrdnerFehlt) {
                grund = edk::dosFehlerAusErrno(ENOENT, f.ziel);
            } else {
                QFile datei(ordner);
                ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
                grund = edk::dosFehlerAusErrno(ENOTDIR, f.ziel);
            }
            ui->boxes.clear();
            f.speichern();

            std::vector<ui::ShownBox> meldungen;
            for (const ui::ShownBox& box : ui->boxes)
                if (box.kind != ui::Kind::Question)
                    meldungen.push_back(box);
            const QString log = ui->log().join('\n');
            ASSERT_EQ(meldungen.size(), 1u) << log.toStdString();
            EXPECT_TRUE(meldungen[0].text.contains(QDir::toNativeSeparators(f.ziel)))
                << log.toStdString();
            // The task-table window names a folder in the table's place as such before it
            // writes; the writer names any other reason.
            const QString warum = b == Bruch::OrdnerAnSeinerStelle && f.ziel == eigene
                                      ? QStringLiteral("liegt ein Ordner, keine Tabellen-Datei.")
                                      : edk::dosFehlerText(grund);
            EXPECT_TRUE(meldungen[0].text.contains(warum)) << log.toStdString();
            EXPECT_FALSE(ui->shown(QStringLiteral("Tabelle schreiben"))) << log.toStdString();
            // Nothing was made: no working file beside the table, nothing in its place.
            if (b == Bruch::OrdnerAnSeinerStelle) {
                EXPECT_EQ(QDir(ordner).entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                 QDir::NoDotAndDotDot),
                          QStringList{QFileInfo(f.ziel).fileName()});
                EXPECT_TRUE(QDir(f.ziel).isEmpty());
            } else {
                EXPECT_FALSE(QFileInfo(ordner).isDir());
            }
            QFile::remove(ordner);
            QDir(ordner).removeRecursively();
            QDir().mkpath(tabellen);
        }
}

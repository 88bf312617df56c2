// The interface chooser on a real main window: each button runs its command with the chooser as
// owner, buttons without a command or right are greyed, and an import's refresh reaches the
// candidate window through the chooser.
#include "common/foundation/Globals.h"
#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "examdesk/support/shell_fixture.h"
#include "ui_SCHNITT_WND.h"

#include <QRadioButton>

using namespace edk;
using namespace edk::escape;

namespace
{

// Stands in for the candidate window: counts how often it is set up again.
struct Kandidaten : QWidget, shell::Einrichtbar {
    using QWidget::QWidget;
    int setups = 0;
    void SETUP() override { ++setups; }
};

class EscapeChooser : public shelltest::ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeShell();
        saved_ = edk::run().RECHTESTRING;
        edk::run().RECHTESTRING = QStringLiteral("J ");
    }
    void TearDown() override { edk::run().RECHTESTRING = saved_; }
    QString saved_;
};

TEST_F(EscapeChooser, EachButtonRunsItsCommandWithTheChooserAsOwner)
{
    // Every interface command gets a stand-in that records that it ran.
    const int befehle[] = {28776, 28777, 28778, 28775, 28774, 28781, 28782, 28783, 28780};
    int gerufen = 0;
    for (int b : befehle)
        shell->setHandler(b, [&, b] { gerufen = b; });
    Kandidaten such(shell.get());
    for (size_t i = 0; i < std::size(befehle); ++i) {
        SCHNITT_WND w(&such);
        ASSERT_TRUE(w.SETUP());
        EXPECT_TRUE(w.wahlen()[0].knopf->isChecked()); // "ESCAPE Import" first
        w.wahlen()[i].knopf->setChecked(true);
        gerufen = 0;
        w.PSHOK();
        EXPECT_EQ(gerufen, befehle[i]);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    SCHNITT_WND w(&such);
    w.SETUP();
    EXPECT_EQ(w.wahlen()[0].befehl, 28776);
    EXPECT_EQ(w.wahlen()[5].befehl, 28781); // "ESCAPE Export"
    EXPECT_EQ(w.wahlen()[8].befehl, 28780); // "Excel-CSV Export", not the CSV import
}

TEST_F(EscapeChooser, GreysMissingAndRefusedCommandsAndPassesTheRefreshOn)
{
    for (int b : {28777, 28778, 28775, 28774, 28781, 28782, 28783, 28780})
        shell->setHandler(b, {});
    Kandidaten such(shell.get());
    {
        // Only the ESCAPE import has a window; a user without rights gets nothing.
        shell->setHandler(28776, [] {});
        edk::run().RECHTESTRING = QStringLiteral("NNNN");
        SCHNITT_WND w(&such);
        w.SETUP();
        for (const auto& wahl : w.wahlen())
            EXPECT_FALSE(wahl.knopf->isEnabled()) << wahl.befehl;
        EXPECT_FALSE(w.findChild<QPushButton*>("PSHOK")->isEnabled());
    }
    edk::run().RECHTESTRING = QStringLiteral("J ");
    SCHNITT_WND w(&such);
    w.SETUP();
    EXPECT_TRUE(w.wahlen()[0].knopf->isEnabled());
    EXPECT_FALSE(w.wahlen()[1].knopf->isEnabled());
    w.UPDATE();
    EXPECT_EQ(such.setups, 1);
    // An owner without SETUP is not called; an installed reload reaches the owner instead.
    SCHNITT_WND ohne(shell.get());
    ohne.UPDATE();
    QWidget* neu = nullptr;
    setBesitzerNeuLaden([&](QWidget* o) { neu = o; });
    w.UPDATE();
    setBesitzerNeuLaden({});
    EXPECT_EQ(neu, &such);
    EXPECT_EQ(such.setups, 1);
}

TEST_F(EscapeChooser, TheImportWindowOpensWithTheChooserAsOwner)
{
    // The menu's binding for 28776 opens the import window; the chooser runs it with itself as
    // owner, the import window's SETUP runs and the modal run is answered by the double.
    Kandidaten such(shell.get());
    SCHNITT_WND w(&such);
    w.SETUP();
    QWidget* besitzer = nullptr;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        besitzer = d.parentWidget();
        return int(QDialog::Rejected);
    });
    w.PSHOK();
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(ui->dialogs[0], "Import-Schnittstelle zur ESCAPE-Software");
    EXPECT_EQ(besitzer, &w);
}

} // namespace

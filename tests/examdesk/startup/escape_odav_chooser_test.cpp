// The interface chooser on a real main window: each button runs its command with the chooser as
// owner, buttons without a command or right are greyed, and an import's refresh reaches the
// candidate window through the chooser.
#include "common/foundation/Globals.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/support/candidate_services_fake.h"
#include "examdesk/support/shell_fixture.h"
#include "support/run_context.h"
#include "ui_SCHNITT_WND.h"

#include <QRadioButton>

using namespace edk;
using namespace edk::escape;

namespace
{

// Stands in for the candidate window: counts how often it is set up again.
struct Kandidaten : QWidget, shell::HasSetup {
    using QWidget::QWidget;
    int setups = 0;
    void SETUP() override { ++setups; }
};

// Stands in for the candidate search list: records the arguments of each SETUP.
struct Liste : QWidget, candidates::PrueflingsListe {
    using QWidget::QWidget;
    struct Aufruf {
        std::optional<bool> normal;
        int periodMode;
        QString period;
        bool part2, repeaters;
    };
    std::vector<Aufruf> setups;
    bool SETUP(std::optional<bool> normal, int periodMode, const QString& period, bool part2,
               bool repeaters) override
    {
        setups.push_back({normal, periodMode, period, part2, repeaters});
        return true;
    }
    void FILLLISTVIEW(const std::vector<candidates::ListenZeile>&) override {}
    void ZEIGLENARRAY(const QString&, long) override {}
    bool GPTEIL() const override { return false; }
};

class EscapeChooser : public shelltest::ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeShell();
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
    }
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
        SCHNITT_WND w(testsupport::context(), &such);
        ASSERT_TRUE(w.SETUP());
        EXPECT_TRUE(w.wahlen()[0].knopf->isChecked()); // "ESCAPE Import" first
        w.wahlen()[i].knopf->setChecked(true);
        gerufen = 0;
        w.PSHOK();
        EXPECT_EQ(gerufen, befehle[i]);
        EXPECT_EQ(w.result(), QDialog::Accepted);
    }
    SCHNITT_WND w(testsupport::context(), &such);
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
        testsupport::context().RECHTESTRING = QStringLiteral("NNNN");
        SCHNITT_WND w(testsupport::context(), &such);
        w.SETUP();
        for (const auto& wahl : w.wahlen())
            EXPECT_FALSE(wahl.knopf->isEnabled()) << wahl.befehl;
        EXPECT_FALSE(w.findChild<QPushButton*>("PSHOK")->isEnabled());
    }
    testsupport::context().RECHTESTRING = QStringLiteral("J ");
    SCHNITT_WND w(testsupport::context(), &such);
    w.SETUP();
    EXPECT_TRUE(w.wahlen()[0].knopf->isEnabled());
    EXPECT_FALSE(w.wahlen()[1].knopf->isEnabled());
    w.UPDATE();
    EXPECT_EQ(such.setups, 1);
    // An owner without SETUP is not called; with the candidates' services the reload reaches
    // the owner through them instead.
    SCHNITT_WND ohne(testsupport::context(), shell.get());
    ohne.UPDATE();
    candidatestest::FakeCandidateServices kandidaten;
    SCHNITT_WND mit(testsupport::context(), &such, &kandidaten);
    mit.UPDATE();
    ASSERT_EQ(kandidaten.reloadedWindows.size(), 1u);
    EXPECT_EQ(kandidaten.reloadedWindows[0], &such);
    EXPECT_EQ(such.setups, 1);
}

TEST_F(EscapeChooser, TheProgramsCandidateServicesSetTheCandidateListUpAgain)
{
    // The chooser's refresh sets its candidate window up as it opens; the ESCAPE import's
    // reload shows the imported part. Any other window is left alone.
    startup::Composition programm(testsupport::context());
    candidates::Services& dienste = programm.candidates();
    Liste liste(shell.get());
    SCHNITT_WND w(testsupport::context(), &liste, &dienste);
    w.UPDATE();
    ASSERT_EQ(liste.setups.size(), 1u);
    EXPECT_FALSE(liste.setups[0].normal.has_value());
    EXPECT_EQ(liste.setups[0].periodMode, 1);
    EXPECT_FALSE(liste.setups[0].part2);
    dienste.reloadCandidateList(&liste, true);
    ASSERT_EQ(liste.setups.size(), 2u);
    EXPECT_EQ(liste.setups[1].normal, std::optional<bool>(true));
    EXPECT_EQ(liste.setups[1].periodMode, 1);
    EXPECT_TRUE(liste.setups[1].period.isEmpty());
    EXPECT_TRUE(liste.setups[1].part2);
    EXPECT_FALSE(liste.setups[1].repeaters);
    Kandidaten anderes(shell.get());
    dienste.reloadCandidateWindow(&anderes);
    dienste.reloadCandidateList(&anderes, false);
    EXPECT_EQ(anderes.setups, 0);
}

TEST_F(EscapeChooser, TheImportWindowOpensWithTheChooserAsOwner)
{
    // The menu's binding for 28776 opens the import window; the chooser runs it with itself as
    // owner, the import window's SETUP runs and the modal run is answered by the double.
    Kandidaten such(shell.get());
    SCHNITT_WND w(testsupport::context(), &such);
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

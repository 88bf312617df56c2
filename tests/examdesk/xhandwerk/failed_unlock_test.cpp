// The participant import with the unlock of the candidate table failing (see
// examdesk/support/failed_unlock.h): the participant whose write did not reach the disk is
// named as not stored and not counted as stored, and the closing box does not say "FERTIG !".
#include "examdesk/support/failed_unlock.h"
#include "import_fixture.h"

#include <QLabel>

using namespace xhwtest;

TEST_F(XhwImport, AFailedUnlockIsNoSuccess)
{
    std::unique_ptr<BUE_IN_WND> w;
    // The run over the file's six participants on an empty table (with the first one stored
    // there when `bekannt`), the first unlock failing.
    auto lauf = [&](bool bekannt) {
        return [&, bekannt](importstest::Stoerung& s) {
            neuerBestand();
            if (bekannt) {
                stored({{{"AVNR", "AV100001"}, {"JAHR", "2023WI"}}});
                ui->replies.assign(20, ui::Reply::No);
                ui->replies.front() = ui::Reply::Yes; // overwrite the known candidate
            }
            w = std::make_unique<BUE_IN_WND>(testsupport::context(), nullptr);
            w->SETUP();
            w->PSHDATEI(copy("teilnahme.xml"));
            s.unlocks = 1;
            w->PSHOK();
            return QString::fromLatin1(groupstest::readAll(w->protokoll()));
        };
    };
    const unlocktest::Fall faelle[] = {
        {"xHandwerk, new participant", lauf(false),
         "Für den Prüfling konnte kein neuer Datensatz angehängt werden. Import übersprungen.",
         // five new participants: the first one was not stored and is not counted
         [&] { EXPECT_EQ(w->form().TXT103->text(), "4"); }},
        {"xHandwerk, stored participant", lauf(true),
         "Der Datensatz konnte nicht in die Tabelle geschrieben werden, der Prüfling wurde nicht "
         "gespeichert",
         [&] { EXPECT_EQ(w->form().TXT104->text(), "0") << "nothing counted as overwritten"; }},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
    w.reset();
}

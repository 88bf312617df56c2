// The trade areas' saves with the unlock of their table failing: the table of cases of this
// area's saves (see examdesk/support/failed_unlock.h).
#include "admin_fixture.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/support/failed_unlock.h"
#include "support/run_context.h"
#include "ui_KonfBeruf_wnd.h"

#include <QFile>

using namespace edk::admin;

namespace admintest
{

TEST_F(AdminTest, AFailedUnlockIsNoSuccess)
{
    auto kurz = [this] {
        QStringList out;
        for (const QJsonValue& v : dbfread(dp + QStringLiteral("BERUFE.DBF")))
            out << v.toObject().value(QStringLiteral("KURZ")).toString().trimmed();
        return out;
    };
    const QStringList vorher = kurz();
    // Outlives the run of a case so that its check can still read the form. The lambdas share it
    // by reference, and each new window replaces the last.
    std::unique_ptr<KONFBERUF_WND> w;
    // (the failed unlock of the first row may still have stored its short name)
    auto kurzzeichen = [](bool neu) {
        return neu ? QStringLiteral("Neu") : QStringLiteral("Anders");
    };
    // The trade-area window on area 3 (a new one when `neu`), saved with one failing unlock.
    auto bereich = [&](bool neu) {
        // neu is copied because it is a parameter of bereich and gone by the time the returned run
        // is called; the other captures are locals of the test.
        return [&, neu](importstest::Stoerung& s) {
            w = std::make_unique<KONFBERUF_WND>(testsupport::context(), nullptr, nullptr);
            w->SETUP(QStringLiteral("3"));
            if (neu) {
                w->PSHNEU();
                w->form().SLE1->setText(QStringLiteral("Neuer Beruf"));
            }
            w->form().SLE2->setText(kurzzeichen(neu));
            // Set only now, so that opening the window and PSHNEU cannot use up the one failure
            // meant for PSHSAVE.
            s.unlocks = 1;
            w->PSHSAVE();
            return QString();
        };
    };
    auto eingabeBleibt = [&](bool neu) {
        return [&, neu] {
            EXPECT_EQ(w->form().SLE2->text(), kurzzeichen(neu));
            // With neu the path is 2023WI/PDF/3_Neu, otherwise 2023WI/PDF/3_Anders, in the
            // fixture's older period.
            EXPECT_FALSE(
                QFileInfo::exists(dp + QStringLiteral("2023WI/PDF/3_") + kurzzeichen(neu)));
        };
    };
    // The checks of the first two cases read w, so each must follow its own run; the third empties
    // w and has no check.
    const unlocktest::Fall faelle[] = {
        {"trade area, stored", bereich(false), "Die Berufsdaten wurden nicht gespeichert !",
         eingabeBleibt(false)},
        {"trade area, new", bereich(true),
         "Der neue Satz konnte nicht in die Datei geschrieben werden !", eingabeBleibt(true)},
        {"built-in trade areas into an empty table",
         [&](importstest::Stoerung& s) {
             // The window goes before the tables are closed, and they are closed before their file
             // is deleted and created anew.
             w.reset();
             tables::DATABASECLOSE(testsupport::context());
             EXPECT_TRUE(QFile::remove(dp + QStringLiteral("BERUFE.DBF")));
             EXPECT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr,
                                            dp + QStringLiteral("BERUFE")));
             s.unlocks = 1;
             tables::HOLEBERUFE(testsupport::context(), nullptr);
             return QString();
         },
         "Die vordefinierten Berufe konnten nicht vollständig gespeichert werden !",
         {}},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
    // w is declared before stoer and would otherwise be destroyed after it; this does nothing when
    // the last case has already emptied it.
    w.reset();
}

} // namespace admintest

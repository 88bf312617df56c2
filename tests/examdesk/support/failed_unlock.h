// The failed-unlock table of an area's windows and runs: each row makes one save or run with the
// unlock of its tables failing (the unlock is where a save under the file lock reaches the
// disk), then checks that a box or protocol line names the failure, that no box reports a
// success, that the typed input (or the run's input) stays and that the table holds nothing
// half done that the run reported as done.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/support/stoer_engine.h"
#include "platform/ui/scripted_ui.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <span>

namespace unlocktest
{

// True when a message (a box's caption and text, or a notice a window hands its owner)
// reports a success: it names a save, a write or a finished run and does not say that it did
// not happen.
inline bool meldetErfolg(const QString& meldung)
{
    static const QRegularExpression erfolg(
        QStringLiteral("gespeichert|geschrieben|übernommen|importiert|eingelesen|erfolgreich|"
                       "fertig|angelegt|gelöscht|entfernt|kopiert|wiederhergestellt|"
                       "neu berechnet|ausgelagert|exportiert|reorganisiert|durchgeführt|"
                       "eingespielt"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression verneint(QStringLiteral("nicht|kein|fehl|problem|abgebrochen"),
                                             QRegularExpression::CaseInsensitiveOption);
    // (the note that the run's protocol file was written speaks of the protocol only)
    QString text = meldung;
    text.remove(QStringLiteral("Protokolldatei wurde geschrieben"));
    return text.contains(erfolg) && !text.contains(verneint);
}
inline bool meldetErfolg(const ui::ShownBox& b)
{
    // (a question reports nothing)
    return b.kind != ui::Kind::Question && meldetErfolg(b.caption + QLatin1Char('\n') + b.text);
}

struct Fall {
    const char* was;
    // Builds the window or run (its tables open through the failing engine), arms `unlocks` of
    // the fault at the save and makes the save; returns the protocol text where the run writes
    // one (empty where it reports in boxes only).
    std::function<QString(importstest::Stoerung&)> lauf;
    // A part of the box text (or protocol line) that names the failure.
    QString meldung;
    // The typed input (or the run's input) stays, and nothing half done was reported as done.
    std::function<void()> danach;
};

// Runs every row with `stoer` as the tables' engine (it outlives the windows the test builds,
// which keep its tables open) and checks what all rows share.
inline void pruefeFaelle(edk::RunContext& context, ui::ScriptedUi& ui,
                         importstest::StoerEngine& stoer, std::span<const Fall> faelle)
{
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        ui.boxes.clear();
        stoer.s = {};
        context.setEngine(&stoer);
        const QString protokoll = f.lauf(stoer.s);
        const int offen = stoer.s.unlocks;
        stoer.s = {};
        const QString boxen = ui.log().join(QLatin1Char('\n'));
        EXPECT_EQ(offen, 0) << "the failing unlock was never reached";
        EXPECT_TRUE(boxen.contains(f.meldung) || protokoll.contains(f.meldung))
            << "boxes:\n"
            << boxen.toStdString() << "\nprotocol:\n"
            << protokoll.toStdString();
        for (const ui::ShownBox& b : ui.boxes)
            EXPECT_FALSE(meldetErfolg(b)) << (b.caption + " | " + b.text).toStdString();
        if (f.danach)
            f.danach();
        context.setEngine(nullptr);
    }
}

} // namespace unlocktest

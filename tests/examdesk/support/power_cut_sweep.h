// The sweep of the power-cut tests of the runs that write the data path (the move-out, its way
// back, the export with its deletion): every distinct cut of a recorded run checked by the next
// start, the independent xBase engine asked to read on a sample of them, and what was found.
#pragma once

#include "../../platform/xbase/disk_tree_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

namespace testsupport
{

// What the next start finds wrong after the cut `cut` ("" when nothing); with `fremd` the other
// engine reads a table too, counted in `peerChecks`.
using StartNachDemSchnitt =
    std::function<std::string(const disk_power_cut::State& cut, bool fremd, int& peerChecks)>;

// Every distinct cut of `log` through `start`: the other engine, where it is installed, reads
// after every 8th distinct state and after the whole run (it takes a tenth of a second a state).
// Prints the counts under `lauf` (the other engine having read `tabelle`); expects no cut found
// wrong among more than 20, and the other engine to have read once at least where it is
// installed. `phase` as disk_power_cut::sweepCuts takes it.
template <class Log>
void pruefeStromausfaelle(const Log& log, const char* lauf, const char* tabelle,
                          const StartNachDemSchnitt& start,
                          const std::function<size_t(const disk_power_cut::State&)>& phase = {})
{
    const bool fremd = QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/check"));
    int peerChecks = 0;
    const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
        log,
        [&](const disk_power_cut::State& cut) {
            const bool peer =
                fremd && ((cut.ordinal + 1) % 8 == 0 || cut.issued == log.units.size());
            return start(cut, peer, peerChecks);
        },
        {&peerChecks}, phase);
    std::printf("[ %s ] power cuts %d (and %d the same), the other engine read %s after %d, wrong "
                "%d\n",
                lauf, sweep.states, sweep.same, tabelle, peerChecks, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
    EXPECT_GT(sweep.states, 20);
    if (fremd) {
        EXPECT_GT(peerChecks, 0);
    }
}

} // namespace testsupport

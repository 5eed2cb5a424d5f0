// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/WarStatistics.h"
#include "series/SweepRunner.h"
#include "series/ThreadedSeries.h"

// A sweep computed round by round, for a front end whose user may stop it:
// run r of every variant before run r + 1 of any. A round's records are
// added to the variants only once the round is complete, so a stop leaves
// every variant with the same first runs, and the variants compare run
// against run as a whole sweep of that many runs would. Every run is the
// one a sweep computes variant by variant: only the order differs.
class TRoundSweep {
public:
    // Fails with std::invalid_argument as TSweepRunner does.
    explicit TRoundSweep(TSweepSettings settings);

    const TSweepSettings& Settings() const { return sweep.Settings(); }
    // Round by round, variant by variant within each.
    std::vector<TSweepTask> Tasks() const;
    // Computes the rounds on the threads; Finished when every round was.
    TSeriesRunner::TOutcome Run(int threads, TRunningThreads& running);
    // On the calling thread of Run, after each run computed, whether its
    // round is complete or not.
    std::function<void(const TSweepTask& task)> OnRunEnd;
    // Before OnRunEnd, with the run's record (its error, if it failed).
    std::function<void(const TSweepTask& task, const TRunRecord& record)> OnRecord;

    // The rounds complete: the runs every variant holds.
    int Rounds() const { return rounds; }
    // The sweep's settings with the run count of the complete rounds.
    TSweepSettings CompletedSettings() const;
    // After Run: every variant's record over the complete rounds, finished
    // with its number of runs, in variant order; empty when no round was
    // complete.
    std::vector<std::unique_ptr<TWarStatistics>> TakeStatistics();

private:
    void Add(const TSweepTask& task, const TRunRecord& record);

    TSweepRunner sweep;
    // The round under way: its runs computed so far, in variant order.
    std::vector<std::pair<int, TRunRecord>> round;
    int rounds = 0;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "series/RoundSweep.h"

TRoundSweep::TRoundSweep(TSweepSettings settings) : sweep(std::move(settings)) {}

std::vector<TSweepTask> TRoundSweep::Tasks() const {
    const TSweepSettings& settings = sweep.Settings();
    std::vector<TSweepTask> tasks;
    for (int i = 0; i < settings.RunCount; ++i)
        for (int variant = 0; variant < static_cast<int>(settings.Variants.size()); ++variant)
            tasks.push_back({variant, settings.FirstRun + i});
    return tasks;
}

TSeriesRunner::TOutcome TRoundSweep::Run(int threads, TRunningThreads& running) {
    // Before any run starts: a new record becomes the thread's current one.
    sweep.BeginAdding();
    const TSweepAdd add = [this](const TSweepTask& task, const TRunRecord& record) { Add(task, record); };
    return RunSweepTasksOnThreads(sweep.Settings(), Tasks(), add, threads, running);
}

// The runs come in task order; a round's last variant completes it.
void TRoundSweep::Add(const TSweepTask& task, const TRunRecord& record) {
    if (OnRecord) OnRecord(task, record);
    round.emplace_back(task.Variant, record);
    if (round.size() == sweep.Settings().Variants.size()) {
        for (const auto& [variant, held] : round) sweep.Add(variant, held);
        round.clear();
        ++rounds;
    }
    if (OnRunEnd) OnRunEnd(task);
}

TSweepSettings TRoundSweep::CompletedSettings() const {
    TSweepSettings completed = sweep.Settings();
    completed.RunCount = rounds;
    return completed;
}

std::vector<std::unique_ptr<TWarStatistics>> TRoundSweep::TakeStatistics() {
    round.clear();
    if (rounds == sweep.Settings().RunCount) return sweep.TakeStatistics();
    // Every variant holds the runs of the complete rounds, all or none.
    return sweep.TakePartialStatistics();
}

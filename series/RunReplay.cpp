// SPDX-License-Identifier: GPL-3.0-or-later
#include "series/RunReplay.h"

#include <stdexcept>

namespace {
std::unique_ptr<IRunGenerator> GeneratorAt(const TRandomStart& start) {
    if (start.Kind == TRandomKind::Classic) return std::make_unique<TChainedGenerator>(start.State);
    return std::make_unique<TCounterGenerator>(start.Seed);
}
}  // namespace

TRunReplay::TRunReplay(const TRunSettings& settings, const TRunIdentity& run, const std::atomic<int>* timeScale)
    : identity(run) {
    if (run.Start.Kind != TRandomKind::Classic && run.Start.Run != static_cast<std::uint64_t>(run.Run))
        throw std::invalid_argument("replay: run " + std::to_string(run.Run) + " starts at draw 0 of run " +
                                    std::to_string(run.Start.Run) + ", not its own");
    TSeriesSettings series;
    series.FirstRun = run.Run;
    series.RunCount = 1;
    series.TimeScale = timeScale;
    series.Run = settings;
    if (!identity.Overrides.Empty()) series.Run.Overrides = &identity.Overrides;
    if (identity.Scenario) series.Run.Scenario = *identity.Scenario;
    home.LogSink = &droppedLog;
    runner = std::make_unique<TSeriesRunner>(series, GeneratorAt(run.Start));
}

// The runner first: it waits for its worker, which writes to the home run.
TRunReplay::~TRunReplay() { runner.reset(); }

void TRunReplay::Start() {
    TRunScope scope(home);
    runner->Start();
}

TSeriesRunner::TOutcome TRunReplay::RunAll() {
    TRunScope scope(home);
    return runner->RunAll();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "core/Run.h"
#include "scenario/Overrides.h"
#include "series/SeriesRunner.h"

// A run of a series as a reader names it again: its number, where its
// draws started and the overrides its series ran with (a variant of a
// sweep, the changes of a batch). With the scenario the series had, that
// determines the run completely.
struct TRunIdentity {
    int Run = 1;
    TRandomStart Start;
    TScenarioOverrides Overrides{};
    // The scenario the run's series read; none: the one the replay is given.
    std::optional<TScenarioFile> Scenario{};
};

// One run of a series set up again from its start, on a worker of its own,
// for a window that shows it: a one-run series whose generator is placed at
// the run's start. It leaves the starting thread's generator state alone
// (a classic series goes on as if the replay had not been), and its run-log
// lines are dropped: the run was logged when its series ran.
class TRunReplay {
public:
    // The run follows timeScale as a series does (TSeriesSettings; null:
    // unpaced). The identity's overrides, when it has any, replace those of
    // the settings. Fails with std::invalid_argument for a run number below 1 or
    // a classic state outside 0 to 65535.
    TRunReplay(const TRunSettings& settings, const TRunIdentity& run, const std::atomic<int>* timeScale);
    ~TRunReplay();
    TRunReplay(const TRunReplay&) = delete;
    TRunReplay& operator=(const TRunReplay&) = delete;

    // The one-run series; set its worker factory and notifications, then
    // call Start or RunAll here, not on the runner.
    TSeriesRunner& Runner() { return *runner; }
    const TRunIdentity& Identity() const { return identity; }
    // As TSeriesRunner::Start and RunAll, with the generator of the replay.
    void Start();
    TSeriesRunner::TOutcome RunAll();
    // Where the replay's draws stand once its run has ended: where those of
    // the run itself stood at its end.
    const TRandomStream& FinalStream() const { return home.Random; }

private:
    TRunIdentity identity;
    // What the replay's worker starts from and gives its stream back to, in
    // place of the starting thread's own run.
    std::string droppedLog;
    TRun home;
    std::unique_ptr<TSeriesRunner> runner;
};

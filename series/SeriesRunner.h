// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// series/: runs of the model in series, numbered, seeded and recorded, for
// every front end. Uses the model below it (core/, scenario/, stats/); no Qt.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/WarStatistics.h"
#include "scenario/Warthread.h"
#include "series/RepeatDetector.h"
#include "series/RunGenerator.h"
#include "series/RunRecord.h"

class IScenarioOverrides;

// What every run of a series is given.
struct TRunSettings {
    TScenarioFile Scenario{"war.ini"};  // read afresh by each run
    IRunObserver* Observer = nullptr;   // told of what every run does
    const IScenarioOverrides* Overrides = nullptr;
    // The limit of model time per run in milliseconds, over the scenario's
    // own; 0 keeps the scenario's.
    unsigned MaxModelTime = 0;
    // Whether a window may look at the model while a run goes on; a front
    // end that never draws a run clears it and saves a lock per event.
    bool Watched = true;
};

struct TSeriesSettings {
    int FirstRun = 1;
    int RunCount = 1;
    // Null: the runs go as fast as they can. Otherwise they follow this
    // speed (see TWarThread::SetTimeScale), which the front end may change
    // meanwhile; it must outlive the series.
    const std::atomic<int>* TimeScale = nullptr;
    TRunSettings Run;
};

// A series of runs: places the generator for each run, runs it on a worker
// thread, keeps its record, adds the records in run order to the series'
// statistics record and finishes that with the count of completed runs
// (failed runs are in its per-run table, not in its means). Cancelling stops
// the run under way, which then adds nothing; the record of the runs
// accepted before it is kept unfinished, for FinishPartial.
//
// Two ways to drive it, from one thread:
// - RunAll runs the whole series and returns (no user-interface hook needed);
// - Start, on the user-interface thread with TUiCalls installed, starts the
//   first run and returns; each run's end notification starts the next, so
//   the event loop never blocks.
// ExecuteRun is one run on its own, for a caller that hands out runs and adds
// the records itself (TRunAccumulator).
class TSeriesRunner {
public:
    enum class TOutcome { Finished, Cancelled };
    using TWorkerFactory = std::function<std::unique_ptr<TWarThread>()>;

    // Without a generator the series goes on from the generator's current
    // state. Fails with std::invalid_argument for a run count or first run
    // below 1, or a last run beyond the int range.
    explicit TSeriesRunner(TSeriesSettings settings, std::unique_ptr<IRunGenerator> generator = nullptr);
    // Cancels a series still running and waits for every worker.
    ~TSeriesRunner();
    TSeriesRunner(const TSeriesRunner&) = delete;
    TSeriesRunner& operator=(const TSeriesRunner&) = delete;

    // Makes each run's worker, created suspended; the default is the
    // program's TWarThread. The runner sets the worker's scenario, observer
    // and overrides.
    void SetWorkerFactory(TWorkerFactory factory) { makeWorker = std::move(factory); }

    // Told on the driving thread: before a run's worker starts; after a
    // run's record has been added to the series; once at the end of the
    // series. None of them may destroy the runner.
    std::function<void(int run)> OnRunStart;
    std::function<void(const TRunRecord& record)> OnRunEnd;
    std::function<void(TOutcome outcome)> OnSeriesEnd;

    TOutcome RunAll();
    // Runs one run to its end and returns its record; the series' record is
    // not touched. The run adds its values to a record of its own, and is
    // paced as the series' settings say. Not while Start's
    // series runs.
    TRunRecord ExecuteRun(int run);

    void Start();
    // Any thread: stops the run under way (it adds nothing) and starts no
    // other; the series ends as cancelled. Outside a series it stops the run
    // ExecuteRun has under way and every later one: their records say
    // Stopped.
    void RequestCancel();
    // Driving thread: RequestCancel, then waits for every worker. Inside a
    // notification it only requests; the series ends when that returns.
    void Cancel();

    void SetPaused(bool paused);
    bool IsPaused() const;

    bool Active() const { return active.load(); }
    int RunsEnded() const { return runsEnded; }
    int FailedRuns() const { return failedRuns; }
    const std::string& FirstError() const { return firstError; }
    // The record of the last run that ended, stopped or not; null before.
    const TRunRecord* LastRecord() const { return lastRecord ? &*lastRecord : nullptr; }
    // The series' record while the series runs: the runs accepted so far, in
    // run order; null before and after.
    const TWarStatistics* Record() const { return statistics.get(); }
    // Where the draws of the run under way, or of the last run launched,
    // started.
    const TRandomStart& RunStart() const { return currentStart; }
    // The worker of the run under way or of the last run, while held.
    TWarThread* Worker() const { return worker.get(); }
    // The finished record of a finished series (the current statistics
    // record until it is destroyed); null otherwise.
    std::unique_ptr<TWarStatistics> TakeStatistics() { return std::move(finished); }
    // After a cancelled series: the record of the runs accepted before the
    // cancel, finished with their number, so that an interrupted series
    // still reports what it computed; null when no run was accepted or the
    // series was not cancelled.
    std::unique_ptr<TWarStatistics> FinishPartial();

private:
    void BeginSeries();
    void EndSeries(TOutcome outcome);
    void LaunchRun(int run, bool notify);
    TRunRecord CollectRun();
    void Accept(TRunRecord record);
    void RunEnded();
    void LaunchNextOrFinish();
    void WaitForWorkers();
    void ReleaseEndedWorkers();

    // The observer of the workers of Start's series: the end of a run comes
    // to the series, which goes on with the next; the rest goes on to the
    // observer the series was given.
    class TWorkerObserver final : public IRunObserver {
    public:
        explicit TWorkerObserver(TSeriesRunner& series) : series(series) {}
        void EventExecuted(unsigned time, const char* name, TWarObject* object) override;
        void ObjectDeleted(TWarObject* object) override;
        void RunEnded() override;

    private:
        TSeriesRunner& series;
    };

    TSeriesSettings settings;
    std::unique_ptr<IRunGenerator> generator;
    TWorkerFactory makeWorker;
    TWorkerObserver workerObserver{*this};

    std::unique_ptr<TWarStatistics> statistics;
    std::unique_ptr<TRunAccumulator> accumulator;
    std::unique_ptr<TWarStatistics> finished;
    // The unfinished record of a cancelled series, for FinishPartial.
    std::unique_ptr<TWarStatistics> cancelled;
    std::atomic<bool> active{false};
    std::atomic<bool> cancelRequested{false};
    bool inNotification = false;
    bool paused = false;

    // The run under way: its number, start and own statistics record.
    int currentRun = 0;
    TRandomStart currentStart;
    int currentRepeatOf = 0;
    TRepeatDetector repeats;
    std::unique_ptr<TWarStatistics> runValues;

    // Guards the worker against RequestCancel from another thread.
    std::mutex workerMutex;
    std::unique_ptr<TWarThread> worker;
    // Workers whose runs are over but whose threads may still be ending: a
    // worker cannot be destroyed inside its own end notification.
    std::vector<std::unique_ptr<TWarThread>> endingWorkers;

    int runsEnded = 0;
    int failedRuns = 0;
    std::string firstError;
    std::optional<TRunRecord> lastRecord;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/Dispatcher.h"
#include "core/WarStatistics.h"
#include "series/ParallelRuns.h"
#include "series/RunGenerator.h"
#include "series/SeriesRunner.h"
#include "series/SweepRunner.h"

// A series or a sweep computed on several threads of one process
// (TParallelRuns), its records added in run order so that it gives, value
// for value, what it gives on one thread. Every front end that offers more
// than one thread (the batch tool, the Python module) runs them here.

// The most threads a series is given, whatever is asked for.
inline constexpr int kMaxSeriesThreads = 1024;

// The processor cores this process may use (its affinity mask, which a
// batch system or taskset narrows), at least 1.
int UsableCores();

// The threads that compute a series' runs: 1 for the classic generator,
// whose run k starts where run k - 1 ended; otherwise the jobs asked for,
// or, with none asked for (0), the usable cores; never more than there are
// runs nor kMaxSeriesThreads.
int SeriesThreads(bool chained, int jobs, long long runs);

// The runs under way on threads, for another thread that may cancel them (a
// signal watcher, a progress poll). A cancel is kept: runs set after it are
// cancelled at once, so that a cancel that comes before the threads start
// is not lost.
class TRunningThreads {
public:
    // Any thread.
    void Cancel();
    bool CancelRequested() const;
    // The runs under way, or null once they have ended.
    void Set(TParallelRuns* runs);

private:
    mutable std::mutex mutex;
    TParallelRuns* current = nullptr;
    bool cancelled = false;
};

// Runs the tasks on the threads, known to `running` meanwhile.
TParallelOutcome RunWatchedThreads(TRunTasks tasks, int threads, TRunningThreads& running);

// One run's events written down in memory, for a series computed on
// threads: each thread has one, and the text goes to the trace when the
// run's turn comes.
class IRunEventRecorder : public IRunObserver {
public:
    // Owned and destroyed through this interface.
    virtual ~IRunEventRecorder() = default;
    virtual void BeginRun(int run) = 0;
    virtual std::string Take() = 0;
};

// A series to be computed on threads.
struct TThreadedSeries {
    // Run.Observer is ignored: each thread writes its events to its recorder.
    TSeriesSettings Settings;
    // Each thread's generator, which places every run it is given.
    std::function<std::unique_ptr<IRunGenerator>()> MakeGenerator;
    // Each thread's event recorder; none: no events are written down.
    std::function<std::unique_ptr<IRunEventRecorder>()> MakeRecorder;
    // On the calling thread, in run order, after each run added to the
    // series' record; run.Trace holds the run's events.
    std::function<void(const TComputedRun& run, const TWarStatistics& series)> OnRunAdded;
};

struct TThreadedOutcome {
    // The runs added, finished with their number; null when none was.
    std::unique_ptr<TWarStatistics> Record;
    // Cut short (a cancel): the runs added are the first ones, in order.
    bool Stopped = false;
};

// What one thread uses to compute the series' runs (task k is run
// FirstRun + k): a runner of its own, and the run's events written down
// when there is a recorder.
TRunExecutor SeriesExecutor(const TThreadedSeries& series);
// What one thread uses to compute the sweep's tasks (the list's items): a
// sweep runner of its own. The list must outlive it.
TRunExecutor SweepExecutor(const TSweepSettings& settings, const std::vector<TSweepTask>& list);

// The series' runs on the threads, added in run order to a record made on
// the calling thread, which becomes its current one when the runs end. With
// a source, the threads take their runs from it, and it brings the runs
// computed elsewhere. Fails with std::runtime_error when a thread failed.
TThreadedOutcome RunSeriesOnThreads(const TThreadedSeries& series, int threads, TRunningThreads& running,
                                    IRunSource* source = nullptr);

// Every task of the sweep on the threads, each record added to its variant
// in task order and told to sweep.OnRunEnd; Finished when all were added.
// The source as for a series.
TSeriesRunner::TOutcome RunSweepOnThreads(TSweepRunner& sweep, int threads, TRunningThreads& running,
                                          IRunSource* source = nullptr);

// The tasks of the list, run by the sweep's settings on the threads, each
// record handed to add on the calling thread in list order; Finished when
// all were handed. The source as for a series.
using TSweepAdd = std::function<void(const TSweepTask& task, const TRunRecord& record)>;
TSeriesRunner::TOutcome RunSweepTasksOnThreads(const TSweepSettings& settings, const std::vector<TSweepTask>& list,
                                               const TSweepAdd& add, int threads, TRunningThreads& running,
                                               IRunSource* source = nullptr);

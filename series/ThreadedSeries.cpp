// SPDX-License-Identifier: GPL-3.0-or-later
#include "series/ThreadedSeries.h"

#include <sched.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "core/Log.h"

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int SeriesThreads(bool chained, int jobs, long long runs) {
    if (chained) return 1;
    const int wanted = std::min(jobs > 0 ? jobs : UsableCores(), kMaxSeriesThreads);
    return static_cast<int>(std::max(1LL, std::min<long long>(wanted, runs)));
}

void TRunningThreads::Cancel() {
    std::lock_guard<std::mutex> guard(mutex);
    cancelled = true;
    if (current) current->RequestCancel();
}

bool TRunningThreads::CancelRequested() const {
    std::lock_guard<std::mutex> guard(mutex);
    return cancelled;
}

void TRunningThreads::Set(TParallelRuns* runs) {
    std::lock_guard<std::mutex> guard(mutex);
    current = runs;
    if (current && cancelled) current->RequestCancel();
}

TParallelOutcome RunWatchedThreads(TRunTasks tasks, int threads, TRunningThreads& running) {
    TParallelRuns parallel(std::move(tasks), threads);
    running.Set(&parallel);
    TParallelOutcome outcome;
    try {
        outcome = parallel.Run();
    } catch (...) {
        running.Set(nullptr);
        throw;
    }
    running.Set(nullptr);
    return outcome;
}

TRunExecutor SeriesExecutor(const TThreadedSeries& series) {
    struct TState {
        std::unique_ptr<IRunEventRecorder> Recorder;
        std::unique_ptr<TSeriesRunner> Runner;
    };
    auto state = std::make_shared<TState>();
    if (series.MakeRecorder) state->Recorder = series.MakeRecorder();
    TSeriesSettings own = series.Settings;
    own.Run.Observer = state->Recorder.get();
    state->Runner = std::make_unique<TSeriesRunner>(own, series.MakeGenerator());
    TRunExecutor executor;
    executor.Execute = [state, first = own.FirstRun](int task) {
        if (state->Recorder) state->Recorder->BeginRun(first + task);
        TComputedRun run;
        run.Record = state->Runner->ExecuteRun(first + task);
        if (state->Recorder) run.Trace = state->Recorder->Take();
        return run;
    };
    executor.Cancel = [state] { state->Runner->RequestCancel(); };
    return executor;
}

TRunExecutor SweepExecutor(const TSweepSettings& settings, const std::vector<TSweepTask>& list) {
    auto own = std::make_shared<TSweepRunner>(settings);
    TRunExecutor executor;
    executor.Execute = [own, &list](int task) {
        TComputedRun run;
        run.Record = own->ExecuteTask(list.at(static_cast<std::size_t>(task)));
        return run;
    };
    executor.Cancel = [own] { own->RequestCancel(); };
    return executor;
}

TThreadedOutcome RunSeriesOnThreads(const TThreadedSeries& series, int threads, TRunningThreads& running,
                                    IRunSource* source) {
    const TSeriesSettings& settings = series.Settings;
    // Made before any run starts: each run's own record then replaces it as
    // the thread's current one, not the other way round.
    auto statistics = std::make_unique<TWarStatistics>();
    TRunAccumulator accumulator(*statistics, settings.FirstRun);
    TRunTasks tasks;
    tasks.Count = settings.RunCount;
    tasks.CaptureLog = IsLogOpen();
    tasks.MakeExecutor = [&series] { return SeriesExecutor(series); };
    tasks.Source = source;
    tasks.Add = [&](int, TComputedRun& run) {
        accumulator.Add(run.Record);
        if (series.OnRunAdded) series.OnRunAdded(run, *statistics);
    };
    const TParallelOutcome outcome = RunWatchedThreads(std::move(tasks), threads, running);
    TThreadedOutcome result;
    result.Stopped = outcome.Added < settings.RunCount;
    if (outcome.Added == 0) return result;
    statistics->Finish(CompletedRuns(statistics->Series()));
    WarStatistics.store(statistics.get());
    result.Record = std::move(statistics);
    return result;
}

TSeriesRunner::TOutcome RunSweepOnThreads(TSweepRunner& sweep, int threads, TRunningThreads& running,
                                          IRunSource* source) {
    // Before any run starts: a new record becomes the thread's current one.
    sweep.BeginAdding();
    const TSweepAdd add = [&sweep](const TSweepTask& task, const TRunRecord& record) {
        sweep.Add(task.Variant, record);
        if (sweep.OnRunEnd) sweep.OnRunEnd(task, record);
    };
    return RunSweepTasksOnThreads(sweep.Settings(), sweep.Tasks(), add, threads, running, source);
}

TSeriesRunner::TOutcome RunSweepTasksOnThreads(const TSweepSettings& settings, const std::vector<TSweepTask>& list,
                                               const TSweepAdd& add, int threads, TRunningThreads& running,
                                               IRunSource* source) {
    TRunTasks tasks;
    tasks.Count = static_cast<int>(list.size());
    tasks.CaptureLog = IsLogOpen();
    tasks.MakeExecutor = [&] { return SweepExecutor(settings, list); };
    tasks.Source = source;
    tasks.Add = [&](int task, TComputedRun& run) { add(list[static_cast<std::size_t>(task)], run.Record); };
    const TParallelOutcome outcome = RunWatchedThreads(std::move(tasks), threads, running);
    return outcome.Added == static_cast<int>(list.size()) ? TSeriesRunner::TOutcome::Finished
                                                          : TSeriesRunner::TOutcome::Cancelled;
}

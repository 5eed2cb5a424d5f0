// SPDX-License-Identifier: GPL-3.0-or-later
#include "series/SeriesRunner.h"

#include <climits>
#include <stdexcept>

#include "core/Dispatcher.h"

TSeriesRunner::TSeriesRunner(TSeriesSettings settings_, std::unique_ptr<IRunGenerator> generator_)
    : settings(std::move(settings_)), generator(std::move(generator_)) {
    if (settings.RunCount < 1)
        throw std::invalid_argument("series: run count " + std::to_string(settings.RunCount) + " is below 1");
    if (settings.FirstRun < 1)
        throw std::invalid_argument("series: first run " + std::to_string(settings.FirstRun) + " is below 1");
    if (settings.FirstRun > INT_MAX - (settings.RunCount - 1))
        throw std::invalid_argument("series: " + std::to_string(settings.RunCount) + " runs from run " +
                                    std::to_string(settings.FirstRun) + " go beyond the last run number");
    if (!generator) generator = std::make_unique<TChainedGenerator>();
    makeWorker = [] { return std::make_unique<TWarThread>(); };
}

TSeriesRunner::~TSeriesRunner() {
    if (active) Cancel();
    WaitForWorkers();
}

TSeriesRunner::TOutcome TSeriesRunner::RunAll() {
    BeginSeries();
    try {
        const int lastRun = settings.FirstRun + (settings.RunCount - 1);
        for (int run = settings.FirstRun; !cancelRequested; ++run) {
            TRunRecord record = ExecuteRun(run);
            if (record.Stopped || cancelRequested) {
                lastRecord = std::move(record);
                break;
            }
            Accept(std::move(record));
            if (run == lastRun) break;
        }
    } catch (...) {
        EndSeries(TOutcome::Cancelled);
        throw;
    }
    const TOutcome outcome = runsEnded == settings.RunCount ? TOutcome::Finished : TOutcome::Cancelled;
    EndSeries(outcome);
    return outcome;
}

TRunRecord TSeriesRunner::ExecuteRun(int run) {
    LaunchRun(run, false);
    worker->WaitFor();
    return CollectRun();
}

void TSeriesRunner::Start() {
    BeginSeries();
    LaunchNextOrFinish();
}

void TSeriesRunner::RequestCancel() {
    std::lock_guard<std::mutex> guard(workerMutex);
    cancelRequested = true;
    if (!active) {
        // Runs executed one by one: the current statistics record is the
        // run's own, or a finished series' that must stay current.
        if (worker) worker->Stop();
        return;
    }
    // Detached before the run is stopped, so that the stopped run adds
    // nothing to any record.
    if (worker) {
        worker->DetachStatistics();
        worker->Stop();
    }
}

void TSeriesRunner::Cancel() {
    RequestCancel();
    if (!inNotification) WaitForWorkers();
}

void TSeriesRunner::SetPaused(bool paused_) {
    paused = paused_;
    if (worker) worker->SetPaused(paused_);
}

bool TSeriesRunner::IsPaused() const { return worker ? worker->IsPaused() : paused; }

void TSeriesRunner::BeginSeries() {
    if (statistics || finished || runsEnded > 0) throw std::logic_error("series: a runner runs one series only");
    statistics = std::make_unique<TWarStatistics>();
    accumulator = std::make_unique<TRunAccumulator>(*statistics, settings.FirstRun);
    active = true;
}

// The worker of the last run has ended its run, so nothing adds values any
// more; ending threads only notify.
void TSeriesRunner::EndSeries(TOutcome outcome) {
    {
        std::lock_guard<std::mutex> guard(workerMutex);
        active = false;
    }
    accumulator.reset();
    if (outcome == TOutcome::Finished) {
        statistics->Finish(CompletedRuns(statistics->Series()));
        WarStatistics.store(statistics.get());
        finished = std::move(statistics);
    } else {
        cancelled = std::move(statistics);
    }
    if (OnSeriesEnd) OnSeriesEnd(outcome);
}

std::unique_ptr<TWarStatistics> TSeriesRunner::FinishPartial() {
    if (!cancelled || runsEnded == 0) return nullptr;
    // Every accepted run is in: the accumulator was given them in order.
    cancelled->Finish(CompletedRuns(cancelled->Series()));
    WarStatistics.store(cancelled.get());
    return std::move(cancelled);
}

void TSeriesRunner::LaunchRun(int run, bool notify) {
    if (OnRunStart) OnRunStart(run);
    currentRun = run;
    currentStart = generator->StartRun(run);
    currentRepeatOf = repeats.Note(run, currentStart);
    // The run's own record, current while it runs, notes every value in
    // order; the series' record gets them when the run is accepted.
    runValues = std::make_unique<TWarStatistics>();
    runValues->NoteAdditions();

    std::unique_ptr<TWarThread> next = makeWorker();
    next->SetScenario(settings.Run.Scenario);
    next->SetObserver(notify ? &workerObserver : settings.Run.Observer);
    next->SetOverrides(settings.Run.Overrides);
    next->SetMaxModelTime(settings.Run.MaxModelTime);
    next->SetWatched(settings.Run.Watched);
    next->SetTimeScale(settings.TimeScale);
    next->SetPaused(paused);
    {
        std::lock_guard<std::mutex> guard(workerMutex);
        if (worker) endingWorkers.push_back(std::move(worker));
        worker = std::move(next);
        // A cancel that came while no run was under way stops this one.
        if (cancelRequested) worker->Terminate();
    }
    ReleaseEndedWorkers();
    worker->Resume();
}

// Called once the worker has ended its run: its values are all in.
TRunRecord TSeriesRunner::CollectRun() {
    TRunRecord record;
    record.Run = currentRun;
    record.Start = currentStart;
    record.RepeatOf = currentRepeatOf;
    record.Error = worker->GetError();
    record.Place = worker->GetErrorPlace();
    record.Failed = !record.Error.empty();
    record.Stopped = worker->Terminated();
    record.Values = runValues->TakeAdditions();
    runValues.reset();
    return record;
}

void TSeriesRunner::Accept(TRunRecord record) {
    ++runsEnded;
    if (record.Failed && failedRuns++ == 0) firstError = record.Error;
    accumulator->Add(record);
    lastRecord = std::move(record);
    if (OnRunEnd) OnRunEnd(*lastRecord);
}

void TSeriesRunner::TWorkerObserver::EventExecuted(unsigned time, const char* name, TWarObject* object) {
    if (IRunObserver* observer = series.settings.Run.Observer) observer->EventExecuted(time, name, object);
}

void TSeriesRunner::TWorkerObserver::ObjectDeleted(TWarObject* object) {
    if (IRunObserver* observer = series.settings.Run.Observer) observer->ObjectDeleted(object);
}

void TSeriesRunner::TWorkerObserver::RunEnded() {
    if (IRunObserver* observer = series.settings.Run.Observer) observer->RunEnded();
    series.RunEnded();
}

// The end notification of a worker of Start's series, on the user-interface
// thread after the worker's run is over.
void TSeriesRunner::RunEnded() {
    inNotification = true;
    try {
        TRunRecord record = CollectRun();
        if (record.Stopped || cancelRequested) {
            lastRecord = std::move(record);
            EndSeries(TOutcome::Cancelled);
        } else {
            Accept(std::move(record));
            if (cancelRequested)
                EndSeries(TOutcome::Cancelled);
            else
                LaunchNextOrFinish();
        }
    } catch (...) {
        inNotification = false;
        if (active) EndSeries(TOutcome::Cancelled);
        throw;
    }
    inNotification = false;
}

void TSeriesRunner::LaunchNextOrFinish() {
    if (runsEnded == settings.RunCount)
        EndSeries(TOutcome::Finished);
    else
        LaunchRun(settings.FirstRun + runsEnded, true);
}

void TSeriesRunner::WaitForWorkers() {
    // The current worker's end notification may end the series meanwhile.
    if (worker) worker->WaitFor();
    for (auto& ending : endingWorkers) ending->WaitFor();
    endingWorkers.clear();
}

void TSeriesRunner::ReleaseEndedWorkers() {
    std::erase_if(endingWorkers, [](const std::unique_ptr<TWarThread>& ending) { return ending->Finished(); });
}

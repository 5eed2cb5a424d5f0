// SPDX-License-Identifier: GPL-3.0-or-later
#include "python/SeriesCall.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "core/Random.h"
#include "core/WarObject.h"
#include "series/RoundSweep.h"
#include "series/ThreadedSeries.h"

namespace {

// The runs done so far, told by the thread that adds them.
class TProgress {
public:
    void RunDone() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            ++done;
        }
        changed.notify_all();
    }
    void End() {
        {
            std::lock_guard<std::mutex> guard(mutex);
            ended = true;
        }
        changed.notify_all();
    }
    // Waits up to 100 ms for a change from what was seen; whether the runs
    // have ended, and how many are done.
    bool Wait(int seen, int& now) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return ended || done != seen; });
        now = done;
        return ended;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int done = 0;
    bool ended = false;
};

// Runs the body on a thread of its own while the calling thread polls;
// cancel stops the body's runs (from the calling thread). Rethrows what the
// body threw.
void RunPolled(const std::function<void()>& body, int total, const TPoll& poll, const std::function<void()>& cancel,
               TProgress& progress) {
    std::exception_ptr failure;
    std::thread driver([&] {
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
        progress.End();
    });
    int seen = -1;
    bool polling = true;
    for (bool ended = false; !ended;) {
        int done = 0;
        ended = progress.Wait(seen, done);
        seen = done;
        if (!polling) continue;
        bool goOn = false;
        try {
            goOn = poll(done, total);
        } catch (...) {
            // The runs are stopped before the driver is left behind.
            cancel();
            driver.join();
            throw;
        }
        if (!goOn) {
            polling = false;
            cancel();
        }
    }
    driver.join();
    if (failure) std::rethrow_exception(failure);
}

void NoteFailure(std::vector<TFailedRun>& failed, int variant, const TRunRecord& record) {
    if (record.Failed) failed.push_back(TFailedRun{variant, record.Run, record.Error, record.Place});
}

TSeriesSettings SettingsOf(const TSeriesRequest& request) {
    TSeriesSettings settings;
    settings.FirstRun = request.FirstRun;
    settings.RunCount = request.Runs;
    settings.Run.Scenario = request.Scenario;
    settings.Run.Overrides = request.Overrides && !request.Overrides->Empty() ? request.Overrides : nullptr;
    settings.Run.MaxModelTime = request.MaxModelTime;
    settings.Run.Watched = false;
    settings.Run.Observer = request.Observer;
    return settings;
}

std::unique_ptr<IRunGenerator> GeneratorOf(const TSeriesRequest& request) {
    if (request.Philox) return std::make_unique<TCounterGenerator>(request.Seed);
    return std::make_unique<TChainedGenerator>(request.ClassicState);
}

// The series' runs one after another on one runner: the classic
// generator's runs, whose run k starts where run k - 1 ended, and any
// series given one thread.
TSeriesOutcome RunInSequence(const TSeriesRequest& request, const TPoll& poll) {
    TSeriesRunner runner(SettingsOf(request), GeneratorOf(request));
    TSeriesOutcome outcome;
    TProgress progress;
    runner.OnRunEnd = [&](const TRunRecord& record) {
        NoteFailure(outcome.Failed, 0, record);
        progress.RunDone();
    };
    TSeriesRunner::TOutcome ended = TSeriesRunner::TOutcome::Cancelled;
    // The classic generator's state lives with the thread that drives the
    // series: read where the series ended, on that thread.
    std::int32_t endState = 0;
    RunPolled(
        [&] {
            ended = runner.RunAll();
            endState = GetRandomState();
        },
        request.Runs, poll, [&runner] { runner.RequestCancel(); }, progress);

    outcome.Interrupted = ended != TSeriesRunner::TOutcome::Finished;
    outcome.RunsDone = runner.RunsEnded();
    auto record = outcome.Interrupted ? runner.FinishPartial() : runner.TakeStatistics();
    if (record) outcome.Records.push_back(std::move(record));
    // After an interrupt the series goes on with the abandoned run.
    const TRunRecord* abandoned = runner.LastRecord();
    outcome.NextClassicState = abandoned && abandoned->Stopped ? abandoned->Start.State : endState;
    return outcome;
}

// The series' runs side by side on the threads, added in run order.
TSeriesOutcome RunSideBySide(const TSeriesRequest& request, int threads, const TPoll& poll) {
    TSeriesOutcome outcome;
    TProgress progress;
    TThreadedSeries series;
    series.Settings = SettingsOf(request);
    series.MakeGenerator = [&request] { return GeneratorOf(request); };
    series.OnRunAdded = [&](const TComputedRun& run, const TWarStatistics&) {
        NoteFailure(outcome.Failed, 0, run.Record);
        progress.RunDone();
    };
    TRunningThreads running;
    TThreadedOutcome ended;
    RunPolled([&] { ended = RunSeriesOnThreads(series, threads, running); }, request.Runs, poll,
              [&running] { running.Cancel(); }, progress);
    outcome.Interrupted = ended.Stopped;
    if (ended.Record) {
        outcome.RunsDone = static_cast<int>(ended.Record->Series().Runs().size());
        outcome.Records.push_back(std::move(ended.Record));
    }
    return outcome;
}

}  // namespace

void TEventList::EventExecuted(unsigned time, const char* name, TWarObject* object) {
    Events.push_back(TRunEvent{time, name ? name : "-", object ? object->ClassName() : "-",
                               object ? object->GetName() : std::string()});
}

TSeriesOutcome RunSeries(const TSeriesRequest& request, const TPoll& poll) {
    const int threads = request.Observer ? 1 : SeriesThreads(!request.Philox, request.Jobs, request.Runs);
    return threads > 1 ? RunSideBySide(request, threads, poll) : RunInSequence(request, poll);
}

TSeriesOutcome RunSweep(const TSweepSettings& settings, int jobs, const TPoll& poll) {
    // The caller keeps the total within an int: the rounds' tasks are listed.
    const int runs = static_cast<int>(settings.Variants.size()) * settings.RunCount;
    const int threads = SeriesThreads(false, jobs, runs);
    // Round by round, as the window runs a sweep: a stop keeps the complete
    // rounds, which compare as a sweep of that many runs would.
    TRoundSweep sweep(settings);
    TSeriesOutcome outcome;
    TProgress progress;
    sweep.OnRecord = [&](const TSweepTask& task, const TRunRecord& record) {
        NoteFailure(outcome.Failed, task.Variant, record);
    };
    sweep.OnRunEnd = [&](const TSweepTask&) {
        ++outcome.RunsDone;
        progress.RunDone();
    };
    TRunningThreads running;
    TSeriesRunner::TOutcome ended = TSeriesRunner::TOutcome::Cancelled;
    RunPolled([&] { ended = sweep.Run(threads, running); }, runs, poll, [&running] { running.Cancel(); }, progress);
    outcome.Interrupted = ended != TSeriesRunner::TOutcome::Finished;
    outcome.Rounds = sweep.Rounds();
    outcome.RunsDone = outcome.Rounds * static_cast<int>(settings.Variants.size());
    outcome.Records = sweep.TakeStatistics();
    // The failed runs of the complete rounds, variant by variant as the
    // table lists them.
    const int end = settings.FirstRun + outcome.Rounds;
    std::erase_if(outcome.Failed, [end](const TFailedRun& run) { return run.Run >= end; });
    std::stable_sort(outcome.Failed.begin(), outcome.Failed.end(),
                     [](const TFailedRun& a, const TFailedRun& b) { return a.Variant < b.Variant; });
    return outcome;
}

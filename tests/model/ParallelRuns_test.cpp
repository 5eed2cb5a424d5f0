// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <ios>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "core/Random.h"
#include "core/WarObject.h"
#include "series/ParallelRuns.h"
#include "series/SeriesRunner.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "support/TestSupport.h"

// Runs computed on several threads are added in run order, so a series
// gives, byte for byte, what it gives on one thread; a stopped run ends the
// adding at itself, whatever finished after it.

namespace {

// Writes every event down, as the batch tool's trace does.
class TEventText : public IRunObserver {
public:
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
        Text += std::to_string(time) + " " + name + " " + object->ClassName() + "\n";
    }
    std::string Text;
};

struct TOutcome {
    std::string Report;
    std::string Csv;
    std::string Trace;
    int Failed = 0;
};

struct TSeriesCase {
    std::string Fixture;
    int FirstRun;
    int Runs;
    // Over the scenario's: some runs of these fixtures fail on 60 s.
    unsigned MaxModelTime;
};

TSeriesSettings SettingsOf(const TSeriesCase& c) {
    TSeriesSettings settings;
    settings.FirstRun = c.FirstRun;
    settings.RunCount = c.Runs;
    settings.Run.Scenario = TScenarioFile(KELMORA_SOURCE_DIR "/tests/golden/" + c.Fixture, "war.ini");
    settings.Run.MaxModelTime = c.MaxModelTime;
    settings.Run.Watched = false;
    return settings;
}

TOutcome Format(const TWarStatistics& statistics, std::string trace) {
    return {FormatReport(statistics), FormatSeriesCsv(statistics.Series()), std::move(trace)};
}

// The series on the calling thread, as it always ran.
TOutcome OnOneThread(const TSeriesCase& c) {
    TEventText trace;
    TSeriesSettings settings = SettingsOf(c);
    settings.Run.Observer = &trace;
    TSeriesRunner runner(settings, std::make_unique<TCounterGenerator>(7));
    if (runner.RunAll() != TSeriesRunner::TOutcome::Finished) return {};
    TOutcome outcome = Format(*runner.TakeStatistics(), std::move(trace.Text));
    outcome.Failed = runner.FailedRuns();
    return outcome;
}

// The series on several threads, each with a runner and a trace of its own.
TOutcome OnThreads(const TSeriesCase& c, int threads) {
    const TSeriesSettings settings = SettingsOf(c);
    auto statistics = std::make_unique<TWarStatistics>();
    TRunAccumulator accumulator(*statistics, c.FirstRun);
    std::string trace;
    TRunTasks tasks;
    tasks.Count = c.Runs;
    tasks.MakeExecutor = [&] {
        struct TState {
            TEventText Trace;
            std::unique_ptr<TSeriesRunner> Runner;
        };
        auto state = std::make_shared<TState>();
        TSeriesSettings own = settings;
        own.Run.Observer = &state->Trace;
        state->Runner = std::make_unique<TSeriesRunner>(own, std::make_unique<TCounterGenerator>(7));
        TRunExecutor executor;
        executor.Execute = [state, first = c.FirstRun](int task) {
            TComputedRun run;
            run.Record = state->Runner->ExecuteRun(first + task);
            run.Trace = std::move(state->Trace.Text);
            state->Trace.Text.clear();
            return run;
        };
        executor.Cancel = [state] { state->Runner->RequestCancel(); };
        return executor;
    };
    tasks.Add = [&](int, TComputedRun& run) {
        accumulator.Add(run.Record);
        trace += run.Trace;
    };
    TParallelRuns parallel(std::move(tasks), threads);
    const TParallelOutcome outcome = parallel.Run();
    EXPECT_EQ(outcome.Added, c.Runs);
    EXPECT_FALSE(outcome.Stopped);
    statistics->Finish(CompletedRuns(statistics->Series()));
    return Format(*statistics, std::move(trace));
}

}  // namespace

TEST(ParallelRuns, SeriesOnTwoToFourThreadsGiveWhatOneThreadGives) {
    const TSeriesCase cases[] = {
        {"repulse", 1, 9, 0},
        {"escorted_raid", 5, 6, 0},  // a series going on from run 5
        {"repulse", 1, 8, 60000},    // failed runs among the others
        {"second_sortie", 1, 2, 0},  // fewer runs than threads
    };
    for (const TSeriesCase& c : cases) {
        const TOutcome alone = OnOneThread(c);
        ASSERT_FALSE(alone.Report.empty()) << c.Fixture;
        ASSERT_FALSE(alone.Trace.empty()) << c.Fixture;
        for (int threads = 2; threads <= 4; ++threads) {
            SCOPED_TRACE(c.Fixture + " from run " + std::to_string(c.FirstRun) + " on " + std::to_string(threads) +
                         " threads");
            const TOutcome together = OnThreads(c, threads);
            EXPECT_EQ(together.Report, alone.Report);
            EXPECT_EQ(together.Csv, alone.Csv);
            EXPECT_TRUE(together.Trace == alone.Trace) << "the event traces differ";
        }
    }
    EXPECT_GT(OnOneThread(cases[2]).Failed, 0) << "the fixture has no failed run";
}

namespace {

// Tasks without a model: each one's record says its number, and whether it
// was stopped, as the test decides.
struct TFakeTasks {
    std::mutex Mutex;
    std::condition_variable Changed;
    std::vector<int> Added;
    bool Cancelled = false;

    TRunTasks Make(int count, std::function<TComputedRun(int task)> execute) {
        TRunTasks tasks;
        tasks.Count = count;
        tasks.MakeExecutor = [this, execute] {
            TRunExecutor executor;
            executor.Execute = execute;
            executor.Cancel = [this] {
                std::lock_guard<std::mutex> guard(Mutex);
                Cancelled = true;
                Changed.notify_all();
            };
            return executor;
        };
        tasks.Add = [this](int task, TComputedRun& run) {
            EXPECT_EQ(run.Record.Run, task);
            std::lock_guard<std::mutex> guard(Mutex);
            Added.push_back(task);
            Changed.notify_all();
        };
        return tasks;
    }
};

TComputedRun FakeRun(int task, bool stopped) {
    TComputedRun run;
    run.Record.Run = task;
    run.Record.Stopped = stopped;
    return run;
}

std::vector<int> FirstTasks(int count) {
    std::vector<int> tasks;
    for (int task = 0; task < count; ++task) tasks.push_back(task);
    return tasks;
}

}  // namespace

// A stopped run belongs to no series: the adding ends before it, and the
// runs that finished after it are left out, so the added runs are always
// the first ones, in order.
TEST(ParallelRuns, AStoppedRunEndsTheAddingAtItself) {
    for (int threads = 1; threads <= 4; ++threads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TFakeTasks fake;
        TParallelRuns parallel(fake.Make(40, [](int task) { return FakeRun(task, task == 5); }), threads);
        const TParallelOutcome outcome = parallel.Run();
        EXPECT_EQ(outcome.Added, 5);
        EXPECT_TRUE(outcome.Stopped);
        EXPECT_EQ(fake.Added, FirstTasks(5));
    }
}

// A cancel from another thread stops the runs under way, which then end as
// stopped; the runs finished before them stay added.
TEST(ParallelRuns, ACancelStopsTheRunsUnderWay) {
    TFakeTasks fake;
    const auto execute = [&fake](int task) {
        if (task < 3) return FakeRun(task, false);
        // The later runs go on until they are stopped.
        std::unique_lock<std::mutex> lock(fake.Mutex);
        fake.Changed.wait(lock, [&] { return fake.Cancelled; });
        return FakeRun(task, true);
    };
    TParallelRuns parallel(fake.Make(100, execute), 3);
    std::thread canceller([&] {
        {
            std::unique_lock<std::mutex> lock(fake.Mutex);
            fake.Changed.wait(lock, [&] { return fake.Added.size() == 3; });
        }
        parallel.RequestCancel();
    });
    const TParallelOutcome outcome = parallel.Run();
    canceller.join();
    EXPECT_EQ(outcome.Added, 3);
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(fake.Added, FirstTasks(3));
}

// A cancel before the start computes nothing.
TEST(ParallelRuns, ACancelBeforeTheStartComputesNothing) {
    TFakeTasks fake;
    TParallelRuns parallel(fake.Make(10, [](int task) { return FakeRun(task, false); }), 2);
    parallel.RequestCancel();
    const TParallelOutcome outcome = parallel.Run();
    EXPECT_EQ(outcome.Added, 0);
    EXPECT_TRUE(outcome.Stopped);
}

// An executor that fails ends the runs; the failure reaches the caller once
// every thread has ended, and nothing after the failed task is added.
TEST(ParallelRuns, AnExecutorThatThrowsFailsTheRun) {
    for (int threads = 1; threads <= 3; ++threads) {
        TFakeTasks fake;
        const auto execute = [](int task) {
            if (task == 4) throw std::runtime_error("disk gone");
            return FakeRun(task, false);
        };
        TParallelRuns parallel(fake.Make(30, execute), threads);
        EXPECT_THROW(
            {
                try {
                    parallel.Run();
                } catch (const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(), "disk gone");
                    throw;
                }
            },
            std::runtime_error);
        EXPECT_LE(fake.Added.size(), 4u);
    }
}

// Whatever an executor throws ends the runs with a message naming it, once
// every thread has ended: nothing escapes a thread into terminate.
TEST(ParallelRuns, AnyFailureOfAThreadIsNamed) {
    for (const testing_support::TThrownFailure& c : testing_support::ThrownFailures())
        for (int threads = 1; threads <= 3; ++threads) {
            SCOPED_TRACE(std::string(c.Name) + " on " + std::to_string(threads) + " threads");
            TFakeTasks fake;
            const auto execute = [&c](int task) {
                if (task == 4) c.Thrower();
                return FakeRun(task, false);
            };
            TParallelRuns parallel(fake.Make(30, execute), threads);
            try {
                parallel.Run();
                ADD_FAILURE() << "the failure did not reach the caller";
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), c.Error);
            }
            EXPECT_LE(fake.Added.size(), 4u);
        }
}

// A thread whose runs cannot get a thread of their own (too many threads,
// too little memory) gives its task back and leaves: the others compute
// every run, in order. Only when no thread is left does the series fail,
// with the reason; it never waits for ever.
TEST(ParallelRuns, AThreadWithoutRoomForItsRunsLeavesThemToTheOthers) {
    const struct {
        int Threads;
        int Starved;
    } cases[] = {{2, 1}, {3, 2}, {4, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Starved) + " of " + std::to_string(c.Threads) + " threads starved");
        std::mutex mutex;
        std::vector<std::thread::id> starved;
        TFakeTasks fake;
        const auto execute = [&](int task) {
            {
                std::lock_guard<std::mutex> guard(mutex);
                const std::thread::id self = std::this_thread::get_id();
                const bool known = std::find(starved.begin(), starved.end(), self) != starved.end();
                if (!known && static_cast<int>(starved.size()) < c.Starved) starved.push_back(self);
                if (known || std::find(starved.begin(), starved.end(), self) != starved.end())
                    throw TNoRunThread("no thread for the run");
            }
            return FakeRun(task, false);
        };
        TParallelRuns parallel(fake.Make(30, execute), c.Threads);
        if (c.Starved < c.Threads) {
            const TParallelOutcome outcome = parallel.Run();
            EXPECT_EQ(outcome.Added, 30);
            EXPECT_FALSE(outcome.Stopped);
            EXPECT_EQ(fake.Added, FirstTasks(30));
        } else {
            try {
                parallel.Run();
                ADD_FAILURE() << "ran without a thread";
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "no thread for the run");
            }
            EXPECT_TRUE(fake.Added.empty());
        }
    }
}

namespace {

// A task source standing in for a job over several processes: the threads
// here take the even tasks, and the odd ones come from elsewhere, one each
// time the adding thread serves the source, the last first, so that every
// even task has to wait for the odd one before it.
class TOddElsewhere : public IRunSource {
public:
    explicit TOddElsewhere(int count) : count(count) {
        for (int task = count - 1; task >= 0; --task)
            if (task % 2 == 1) elsewhere.push_back(task);
    }
    int Take() override {
        std::lock_guard<std::mutex> guard(mutex);
        if (stopped || nextEven >= count) return -1;
        const int task = nextEven;
        nextEven += 2;
        return task;
    }
    void Stop() override {
        std::lock_guard<std::mutex> guard(mutex);
        stopped = true;
    }
    void Serve(TParallelRuns& runs) override {
        if (elsewhere.empty()) return;
        const int task = elsewhere.front();
        elsewhere.erase(elsewhere.begin());
        runs.Deliver(task, FakeRun(task, false));
    }
    bool Busy() const override { return !elsewhere.empty(); }

private:
    const int count;
    std::mutex mutex;
    int nextEven = 0;
    bool stopped = false;
    std::vector<int> elsewhere;
};

// Delivers one bad record, once the first task has been added.
class TBadDelivery : public IRunSource {
public:
    TBadDelivery(int count, int bad) : count(count), bad(bad) {}
    int Take() override {
        std::lock_guard<std::mutex> guard(mutex);
        return next < count ? next++ : -1;
    }
    void Stop() override {}
    void Serve(TParallelRuns& runs) override {
        if (delivered || runs.Added() == 0) return;
        delivered = true;
        runs.Deliver(bad, FakeRun(bad, false));
    }
    bool Busy() const override { return !delivered; }

private:
    const int count;
    const int bad;
    std::mutex mutex;
    int next = 0;
    bool delivered = false;
};

}  // namespace

// The runs computed elsewhere are added in their turn among this process's
// own, in task order; a process that passes its records on adds them as
// they come, each once.
TEST(ParallelRuns, RunsFromElsewhereAreAddedInTheirTurn) {
    for (const bool inOrder : {true, false})
        for (int threads = 1; threads <= 3; ++threads) {
            SCOPED_TRACE(std::string(inOrder ? "in order" : "as they come") + ", " + std::to_string(threads) +
                         " threads");
            TFakeTasks fake;
            TOddElsewhere source(21);
            TRunTasks tasks = fake.Make(21, [](int task) { return FakeRun(task, false); });
            tasks.Source = &source;
            tasks.InOrder = inOrder;
            TParallelRuns parallel(std::move(tasks), threads);
            const TParallelOutcome outcome = parallel.Run();
            EXPECT_EQ(outcome.Added, 21);
            std::vector<int> added = fake.Added;
            if (!inOrder) std::sort(added.begin(), added.end());
            EXPECT_EQ(added, FirstTasks(21));
        }
}

// A record from elsewhere for a task that does not exist, or that was
// added already, is a fault of the job: the adding fails with it.
TEST(ParallelRuns, ARecordComingUnaskedFailsTheRun) {
    for (const int bad : {-1, 0, 8}) {
        SCOPED_TRACE("task " + std::to_string(bad));
        TFakeTasks fake;
        TBadDelivery source(8, bad);
        TRunTasks tasks = fake.Make(8, [](int task) { return FakeRun(task, false); });
        tasks.Source = &source;
        TParallelRuns parallel(std::move(tasks), 2);
        EXPECT_THROW(parallel.Run(), std::runtime_error);
    }
}

TEST(ParallelRuns, RefusesFewerThanOneThread) {
    TFakeTasks fake;
    EXPECT_THROW(TParallelRuns(fake.Make(1, [](int task) { return FakeRun(task, false); }), 0), std::invalid_argument);
}

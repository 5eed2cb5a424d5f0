// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/WarObject.h"
#include "series/RoundSweep.h"
#include "series/ThreadedSeries.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"

// The series and sweeps the front ends run on threads: the same records,
// tables and event text as on one thread, and a cancel that keeps the first
// runs only.

namespace {

TScenarioFile Fixture(const std::string& name) {
    return TScenarioFile(KELMORA_SOURCE_DIR "/tests/golden/" + name, "war.ini");
}

// Writes each run's events down, as the batch tool's trace does.
class TRecorder final : public IRunEventRecorder {
public:
    void BeginRun(int run) override { text += "RUN " + std::to_string(run) + "\n"; }
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
        text += std::to_string(time) + " " + name + " " + object->ClassName() + "\n";
    }
    std::string Take() override {
        std::string taken;
        taken.swap(text);
        return taken;
    }

private:
    std::string text;
};

struct TSeriesText {
    std::string Report;
    std::string Csv;
    std::string Trace;
    int Failed = 0;
};

TSeriesSettings SeriesOf(unsigned maxModelTime) {
    TSeriesSettings settings;
    settings.FirstRun = 3;
    settings.RunCount = 7;
    settings.Run.Scenario = Fixture("repulse");
    settings.Run.MaxModelTime = maxModelTime;
    settings.Run.Watched = false;
    return settings;
}

TSeriesText OneThread(const TSeriesSettings& settings) {
    TRecorder recorder;
    TSeriesSettings traced = settings;
    traced.Run.Observer = &recorder;
    TSeriesRunner runner(traced, std::make_unique<TCounterGenerator>(17));
    std::string trace;
    runner.OnRunStart = [&](int run) { recorder.BeginRun(run); };
    runner.OnRunEnd = [&](const TRunRecord&) { trace += recorder.Take(); };
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);
    const auto record = runner.TakeStatistics();
    return {FormatReport(*record), FormatSeriesCsv(record->Series()), trace, runner.FailedRuns()};
}

TSeriesText Threads(const TSeriesSettings& settings, int threads) {
    TThreadedSeries series;
    series.Settings = settings;
    series.MakeGenerator = [] { return std::make_unique<TCounterGenerator>(17); };
    series.MakeRecorder = [] { return std::make_unique<TRecorder>(); };
    std::string trace;
    int added = 0;
    series.OnRunAdded = [&](const TComputedRun& run, const TWarStatistics& record) {
        trace += run.Trace;
        EXPECT_EQ(static_cast<int>(record.Series().Runs().size()), ++added);
    };
    TRunningThreads running;
    const TThreadedOutcome outcome = RunSeriesOnThreads(series, threads, running);
    EXPECT_FALSE(outcome.Stopped);
    if (!outcome.Record) return {};
    return {FormatReport(*outcome.Record), FormatSeriesCsv(outcome.Record->Series()), trace};
}

}  // namespace

TEST(ThreadedSeries, ThreadsFollowTheGeneratorTheJobsAndTheRuns) {
    struct TCase {
        bool Chained;
        int Jobs;
        long long Runs;
        int Expected;
    };
    const TCase cases[] = {
        {true, 4, 100, 1},   // the classic generator's runs follow from one another
        {true, 0, 100, 1},   //
        {false, 3, 100, 3},  // as asked
        {false, 8, 5, 5},    // never more than there are runs
        {false, 0, 1, 1},    //
        {false, 5000, 1LL << 40, kMaxSeriesThreads},
        {false, 0, 1LL << 40, std::min(UsableCores(), kMaxSeriesThreads)},  // none asked for: the cores
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SeriesThreads(c.Chained, c.Jobs, c.Runs), c.Expected)
            << "chained " << c.Chained << ", jobs " << c.Jobs << ", runs " << c.Runs;
    EXPECT_GE(UsableCores(), 1);
}

// From a later first run, with and without failed runs.
TEST(ThreadedSeries, GivesOnThreadsWhatOneThreadGives) {
    for (const unsigned maxModelTime : {0u, 60000u}) {
        const TSeriesSettings settings = SeriesOf(maxModelTime);
        const TSeriesText alone = OneThread(settings);
        ASSERT_FALSE(alone.Trace.empty());
        for (int threads = 2; threads <= 3; ++threads) {
            SCOPED_TRACE("limit " + std::to_string(maxModelTime) + " ms on " + std::to_string(threads) + " threads");
            const TSeriesText together = Threads(settings, threads);
            EXPECT_EQ(together.Report, alone.Report);
            EXPECT_EQ(together.Csv, alone.Csv);
            EXPECT_TRUE(together.Trace == alone.Trace) << "the event texts differ";
        }
    }
    EXPECT_GT(OneThread(SeriesOf(60000)).Failed, 0) << "the fixture has no failed run";
}

// A cancel that comes before the threads start is not lost.
TEST(ThreadedSeries, ACancelBeforeTheStartRunsNothing) {
    TThreadedSeries series;
    series.Settings = SeriesOf(0);
    series.MakeGenerator = [] { return std::make_unique<TCounterGenerator>(1); };
    int added = 0;
    series.OnRunAdded = [&added](const TComputedRun&, const TWarStatistics&) { ++added; };
    TRunningThreads running;
    running.Cancel();
    const TThreadedOutcome outcome = RunSeriesOnThreads(series, 2, running);
    EXPECT_TRUE(outcome.Stopped);
    EXPECT_EQ(outcome.Record, nullptr);
    EXPECT_EQ(added, 0);
}

namespace {

TSweepSettings SweepOf() {
    TSweepSettings settings;
    settings.FirstRun = 4;
    settings.RunCount = 3;
    settings.Seed = 99;
    settings.Run.Scenario = Fixture("sam_site");
    settings.Run.Watched = false;
    TSweepAxis axis{"set_sam", "num_channels", {"1", "2", "3"}};
    settings.Variants = MakeSweepVariants(TScenarioOverrides(), {axis});
    return settings;
}

std::string Tables(const std::vector<std::unique_ptr<TWarStatistics>>& records) {
    std::vector<const TSeriesResults*> series;
    for (const auto& record : records) series.push_back(&record->Series());
    return FormatSeriesCsv(series, {}, true);
}

}  // namespace

TEST(ThreadedSweep, GivesOnThreadsWhatOneThreadGives) {
    TSweepRunner serial(SweepOf());
    ASSERT_EQ(serial.RunAll(), TSeriesRunner::TOutcome::Finished);
    const auto expected = serial.TakeStatistics();
    for (int threads = 2; threads <= 4; ++threads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TSweepRunner sweep(SweepOf());
        std::vector<TSweepTask> told;
        sweep.OnRunEnd = [&told](const TSweepTask& task, const TRunRecord&) { told.push_back(task); };
        TRunningThreads running;
        ASSERT_EQ(RunSweepOnThreads(sweep, threads, running), TSeriesRunner::TOutcome::Finished);
        ASSERT_EQ(told.size(), sweep.Tasks().size());
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i].Variant, sweep.Tasks()[i].Variant);
            EXPECT_EQ(told[i].Run, sweep.Tasks()[i].Run);
        }
        const auto records = sweep.TakeStatistics();
        EXPECT_EQ(Tables(records), Tables(expected));
        for (std::size_t v = 0; v < records.size(); ++v)
            EXPECT_EQ(FormatReport(*records[v]), FormatReport(*expected[v]));
    }
}

// Cancelled after the first variant and a run of the second: the runs that
// had already finished may still be added, but the partial records always
// hold the first runs of the sweep, in order (fewer than all of them: the
// threads are handed at most a few runs ahead).
TEST(ThreadedSweep, ACancelKeepsTheFirstRunsOfTheSweep) {
    TSweepSettings settings = SweepOf();
    settings.RunCount = 8;
    TSweepRunner serial(settings);
    ASSERT_EQ(serial.RunAll(), TSeriesRunner::TOutcome::Finished);
    const auto whole = serial.TakeStatistics();
    for (int threads = 1; threads <= 3; ++threads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TSweepRunner sweep(settings);
        TRunningThreads running;
        int added = 0;
        sweep.OnRunEnd = [&](const TSweepTask&, const TRunRecord&) {
            if (++added != settings.RunCount + 1) return;
            sweep.RequestCancel();
            running.Cancel();
        };
        const TSeriesRunner::TOutcome outcome =
            threads == 1 ? sweep.RunAll() : RunSweepOnThreads(sweep, threads, running);
        EXPECT_EQ(outcome, TSeriesRunner::TOutcome::Cancelled);
        const auto partial = sweep.TakePartialStatistics();
        ASSERT_GE(partial.size(), 2u);
        int kept = 0;
        for (std::size_t v = 0; v < partial.size(); ++v) {
            const std::string rows = FormatSeriesCsv(partial[v]->Series());
            const std::string all = FormatSeriesCsv(whole[v]->Series());
            if (v + 1 < partial.size()) {
                EXPECT_EQ(rows, all) << "variant " << v;
            } else {
                EXPECT_EQ(all.compare(0, rows.size(), rows), 0) << "variant " << v << ": not its first runs";
            }
            kept += static_cast<int>(partial[v]->Series().Runs().size());
        }
        EXPECT_EQ(kept, added);
        if (threads == 1) {
            EXPECT_EQ(kept, settings.RunCount + 1);
        }
    }
}

// A sweep run round by round and stopped after some runs holds, in every
// variant, the runs of the complete rounds only, and they are the records
// and the comparison of a whole sweep of that many runs: the comparison a
// stopped study shows pairs the same runs in every variant.
TEST(RoundSweep, AStopLeavesAWholeSweepOfTheCompleteRounds) {
    TSweepSettings settings = SweepOf();
    settings.RunCount = 6;
    const int variants = static_cast<int>(settings.Variants.size());
    const int total = variants * settings.RunCount;
    // Computed runs after which the stop comes; 0: never.
    const int stops[] = {0, 1, variants + 1, 2 * variants, total - 1};
    for (int threads = 1; threads <= 3; ++threads)
        for (int stop : stops) {
            SCOPED_TRACE(std::to_string(threads) + " threads, stop after " + std::to_string(stop));
            TRoundSweep sweep(settings);
            TRunningThreads running;
            std::vector<TSweepTask> told;
            sweep.OnRunEnd = [&](const TSweepTask& task) {
                told.push_back(task);
                if (static_cast<int>(told.size()) == stop) running.Cancel();
            };
            const TSeriesRunner::TOutcome outcome = sweep.Run(threads, running);
            const std::vector<TSweepTask> tasks = sweep.Tasks();
            ASSERT_LE(told.size(), tasks.size());
            for (std::size_t i = 0; i < told.size(); ++i) {
                EXPECT_EQ(told[i].Variant, tasks[i].Variant);
                EXPECT_EQ(told[i].Run, tasks[i].Run);
            }
            const int rounds = sweep.Rounds();
            EXPECT_EQ(rounds, static_cast<int>(told.size()) / variants);
            EXPECT_EQ(outcome == TSeriesRunner::TOutcome::Finished, rounds == settings.RunCount);
            if (stop == 0) {
                EXPECT_EQ(rounds, settings.RunCount);
            } else if (threads == 1) {
                EXPECT_EQ(rounds, stop / variants);
            }

            const TSweepSettings completed = sweep.CompletedSettings();
            EXPECT_EQ(completed.RunCount, rounds);
            const auto records = sweep.TakeStatistics();
            if (rounds == 0) {
                EXPECT_TRUE(records.empty());
                continue;
            }
            TSweepRunner whole(completed);
            ASSERT_EQ(whole.RunAll(), TSeriesRunner::TOutcome::Finished);
            const auto expected = whole.TakeStatistics();
            ASSERT_EQ(records.size(), expected.size());
            EXPECT_EQ(Tables(records), Tables(expected));
            for (std::size_t v = 0; v < records.size(); ++v)
                EXPECT_EQ(FormatReport(*records[v]), FormatReport(*expected[v])) << "variant " << v;
            EXPECT_EQ(FormatSweepCsv(CompareSweep(completed, records)),
                      FormatSweepCsv(CompareSweep(completed, expected)));
        }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PlaceableObject.h"
#include "core/Random.h"
#include "scenario/Overrides.h"
#include "series/SeriesRunner.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "support/TestSupport.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// One protected object: the run ends at once, adding its three run values.
const char* const kOneObjectScenario =
    "[plant]\nsection_type = \"tth\"\nname = \"Plant\"\nclassid = \"protected object\"\n"
    "[depot]\nsection_type = \"object\"\nname = \"Depot\"\ntth = \"Plant\"\nX = 0\nY = 0\nZ = 0\n";
// A radar alone looks every second for ever: the run never ends by itself.
const char* const kRadarScenario =
    "[r]\nsection_type = \"tth\"\nname = \"R\"\nclassid = \"Radar\"\nview_period = 1\n"
    "[o]\nsection_type = \"object\"\nname = \"Eye\"\ntth = \"R\"\nX = 0\nY = 0\nZ = 0\n";

// Places run r at a state of its own, as a generator that needs no earlier
// run would; notes every run it was asked for.
class PositionedGenerator : public IRunGenerator {
public:
    explicit PositionedGenerator(std::vector<int>* asked = nullptr) : Asked(asked) {}
    TRandomStart StartRun(int run) override {
        if (Asked) Asked->push_back(run);
        SetRandomState(run * 7919 % 65536);
        return CurrentRandomStart();
    }

private:
    std::vector<int>* Asked;
};

// Calls the change with the number of each reading (from 1); on the worker.
class CountingOverrides : public IScenarioOverrides {
public:
    explicit CountingOverrides(std::function<void(int, Ini::TIniData&)> change) : Change(std::move(change)) {}
    void Apply(Ini::TIniData& data) const override { Change(++Calls, data); }
    mutable std::atomic<int> Calls{0};

private:
    std::function<void(int, Ini::TIniData&)> Change;
};

// An object whose set does not exist: loading fails with "Unknown class id".
void AddBrokenObject(Ini::TIniData& data) {
    data["zz"] = MakeSection({{"section_type", Text("object")},
                              {"name", Text("Odd")},
                              {"tth", Text("none")},
                              {"X", Number(0)},
                              {"Y", Number(0)},
                              {"Z", Number(0)}});
}

// What a runner told its observers.
struct Observed {
    std::vector<int> Started;
    std::vector<TRunRecord> Ended;
    std::vector<TSeriesRunner::TOutcome> SeriesEnds;

    void Watch(TSeriesRunner& runner) {
        runner.OnRunStart = [this](int run) { Started.push_back(run); };
        runner.OnRunEnd = [this](const TRunRecord& record) { Ended.push_back(record); };
        runner.OnSeriesEnd = [this](TSeriesRunner::TOutcome outcome) { SeriesEnds.push_back(outcome); };
    }
    std::vector<int> EndedRuns() const {
        std::vector<int> runs;
        for (const TRunRecord& record : Ended) runs.push_back(record.Run);
        return runs;
    }
};

TSeriesSettings Series(int firstRun, int runCount) {
    TSeriesSettings settings;
    settings.FirstRun = firstRun;
    settings.RunCount = runCount;
    return settings;
}

// Installs this thread as the user-interface thread: end notifications wait
// until Pump runs them.
class UiThreadScope {
public:
    UiThreadScope() {
        TUiCalls::Install(+[] {});
    }
    ~UiThreadScope() { TUiCalls::Uninstall(); }
    static bool PumpUntil(const std::function<bool()>& condition) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            TUiCalls::WaitAndDrain(5ms);
        }
        return true;
    }
};

// Holds the worker inside an event until the test thread releases it, so
// that what the test does meanwhile happens in the middle of the run.
class HeldEvent {
public:
    // On the worker.
    void HoldWorker() {
        std::unique_lock<std::mutex> lock(mutex);
        held = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    bool WorkerHeld() {
        std::lock_guard<std::mutex> lock(mutex);
        return held;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
};

}  // namespace

// A generator whose starts go 0, 1, 2, 3, 1, 2, 3, ...: the classic
// generator's cycle in small, run 5 repeating run 2 with a cycle of 3.
class CyclingGenerator : public IRunGenerator {
public:
    TRandomStart StartRun(int run) override {
        SetRandomState(run == 1 ? 0 : 1 + (run - 2) % 3);
        return CurrentRandomStart();
    }
};

TEST(SeriesRunner, MarksARunThatStartsWhereAnEarlierOneDidAsItsRepeat) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    TSeriesRunner runner(Series(1, 8), std::make_unique<CyclingGenerator>());
    Observed seen;
    seen.Watch(runner);
    ASSERT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);

    std::vector<int> repeatOf;
    for (const TRunRecord& record : seen.Ended) repeatOf.push_back(record.RepeatOf);
    EXPECT_EQ(repeatOf, (std::vector<int>{0, 0, 0, 0, 2, 3, 4, 2}));
    const std::unique_ptr<TWarStatistics> record = runner.TakeStatistics();
    std::vector<int> stored;
    for (const TRunResult& run : record->Series().Runs()) stored.push_back(run.RepeatOf);
    EXPECT_EQ(stored, repeatOf);
    const TRepeatSummary repeats = record->Series().Repeats();
    EXPECT_EQ(repeats.Runs, 8);
    EXPECT_EQ(repeats.Distinct, 4);
    EXPECT_EQ(repeats.FirstRepeat, 5);
    EXPECT_EQ(repeats.RepeatOf, 2);
    EXPECT_EQ(repeats.Cycle(), 3);
}

TEST(RepeatDetector, AStartIsARepeatOnlyOfTheFirstRunThatHadItAndOnlyOfTheSameGenerator) {
    TRandomStart classic;
    classic.State = 716;
    TRandomStart counter;
    counter.Kind = TRandomKind::Philox;
    counter.Seed = 716;
    TRandomStart otherRun = counter;
    otherRun.Run = 1;
    TRepeatDetector detector;
    EXPECT_EQ(detector.Note(1, classic), 0);
    EXPECT_EQ(detector.Note(2, counter), 0);
    EXPECT_EQ(detector.Note(3, otherRun), 0);
    EXPECT_EQ(detector.Note(4, classic), 1);
    EXPECT_EQ(detector.Note(5, classic), 1);
    EXPECT_EQ(detector.Note(1, classic), 0);  // the same run asked again
    EXPECT_EQ(detector.Note(6, otherRun), 3);
}

TEST(SeriesRunner, NumbersRunsFromTheFirstRunAndPlacesTheGeneratorForEach) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    std::vector<int> asked;
    TSeriesRunner runner(Series(5, 3), std::make_unique<PositionedGenerator>(&asked));
    Observed seen;
    seen.Watch(runner);
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);

    EXPECT_EQ(asked, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(seen.Started, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(seen.EndedRuns(), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(seen.SeriesEnds, (std::vector<TSeriesRunner::TOutcome>{TSeriesRunner::TOutcome::Finished}));
    for (const TRunRecord& record : seen.Ended) {
        EXPECT_EQ(record.Start.State, record.Run * 7919 % 65536);
        EXPECT_FALSE(record.Failed);
        EXPECT_FALSE(record.Stopped);
        // The dispatcher's three values, nothing else.
        EXPECT_EQ(record.Values.size(), 3u);
    }

    std::unique_ptr<TWarStatistics> statistics = runner.TakeStatistics();
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(WarStatistics.load(), statistics.get());
    EXPECT_EQ(statistics->RunValues().at(kRunCountLabel), 3.0f);
    const auto& runs = statistics->Series().Runs();
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].Start, seen.Ended[i].Start);
}

// Overrides reach every reading of war.ini; the one run they break fails
// with its own message, and the series goes on.
TEST(SeriesRunner, AFailedRunKeepsItsMessageAndTheSeriesGoesOn) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    CountingOverrides overrides([](int reading, Ini::TIniData& data) {
        if (reading == 2) AddBrokenObject(data);
    });
    TSeriesSettings settings = Series(1, 3);
    settings.Run.Overrides = &overrides;
    TSeriesRunner runner(settings);
    Observed seen;
    seen.Watch(runner);
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);

    EXPECT_EQ(overrides.Calls, 3);
    ASSERT_EQ(seen.Ended.size(), 3u);
    EXPECT_EQ(seen.Ended[0].Error, "");
    EXPECT_TRUE(seen.Ended[1].Failed);
    EXPECT_EQ(seen.Ended[1].Error, "Unknown class id");
    EXPECT_FALSE(seen.Ended[2].Failed);
    EXPECT_EQ(runner.FailedRuns(), 1);
    EXPECT_EQ(runner.FirstError(), "Unknown class id");
    std::unique_ptr<TWarStatistics> statistics = runner.TakeStatistics();
    ASSERT_NE(statistics, nullptr);
    const auto& runs = statistics->Series().Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(std::vector<bool>({runs[0].Failed, runs[1].Failed, runs[2].Failed}),
              std::vector<bool>({false, true, false}));
    EXPECT_EQ(statistics->RunValues().at(kRunCountLabel), 2.0f);
}

TEST(SeriesRunner, CancelBetweenRunsStartsNoOtherAndDiscardsTheRecord) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    TSeriesRunner runner(Series(1, 5));
    Observed seen;
    seen.Watch(runner);
    runner.OnRunEnd = [&](const TRunRecord& record) {
        seen.Ended.push_back(record);
        if (record.Run == 2) runner.RequestCancel();
    };
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Cancelled);

    EXPECT_EQ(seen.Started, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen.SeriesEnds, (std::vector<TSeriesRunner::TOutcome>{TSeriesRunner::TOutcome::Cancelled}));
    EXPECT_EQ(runner.TakeStatistics(), nullptr);
    EXPECT_EQ(WarStatistics.load(), nullptr);
}

// Run 1 reads the scenario without its radar and ends; run 2 runs until the
// cancel, which comes from the worker itself in the middle of the run.
TEST(SeriesRunner, CancelInsideARunStopsItAndItAddsNothing) {
    TempDir dir;
    WriteFile("war.ini", kRadarScenario);
    CountingOverrides overrides([](int reading, Ini::TIniData& data) {
        if (reading == 1) data.erase("o");
    });
    TSeriesSettings settings = Series(1, 3);
    settings.Run.Overrides = &overrides;
    TSeriesRunner* running = nullptr;
    EventTrigger trigger(20, [&running] { running->RequestCancel(); });
    settings.Run.Observer = &trigger;
    TSeriesRunner runner(settings);
    running = &runner;
    Observed seen;
    seen.Watch(runner);
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Cancelled);

    EXPECT_EQ(seen.Started, (std::vector<int>{1, 2}));
    EXPECT_EQ(seen.EndedRuns(), (std::vector<int>{1}));
    ASSERT_NE(runner.LastRecord(), nullptr);
    EXPECT_EQ(runner.LastRecord()->Run, 2);
    EXPECT_TRUE(runner.LastRecord()->Stopped);
    // Detached before the stop: the dispatcher's teardown added nothing.
    EXPECT_TRUE(runner.LastRecord()->Values.empty());
    EXPECT_LE(trigger.Events, 21);
    EXPECT_EQ(runner.TakeStatistics(), nullptr);
    EXPECT_EQ(WarStatistics.load(), nullptr);
    EXPECT_EQ(TWarDispatcher::Instance, nullptr);
}

// An interrupted series still reports its accepted runs: the record kept
// at the cancel is finished with their number, not with the series' length.
TEST(SeriesRunner, FinishPartialReportsTheRunsAcceptedBeforeTheCancel) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    TSeriesRunner runner(Series(1, 5));
    runner.OnRunEnd = [&](const TRunRecord& record) {
        if (record.Run == 3) runner.RequestCancel();
    };
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Cancelled);
    EXPECT_EQ(runner.TakeStatistics(), nullptr);

    std::unique_ptr<TWarStatistics> partial = runner.FinishPartial();
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->Series().Runs().size(), 3u);
    EXPECT_NE(FormatReportUtf8(*partial).find("Количество испытаний: 3.00"), std::string::npos);
    EXPECT_EQ(runner.FinishPartial(), nullptr);
}

// Nothing to finish: a series that ended normally, or one cancelled before
// its first run was accepted.
TEST(SeriesRunner, FinishPartialHasNothingWithoutACancelledAcceptedRun) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    TSeriesRunner finished(Series(1, 2));
    EXPECT_EQ(finished.RunAll(), TSeriesRunner::TOutcome::Finished);
    EXPECT_EQ(finished.FinishPartial(), nullptr);
    EXPECT_NE(finished.TakeStatistics(), nullptr);

    TSeriesRunner early(Series(1, 2));
    early.OnRunStart = [&early](int) { early.RequestCancel(); };
    EXPECT_EQ(early.RunAll(), TSeriesRunner::TOutcome::Cancelled);
    EXPECT_EQ(early.FinishPartial(), nullptr);
}

// A window cancels its runner also after the series ended: the finished
// record stays the current one, for the statistics it shows.
TEST(SeriesRunner, CancelAfterTheEndLeavesTheFinishedRecordCurrent) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    TSeriesRunner runner(Series(1, 2));
    ASSERT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);
    runner.Cancel();
    const std::unique_ptr<TWarStatistics> record = runner.TakeStatistics();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(WarStatistics.load(), record.get());
}

// The limit given to the series bounds every run over the scenario's own:
// a radar alone fails at 5 s of model time instead of idling for 48 hours.
TEST(SeriesRunner, TheSeriesLimitOfModelTimeEndsEveryRunAsFailed) {
    TempDir dir;
    WriteFile("war.ini", kRadarScenario);
    TSeriesSettings settings = Series(1, 2);
    settings.Run.MaxModelTime = 5000;
    TSeriesRunner runner(settings);
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);
    EXPECT_EQ(runner.FailedRuns(), 2);
    EXPECT_EQ(runner.FirstError(), "Model time limit reached: the run did not end within max_model_time = 5 s");
}

// Driven from a user-interface thread: Start returns at once and each run's
// end notification starts the next.
TEST(SeriesRunnerOnTheUiThread, ChainsTheRunsFromTheirEndNotifications) {
    TempDir dir;
    WriteFile("war.ini", kOneObjectScenario);
    UiThreadScope ui;
    int workersMade = 0;
    TSeriesRunner runner(Series(1, 3));
    runner.SetWorkerFactory([&workersMade] {
        ++workersMade;
        return std::make_unique<TWarThread>();
    });
    Observed seen;
    seen.Watch(runner);
    runner.Start();
    EXPECT_TRUE(runner.Active());
    EXPECT_EQ(runner.RunsEnded(), 0);
    ASSERT_NE(runner.Worker(), nullptr);
    EXPECT_TRUE(runner.Worker()->IsUnpaced());
    ASSERT_TRUE(UiThreadScope::PumpUntil([&] { return !seen.SeriesEnds.empty(); }));

    EXPECT_EQ(seen.SeriesEnds, (std::vector<TSeriesRunner::TOutcome>{TSeriesRunner::TOutcome::Finished}));
    EXPECT_EQ(seen.EndedRuns(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(workersMade, 3);
    std::unique_ptr<TWarStatistics> statistics = runner.TakeStatistics();
    ASSERT_NE(statistics, nullptr);
    EXPECT_EQ(statistics->RunValues().at(kRunCountLabel), 3.0f);
}

TEST(SeriesRunnerOnTheUiThread, CancelStopsThePausedRunUnderWayAndWaitsForIt) {
    TempDir dir;
    WriteFile("war.ini", kRadarScenario);
    UiThreadScope ui;
    // The worker is held inside its tenth event until the pause is set: the
    // unpaced run would otherwise reach its limit of model time and end by
    // itself on a slow machine before the pause came.
    HeldEvent held;
    EventTrigger trigger(10, [&held] { held.HoldWorker(); });
    TSeriesSettings settings = Series(1, 4);
    settings.Run.Observer = &trigger;
    TSeriesRunner runner(settings);
    Observed seen;
    seen.Watch(runner);
    runner.Start();
    ASSERT_TRUE(UiThreadScope::PumpUntil([&] { return held.WorkerHeld(); }));
    runner.SetPaused(true);
    held.Release();
    EXPECT_TRUE(runner.IsPaused());
    runner.Cancel();

    // The end notification came while Cancel waited.
    EXPECT_EQ(seen.SeriesEnds, (std::vector<TSeriesRunner::TOutcome>{TSeriesRunner::TOutcome::Cancelled}));
    EXPECT_TRUE(seen.Ended.empty());
    EXPECT_FALSE(runner.Active());
    ASSERT_NE(runner.Worker(), nullptr);
    EXPECT_TRUE(runner.Worker()->Finished());
    EXPECT_TRUE(runner.LastRecord()->Stopped);
    EXPECT_EQ(runner.TakeStatistics(), nullptr);
    EXPECT_EQ(WarStatistics.load(), nullptr);
}

// Float addition is not associative: two values of one object in one run,
// summed before they reach the series' record, would give 2^24 + 2 here.
TEST(RunRecords, ReplayedInRunOrderTheyGiveTheSumsOfAddingDirectly) {
    const float big = 16777216.0f;  // 2^24: adding 1 rounds back to it
    const std::vector<std::vector<TAddedValue>> runs = {
        {{true, "A", "Сброшено бомб", big}, {false, "", kBreakthroughLabel, 0.1f}},
        {{true, "A", "Сброшено бомб", 1.0f}, {true, "A", "Сброшено бомб", 1.0f}, {false, "", kBreakthroughLabel, 0.2f}},
        {{false, "", kBreakthroughLabel, 0.3f}},
    };
    TWarStatistics direct;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        direct.Series().BeginRun(static_cast<std::int32_t>(i));
        for (const TAddedValue& v : runs[i])
            v.ForObject ? direct.AddForObject(v.Object, v.Label, v.Value) : direct.Add(v.Label, v.Value);
        direct.Series().EndRun(false);
    }

    // Each run noted by a record of its own, as a worker's run is.
    std::vector<TRunRecord> records;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        TWarStatistics own;
        own.NoteAdditions();
        own.AddAll(runs[i]);
        TRunRecord record;
        record.Run = static_cast<int>(i) + 1;
        record.Start.State = static_cast<std::int32_t>(i);
        record.Values = own.TakeAdditions();
        records.push_back(record);
    }
    TWarStatistics gathered;
    TRunAccumulator accumulator(gathered, 1);
    accumulator.Add(records[2]);
    accumulator.Add(records[1]);
    EXPECT_EQ(accumulator.Waiting(), 2u);
    EXPECT_TRUE(gathered.Series().Runs().empty());
    accumulator.Add(records[0]);
    EXPECT_EQ(accumulator.Waiting(), 0u);
    EXPECT_EQ(accumulator.NextRun(), 4);

    EXPECT_EQ(gathered.ObjectValues().at("A").at("Сброшено бомб"), big);
    EXPECT_EQ(gathered.RunValues(), direct.RunValues());
    EXPECT_EQ(gathered.ObjectValues(), direct.ObjectValues());
    EXPECT_EQ(FormatSeriesCsv(gathered.Series()), FormatSeriesCsv(direct.Series()));
}

// A failed run keeps its row, with what it added before its error, but its
// values are no result: the means and the run count are over the completed
// runs. With the failed run's values the mean destroyed would be 4, not 6.
TEST(RunRecords, AFailedRunIsListedButLeftOutOfTheMeans) {
    const auto run = [](int number, bool failed, float destroyed, float bombs) {
        TRunRecord record;
        record.Run = number;
        record.Failed = failed;
        record.Values = {{false, "", kDestroyedTargetsLabel, destroyed}, {true, "A", "Сброшено бомб", bombs}};
        return record;
    };
    TWarStatistics statistics;
    TRunAccumulator accumulator(statistics, 1);
    accumulator.Add(run(1, false, 4, 2));
    accumulator.Add(run(2, true, 0, 7));
    accumulator.Add(run(3, false, 8, 4));
    EXPECT_EQ(CompletedRuns(statistics.Series()), 2);
    statistics.Finish(CompletedRuns(statistics.Series()));

    EXPECT_EQ(statistics.RunValues().at(kDestroyedTargetsLabel), 6.0f);
    EXPECT_EQ(statistics.ObjectValues().at("A").at("Сброшено бомб"), 3.0f);
    EXPECT_EQ(statistics.RunValues().at(kRunCountLabel), 2.0f);
    const auto& rows = statistics.Series().Runs();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[1].Failed);
    EXPECT_EQ(statistics.Series().Value(rows[1], 0), 7.0f);

    const std::string summary = FormatConfidenceSummary(statistics.Series());
    EXPECT_NE(summary.find("ended by an error: 1\nThe figures are over the 2 completed runs"), std::string::npos)
        << summary;
    EXPECT_NE(summary.find(std::string(kDestroyedTargetsLabel) + ": 6.00 ["), std::string::npos) << summary;
    EXPECT_EQ(FormatFailedRuns(statistics.Series()),
              "Failed runs: 1 of 3 (the figures are over the 2 completed runs)\n");
}

TEST(RunRecords, TheAccumulatorRefusesRecordsThatBelongToNoPlace) {
    TWarStatistics statistics;
    TRunAccumulator accumulator(statistics, 3);
    TRunRecord third;
    third.Run = 3;
    accumulator.Add(third);
    TRunRecord fifth;
    fifth.Run = 5;
    accumulator.Add(fifth);
    TRunRecord stopped;
    stopped.Run = 4;
    stopped.Stopped = true;
    struct Case {
        const char* Name;
        TRunRecord Record;
        const char* Message;
    };
    const Case cases[] = {
        {"already added", third, "run 3 is added twice"},
        {"already waiting", fifth, "run 5 is added twice"},
        {"before the first",
         [] {
             TRunRecord r;
             r.Run = 2;
             return r;
         }(),
         "run 2 is added twice or comes before"},
        {"stopped", stopped, "run 4 was stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            accumulator.Add(c.Record);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.Message), std::string::npos) << refused.what();
        }
    }
    EXPECT_EQ(statistics.Series().Runs().size(), 1u);
    EXPECT_EQ(accumulator.Waiting(), 1u);
}

// Runs executed one by one, in any order, by a generator that places each
// run on its own, add up to the series run in one go.
TEST(SeriesRunner, RunsExecutedOutOfOrderAddUpToTheSeries) {
    TRunSettings demo;
    demo.Scenario = KELMORA_SOURCE_DIR "/scenarios/demo/war.ini";

    TSeriesSettings settings = Series(1, 4);
    settings.Run = demo;
    TSeriesRunner whole(settings, std::make_unique<PositionedGenerator>());
    ASSERT_EQ(whole.RunAll(), TSeriesRunner::TOutcome::Finished);
    const std::unique_ptr<TWarStatistics> expected = whole.TakeStatistics();

    TSeriesRunner single(settings, std::make_unique<PositionedGenerator>());
    std::vector<TRunRecord> records;
    for (int run : {3, 1, 4, 2}) records.push_back(single.ExecuteRun(run));
    EXPECT_EQ(WarStatistics.load(), nullptr);
    TWarStatistics gathered;
    TRunAccumulator accumulator(gathered, 1);
    for (const TRunRecord& record : records) accumulator.Add(record);
    gathered.Finish(4);

    EXPECT_EQ(FormatReport(gathered), FormatReport(*expected));
    const std::string csv = FormatSeriesCsv(gathered.Series());
    EXPECT_EQ(csv, FormatSeriesCsv(expected->Series()));
    // The runs did differ: the random draws reached the results.
    EXPECT_NE(records[0].Values.size(), 0u);
    bool differ = false;
    for (const TRunRecord& record : records)
        differ = differ || record.RunValue(kDurationLabel) != records[0].RunValue(kDurationLabel);
    EXPECT_TRUE(differ) << csv;
}

// Writes every event down and notes whether any object carried a label
// (the threat the window draws under a target) when it ran.
class LabelWatcher : public IRunObserver {
public:
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
        Events += std::to_string(time) + " " + name + " " + std::to_string(object->GetSerial()) + "\n";
        for (TWarObject* registered : TWarObject::Objects)
            if (TPlaceableObject* placeable = registered->AsPlaceable())
                SawLabel = SawLabel || !placeable->label.empty();
    }
    std::string Events;
    bool SawLabel = false;
};

// A series that no window watches skips the lock and the labels, and
// nothing else: its events and results are those of a watched one.
TEST(SeriesRunner, AnUnwatchedSeriesRunsAsAWatchedOneWithoutLabels) {
    struct TOutcome {
        std::string Events;
        bool SawLabel;
        std::string Report;
    };
    const auto runSeries = [](bool watched) {
        LabelWatcher watcher;
        TSeriesSettings settings = Series(1, 3);
        settings.Run.Scenario = KELMORA_SOURCE_DIR "/scenarios/demo/war.ini";
        settings.Run.Observer = &watcher;
        settings.Run.Watched = watched;
        TSeriesRunner runner(settings, std::make_unique<PositionedGenerator>());
        EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);
        return TOutcome{watcher.Events, watcher.SawLabel, FormatReport(*runner.TakeStatistics())};
    };
    const TOutcome watched = runSeries(true);
    const TOutcome unwatched = runSeries(false);
    EXPECT_TRUE(watched.SawLabel);
    EXPECT_FALSE(unwatched.SawLabel);
    EXPECT_EQ(unwatched.Events, watched.Events);
    EXPECT_EQ(unwatched.Report, watched.Report);
}

TEST(ChainedGenerator, GoesOnFromRunToRunInOrderOnly) {
    SetRandomState(1234);
    TChainedGenerator current;
    EXPECT_EQ(current.StartRun(7).State, 1234);
    Uniform();
    const std::int32_t after = GetRandomState();
    EXPECT_EQ(current.StartRun(8).State, after);
    EXPECT_THROW(current.StartRun(10), std::logic_error);
    EXPECT_THROW(current.StartRun(8), std::logic_error);

    TChainedGenerator seeded(65535);
    EXPECT_EQ(seeded.StartRun(1).State, 65535);
    Uniform();
    // The first state is placed once; later runs go on from the sequence.
    EXPECT_NE(seeded.StartRun(2).State, 65535);

    EXPECT_THROW(TChainedGenerator(-1), std::invalid_argument);
    EXPECT_THROW(TChainedGenerator(65536), std::invalid_argument);
    SetRandomState(kRandomStartState);
}

TEST(SeriesRunner, RefusesSeriesOutOfRange) {
    struct Case {
        int FirstRun;
        int RunCount;
        const char* Message;
    };
    const Case cases[] = {
        {1, 0, "run count 0 is below 1"},
        {0, 3, "first run 0 is below 1"},
        {INT_MAX, 2, "2 runs from run 2147483647 go beyond"},
    };
    for (const Case& c : cases) {
        try {
            TSeriesRunner runner(Series(c.FirstRun, c.RunCount));
            ADD_FAILURE() << c.Message;
        } catch (const std::invalid_argument& refused) {
            EXPECT_NE(std::string(refused.what()).find(c.Message), std::string::npos) << refused.what();
        }
    }
    EXPECT_NO_THROW(TSeriesRunner(Series(INT_MAX, 1)));

    TempDir dir;
    WriteFile("war.ini", "");
    TSeriesRunner runner(Series(1, 1));
    runner.RunAll();
    EXPECT_THROW(runner.RunAll(), std::logic_error);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Dispatcher.h"
#include "core/Random.h"
#include "core/WarObject.h"
#include "series/SeriesRunner.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"

// Every run owns its state, so series on different threads give, byte for
// byte, what each gives alone. The golden fixtures' series are run once on
// this thread, then all at once on four threads, and every report, per-run
// table and event trace is compared.

namespace {

const char* const kFixtures[] = {"escorted_raid", "radar_raid", "repulse", "sam_site", "second_sortie"};
constexpr int kRuns = 20;

// Writes every event down, as the batch tool's trace does.
class EventText : public IRunObserver {
public:
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
        Text += std::to_string(time) + " " + name + " " + object->ClassName() + "\n";
    }
    std::string Text;
};

struct TSeriesCase {
    std::string Fixture;
    TRandomKind Kind;
    // Watched series take the run's lock at every event, unwatched ones do
    // not; both kinds go on at the same time below.
    bool Watched;
};

struct TOutcome {
    std::string Report;
    std::string Csv;
    std::string Trace;
    int FailedRuns = 0;
};

// One series of the fixture on the calling thread: the classic generator
// from its start state, chained through the series, or the counter-based one
// under seed 7.
TOutcome RunSeries(const TSeriesCase& c) {
    EventText trace;
    TSeriesSettings settings;
    settings.RunCount = kRuns;
    settings.Run.Scenario = TScenarioFile(KELMORA_SOURCE_DIR "/tests/golden/" + c.Fixture, "war.ini");
    settings.Run.Observer = &trace;
    settings.Run.Watched = c.Watched;
    std::unique_ptr<IRunGenerator> generator;
    if (c.Kind == TRandomKind::Classic)
        generator = std::make_unique<TChainedGenerator>(kRandomStartState);
    else
        generator = std::make_unique<TCounterGenerator>(7);
    TSeriesRunner runner(settings, std::move(generator));
    TOutcome outcome;
    if (runner.RunAll() != TSeriesRunner::TOutcome::Finished) return outcome;
    outcome.FailedRuns = runner.FailedRuns();
    const std::unique_ptr<TWarStatistics> statistics = runner.TakeStatistics();
    outcome.Report = FormatReport(*statistics);
    outcome.Csv = FormatSeriesCsv(statistics->Series());
    outcome.Trace = std::move(trace.Text);
    return outcome;
}

std::vector<TSeriesCase> AllCases() {
    std::vector<TSeriesCase> cases;
    bool watched = false;
    for (const char* fixture : kFixtures)
        for (TRandomKind kind : {TRandomKind::Classic, TRandomKind::Philox}) {
            cases.push_back({fixture, kind, watched});
            watched = !watched;
        }
    return cases;
}

std::string Describe(const TSeriesCase& c) {
    return c.Fixture + (c.Kind == TRandomKind::Classic ? " classic" : " philox") +
           (c.Watched ? " watched" : " unwatched");
}

}  // namespace

TEST(ConcurrentRuns, SeriesOnFourThreadsGiveWhatEachGivesAlone) {
    const std::vector<TSeriesCase> cases = AllCases();
    std::vector<TOutcome> alone;
    for (const TSeriesCase& c : cases) {
        alone.push_back(RunSeries(c));
        ASSERT_FALSE(alone.back().Report.empty()) << Describe(c);
        ASSERT_FALSE(alone.back().Trace.empty()) << Describe(c);
    }

    // Four threads take the series from a shared counter, so that series of
    // every fixture and both generators overlap in time.
    std::vector<TOutcome> together(cases.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < cases.size(); i = next++) together[i] = RunSeries(cases[i]);
        });
    for (std::thread& thread : threads) thread.join();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(Describe(cases[i]));
        EXPECT_EQ(together[i].FailedRuns, alone[i].FailedRuns);
        EXPECT_EQ(together[i].Report, alone[i].Report);
        EXPECT_EQ(together[i].Csv, alone[i].Csv);
        EXPECT_TRUE(together[i].Trace == alone[i].Trace) << "the event traces differ";
    }
}

// A thread's own run is untouched by the runs of a series on another
// thread: its generator goes on where it was, and it has no dispatcher and
// no objects.
TEST(ConcurrentRuns, ASeriesElsewhereLeavesThisThreadsRunAlone) {
    SetRandomState(1234);
    const std::size_t objectsBefore = TWarObject::Objects.size();
    std::thread other([] { RunSeries({"repulse", TRandomKind::Classic, true}); });
    other.join();
    EXPECT_EQ(GetRandomState(), 1234);
    EXPECT_EQ(TWarObject::Objects.size(), objectsBefore);
    EXPECT_EQ(static_cast<TWarDispatcher*>(TWarDispatcher::Instance), nullptr);
    SetRandomState(kRandomStartState);
}

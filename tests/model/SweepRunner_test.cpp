// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "series/SweepRunner.h"
#include "stats/SeriesReport.h"
#include "support/TestSupport.h"

using testing_support::EventTrigger;
using testing_support::TempDir;

namespace {

std::vector<std::string> Texts(const std::vector<TSweepVariant>& variants) {
    std::vector<std::string> texts;
    for (const TSweepVariant& variant : variants) texts.push_back(SweepSettingsText(variant.Texts()));
    return texts;
}

TSweepAxis Axis(const std::string& text) {
    TSweepAxis axis;
    std::string error;
    EXPECT_TRUE(ParseSweepAxis(text, axis, error)) << text << ": " << error;
    return axis;
}

TEST(SweepAxis, ReadsTheListAndRefusesEmptyValues) {
    const TSweepAxis axis = Axis("set_sam.maxR=1000,2e4,\"far\"");
    EXPECT_EQ(axis.Section, "set_sam");
    EXPECT_EQ(axis.Key, "maxR");
    EXPECT_EQ(axis.Values, (std::vector<std::string>{"1000", "2e4", "\"far\""}));

    for (const char* bad : {"set_sam.maxR=", "set_sam.maxR=1,", "set_sam.maxR=,1", "set_sam.maxR=1,,2", "set_sam=1,2",
                            "maxR", "1set.maxR=1"}) {
        TSweepAxis refused;
        std::string error;
        EXPECT_FALSE(ParseSweepAxis(bad, refused, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// The first axis varies slowest; the fixed overrides come first in every
// variant, so a swept value of the same key wins.
TEST(SweepVariants, EveryCombinationFirstAxisSlowest) {
    TScenarioOverrides fixed;
    fixed.Add({"set_radar", "importance", "4"});
    const auto variants = MakeSweepVariants(fixed, {Axis("a.x=1,2"), Axis("b.y=p,q,r")});
    EXPECT_EQ(Texts(variants), (std::vector<std::string>{
                                   "set_radar.importance=4; a.x=1; b.y=p", "set_radar.importance=4; a.x=1; b.y=q",
                                   "set_radar.importance=4; a.x=1; b.y=r", "set_radar.importance=4; a.x=2; b.y=p",
                                   "set_radar.importance=4; a.x=2; b.y=q", "set_radar.importance=4; a.x=2; b.y=r"}));
    EXPECT_EQ(Texts(MakeSweepVariants(fixed, {})), (std::vector<std::string>{"set_radar.importance=4"}));
}

class SweepRunnerTest : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(std::string(KELMORA_SOURCE_DIR) + "/tests/golden/sam_site/war.ini",
                                   dir.Path() + "/war.ini");
        settings.FirstRun = 4;
        settings.RunCount = 3;
        settings.Seed = 99;
        settings.Variants = MakeSweepVariants(TScenarioOverrides(), {Axis("set_sam.num_channels=1,3")});
    }

    static std::string Tables(const std::vector<std::unique_ptr<TWarStatistics>>& records) {
        std::vector<const TSeriesResults*> series;
        for (const auto& record : records) series.push_back(&record->Series());
        return FormatSeriesCsv(series, {}, true);
    }

    TempDir dir;
    TSweepSettings settings;
};

// The seam for spreading a sweep: the tasks run in any order and added in
// any order give the records of the serial sweep, and each variant's are
// those of a plain series with its overrides.
TEST_F(SweepRunnerTest, TasksInAnyOrderGiveTheSerialRecords) {
    TSweepRunner serial(settings);
    serial.RunAll();
    const auto expected = serial.TakeStatistics();
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_NE(FormatSeriesCsv(expected[0]->Series()), FormatSeriesCsv(expected[1]->Series()));

    TSweepRunner spread(settings);
    std::vector<TSweepTask> tasks = spread.Tasks();
    ASSERT_EQ(tasks.size(), 6u);
    std::reverse(tasks.begin(), tasks.end());
    std::vector<std::pair<TSweepTask, TRunRecord>> done;
    for (const TSweepTask& task : tasks) done.emplace_back(task, spread.ExecuteTask(task));
    std::rotate(done.begin(), done.begin() + 2, done.end());
    for (const auto& [task, record] : done) spread.Add(task.Variant, record);
    EXPECT_EQ(Tables(spread.TakeStatistics()), Tables(expected));

    for (int variant = 0; variant < 2; ++variant) {
        TSeriesRunner plain(VariantSeries(settings, variant), SweepGenerator(settings));
        ASSERT_EQ(plain.RunAll(), TSeriesRunner::TOutcome::Finished);
        const auto record = plain.TakeStatistics();
        EXPECT_EQ(FormatSeriesCsv(record->Series()), FormatSeriesCsv(expected[variant]->Series())) << variant;
        EXPECT_EQ(record->RunValues(), expected[variant]->RunValues()) << variant;
        EXPECT_EQ(record->ObjectValues(), expected[variant]->ObjectValues()) << variant;
    }
}

// A spreading caller adds records on one thread while its own runs go on
// on another: adding must not take the current record from a run under
// way, whose values would then go nowhere.
TEST_F(SweepRunnerTest, RecordsMadeBeforehandLeaveTheRunUnderWayCurrent) {
    TSweepRunner sweep(settings);
    const std::vector<TSweepTask> tasks = sweep.Tasks();
    const TRunRecord first = sweep.ExecuteTask(tasks[0]);
    sweep.BeginAdding();
    EXPECT_EQ(WarStatistics.load(), nullptr);
    const TWarStatistics runUnderWay;
    sweep.Add(tasks[0].Variant, first);
    EXPECT_EQ(WarStatistics.load(), &runUnderWay);
}

// Ctrl-C in a sweep: the run under way stops, no later task runs a single
// event, nothing is added and the sweep cannot be finished.
TEST_F(SweepRunnerTest, CancelStopsTheRunUnderWayAndEveryLaterTask) {
    TSweepRunner* running = nullptr;
    EventTrigger trigger(20, [&running] { running->RequestCancel(); });
    settings.Run.Observer = &trigger;
    TSweepRunner sweep(settings);
    running = &sweep;
    int added = 0;
    sweep.OnRunEnd = [&added](const TSweepTask&, const TRunRecord&) { ++added; };

    EXPECT_EQ(sweep.RunAll(), TSeriesRunner::TOutcome::Cancelled);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(trigger.Events, 20);
    for (const TSweepTask& task : sweep.Tasks()) EXPECT_TRUE(sweep.ExecuteTask(task).Stopped) << task.Variant;
    EXPECT_EQ(trigger.Events, 20);
    EXPECT_THROW(sweep.TakeStatistics(), std::logic_error);
}

TEST_F(SweepRunnerTest, RefusesToFinishWithRunsMissing) {
    TSweepRunner sweep(settings);
    const std::vector<TSweepTask> tasks = sweep.Tasks();
    for (std::size_t i = 0; i + 1 < tasks.size(); ++i) sweep.Add(tasks[i].Variant, sweep.ExecuteTask(tasks[i]));
    EXPECT_THROW(sweep.TakeStatistics(), std::logic_error);
}

}  // namespace

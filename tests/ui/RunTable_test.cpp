// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QComboBox>
#include <QProcess>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "core/SeriesResults.h"
#include "series/RunReplay.h"
#include "series/SeriesRunner.h"
#include "ui/RunTable.h"
#include "ui/Statwnd.h"

using ui_testing::ModalWatcher;
using ui_testing::WaitUntil;

namespace {

const std::string kDemo = KELMORA_SOURCE_DIR "/scenarios/demo";
constexpr std::uint64_t kSeed = 77;
constexpr int kRuns = 12;
// Below the longest runs of the demo scenario, so that some runs fail.
constexpr unsigned kTightLimit = 30u * 60 * 1000;

struct RunValues {
    float Destroyed = 0, Breakthrough = 0, Duration = 0;
    bool operator==(const RunValues&) const = default;
};
std::ostream& operator<<(std::ostream& out, const RunValues& v) {
    return out << v.Destroyed << "/" << v.Breakthrough << "/" << v.Duration;
}

RunValues ValuesOf(const TRunResult& run) { return {run.DestroyedTargets, run.Breakthrough, run.Duration}; }
RunValues ValuesOf(const TRunRecord& record) {
    return {record.RunValue(kDestroyedTargetsLabel), record.RunValue(kBreakthroughLabel),
            record.RunValue(kDurationLabel)};
}

// Run k of the series computed by the batch tool on its own; its per-run
// table holds the run's number, start and three values first.
RunValues BatchToolRun(const TRandomStart& start, int run) {
    QTemporaryDir dir;
    const QString csv = dir.filePath("runs.csv");
    QStringList arguments{"--dir", QString::fromStdString(kDemo), "--runs", "1", "--csv", csv};
    if (start.Kind == TRandomKind::Classic)
        arguments << "--seed" << QString::number(start.State);
    else
        arguments << "--rng"
                  << "philox"
                  << "--seed" << QString::number(start.Seed) << "--first-run" << QString::number(run);
    QProcess tool;
    tool.start(KELMORA_BATCH, arguments);
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    std::ifstream in(csv.toStdString());
    std::string header, row;
    std::getline(in, header);
    std::getline(in, row);
    std::vector<std::string> cells;
    std::stringstream fields(row);
    for (std::string cell; std::getline(fields, cell, ',');) cells.push_back(cell);
    if (cells.size() < 5) {
        ADD_FAILURE() << "no run in " << row;
        return {};
    }
    return {std::stof(cells[2]), std::stof(cells[3]), std::stof(cells[4])};
}

// A series of the demo scenario run as the batch dialog runs it, with a
// limit of model time that some of its runs exceed, shown in a statistics
// window over the main window, whose runs go unpaced.
class RunTableTest : public ::testing::TestWithParam<TRandomKind> {
protected:
    RunTableTest() {
        TSeriesSettings settings;
        settings.Run.Scenario = TScenarioFile(kDemo, "war.ini");
        settings.FirstRun = Philox() ? 5 : 1;
        settings.RunCount = kRuns;
        settings.Run.Watched = false;
        settings.Run.MaxModelTime = kTightLimit;
        std::unique_ptr<IRunGenerator> generator;
        if (Philox())
            generator = std::make_unique<TCounterGenerator>(kSeed);
        else
            generator = std::make_unique<TChainedGenerator>(4321);
        TSeriesRunner series(settings, std::move(generator));
        series.RunAll();
        record = series.TakeStatistics();
        window.TimeTrack->setValue(window.TimeTrack->maximum());
        stats = std::make_unique<TStatWindow>(&window);
        // The series read the demo; the window has another folder open since,
        // which a replay must not read.
        stats->RunsTable->SetRunScenario(TScenarioFile(kDemo, "war.ini"));
    }
    ~RunTableTest() override {
        stats.reset();
        window.StopButtonClick();
    }
    bool Philox() const { return GetParam() == TRandomKind::Philox; }
    const TSeriesResults& Series() const { return record->Series(); }
    TRunTable& Table() const { return *stats->RunsTable; }
    std::vector<int> VisibleRuns() const {
        std::vector<int> runs;
        for (int row = 0; row < Table().Table->rowCount(); ++row)
            if (!Table().Table->isRowHidden(row)) runs.push_back(Table().RunOfRow(row).Run);
        return runs;
    }
    std::vector<int> RunsWhere(const std::function<bool(const TRunResult&)>& test) const {
        std::vector<int> runs;
        for (std::size_t i = 0; i < Series().Runs().size(); ++i)
            if (test(Series().Runs()[i])) runs.push_back(Series().FirstRunNumber() + static_cast<int>(i));
        return runs;
    }

    ModalWatcher modals;
    TMainWindow window{nullptr, KELMORA_SOURCE_DIR "/scenarios/large"};
    std::unique_ptr<TWarStatistics> record;
    std::unique_ptr<TStatWindow> stats;
};

// One row per run, in run order, each with the run's start and values.
TEST_P(RunTableTest, TheRowsAreTheRunsOfTheSeries) {
    ASSERT_NE(stats->RunsTable, nullptr);
    const auto& runs = Series().Runs();
    ASSERT_EQ(Table().Table->rowCount(), static_cast<int>(runs.size()));
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(kRuns));
    for (int row = 0; row < kRuns; ++row) {
        const TRunResult& run = runs[row];
        const TRunIdentity shown = Table().RunOfRow(row);
        EXPECT_EQ(shown.Run, Series().FirstRunNumber() + row);
        EXPECT_EQ(shown.Start, run.Start);
        const auto cell = [&](int column) { return Table().Table->item(row, column)->text(); };
        EXPECT_EQ(cell(TRunTable::kRunColumn).toInt(), shown.Run);
        const auto value = [&](int column) { return Table().Table->item(row, column)->data(Qt::UserRole).toFloat(); };
        EXPECT_EQ(value(TRunTable::kDestroyedColumn), run.DestroyedTargets);
        EXPECT_EQ(value(TRunTable::kDurationColumn), run.Duration);
        EXPECT_NEAR(cell(TRunTable::kDurationColumn).toDouble(), run.Duration, 0.0051);
        EXPECT_EQ(cell(TRunTable::kBreakthroughColumn), run.Breakthrough > 0.5f ? "да" : "нет");
        EXPECT_EQ(cell(TRunTable::kFailedColumn), run.Failed ? "да" : "");
        EXPECT_TRUE(cell(TRunTable::kStartColumn)
                        .contains(Philox() ? QString::number(kSeed) : QString::number(run.Start.State)));
    }
    // Sorted by a value, the rows follow it; the runs are all still there.
    Table().Table->sortByColumn(TRunTable::kDurationColumn, Qt::DescendingOrder);
    std::vector<float> durations;
    std::set<int> numbers;
    for (int row = 0; row < kRuns; ++row) {
        durations.push_back(Table().Table->item(row, TRunTable::kDurationColumn)->data(Qt::UserRole).toFloat());
        numbers.insert(Table().RunOfRow(row).Run);
    }
    EXPECT_TRUE(std::is_sorted(durations.rbegin(), durations.rend()));
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kRuns));
}

// The filters keep the runs they name, whatever the order of the rows.
TEST_P(RunTableTest, FiltersKeepTheRunsTheyName) {
    Table().Table->sortByColumn(TRunTable::kDestroyedColumn, Qt::AscendingOrder);
    const struct {
        TRunTable::TFilter Filter;
        std::function<bool(const TRunResult&)> Keeps;
    } cases[] = {
        {TRunTable::kBreakthroughRuns, [](const TRunResult& r) { return !r.Failed && r.Breakthrough > 0.5f; }},
        {TRunTable::kHeldRuns, [](const TRunResult& r) { return !r.Failed && r.Breakthrough <= 0.5f; }},
        {TRunTable::kFailedRuns, [](const TRunResult& r) { return r.Failed; }},
        {TRunTable::kAllRuns, [](const TRunResult&) { return true; }},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Filter);
        Table().Filter->setCurrentIndex(one.Filter);
        std::vector<int> shown = VisibleRuns();
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, RunsWhere(one.Keeps));
    }
    // The series has runs of each kind, or the cases above prove little.
    EXPECT_FALSE(RunsWhere([](const TRunResult& r) { return r.Failed; }).empty());
    EXPECT_FALSE(RunsWhere([](const TRunResult& r) { return !r.Failed && r.Breakthrough > 0.5f; }).empty());
}

// A click on a bar of the histogram of destroyed targets selects the
// completed runs with a value in that bar, and only them.
TEST_P(RunTableTest, ABarSelectsItsRuns) {
    ASSERT_NE(stats->DestroyedChart, nullptr);
    auto* bars = qobject_cast<QBarSeries*>(stats->DestroyedChart->chart()->series().first());
    ASSERT_NE(bars, nullptr);
    QBarSet* set = bars->barSets().first();
    std::size_t selected = 0;
    for (int index = 0; index < set->count(); ++index) {
        SCOPED_TRACE(index);
        Table().SetFilter(TRunTable::kFailedRuns);
        emit set->clicked(index);
        EXPECT_EQ(stats->Pages->currentWidget(), stats->RunsTable);
        std::vector<int> runs = Table().SelectedRuns();
        std::sort(runs.begin(), runs.end());
        EXPECT_EQ(static_cast<int>(runs.size()), static_cast<int>(set->at(index)));
        for (int run : runs) {
            const TRunResult& result = Series().Runs()[run - Series().FirstRunNumber()];
            EXPECT_FALSE(result.Failed);
            EXPECT_EQ(VisibleRuns().size(), static_cast<std::size_t>(kRuns));
        }
        selected += runs.size();
    }
    EXPECT_EQ(selected, RunsWhere([](const TRunResult& r) { return !r.Failed && r.RepeatOf == 0; }).size());
}

// A double click replays the run on the map: its values are the series'
// own, those of the run computed alone and those of the batch tool's
// --first-run k --runs 1. The replay shows no statistics and leaves the
// window's generator where it was.
TEST_P(RunTableTest, ADoubleClickReplaysTheRunExactly) {
    const std::vector<int> completed = RunsWhere([](const TRunResult& r) { return !r.Failed; });
    ASSERT_GE(completed.size(), 3u);
    const int run = completed[2];
    const TRunResult& expected = Series().Runs()[run - Series().FirstRunNumber()];
    const std::int32_t generatorBefore = TRun::Current().Random.State;
    Table().Table->sortByColumn(TRunTable::kDurationColumn, Qt::AscendingOrder);
    int row = 0;
    while (Table().RunOfRow(row).Run != run) ++row;

    emit Table().Table->cellDoubleClicked(row, TRunTable::kDurationColumn);
    EXPECT_TRUE(window.IsRunning());
    ASSERT_TRUE(WaitUntil([&] { return !window.IsRunning(); }, 60000));
    ASSERT_NE(window.LastRunRecord(), nullptr);
    const TRunRecord& replayed = *window.LastRunRecord();
    EXPECT_EQ(replayed.Error, "");
    EXPECT_EQ(replayed.Start, expected.Start);
    EXPECT_EQ(ValuesOf(replayed), ValuesOf(expected));
    EXPECT_TRUE(modals.Titles.empty());
    EXPECT_EQ(TRun::Current().Random.State, generatorBefore);
    ASSERT_TRUE(window.ShownRun().has_value());
    EXPECT_EQ(window.ShownRun()->Run, run);

    TRunSettings settings;
    settings.Scenario = TScenarioFile(kDemo, "war.ini");
    TRunReplay alone(settings, TRunIdentity{run, expected.Start}, nullptr);
    alone.Runner().SetWorkerFactory([] { return std::make_unique<TWarThread>(); });
    alone.RunAll();
    ASSERT_NE(alone.Runner().LastRecord(), nullptr);
    EXPECT_EQ(ValuesOf(*alone.Runner().LastRecord()), ValuesOf(expected));
    EXPECT_EQ(BatchToolRun(expected.Start, run), ValuesOf(expected));
}

INSTANTIATE_TEST_SUITE_P(Generators, RunTableTest, ::testing::Values(TRandomKind::Classic, TRandomKind::Philox),
                         [](const auto& info) { return info.param == TRandomKind::Classic ? "Classic" : "Philox"; });

}  // namespace

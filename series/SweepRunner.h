// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/WarStatistics.h"
#include "scenario/Overrides.h"
#include "series/SeriesRunner.h"
#include "stats/SweepTable.h"

// A parameter study: the same series run once per variant of the scenario,
// every variant on the counter-based generator with one seed, so that run r
// of every variant starts from the same random stream and the variants can
// be compared run by run.

// One swept key and its values, as "SECTION.KEY=V1,V2,..." gives them.
struct TSweepAxis {
    std::string Section;
    std::string Key;
    std::vector<std::string> Values;

    // The value's override, "SECTION.KEY=VALUE".
    TScenarioOverride At(std::size_t value) const { return {Section, Key, Values[value]}; }
};

// Reads "SECTION.KEY=V1,V2,...". False, with the reason in error, for text
// that is not an override, or an empty value or list.
bool ParseSweepAxis(const std::string& text, TSweepAxis& axis, std::string& error);

// One variant: the fixed overrides followed by one value of every axis.
struct TSweepVariant {
    TScenarioOverrides Overrides;
    // The texts of the overrides, in order.
    std::vector<std::string> Texts() const;
};

// Every combination of the axes' values, the first axis varying slowest;
// each variant begins with the fixed overrides, so a swept value wins over a
// fixed one of the same key.
std::vector<TSweepVariant> MakeSweepVariants(const TScenarioOverrides& fixed, const std::vector<TSweepAxis>& axes);

// Checks every variant's overrides against the scenario file, each variant
// as a series would run it (CheckOverrides, with its conditions); one
// message per refused override, a message shared by several variants once.
std::vector<std::string> CheckSweepVariants(const TScenarioFile& scenario, const std::vector<TSweepVariant>& variants,
                                            unsigned maxModelTime = 0);

struct TSweepSettings {
    int FirstRun = 1;
    int RunCount = 1;
    std::uint64_t Seed = 0;  // of the counter-based generator
    TRunSettings Run;        // its Overrides are replaced per variant
    std::vector<TSweepVariant> Variants;
};

// The series of one variant (0 to Variants.size() - 1), as a TSeriesRunner
// runs it: the sweep's runs with the variant's overrides, which must outlive
// the runner, on the counter-based generator of the sweep's seed. A front
// end that drives a runner per variant (Start, chained) gets the runs the
// sweep runner gets.
TSeriesSettings VariantSeries(const TSweepSettings& settings, int variant);
std::unique_ptr<IRunGenerator> SweepGenerator(const TSweepSettings& settings);

// The comparison of the variants' finished records, in variant order, the
// first being the reference.
std::vector<TSweepRow> CompareSweep(const TSweepSettings& settings,
                                    const std::vector<std::unique_ptr<TWarStatistics>>& records);

// One run of one variant. The pairs are independent: any subset may be run
// in any order, in any process, and give the same records.
struct TSweepTask {
    int Variant = 0;  // index into the variants
    int Run = 0;      // the run's number
};

// Runs a sweep serially, or hands out its tasks to a caller that spreads
// them and adds the records back (Add), each variant's in run order.
class TSweepRunner {
public:
    // Fails with std::invalid_argument for no variants or a bad run range.
    explicit TSweepRunner(TSweepSettings settings);
    ~TSweepRunner();
    TSweepRunner(const TSweepRunner&) = delete;
    TSweepRunner& operator=(const TSweepRunner&) = delete;

    const TSweepSettings& Settings() const { return settings; }
    // Variant by variant, run by run within each.
    std::vector<TSweepTask> Tasks() const;
    // Runs one task unpaced and returns its record; no record is touched.
    TRunRecord ExecuteTask(const TSweepTask& task);
    // Adds a task's record to its variant's series; records of a variant
    // may come in any order (TRunAccumulator).
    void Add(int variant, const TRunRecord& record);
    // Makes the variants' records, which Add otherwise makes at the first
    // record. A caller that adds records while a run is under way on another
    // thread calls it before the first run: a new record becomes the current
    // one, and would take the values of that run.
    void BeginAdding();
    // Every task, in order, each record added at once. OnRunEnd is told
    // after each. Cancelled when RequestCancel stopped a run, which is not
    // added: the sweep cannot be finished then.
    TSeriesRunner::TOutcome RunAll();
    // Any thread: stops the task under way and every later one, in this
    // process; their records say Stopped.
    void RequestCancel();
    std::function<void(const TSweepTask& task, const TRunRecord& record)> OnRunEnd;

    // Once every run of every variant has been added: the variants' finished
    // records, in variant order. Fails with std::logic_error before.
    std::vector<std::unique_ptr<TWarStatistics>> TakeStatistics();
    // After a cancel, the records were added in task order: the records of
    // the variants that got runs, each finished with its number of runs, the
    // last one holding the first runs of its variant only; empty when no
    // run was added.
    std::vector<std::unique_ptr<TWarStatistics>> TakePartialStatistics();

private:
    TSweepSettings settings;
    // Per variant: a runner that executes its runs alone, and the record
    // its runs are added to.
    std::vector<std::unique_ptr<TSeriesRunner>> runners;
    std::vector<std::unique_ptr<TWarStatistics>> records;
    std::vector<std::unique_ptr<TRunAccumulator>> accumulators;
};

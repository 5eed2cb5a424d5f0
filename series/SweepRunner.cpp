// SPDX-License-Identifier: GPL-3.0-or-later
#include "series/SweepRunner.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

#include "core/Dispatcher.h"
#include "scenario/OverrideCheck.h"

bool ParseSweepAxis(const std::string& text, TSweepAxis& axis, std::string& error) {
    TScenarioOverride whole;
    if (!ParseOverride(text, whole, error)) return false;
    TSweepAxis parsed{whole.Section, whole.Key, {}};
    // Each value is read as an override of its own, so that it meets the
    // same rules as one given with --set.
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = whole.Value.find(',', begin);
        const std::string value = whole.Value.substr(begin, comma == std::string::npos ? comma : comma - begin);
        TScenarioOverride item;
        if (value.empty() || !ParseOverride(whole.Section + "." + whole.Key + "=" + value, item, error)) {
            error = whole.Section + "." + whole.Key + ": empty value in the list '" + whole.Value + "'";
            return false;
        }
        parsed.Values.push_back(item.Value);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    axis = std::move(parsed);
    return true;
}

std::vector<std::string> TSweepVariant::Texts() const {
    std::vector<std::string> texts;
    for (const TScenarioOverride& item : Overrides.Items()) texts.push_back(item.Text());
    return texts;
}

std::vector<TSweepVariant> MakeSweepVariants(const TScenarioOverrides& fixed, const std::vector<TSweepAxis>& axes) {
    std::vector<TSweepVariant> variants(1, TSweepVariant{fixed});
    // Each axis multiplies the variants so far, its values inside theirs:
    // the first axis ends up varying slowest.
    for (const TSweepAxis& axis : axes) {
        std::vector<TSweepVariant> next;
        for (const TSweepVariant& variant : variants)
            for (std::size_t value = 0; value < axis.Values.size(); ++value) {
                next.push_back(variant);
                next.back().Overrides.Add(axis.At(value));
            }
        variants = std::move(next);
    }
    return variants;
}

std::vector<std::string> CheckSweepVariants(const TScenarioFile& scenario, const std::vector<TSweepVariant>& variants,
                                            unsigned maxModelTime) {
    std::vector<std::string> messages;
    for (const TSweepVariant& variant : variants)
        for (const std::string& error : CheckOverrides(scenario, variant.Overrides, maxModelTime))
            if (std::find(messages.begin(), messages.end(), error) == messages.end()) messages.push_back(error);
    return messages;
}

TSeriesSettings VariantSeries(const TSweepSettings& settings, int variant) {
    TSeriesSettings series;
    series.FirstRun = settings.FirstRun;
    series.RunCount = settings.RunCount;
    series.Run = settings.Run;
    series.Run.Overrides = &settings.Variants.at(variant).Overrides;
    return series;
}

std::unique_ptr<IRunGenerator> SweepGenerator(const TSweepSettings& settings) {
    return std::make_unique<TCounterGenerator>(settings.Seed);
}

std::vector<TSweepRow> CompareSweep(const TSweepSettings& settings,
                                    const std::vector<std::unique_ptr<TWarStatistics>>& records) {
    std::vector<TVariantRuns> runs;
    for (std::size_t i = 0; i < records.size(); ++i)
        runs.push_back(VariantRunsOf(records[i]->Series(), SweepSettingsText(settings.Variants.at(i).Texts())));
    return CompareVariants(runs);
}

TSweepRunner::TSweepRunner(TSweepSettings settings_) : settings(std::move(settings_)) {
    if (settings.Variants.empty()) throw std::invalid_argument("sweep: no variants");
    // Each runner's constructor checks the run range.
    for (int variant = 0; variant < static_cast<int>(settings.Variants.size()); ++variant)
        runners.push_back(std::make_unique<TSeriesRunner>(VariantSeries(settings, variant), SweepGenerator(settings)));
}

TSweepRunner::~TSweepRunner() = default;

std::vector<TSweepTask> TSweepRunner::Tasks() const {
    std::vector<TSweepTask> tasks;
    for (int variant = 0; variant < static_cast<int>(settings.Variants.size()); ++variant)
        for (int i = 0; i < settings.RunCount; ++i) tasks.push_back({variant, settings.FirstRun + i});
    return tasks;
}

TRunRecord TSweepRunner::ExecuteTask(const TSweepTask& task) {
    if (task.Variant < 0 || task.Variant >= static_cast<int>(runners.size()))
        throw std::invalid_argument("sweep: no variant " + std::to_string(task.Variant));
    // Unpaced, as every variant's series is (VariantSeries).
    return runners[task.Variant]->ExecuteRun(task.Run);
}

void TSweepRunner::Add(int variant, const TRunRecord& record) {
    // Made on the first record, not before, unless asked for: a new record
    // becomes the current one, and none may be current while a run is under
    // way.
    BeginAdding();
    accumulators.at(variant)->Add(record);
}

void TSweepRunner::BeginAdding() {
    if (!records.empty()) return;
    for (std::size_t i = 0; i < settings.Variants.size(); ++i) {
        records.push_back(std::make_unique<TWarStatistics>());
        accumulators.push_back(std::make_unique<TRunAccumulator>(*records.back(), settings.FirstRun));
    }
    WarStatistics.store(nullptr);
}

TSeriesRunner::TOutcome TSweepRunner::RunAll() {
    for (const TSweepTask& task : Tasks()) {
        const TRunRecord record = ExecuteTask(task);
        if (record.Stopped) return TSeriesRunner::TOutcome::Cancelled;
        Add(task.Variant, record);
        if (OnRunEnd) OnRunEnd(task, record);
    }
    return TSeriesRunner::TOutcome::Finished;
}

void TSweepRunner::RequestCancel() {
    for (const auto& runner : runners) runner->RequestCancel();
}

std::vector<std::unique_ptr<TWarStatistics>> TSweepRunner::TakeStatistics() {
    for (const auto& accumulator : accumulators)
        if (accumulator->NextRun() != settings.FirstRun + settings.RunCount || accumulator->Waiting() > 0)
            throw std::logic_error("sweep: a variant is missing runs");
    if (records.empty()) throw std::logic_error("sweep: no runs added");
    for (auto& record : records) record->Finish(CompletedRuns(record->Series()));
    accumulators.clear();
    return std::move(records);
}

std::vector<std::unique_ptr<TWarStatistics>> TSweepRunner::TakePartialStatistics() {
    std::vector<std::unique_ptr<TWarStatistics>> taken;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (accumulators[i]->NextRun() == settings.FirstRun) break;
        records[i]->Finish(CompletedRuns(records[i]->Series()));
        taken.push_back(std::move(records[i]));
    }
    accumulators.clear();
    records.clear();
    return taken;
}

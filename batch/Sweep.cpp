// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/Sweep.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <memory>

#include "batch/Exit.h"
#include "batch/Interrupt.h"
#include "batch/Jobs.h"
#include "batch/OutputCheck.h"
#include "batch/Progress.h"
#include "core/Encoding.h"
#include "core/Log.h"
#include "series/SweepRunner.h"
#include "series/ThreadedSeries.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "stats/SweepTable.h"

namespace {

// A key swept twice would have its later value win in every variant, the
// variants then labelled with values they did not use; a value given twice
// in one list makes two variants that are one. False with the messages
// printed.
bool AxesDistinct(const std::vector<TSweepAxis>& axes) {
    bool good = true;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        const std::string key = axes[i].Section + "." + axes[i].Key;
        for (std::size_t j = 0; j < i; ++j)
            if (axes[j].Section == axes[i].Section && axes[j].Key == axes[i].Key) {
                good = Fail("--sweep " + DisplayText(key) + " is swept twice: give all its values in one --sweep") ==
                       kExitClean;
                break;
            }
        const std::vector<std::string>& values = axes[i].Values;
        for (std::size_t v = 0; v < values.size(); ++v)
            if (std::find(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(v), values[v]) !=
                values.begin() + static_cast<std::ptrdiff_t>(v)) {
                good = Fail("--sweep " + DisplayText(key) + ": the value " + DisplayText(values[v]) +
                            " is given twice") == kExitClean;
                break;
            }
    }
    return good;
}

// The fixed overrides and the axes as the sweep's variants; every variant
// is checked against the scenario before any run, so that a bad value of a
// later variant does not end the tool after the first variants ran. False
// with the messages printed when something is refused.
bool MakeVariants(const TCommandLineOptions& options, std::vector<TSweepAxis>& axes,
                  std::vector<TSweepVariant>& variants) {
    bool good = true;
    TScenarioOverrides fixed;
    for (const std::string& text : options.Overrides) {
        TScenarioOverride item;
        std::string error;
        if (ParseOverride(text, item, error)) {
            fixed.Add(std::move(item));
        } else {
            Fail("--set " + DisplayText(error));
            good = false;
        }
    }
    for (const std::string& text : options.Sweeps) {
        TSweepAxis axis;
        std::string error;
        if (ParseSweepAxis(text, axis, error)) {
            axes.push_back(std::move(axis));
        } else {
            Fail("--sweep " + DisplayText(error));
            good = false;
        }
    }
    if (!good || !AxesDistinct(axes)) return false;
    variants = MakeSweepVariants(fixed, axes);
    for (const std::string& error : CheckSweepVariants(ScenarioOf(options), variants, options.MaxModelTime)) {
        Fail("--sweep " + DisplayText(error));
        good = false;
    }
    return good;
}

// The header of the per-run table: what every variant shares, then each
// variant's own settings.
std::vector<std::string> CsvComments(const TCommandLineOptions& options, const std::vector<TSweepVariant>& variants) {
    std::vector<std::string> comments;
    for (const std::string& text : options.Overrides) comments.push_back("override: " + DisplayText(text));
    for (const std::string& text : options.Sweeps) comments.push_back("sweep: " + DisplayText(text));
    for (std::size_t i = 0; i < variants.size(); ++i)
        comments.push_back("variant " + std::to_string(i + 1) + ": " + SweepSettingsText(variants[i].Texts()));
    return comments;
}

// A failed run's message, then the progress.
void ShowProgress(const TSweepTask& task, const TRunRecord& record, int done, TProgressLine& progress) {
    if (record.Failed) {
        progress.Clear();
        std::cerr << "kelmora-batch: variant " << task.Variant + 1 << ", run " << record.Run << ": "
                  << DisplayText(WithPlace(record.Error, record.Place)) << '\n';
    }
    progress.Done(done);
}

// Ctrl-C stopped the sweep: its variants are compared run against run, so
// the variants it did not finish leave nothing to compare, and nothing is
// reported or written but the run log.
int SweepInterrupted(int runsAdded, const TSweepSettings& settings, const std::string& logError) {
    const int runs = static_cast<int>(settings.Variants.size()) * settings.RunCount;
    Fail("the sweep was interrupted after " + std::to_string(runsAdded) + " of " + std::to_string(runs) +
         " runs: no report");
    return logError.empty() ? TInterruptWatcher::kExitStatus : FailWrite(logError);
}

// The first variant's report, the comparison and the files asked for; a
// lost output is reported as by a plain series.
int ReportSweep(const TCommandLineOptions& options, TSweepRunner& sweep, const std::string& logError) {
    const std::vector<std::unique_ptr<TWarStatistics>> records = sweep.TakeStatistics();
    const std::vector<TSweepVariant>& variants = sweep.Settings().Variants;

    // The first variant is reported as a plain series with its overrides.
    int failed = 0;
    std::vector<const TSeriesResults*> series;
    for (const auto& record : records) {
        for (const TRunResult& run : record->Series().Runs()) failed += run.Failed ? 1 : 0;
        series.push_back(&record->Series());
    }
    for (const std::string& text : variants.front().Texts()) std::cout << "Override: " << DisplayText(text) << '\n';
    const TWarStatistics& first = *records.front();
    const bool noneCompleted = NoRunCompleted(first.Series());
    if (noneCompleted)
        std::cout << FormatNoRunCompleted(first.Series());
    else
        std::cout << FormatFailedRuns(first.Series()) << FormatReportUtf8(first) << '\n'
                  << FormatConfidenceSummary(first.Series());
    std::cout << "Generator: philox, seed " << options.CounterSeed() << ", runs " << options.FirstRun << " to "
              << options.FirstRun + options.Runs - 1 << " of each of " << variants.size() << " variants\n\n";
    const std::vector<TSweepRow> rows = CompareSweep(sweep.Settings(), records);
    std::cout << FormatSweepTable(rows);
    const bool reported = CheckStandardOutput() == kExitClean;

    int status = failed > 0 ? kExitRunFailed : kExitClean;
    std::string error;
    if (!logError.empty()) status = FailWrite(logError);
    if (!noneCompleted && !options.ReportFile.empty() && !WriteReport(options.ReportFile, first, &error))
        status = FailWrite(error);
    if (!options.CsvFile.empty() &&
        !WriteSeriesCsv(options.CsvFile, series, CsvComments(options, variants), true, &error))
        status = FailWrite(error);
    if (!options.SweepCsvFile.empty() && !WriteSweepCsv(options.SweepCsvFile, rows, &error)) status = FailWrite(error);
    if (!reported) status = kExitRunFailed;
    return status;
}
}  // namespace

int RunSweep(TCommandLineOptions& options, TMpiJob* job) {
    std::vector<TSweepAxis> axes;
    TSweepSettings settings;
    // Checked before the log is opened: each check loads the scenario once.
    if (!MakeVariants(options, axes, settings.Variants)) return kExitUsage;
    if (job && !job->Prepare(options, {})) return kExitUsage;
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'");
    }
    settings.FirstRun = options.FirstRun;
    settings.RunCount = options.Runs;
    settings.Seed = options.CounterSeed();
    settings.Run.Scenario = ScenarioOf(options);
    settings.Run.MaxModelTime = options.MaxModelTime;
    settings.Run.Watched = false;
    TSweepRunner sweep(settings);
    const long long runs = static_cast<long long>(settings.Variants.size()) * settings.RunCount;
    TProgressLine progress(static_cast<int>(std::min<long long>(runs, INT_MAX)),
                           !options.Quiet && isatty(STDERR_FILENO));
    int runsAdded = 0;
    sweep.OnRunEnd = [&](const TSweepTask& task, const TRunRecord& record) {
        ++runsAdded;
        ShowProgress(task, record, runsAdded, progress);
    };
    if (job && runs > INT_MAX) {
        if (job->Rank() == 0) Fail("--sweep: too many runs in all to hand out over processes");
        return kExitUsage;
    }
    const int threads = runs > INT_MAX ? 1 : ThreadsFor(options, runs);
    TRunningThreads parallel;
    // Ctrl-C abandons the runs under way and starts no other.
    TInterruptWatcher interrupt([&sweep, &parallel] {
        sweep.RequestCancel();
        parallel.Cancel();
    });
    std::string logError;
    TSeriesRunner::TOutcome outcome;
    try {
        if (job)
            outcome = job->RunSweep(sweep, threads, parallel);
        else
            outcome = threads > 1 ? RunSweepOnThreads(sweep, threads, parallel) : sweep.RunAll();
    } catch (const std::exception& error) {
        CloseRunLog(options.LogFile);
        return Fail(std::string("the sweep stopped before its end: ") + DisplayText(error.what()));
    }
    logError = CloseRunLog(options.LogFile);
    progress.Clear();
    const bool finished = outcome == TSeriesRunner::TOutcome::Finished;
    // Every process but the first only computes: the first one reports.
    if (job && job->Rank() != 0) return finished ? kExitClean : TInterruptWatcher::kExitStatus;
    if (!finished) {
        // Under MPI the run stopped may be another process's, which had
        // the signal first: the launcher passes it to every process.
        if (!job && !TInterruptWatcher::Interrupted()) return Fail("the sweep stopped before its end");
        return SweepInterrupted(runsAdded, sweep.Settings(), logError);
    }
    return ReportSweep(options, sweep, logError);
}

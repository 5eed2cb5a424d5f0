// kelmora-batch: runs war.ini a number of times without pacing and prints
// the statistics report. A front end, like the windows: POSIX calls are
// allowed here.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>

#include "batch/EventTrace.h"
#include "batch/Options.h"
#include "batch/RepeatWarning.h"
#include "core/Encoding.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/WarStatistics.h"
#include "series/SeriesRunner.h"
#include "scenario/OverrideCheck.h"
#include "scenario/Overrides.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"

namespace {
namespace fs = std::filesystem;

constexpr int kExitClean = 0;
constexpr int kExitRunFailed = 1;
constexpr int kExitUsage = 2;

int Fail(const std::string& message) {
    std::cerr << "kelmora-batch: " << message << '\n';
    return kExitUsage;
}

// File names on the command line are relative to where the tool started,
// not to DIR.
void MakeAbsolute(std::string& path) {
    if (!path.empty()) path = fs::absolute(path).string();
}

void ShowProgress(int run, int runs, bool enabled) {
    if (!enabled) return;
    std::fprintf(stderr, "\rrun %d of %d", run, runs);
    if (run == runs) std::fputc('\n', stderr);
    std::fflush(stderr);
}

// A failed run's message, then the progress.
void ReportRun(const TRunRecord& record, const TBatchOptions& options, bool progress) {
    if (record.Failed) {
        // The carriage return overwrites a shorter progress line.
        std::cerr << (progress ? "\r" : "") << "kelmora-batch: run " << record.Run << ": "
                  << DisplayText(record.Error) << '\n';
    }
    ShowProgress(record.Run - options.FirstRun + 1, options.Runs, progress);
}

// The classic sequence goes on from run to run (from --seed, if given); the
// counter-based one places every run from the seed and its number alone.
std::unique_ptr<IRunGenerator> MakeGenerator(const TBatchOptions& options) {
    if (options.Generator == TRandomKind::Philox) return std::make_unique<TCounterGenerator>(options.CounterSeed());
    if (options.Seed) return std::make_unique<TChainedGenerator>(static_cast<std::int32_t>(*options.Seed));
    return std::make_unique<TChainedGenerator>();
}

// How to go on with the series after this call.
std::string ContinuationLine(const TBatchOptions& options) {
    if (options.Generator == TRandomKind::Classic)
        return "Final generator state: " + std::to_string(GetRandomState()) + " (continue the series with --seed " +
               std::to_string(GetRandomState()) + ")";
    const std::string seed = std::to_string(options.CounterSeed());
    const int last = options.FirstRun + options.Runs - 1;
    return "Generator: philox, seed " + seed + ", runs " + std::to_string(options.FirstRun) + " to " +
           std::to_string(last) + " (continue the series with --rng philox --seed " + seed + " --first-run " +
           std::to_string(last + 1) + ")";
}

// The --set texts as overrides, checked against war.ini in the working
// directory; null with the messages printed when one is refused.
std::shared_ptr<const TScenarioOverrides> ReadOverrides(const std::vector<std::string>& texts) {
    auto overrides = std::make_shared<TScenarioOverrides>();
    bool good = true;
    for (const std::string& text : texts) {
        TScenarioOverride item;
        std::string error;
        if (ParseOverride(text, item, error)) {
            overrides->Add(std::move(item));
        } else {
            Fail("--set " + DisplayText(error));
            good = false;
        }
    }
    if (!good) return nullptr;
    const std::vector<std::string> errors = CheckOverrides("war.ini", *overrides);
    for (const std::string& error : errors) Fail("--set " + DisplayText(error));
    return errors.empty() ? overrides : nullptr;
}

int Run(TBatchOptions options) {
    MakeAbsolute(options.LogFile);
    MakeAbsolute(options.ReportFile);
    MakeAbsolute(options.TraceFile);
    MakeAbsolute(options.CsvFile);
    if (!options.Dir.empty()) {
        std::error_code error;
        fs::current_path(options.Dir, error);
        if (error) return Fail("cannot work in '" + options.Dir + "': " + error.message());
    }
    // Checked before the log is opened: the check loads the scenario once.
    std::shared_ptr<const TScenarioOverrides> overrides;
    if (!options.Overrides.empty()) {
        overrides = ReadOverrides(options.Overrides);
        if (!overrides) return kExitUsage;
    }
    std::unique_ptr<TEventTrace> trace;
    if (!options.TraceFile.empty()) {
        trace = std::make_unique<TEventTrace>();
        if (!trace->Open(options.TraceFile)) return Fail(trace->Error());
    }
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'");
    }

    TSeriesSettings settings;
    settings.FirstRun = options.FirstRun;
    settings.RunCount = options.Runs;
    settings.Run.Tracer = trace.get();
    settings.Run.Overrides = overrides.get();
    TSeriesRunner runner(settings, MakeGenerator(options));
    const bool progress = options.Runs > 1 && isatty(STDERR_FILENO);
    runner.OnRunStart = [&trace](int run) {
        if (trace) trace->BeginRun(run);
    };
    TRepeatWarning repeatWarning(options.FirstRun, options.Runs);
    runner.OnRunEnd = [&](const TRunRecord& record) {
        repeatWarning.Tell(record, progress);
        ReportRun(record, options, progress);
    };
    const TSeriesRunner::TOutcome outcome = runner.RunAll();
    CloseLog();
    if (outcome != TSeriesRunner::TOutcome::Finished) return Fail("the series stopped before its end");
    const std::unique_ptr<TWarStatistics> record = runner.TakeStatistics();
    const TWarStatistics& statistics = *record;
    const int failed = runner.FailedRuns();
    if (overrides)
        for (const TScenarioOverride& item : overrides->Items())
            std::cout << "Override: " << DisplayText(item.Text()) << '\n';
    std::cout << FormatReportUtf8(statistics) << '\n'
              << FormatConfidenceSummary(statistics.Series()) << ContinuationLine(options) << '\n'
              << std::flush;

    int status = failed > 0 ? kExitRunFailed : kExitClean;
    std::string error;
    if (trace && !trace->Close()) status = Fail(trace->Error());
    if (!options.ReportFile.empty() && !WriteReport(options.ReportFile, statistics, &error)) status = Fail(error);
    if (!options.CsvFile.empty() && !WriteSeriesCsv(options.CsvFile, statistics.Series(), &error))
        status = Fail(error);
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    TBatchOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::cerr << "kelmora-batch: " << error << '\n' << UsageLine() << '\n';
        return kExitUsage;
    }
    if (options.Help) {
        std::cout << HelpText();
        return kExitClean;
    }
    if (options.Version) {
        std::cout << "kelmora-batch " << KELMORA_VERSION << '\n';
        return kExitClean;
    }
    return Run(std::move(options));
}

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
#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/Warthread.h"
#include "scenario/OverrideCheck.h"
#include "scenario/Overrides.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "stats/WarStatistics.h"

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

// One run on its own worker thread; the message of the failure that ended
// it, or empty.
std::string RunOnce(int run, TEventTrace* trace, TSeriesResults& series,
                    const std::shared_ptr<const TScenarioOverrides>& overrides) {
    if (trace) trace->BeginRun(run);
    TWarThread thread(true, nullptr, nullptr);
    thread.SetTracer(trace);
    thread.SetOverrides(overrides);
    series.BeginRun(GetRandomState());
    thread.Resume();
    thread.WaitFor();
    series.EndRun(!thread.GetError().empty());
    return thread.GetError();
}

// Runs the series into the current record; returns how many runs failed.
int RunSeries(int runs, TEventTrace* trace, TSeriesResults& series,
              const std::shared_ptr<const TScenarioOverrides>& overrides) {
    const bool progress = runs > 1 && isatty(STDERR_FILENO);
    const int savedTimeScale = TimeScale.exchange(0);
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        const std::string error = RunOnce(run, trace, series, overrides);
        if (!error.empty()) {
            ++failed;
            // The carriage return overwrites a shorter progress line.
            std::cerr << (progress ? "\r" : "") << "kelmora-batch: run " << run << ": " << DisplayText(error)
                      << '\n';
        }
        ShowProgress(run, runs, progress);
    }
    TimeScale = savedTimeScale;
    return failed;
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
        if (!trace->Open(options.TraceFile)) return Fail("cannot write '" + options.TraceFile + "'");
    }
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'");
    }

    if (options.Seed >= 0) SetRandomState(options.Seed);
    TWarStatistics statistics;
    const int failed = RunSeries(options.Runs, trace.get(), statistics.Series(), overrides);
    CloseLog();
    statistics.Finish(options.Runs);
    if (overrides)
        for (const TScenarioOverride& item : overrides->Items())
            std::cout << "Override: " << DisplayText(item.Text()) << '\n';
    std::cout << FormatReportUtf8(statistics) << '\n'
              << FormatConfidenceSummary(statistics.Series()) << "Final generator state: " << GetRandomState()
              << " (continue the series with --seed " << GetRandomState() << ")\n"
              << std::flush;

    int status = failed > 0 ? kExitRunFailed : kExitClean;
    if (trace && !trace->Close()) status = Fail("cannot write '" + options.TraceFile + "'");
    if (!options.ReportFile.empty() && !WriteReport(options.ReportFile, statistics))
        status = Fail("cannot write '" + options.ReportFile + "'");
    if (!options.CsvFile.empty() && !WriteSeriesCsv(options.CsvFile, statistics.Series()))
        status = Fail("cannot write '" + options.CsvFile + "'");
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
        std::cout << UsageLine() << "\n\n" << HelpText();
        return kExitClean;
    }
    if (options.Version) {
        std::cout << "kelmora-batch " << KELMORA_VERSION << '\n';
        return kExitClean;
    }
    return Run(std::move(options));
}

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
std::string RunOnce(int run, TEventTrace* trace, TSeriesResults& series) {
    if (trace) trace->BeginRun(run);
    TWarThread thread(true, nullptr, nullptr);
    thread.SetTracer(trace);
    series.BeginRun(CurrentRandomStart());
    thread.Resume();
    thread.WaitFor();
    series.EndRun(!thread.GetError().empty());
    return thread.GetError();
}

// Runs the series into the current record; returns how many runs failed.
// The counter-based generator starts each run at draw 0 of its own number,
// so run k is the same whichever runs come before it.
int RunSeries(const TBatchOptions& options, TEventTrace* trace, TSeriesResults& series) {
    const bool progress = options.Runs > 1 && isatty(STDERR_FILENO);
    const bool counterBased = options.Generator == TRandomKind::Philox;
    const int savedTimeScale = TimeScale.exchange(0);
    series.NumberRunsFrom(options.FirstRun);
    int failed = 0;
    for (int i = 1; i <= options.Runs; ++i) {
        const int run = options.FirstRun + i - 1;
        if (counterBased) PositionCounterGenerator(options.CounterSeed(), static_cast<std::uint64_t>(run));
        const std::string error = RunOnce(run, trace, series);
        if (!error.empty()) {
            ++failed;
            // The carriage return overwrites a shorter progress line.
            std::cerr << (progress ? "\r" : "") << "kelmora-batch: run " << run << ": " << DisplayText(error)
                      << '\n';
        }
        ShowProgress(i, options.Runs, progress);
    }
    TimeScale = savedTimeScale;
    return failed;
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
    std::unique_ptr<TEventTrace> trace;
    if (!options.TraceFile.empty()) {
        trace = std::make_unique<TEventTrace>();
        if (!trace->Open(options.TraceFile)) return Fail("cannot write '" + options.TraceFile + "'");
    }
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'");
    }

    SelectRandomGenerator(options.Generator);
    if (options.Generator == TRandomKind::Classic && options.Seed)
        SetRandomState(static_cast<std::int32_t>(*options.Seed));
    TWarStatistics statistics;
    const int failed = RunSeries(options, trace.get(), statistics.Series());
    CloseLog();
    statistics.Finish(options.Runs);
    std::cout << FormatReportUtf8(statistics) << '\n'
              << FormatConfidenceSummary(statistics.Series()) << ContinuationLine(options) << '\n'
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
        std::cout << HelpText();
        return kExitClean;
    }
    if (options.Version) {
        std::cout << "kelmora-batch " << KELMORA_VERSION << '\n';
        return kExitClean;
    }
    return Run(std::move(options));
}

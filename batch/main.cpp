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
    series.BeginRun(GetRandomState());
    thread.Resume();
    thread.WaitFor();
    series.EndRun(!thread.GetError().empty());
    return thread.GetError();
}

// Runs the series into the current record; returns how many runs failed.
int RunSeries(int runs, TEventTrace* trace, TSeriesResults& series) {
    const bool progress = runs > 1 && isatty(STDERR_FILENO);
    const int savedTimeScale = TimeScale.exchange(0);
    int failed = 0;
    for (int run = 1; run <= runs; ++run) {
        const std::string error = RunOnce(run, trace, series);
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
        if (!trace->Open(options.TraceFile)) return Fail(trace->Error());
    }
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'");
    }

    if (options.Seed >= 0) SetRandomState(options.Seed);
    TWarStatistics statistics;
    const int failed = RunSeries(options.Runs, trace.get(), statistics.Series());
    CloseLog();
    statistics.Finish(options.Runs);
    std::cout << FormatReportUtf8(statistics) << '\n'
              << FormatConfidenceSummary(statistics.Series()) << "Final generator state: " << GetRandomState()
              << " (continue the series with --seed " << GetRandomState() << ")\n"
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
        std::cout << UsageLine() << "\n\n" << HelpText();
        return kExitClean;
    }
    if (options.Version) {
        std::cout << "kelmora-batch " << KELMORA_VERSION << '\n';
        return kExitClean;
    }
    return Run(std::move(options));
}

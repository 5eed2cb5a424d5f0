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
#include "core/Encoding.h"
#include "core/Log.h"
#include "core/Random.h"
#include "series/SeriesRunner.h"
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

// A failed run's message, then the progress.
void ReportRun(const TRunRecord& record, int runs, bool progress) {
    if (record.Failed) {
        // The carriage return overwrites a shorter progress line.
        std::cerr << (progress ? "\r" : "") << "kelmora-batch: run " << record.Run << ": "
                  << DisplayText(record.Error) << '\n';
    }
    ShowProgress(record.Run, runs, progress);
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

    TSeriesSettings settings;
    settings.RunCount = options.Runs;
    settings.Run.Tracer = trace.get();
    TSeriesRunner runner(settings, options.Seed >= 0 ? std::make_unique<TChainedGenerator>(options.Seed)
                                                     : std::make_unique<TChainedGenerator>());
    const bool progress = options.Runs > 1 && isatty(STDERR_FILENO);
    runner.OnRunStart = [&trace](int run) {
        if (trace) trace->BeginRun(run);
    };
    runner.OnRunEnd = [&](const TRunRecord& record) { ReportRun(record, options.Runs, progress); };
    const TSeriesRunner::TOutcome outcome = runner.RunAll();
    CloseLog();
    if (outcome != TSeriesRunner::TOutcome::Finished) return Fail("the series stopped before its end");
    const std::unique_ptr<TWarStatistics> record = runner.TakeStatistics();
    const TWarStatistics& statistics = *record;
    const int failed = runner.FailedRuns();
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

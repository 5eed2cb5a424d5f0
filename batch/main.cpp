// SPDX-License-Identifier: GPL-3.0-or-later
// kelmora-batch: runs war.ini a number of times without pacing and prints
// the statistics report. A front end, like the windows: POSIX calls are
// allowed here.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>

#include "batch/EventTrace.h"
#include "batch/Exit.h"
#include "batch/Interrupt.h"
#include "batch/Jobs.h"
#include "batch/MpiSeries.h"
#include "batch/Options.h"
#include "batch/OutputCheck.h"
#include "batch/PartialCsv.h"
#include "batch/Progress.h"
#include "batch/RepeatWarning.h"
#include "batch/Sweep.h"
#include "core/Encoding.h"
#include "core/Failure.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/WarStatistics.h"
#include "scenario/Ini.h"
#include "scenario/Loader.h"
#include "scenario/OverrideCheck.h"
#include "scenario/Overrides.h"
#include "series/SeriesRunner.h"
#include "series/ThreadedSeries.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"

namespace {
namespace fs = std::filesystem;

// The files war.ini reads, itself and its includes, as far as it can be
// read: the outputs must not overwrite them. A scenario that cannot be read
// fails its runs with the reason.
std::vector<std::string> ScenarioFiles(const TCommandLineOptions& options) {
    const TScenarioFile scenario = ScenarioOf(options);
    Ini::TIniFile ini;
    try {
        ini.Read(scenario);
    } catch (...) {
    }
    std::vector<std::string> files = ini.FilesRead();
    if (files.empty()) files.push_back(scenario.Resolve(scenario.Name));
    return files;
}

// Every output, checked before the first run; false with the messages
// printed when one cannot be written.
bool OutputsWritable(const TCommandLineOptions& options) {
    const std::pair<const char*, const std::string*> outputs[] = {{"--log", &options.LogFile},
                                                                  {"--report", &options.ReportFile},
                                                                  {"--trace", &options.TraceFile},
                                                                  {"--csv", &options.CsvFile},
                                                                  {"--sweep-csv", &options.SweepCsvFile}};
    bool good = true;
    std::vector<TNamedOutput> given;
    for (const auto& [option, path] : outputs) {
        if (path->empty()) continue;
        given.emplace_back(option, *path);
        const std::string refusal = CheckOutputPath(option, *path);
        if (!refusal.empty()) good = Fail(refusal) == kExitClean;
    }
    if (given.empty()) return good;
    for (const std::string& clash : CheckOutputClashes(given, ScenarioFiles(options))) good = Fail(clash) == kExitClean;
    return good;
}

// File names on the command line are relative to where the tool started,
// not to DIR. A symbolic link is written through: the file it names.
bool MakeAbsolute(std::string& path) {
    if (path.empty()) return true;
    std::string error;
    path = ResolveOutputLink(fs::absolute(path).string(), error);
    return error.empty() || Fail(error) == kExitClean;
}

// A failed run's message, then the progress.
void ReportRun(const TRunRecord& record, const TCommandLineOptions& options, TProgressLine& progress) {
    if (record.Failed) {
        progress.Clear();
        std::cerr << "kelmora-batch: run " << record.Run << ": " << DisplayText(WithPlace(record.Error, record.Place))
                  << '\n';
    }
    progress.Done(record.Run - options.FirstRun + 1);
}

// The classic sequence goes on from run to run (from --seed, if given); the
// counter-based one places every run from the seed and its number alone.
std::unique_ptr<IRunGenerator> MakeGenerator(const TCommandLineOptions& options) {
    if (options.Generator == TRandomKind::Philox) return std::make_unique<TCounterGenerator>(options.CounterSeed());
    if (options.Seed) return std::make_unique<TChainedGenerator>(static_cast<std::int32_t>(*options.Seed));
    return std::make_unique<TChainedGenerator>();
}

// How to go on with the series after this call.
// After an interrupt the series goes on with the abandoned run: from the
// state it started at, or from the run after the last one accepted.
// The runs added to the record are counted there: under MPI the runner of
// the first process ran only some of them.
std::string ContinuationLine(const TCommandLineOptions& options, const TSeriesRunner& runner, int runsAdded) {
    const TRunRecord* abandoned = runner.LastRecord();
    if (abandoned && !abandoned->Stopped) abandoned = nullptr;
    if (options.Generator == TRandomKind::Classic) {
        const std::string state = std::to_string(abandoned ? abandoned->Start.State : GetRandomState());
        return "Final generator state: " + state + " (continue the series with --seed " + state + ")";
    }
    const std::string seed = std::to_string(options.CounterSeed());
    const int last = options.FirstRun + runsAdded - 1;
    return "Generator: philox, seed " + seed + ", runs " + std::to_string(options.FirstRun) + " to " +
           std::to_string(last) + " (continue the series with --rng philox --seed " + seed + " --first-run " +
           std::to_string(last + 1) + ")";
}

// The --set texts as overrides, checked against the scenario's war.ini; null with the messages printed when one is
// refused.
std::shared_ptr<const TScenarioOverrides> ReadOverrides(const TCommandLineOptions& options) {
    const std::vector<std::string>& texts = options.Overrides;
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
    const std::vector<std::string> errors = CheckOverrides(ScenarioOf(options), *overrides, options.MaxModelTime);
    for (const std::string& error : errors) Fail("--set " + DisplayText(error));
    return errors.empty() ? overrides : nullptr;
}

// What the scenario does that is allowed but probably not meant, once
// before the series.
void WarnAboutScenario(const TCommandLineOptions& options, const TScenarioOverrides* overrides) {
    for (const std::string& warning : ScenarioWarnings(ScenarioOf(options), overrides))
        std::cerr << "kelmora-batch: warning: " << DisplayText(warning) << '\n';
}

// The overrides as the per-run table's header comment; none without them,
// so that a plain table stays as it always was.
std::vector<std::string> OverrideComments(const TScenarioOverrides* overrides) {
    std::vector<std::string> comments;
    if (overrides)
        for (const TScenarioOverride& item : overrides->Items())
            comments.push_back("override: " + DisplayText(item.Text()));
    return comments;
}

// The series' runs on several threads (of every process, under MPI), each
// told to onRunAdded as it is added to the series' record; the record of
// the runs added (null when none was, and on every process but the first
// under MPI), and whether the series was cut short.
std::unique_ptr<TWarStatistics> RunOnThreads(
    TRunningThreads& running, const TSeriesSettings& settings, const TCommandLineOptions& options, TEventTrace* trace,
    int threads, const std::function<void(const TRunRecord&, const TWarStatistics&)>& onRunAdded, TMpiJob* job,
    bool& stopped) {
    TThreadedSeries series;
    series.Settings = settings;
    series.MakeGenerator = [&options] { return MakeGenerator(options); };
    if (trace) series.MakeRecorder = [] { return std::make_unique<TRunEventText>(); };
    series.OnRunAdded = [&](const TComputedRun& run, const TWarStatistics& record) {
        if (trace) trace->WriteRun(run.Trace);
        onRunAdded(run.Record, record);
    };
    TThreadedOutcome outcome =
        job ? job->RunSeries(series, threads, running) : RunSeriesOnThreads(series, threads, running);
    stopped = outcome.Stopped;
    return std::move(outcome.Record);
}

int FailedRunsOf(const TWarStatistics* record) {
    int failed = 0;
    if (record)
        for (const TRunResult& run : record->Series().Runs()) failed += run.Failed ? 1 : 0;
    return failed;
}

int Run(TCommandLineOptions options, TMpiJob* job) {
    for (std::string* path :
         {&options.LogFile, &options.ReportFile, &options.TraceFile, &options.CsvFile, &options.SweepCsvFile})
        if (!MakeAbsolute(*path)) return kExitUsage;
    if (!options.Dir.empty()) {
        std::error_code error;
        if (!fs::is_directory(options.Dir, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
        if (error) return Fail("cannot work in '" + options.Dir + "': " + error.message());
    }
    if (!options.Sweeps.empty()) {
        if (!OutputsWritable(options)) return kExitUsage;
        return RunSweep(options, job);
    }
    // Checked before the log is opened: the check loads the scenario once.
    std::shared_ptr<const TScenarioOverrides> overrides;
    if (!options.Overrides.empty()) {
        overrides = ReadOverrides(options);
        if (!overrides) return kExitUsage;
    }
    if (!OutputsWritable(options)) return kExitUsage;
    if (!job || job->Rank() == 0) WarnAboutScenario(options, overrides.get());
    if (job && !job->Prepare(options, OverrideComments(overrides.get()))) return kExitUsage;
    std::unique_ptr<TEventTrace> trace;
    if (!options.TraceFile.empty()) {
        trace = std::make_unique<TEventTrace>();
        if (!trace->Open(options.TraceFile)) return Fail(trace->Error());
        TInterruptWatcher::RemoveOnQuit(trace->TemporaryPath());
    }
    // The finished runs' rows, on disk as they finish, should the tool be
    // killed; an MPI job keeps its own.
    TPartialCsv partialCsv;
    bool partialKept = !job && TPartialCsv::Wanted(options.CsvFile);
    if (partialKept && !partialCsv.Open(options.CsvFile, OverrideComments(overrides.get())))
        return Fail(partialCsv.Error());
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'");
    }

    TSeriesSettings settings;
    settings.FirstRun = options.FirstRun;
    settings.RunCount = options.Runs;
    settings.Run.Scenario = ScenarioOf(options);
    settings.Run.Observer = trace.get();
    settings.Run.Overrides = overrides.get();
    settings.Run.MaxModelTime = options.MaxModelTime;
    settings.Run.Watched = false;
    TSeriesRunner runner(settings, MakeGenerator(options));
    const bool progress = options.Runs > 1 && !options.Quiet && isatty(STDERR_FILENO);
    TProgressLine progressLine(options.Runs, progress);
    const int threads = ThreadsFor(options, options.Runs);
    // The threads' runs while they go on, for the watcher's thread.
    TRunningThreads parallel;
    // Ctrl-C abandons the runs under way; a signal that came before the
    // series was active is seen when the next run starts.
    TInterruptWatcher interrupt([&runner, &parallel] {
        runner.RequestCancel();
        parallel.Cancel();
    });
    runner.OnRunStart = [&trace, &runner](int run) {
        if (TInterruptWatcher::Interrupted()) runner.RequestCancel();
        if (trace) trace->BeginRun(run);
    };
    TRepeatWarning repeatWarning(options.FirstRun, options.Runs);
    const auto runAdded = [&](const TRunRecord& record, const TWarStatistics* series) {
        if (record.RepeatOf > 0) progressLine.Clear();
        repeatWarning.Tell(record, false);
        ReportRun(record, options, progressLine);
        if (partialKept && series && !partialCsv.Update(series->Series())) {
            // The complete table is still written at the end.
            Fail(partialCsv.Error());
            partialCsv.Remove();
            partialKept = false;
        }
    };
    runner.OnRunEnd = [&](const TRunRecord& record) { runAdded(record, runner.Record()); };
    std::unique_ptr<TWarStatistics> record;
    bool interrupted = false;
    std::string logError;
    if (job || threads > 1) {
        try {
            record = RunOnThreads(
                parallel, settings, options, trace.get(), threads,
                [&](const TRunRecord& run, const TWarStatistics& series) { runAdded(run, &series); }, job, interrupted);
        } catch (...) {
            CloseRunLog(options.LogFile);
            return Fail("the series stopped before its end: " + DisplayText(CurrentFailureText()));
        }
        logError = CloseRunLog(options.LogFile);
        progressLine.Clear();
        if (job && job->Rank() != 0) return interrupted ? TInterruptWatcher::kExitStatus : kExitClean;
        // Under MPI the run stopped may be another process's, which had the
        // signal first: the launcher passes it to every process.
        if (interrupted && !job && !TInterruptWatcher::Interrupted()) return Fail("the series stopped before its end");
    } else {
        const TSeriesRunner::TOutcome outcome = runner.RunAll();
        logError = CloseRunLog(options.LogFile);
        interrupted = outcome != TSeriesRunner::TOutcome::Finished;
        if (interrupted && !TInterruptWatcher::Interrupted()) return Fail("the series stopped before its end");
        progressLine.Clear();
        record = interrupted ? runner.FinishPartial() : runner.TakeStatistics();
    }
    progressLine.Clear();
    // Only failed runs: their figures are zeros that would read as a result.
    // (Counted in the record, which also holds the runs of other processes.)
    const bool noneCompleted = record && NoRunCompleted(record->Series());
    if (overrides)
        for (const TScenarioOverride& item : overrides->Items())
            std::cout << "Override: " << DisplayText(item.Text()) << '\n';
    // On threads, or under MPI, this runner ran none of the runs.
    const std::size_t runsDone = job || threads > 1 ? (record ? record->Series().Runs().size() : 0)
                                                    : static_cast<std::size_t>(runner.RunsEnded());
    if (interrupted) std::cout << "Interrupted after " << runsDone << " of " << options.Runs << " runs\n";
    if (record && !noneCompleted) std::cout << FormatFailedRuns(record->Series());
    if (noneCompleted)
        std::cout << FormatNoRunCompleted(record->Series());
    else if (record)
        std::cout << FormatReportUtf8(*record) << '\n'
                  << FormatConfidenceSummary(record->Series())
                  << ContinuationLine(options, runner, static_cast<int>(record->Series().Runs().size())) << '\n';
    const bool reported = CheckStandardOutput() == kExitClean;

    const int failedRuns = job || threads > 1 ? FailedRunsOf(record.get()) : runner.FailedRuns();
    int status = interrupted ? TInterruptWatcher::kExitStatus : failedRuns > 0 ? kExitRunFailed : kExitClean;
    std::string error;
    if (!logError.empty()) status = FailWrite(logError);
    if (trace && !trace->Close()) status = FailWrite(trace->Error());
    TInterruptWatcher::ForgetFiles();
    if (record && !noneCompleted && !options.ReportFile.empty() && !WriteReport(options.ReportFile, *record, &error))
        status = FailWrite(error);
    // The rows of failed runs still say which runs failed and from where.
    if (record && !options.CsvFile.empty() &&
        !WriteSeriesCsv(options.CsvFile, {&record->Series()}, OverrideComments(overrides.get()), false, &error)) {
        status = FailWrite(error);
        if (partialKept) Fail("the finished runs' rows are kept in '" + partialCsv.Path() + "'");
    } else if (job) {
        job->SeriesWritten();
    } else {
        partialCsv.Remove();
    }
    if (!reported) status = kExitRunFailed;
    return status;
}
}  // namespace

int main(int argc, char** argv) {
    // A reader of standard output that has gone must not cost the files of a
    // finished series: the write fails instead, and is reported like a full
    // disk once the files are written.
    std::signal(SIGPIPE, SIG_IGN);
    TCommandLineOptions options;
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
    // Whatever escapes a stage (memory that ran out, a stream that failed,
    // a library's own failure) ends the tool with its name, never through
    // terminate.
    try {
        const std::unique_ptr<TMpiJob> job = StartMpiJob(argc, argv, error);
        if (!error.empty()) return Fail(error);
        return Run(std::move(options), job.get());
    } catch (...) {
        Fail(DisplayText(CurrentFailureText()));
        return kExitRunFailed;
    }
}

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
#include "batch/SaveScenario.h"
#include "batch/StudyCommands.h"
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
#include "scenario/Snapshot.h"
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

// The demonstration scenario beside this program's installation (a package
// moves the install prefix), else where this build installs it.
std::string InstalledDemo() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        const fs::path demo = (program.parent_path() / KELMORA_DEMO_FROM_BINDIR).lexically_normal();
        if (fs::is_regular_file(demo / "war.ini", error)) return demo.string();
    }
    return KELMORA_DEMO_DIR;
}

// A folder without war.ini (most often: the tool started with no options in
// some folder) is refused before the first run, with how to name a scenario
// and where the installed demonstration is, rather than with every run
// failing on the missing file. Empty when war.ini is there, or when only the
// runs can tell why it cannot be read.
std::string MissingScenario(const TCommandLineOptions& options) {
    const TScenarioFile scenario = ScenarioOf(options);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(scenario.Resolve(scenario.Name), error);
    if (status.type() != fs::file_type::not_found) return {};
    const std::string folder = options.Dir.empty() ? "the working directory" : "'" + options.Dir + "'";
    return "no scenario: " + folder +
           " holds no war.ini; give the scenario's folder with --dir DIR (the demonstration "
           "scenario is installed in " +
           InstalledDemo() + ")";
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
std::int32_t ContinuationState(const TSeriesRunner& runner) {
    const TRunRecord* abandoned = runner.LastRecord();
    if (abandoned && !abandoned->Stopped) abandoned = nullptr;
    return abandoned ? abandoned->Start.State : GetRandomState();
}

// The classic state is given, being known only to the series that ran.
std::string ContinuationLine(const TCommandLineOptions& options, std::int32_t classicState, int runsAdded) {
    if (options.Generator == TRandomKind::Classic) {
        const std::string state = std::to_string(classicState);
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
std::shared_ptr<const TScenarioOverrides> ReadOverrides(const TCommandLineOptions& options,
                                                        const TScenarioFile& scenario) {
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
    const std::vector<std::string> errors = CheckOverrides(scenario, *overrides, options.MaxModelTime);
    for (const std::string& error : errors) Fail("--set " + DisplayText(error));
    return errors.empty() ? overrides : nullptr;
}

// What the scenario does that is allowed but probably not meant, once
// before the series.
void WarnAboutScenario(const TScenarioFile& scenario, const TScenarioOverrides* overrides) {
    for (const std::string& warning : ScenarioWarnings(scenario, overrides))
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

// The scenario read once: every run of the series builds from the bytes read
// here, whatever happens to the files meanwhile. A scenario that cannot be
// read is left to the runs, which fail with the reader's message.
TScenarioFile StudyScenario(const TCommandLineOptions& options) {
    const TScenarioFile scenario = ScenarioOf(options);
    try {
        return TScenarioSnapshot::Bound(scenario, TScenarioSnapshot::Take(scenario));
    } catch (const TException&) {
        return scenario;
    }
}

// How a series ended, as its outputs say it.
struct TSeriesEnd {
    const TWarStatistics* Record = nullptr;
    bool Interrupted = false;
    std::size_t RunsDone = 0;
    int RunsAsked = 0;
    // The line saying how to go on; empty when not known.
    std::string Continuation;
    // Lines after the report.
    std::string Trailer;
};

// The report on standard output; false when it could not be written.
bool PrintSeries(const TSeriesEnd& end, const TScenarioOverrides* overrides) {
    const TWarStatistics* record = end.Record;
    // Only failed runs: their figures are zeros that would read as a result.
    // (Counted in the record, which also holds the runs of other processes.)
    const bool noneCompleted = record && NoRunCompleted(record->Series());
    if (overrides)
        for (const TScenarioOverride& item : overrides->Items())
            std::cout << "Override: " << DisplayText(item.Text()) << '\n';
    if (end.Interrupted) std::cout << "Interrupted after " << end.RunsDone << " of " << end.RunsAsked << " runs\n";
    if (record && !noneCompleted) std::cout << FormatFailedRuns(record->Series());
    if (noneCompleted) {
        std::cout << FormatNoRunCompleted(record->Series());
    } else if (record) {
        std::cout << FormatReportUtf8(*record) << '\n' << FormatConfidenceSummary(record->Series());
        if (!end.Continuation.empty()) std::cout << end.Continuation << '\n';
    }
    std::cout << end.Trailer;
    return CheckStandardOutput() == kExitClean;
}

// The report file, when asked for and there is something to report; the
// error, or empty.
std::string WriteReportFile(const TCommandLineOptions& options, const TWarStatistics* record) {
    std::string error;
    if (record && !NoRunCompleted(record->Series()) && !options.ReportFile.empty() &&
        !WriteReport(options.ReportFile, *record, &error))
        return error.empty() ? "cannot write '" + options.ReportFile + "'" : error;
    return {};
}

// The per-run table, when asked for; the error, or empty.
std::string WriteCsvFile(const TCommandLineOptions& options, const TWarStatistics* record,
                         const TScenarioOverrides* overrides) {
    std::string error;
    // The rows of failed runs still say which runs failed and from where.
    if (record && !options.CsvFile.empty() &&
        !WriteSeriesCsv(options.CsvFile, {&record->Series()}, OverrideComments(overrides), false, &error))
        return error.empty() ? "cannot write '" + options.CsvFile + "'" : error;
    return {};
}

// The overrides a stored study ran with, as they were given.
std::shared_ptr<const TScenarioOverrides> StoredOverrides(const std::vector<std::string>& texts) {
    auto overrides = std::make_shared<TScenarioOverrides>();
    for (const std::string& text : texts) {
        TScenarioOverride item;
        std::string error;
        if (!ParseOverride(text, item, error)) throw TStudyStoreError("a stored change is refused: " + error);
        overrides->Add(std::move(item));
    }
    return overrides->Items().empty() ? nullptr : overrides;
}

// The whole of a stored study: its record made again from its runs, and the
// line saying how to go on.
struct TStoredSeries {
    std::unique_ptr<TWarStatistics> Record;
    std::size_t Runs = 0;
    std::string Continuation;
};

TStoredSeries LoadStoredSeries(TStudyStore& store, const TStoredStudy& study, const TCommandLineOptions& options) {
    TStoredSeries series;
    const std::vector<TRunRecord> runs = store.Runs(study.Id, 1);
    series.Runs = runs.size();
    series.Record = RecordOfRuns(runs, options.FirstRun);
    if (options.Generator == TRandomKind::Philox || study.FinalState)
        series.Continuation = ContinuationLine(options, study.FinalState.value_or(0), static_cast<int>(runs.size()));
    return series;
}

// The outputs of a stored study, as the command that made it wrote them.
int WriteStoredStudy(const TCommandLineOptions& options, TStudyStore& store, const TStoredStudy& study) {
    if (!study.Request.Sweeps.empty())
        return Fail("study " + std::to_string(study.Id) + " is a sweep: its outputs are not kept yet");
    if (!OutputsWritable(options)) return kExitUsage;
    TStoredSeries series;
    std::shared_ptr<const TScenarioOverrides> overrides;
    try {
        overrides = StoredOverrides(study.Request.Overrides);
        series = LoadStoredSeries(store, study, options);
    } catch (const TStudyStoreError& error) {
        return Fail(DisplayText(error.what()));
    }
    TSeriesEnd end;
    end.Record = series.Record.get();
    end.Interrupted = study.State != TStudyState::Complete;
    end.RunsDone = series.Runs;
    end.RunsAsked = study.Request.Runs;
    end.Continuation = series.Continuation;
    int status = PrintSeries(end, overrides.get()) ? kExitClean : kExitRunFailed;
    for (const std::string& error :
         {WriteReportFile(options, end.Record), WriteCsvFile(options, end.Record, overrides.get())})
        if (!error.empty()) status = FailWrite(error);
    return status;
}

int FailedRunsOf(const TWarStatistics* record) {
    int failed = 0;
    if (record)
        for (const TRunResult& run : record->Series().Runs()) failed += run.Failed ? 1 : 0;
    return failed;
}

int Run(TCommandLineOptions options, TMpiJob* job) {
    for (std::string* path : {&options.LogFile, &options.ReportFile, &options.TraceFile, &options.CsvFile,
                              &options.SweepCsvFile, &options.StoreFile})
        if (!MakeAbsolute(*path)) return kExitUsage;
    if (options.ListStudies) return ListStudies(options);
    // The store is checked before anything runs: a file that is not one, or
    // cannot be written, ends the tool untouched. Under MPI the first
    // process keeps the study.
    std::unique_ptr<TStudyStore> store;
    TStoredStudy stored;
    const bool fromStore = options.StudyId != 0;
    const bool keeping = !options.StoreFile.empty() && (!job || job->Rank() == 0);
    if (keeping || (fromStore && !options.StoreFile.empty())) {
        try {
            const bool writing = keeping && (!fromStore || options.ExtendBy > 0);
            store = std::make_unique<TStudyStore>(options.StoreFile,
                                                  writing ? TStudyStore::TAccess::Write : TStudyStore::TAccess::Read);
            if (fromStore) stored = store->Study(options.StudyId);
        } catch (const TStudyStoreError& error) {
            return Fail(DisplayText(error.what()));
        }
    }
    if (fromStore) {
        TakeStudyOptions(options, stored);
        if (options.ExtendBy == 0) return WriteStoredStudy(options, *store, stored);
        const std::string study = "study " + std::to_string(stored.Id);
        if (options.Generator != TRandomKind::Philox || !options.Sweeps.empty())
            return Fail(study + " cannot be extended: only a philox series goes on from any run");
        if (!stored.Snapshot) return Fail(study + " cannot be extended: its scenario could not be read");
        if (stored.Request.FirstRun + stored.RunsStored + options.ExtendBy - 1 > TCommandLineOptions::kMaxFirstRun)
            return Fail(study + " cannot be extended beyond run " + std::to_string(TCommandLineOptions::kMaxFirstRun));
        options.FirstRun = stored.Request.FirstRun + static_cast<int>(stored.RunsStored);
        options.Runs = options.ExtendBy;
    }
    if (!fromStore && store && !options.Sweeps.empty()) return Fail("--store keeps series only, not yet sweeps");
    if (!options.Dir.empty()) {
        std::error_code error;
        if (!fs::is_directory(options.Dir, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
        if (error) return Fail("cannot work in '" + options.Dir + "': " + error.message());
    }
    if (const std::string missing = MissingScenario(options); !missing.empty()) return Fail(missing);
    if (!options.Sweeps.empty()) {
        if (!OutputsWritable(options)) return kExitUsage;
        return RunSweep(options, job);
    }
    // A study read from the store goes on from the files it read then.
    const TScenarioFile scenario =
        fromStore ? TScenarioSnapshot::Bound(ScenarioOf(options), stored.Snapshot) : StudyScenario(options);
    // Checked before the log is opened: the check loads the scenario once.
    std::shared_ptr<const TScenarioOverrides> overrides;
    if (!options.Overrides.empty()) {
        overrides = ReadOverrides(options, scenario);
        if (!overrides) return kExitUsage;
    }
    if (!options.SaveScenario.empty())
        return job && job->Rank() != 0 ? kExitClean : SaveScenario(options, overrides.get());
    if (!OutputsWritable(options)) return kExitUsage;
    if (!job || job->Rank() == 0) WarnAboutScenario(scenario, overrides.get());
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
    settings.Run.Scenario = scenario;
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
    // The study kept: every run added goes to the store, committed a second
    // apart. A store that fails stops keeping, and the tool says so.
    std::int64_t studyId = stored.Id;
    std::string storeError;
    TStudyStore* keeper = keeping ? store.get() : nullptr;
    if (keeper) {
        try {
            if (fromStore)
                keeper->SetRunsAsked(studyId, static_cast<int>(stored.RunsStored) + options.Runs);
            else
                studyId = keeper->Begin(StudyRequestOf(options), scenario.Snapshot.get(), 1);
        } catch (const TStudyStoreError& error) {
            return Fail(DisplayText(error.what()));
        }
    }
    const auto keepRun = [&](const TRunRecord& record) {
        if (!keeper || !storeError.empty() || record.Stopped) return;
        try {
            keeper->Add(studyId, 1, record);
        } catch (const TStudyStoreError& error) {
            storeError = error.what();
            progressLine.Clear();
            Fail(DisplayText(storeError));
        }
    };
    TRepeatWarning repeatWarning(options.FirstRun, options.Runs);
    const auto runAdded = [&](const TRunRecord& record, const TWarStatistics* series) {
        keepRun(record);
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
    // On threads, or under MPI, this runner ran none of the runs.
    const bool onThreads = job || threads > 1;
    const std::size_t runsDone =
        onThreads ? (record ? record->Series().Runs().size() : 0) : static_cast<std::size_t>(runner.RunsEnded());
    const int failedRuns = onThreads ? FailedRunsOf(record.get()) : runner.FailedRuns();
    const std::int32_t classicState = ContinuationState(runner);
    TSeriesEnd end;
    end.Record = record.get();
    end.Interrupted = interrupted;
    end.RunsDone = runsDone;
    end.RunsAsked = options.Runs;
    if (record)
        end.Continuation = ContinuationLine(options, classicState, static_cast<int>(record->Series().Runs().size()));
    // The study's state; an extended study's outputs are those of all its
    // runs, as one series of them all would give.
    TStoredSeries whole;
    if (keeper && storeError.empty()) {
        try {
            const bool classic = options.Generator == TRandomKind::Classic;
            keeper->Finish(studyId, interrupted ? TStudyState::Interrupted : TStudyState::Complete,
                           classic ? std::optional<std::int32_t>(classicState) : std::nullopt);
            if (fromStore) {
                options.FirstRun = stored.Request.FirstRun;
                whole = LoadStoredSeries(*keeper, keeper->Study(studyId), options);
                end.Record = whole.Record.get();
                end.RunsDone = whole.Runs;
                end.RunsAsked = static_cast<int>(stored.RunsStored) + options.Runs;
                end.Continuation = whole.Continuation;
            }
        } catch (const TStudyStoreError& error) {
            storeError = error.what();
            Fail(DisplayText(storeError));
        }
    }
    if (keeper && storeError.empty() && !fromStore)
        end.Trailer = "Study " + std::to_string(studyId) + " stored in " + DisplayText(options.StoreFile) + "\n";
    const bool reported = PrintSeries(end, overrides.get());

    int status = interrupted ? TInterruptWatcher::kExitStatus : failedRuns > 0 ? kExitRunFailed : kExitClean;
    if (!storeError.empty() && status == kExitClean) status = kExitRunFailed;
    std::string error;
    if (!logError.empty()) status = FailWrite(logError);
    if (trace && !trace->Close()) status = FailWrite(trace->Error());
    TInterruptWatcher::ForgetFiles();
    error = WriteReportFile(options, end.Record);
    if (!error.empty()) status = FailWrite(error);
    error = WriteCsvFile(options, end.Record, overrides.get());
    if (!error.empty()) {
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

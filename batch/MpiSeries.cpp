// SPDX-License-Identifier: GPL-3.0-or-later
// Series and sweeps over an MPI job. Both are a list of tasks, each one
// run (of the series, or of one variant of the sweep), numbered from 0 in
// the order one process adds them. Every process computes tasks on its
// threads (TParallelRuns), which take them from the process's task source:
// the job's task list on the first process, a queue of the chunks handed to
// it on the others. Only the main thread of a process calls MPI. Message
// flow, all on MPI_COMM_WORLD: a process other than the first asks for work
// (kRequest, empty) while its queue runs short, is given a chunk of tasks
// (kWork: first task and count, count 0 = no more), sends each task's record
// (kResult) as it is computed, and once its threads have ended, kDone. The
// first process's main thread answers them between adding the records, its
// own and theirs, in task order.
#include "batch/MpiSeries.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>

#include "batch/Exit.h"
#include "batch/MpiLaunch.h"
#include "batch/PartialCsv.h"
#include "core/AtomicFile.h"
#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "core/Failure.h"
#include "core/Log.h"

namespace {

constexpr int kRequest = 1;
constexpr int kWork = 2;
constexpr int kResult = 3;
constexpr int kDone = 4;
constexpr int kMaxChunk = 4;

// One task's run as it travels: its record and the run-log lines it wrote.
struct TRunMessage {
    int Task = 0;
    TComputedRun Run;
};

// Native byte order: the processes of one job run the same build.
class TWriter {
public:
    template <class T>
    void Put(T value) {
        Bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void Put(const std::string& text) {
        Put<std::uint64_t>(text.size());
        Bytes += text;
    }
    std::string Bytes;
};

class TReader {
public:
    explicit TReader(const std::string& bytes) : Bytes(bytes) {}
    template <class T>
    T Get() {
        T value{};
        Need(sizeof value);
        std::memcpy(&value, Bytes.data() + At, sizeof value);
        At += sizeof value;
        return value;
    }
    std::string GetText() {
        const auto size = Get<std::uint64_t>();
        Need(size);
        std::string text = Bytes.substr(At, size);
        At += size;
        return text;
    }

private:
    void Need(std::uint64_t size) const {
        if (size > Bytes.size() - At) throw std::runtime_error("a run's record arrived truncated");
    }
    const std::string& Bytes;
    std::size_t At = 0;
};

// Everything of a record the first process shows or adds: a failed run's
// message names its place, and the repeat mark goes to the table.
std::string Serialise(int task, const TComputedRun& run) {
    const TRunRecord& r = run.Record;
    TWriter w;
    w.Put<std::int32_t>(task);
    w.Put<std::int32_t>(r.Run);
    w.Put<std::int32_t>(static_cast<std::int32_t>(r.Start.Kind));
    w.Put<std::int32_t>(r.Start.State);
    w.Put<std::uint64_t>(r.Start.Seed);
    w.Put<std::uint64_t>(r.Start.Run);
    w.Put<std::uint8_t>(r.Failed);
    w.Put<std::uint8_t>(r.Stopped);
    w.Put<std::int32_t>(r.RepeatOf);
    w.Put(r.Error);
    w.Put(r.Place.File);
    w.Put<std::int32_t>(r.Place.Line);
    w.Put(r.Place.Section);
    w.Put(r.Place.Key);
    w.Put(r.Place.Value);
    w.Put<std::uint64_t>(r.Values.size());
    for (const TAddedValue& v : r.Values) {
        w.Put<std::uint8_t>(v.ForObject);
        w.Put(v.Object);
        w.Put(v.Label);
        w.Put<float>(v.Value);
    }
    w.Put(run.Log);
    return std::move(w.Bytes);
}

TRunMessage Deserialise(const std::string& bytes) {
    TReader in(bytes);
    TRunMessage message;
    TRunRecord& r = message.Run.Record;
    message.Task = in.Get<std::int32_t>();
    r.Run = in.Get<std::int32_t>();
    r.Start.Kind = static_cast<TRandomKind>(in.Get<std::int32_t>());
    r.Start.State = in.Get<std::int32_t>();
    r.Start.Seed = in.Get<std::uint64_t>();
    r.Start.Run = in.Get<std::uint64_t>();
    r.Failed = in.Get<std::uint8_t>() != 0;
    r.Stopped = in.Get<std::uint8_t>() != 0;
    r.RepeatOf = in.Get<std::int32_t>();
    r.Error = in.GetText();
    r.Place.File = in.GetText();
    r.Place.Line = in.Get<std::int32_t>();
    r.Place.Section = in.GetText();
    r.Place.Key = in.GetText();
    r.Place.Value = in.GetText();
    const auto count = in.Get<std::uint64_t>();
    for (std::uint64_t i = 0; i < count; ++i) {
        TAddedValue v;
        v.ForObject = in.Get<std::uint8_t>() != 0;
        v.Object = in.GetText();
        v.Label = in.GetText();
        v.Value = in.Get<float>();
        r.Values.push_back(std::move(v));
    }
    message.Run.Log = in.GetText();
    return message;
}

// The job's task list, on the first process: its threads take tasks one
// by one, the other processes in chunks.
class TJobTasks : public IRunSource {
public:
    TJobTasks(int count_, int processes, int allThreads_)
        : count(count_), working(processes - 1), allThreads(allThreads_) {}
    ~TJobTasks() override;
    int Take() override;
    void Stop() override;
    void Serve(TParallelRuns& runs) override;
    bool Busy() const override { return working > 0; }

private:
    // The next chunk to hand out, as first task and count (0: none left).
    std::pair<int, int> TakeChunk(int most);
    // Answers one message waiting from another process; false when none is.
    bool Answer(TParallelRuns& runs);

    const int count;
    std::mutex mutex;  // guards the two below against the computing threads
    int nextToHand = 0;
    bool stopped = false;

    // The main thread's alone.
    int working;  // other processes not yet done
    const int allThreads;
    std::string bytes;
    std::size_t bytesGathered = 0;
    double secondsGathering = 0;
};

TJobTasks::~TJobTasks() {
    if (std::getenv("KELMORA_MPI_STATS"))
        std::cerr << "kelmora-batch: gathered " << bytesGathered << " bytes from other processes in "
                  << secondsGathering << " s\n";
}

int TJobTasks::Take() {
    const auto [first, taken] = TakeChunk(1);
    return taken > 0 ? first : -1;
}

void TJobTasks::Stop() {
    std::lock_guard<std::mutex> guard(mutex);
    stopped = true;
}

std::pair<int, int> TJobTasks::TakeChunk(int most) {
    std::lock_guard<std::mutex> guard(mutex);
    if (stopped || nextToHand >= count) return {0, 0};
    // Small chunks, smaller towards the end, so that no thread is left
    // with a long tail while the others wait.
    const int left = count - nextToHand;
    const int taken = std::clamp(left / (2 * allThreads), 1, most);
    const int first = nextToHand;
    nextToHand += taken;
    return {first, taken};
}

void TJobTasks::Serve(TParallelRuns& runs) {
    while (Answer(runs)) {
    }
}

bool TJobTasks::Answer(TParallelRuns& runs) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
    if (!waiting) return false;
    if (status.MPI_TAG == kRequest) {
        MPI_Recv(nullptr, 0, MPI_BYTE, status.MPI_SOURCE, kRequest, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        const auto [first, taken] = TakeChunk(kMaxChunk);
        int work[2] = {first, taken};
        MPI_Send(work, 2, MPI_INT, status.MPI_SOURCE, kWork, MPI_COMM_WORLD);
        return true;
    }
    if (status.MPI_TAG == kDone) {
        MPI_Recv(nullptr, 0, MPI_BYTE, status.MPI_SOURCE, kDone, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        --working;
        return true;
    }
    const auto start = std::chrono::steady_clock::now();
    int length = 0;
    MPI_Get_count(&status, MPI_BYTE, &length);
    bytes.resize(static_cast<std::size_t>(length));
    MPI_Recv(bytes.data(), length, MPI_BYTE, status.MPI_SOURCE, kResult, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    TRunMessage message = Deserialise(bytes);
    runs.Deliver(message.Task, std::move(message.Run));
    bytesGathered += bytes.size();
    secondsGathering += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return true;
}

// The chunks handed to a process other than the first, for its threads;
// asked for while fewer are queued than it has threads, so that a thread
// seldom waits for the answer.
class TChunkQueue : public IRunSource {
public:
    explicit TChunkQueue(int threads_) : threads(threads_) {}
    int Take() override;
    void Stop() override;
    void Serve(TParallelRuns& runs) override;
    bool Busy() const override { return asked; }

private:
    const int threads;
    std::mutex mutex;  // guards the members below against the computing threads
    std::condition_variable changed;
    std::deque<int> queued;
    bool ended = false;  // the first process has no more work
    bool stopped = false;

    bool asked = false;  // the main thread's alone: a request awaits its answer
};

int TChunkQueue::Take() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return stopped || ended || !queued.empty(); });
    if (stopped || queued.empty()) return -1;
    const int task = queued.front();
    queued.pop_front();
    return task;
}

void TChunkQueue::Stop() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopped = true;
    }
    changed.notify_all();
}

void TChunkQueue::Serve(TParallelRuns&) {
    if (asked) {
        int answered = 0;
        MPI_Iprobe(0, kWork, MPI_COMM_WORLD, &answered, MPI_STATUS_IGNORE);
        if (!answered) return;
        int work[2] = {0, 0};
        MPI_Recv(work, 2, MPI_INT, 0, kWork, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        asked = false;
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (work[1] == 0) ended = true;
            for (int task = work[0]; task < work[0] + work[1]; ++task) queued.push_back(task);
        }
        changed.notify_all();
    }
    bool wanted;
    {
        std::lock_guard<std::mutex> guard(mutex);
        wanted = !stopped && !ended && static_cast<int>(queued.size()) < threads;
    }
    if (!wanted) return;
    MPI_Send(nullptr, 0, MPI_BYTE, 0, kRequest, MPI_COMM_WORLD);
    asked = true;
}

class TOpenMpiJob : public TMpiJob {
public:
    TOpenMpiJob(int rank_, int size_) : rank(rank_), size(size_) {}
    ~TOpenMpiJob() override { MPI_Finalize(); }
    int Rank() const override { return rank; }
    int Size() const override { return size; }

    bool Prepare(TCommandLineOptions& options, const std::vector<std::string>& tableComments) override;
    TThreadedOutcome RunSeries(const TThreadedSeries& series, int threads, TRunningThreads& running) override;
    TSeriesRunner::TOutcome RunSweep(TSweepRunner& sweep, int threads, TRunningThreads& running) override;
    void SeriesWritten() override { partialCsv.Remove(); }

private:
    bool CheckOutputs(const TCommandLineOptions& options, const std::vector<std::string>& tableComments);
    // The threads of every process together.
    int AllThreads(int threads) const;
    // A process other than the first: computes the chunks it is given on
    // its threads, sending each record as it comes, then says it is done.
    // Whether its runs were cut short.
    bool Work(int count, const std::function<TRunExecutor()>& makeExecutor, int threads, TRunningThreads& running);
    // The work, and an error of it ends the whole job: the first process
    // cannot report without every record.
    template <class F>
    void Guarded(F&& work);

    int rank;
    int size;
    bool logged = false;
    TPartialCsv partialCsv;
};

bool TOpenMpiJob::Prepare(TCommandLineOptions& options, const std::vector<std::string>& tableComments) {
    bool good = true;
    if (options.Generator != TRandomKind::Philox) {
        if (rank == 0)
            Fail("a series over " + std::to_string(size) +
                 " processes needs --rng philox: the classic generator's runs follow from one another");
        good = false;
    } else if (!options.TraceFile.empty()) {
        if (rank == 0) Fail("--trace cannot be written by a series over several processes: run without mpirun");
        good = false;
    } else if (rank == 0) {
        good = CheckOutputs(options, tableComments);
    }
    logged = !options.LogFile.empty();
    // Only the first process writes the log; the others send their lines.
    if (rank != 0) options.LogFile.clear();
    int all = good ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return all == 1;
}

// Whether a file can be put in place at the path, leaving what is there.
bool CanWrite(const std::string& path) {
    if (path.empty()) return true;
    TAtomicFile probe;
    if (!probe.Open(path)) return Fail(probe.Error()), false;
    probe.Abandon();
    return true;
}

bool TOpenMpiJob::CheckOutputs(const TCommandLineOptions& options, const std::vector<std::string>& tableComments) {
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'"), false;
    }
    if (!CanWrite(options.ReportFile) || !CanWrite(options.SweepCsvFile)) return false;
    // A sweep's table, with a column for the variant, is written whole at
    // the end, as in one process; a series' grows run by run meanwhile.
    if (!options.Sweeps.empty()) return CanWrite(options.CsvFile);
    if (TPartialCsv::Wanted(options.CsvFile) && !partialCsv.Open(options.CsvFile, tableComments))
        return Fail(partialCsv.Error()), false;
    return true;
}

int TOpenMpiJob::AllThreads(int threads) const {
    int all = threads;
    MPI_Allreduce(MPI_IN_PLACE, &all, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    return all;
}

template <class F>
void TOpenMpiJob::Guarded(F&& work) {
    try {
        work();
    } catch (...) {
        std::cerr << "kelmora-batch: process " << rank << ": " << DisplayText(CurrentFailureText()) << '\n';
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
}

bool TOpenMpiJob::Work(int count, const std::function<TRunExecutor()>& makeExecutor, int threads,
                       TRunningThreads& running) {
    TChunkQueue queue(threads);
    TRunTasks tasks;
    tasks.Count = count;
    tasks.CaptureLog = logged;
    tasks.MakeExecutor = makeExecutor;
    tasks.Source = &queue;
    tasks.InOrder = false;
    tasks.Add = [](int task, TComputedRun& run) {
        const std::string result = Serialise(task, run);
        MPI_Send(result.data(), static_cast<int>(result.size()), MPI_BYTE, 0, kResult, MPI_COMM_WORLD);
    };
    RunWatchedThreads(std::move(tasks), threads, running);
    MPI_Send(nullptr, 0, MPI_BYTE, 0, kDone, MPI_COMM_WORLD);
    return running.CancelRequested();
}

TThreadedOutcome TOpenMpiJob::RunSeries(const TThreadedSeries& series, int threads, TRunningThreads& running) {
    const int allThreads = AllThreads(threads);
    TThreadedOutcome outcome;
    Guarded([&] {
        if (rank != 0) {
            outcome.Stopped = Work(
                series.Settings.RunCount, [&series] { return SeriesExecutor(series); }, threads, running);
            return;
        }
        TThreadedSeries gathering = series;
        gathering.OnRunAdded = [&](const TComputedRun& run, const TWarStatistics& record) {
            if (!partialCsv.Path().empty() && !partialCsv.Update(record.Series()))
                throw std::runtime_error(partialCsv.Error());
            if (series.OnRunAdded) series.OnRunAdded(run, record);
        };
        TJobTasks tasks(series.Settings.RunCount, size, allThreads);
        outcome = RunSeriesOnThreads(gathering, threads, running, &tasks);
    });
    return outcome;
}

TSeriesRunner::TOutcome TOpenMpiJob::RunSweep(TSweepRunner& sweep, int threads, TRunningThreads& running) {
    const int allThreads = AllThreads(threads);
    TSeriesRunner::TOutcome outcome = TSeriesRunner::TOutcome::Finished;
    Guarded([&] {
        const std::vector<TSweepTask> list = sweep.Tasks();
        if (rank != 0) {
            const bool stopped = Work(
                static_cast<int>(list.size()), [&] { return SweepExecutor(sweep.Settings(), list); }, threads, running);
            if (stopped) outcome = TSeriesRunner::TOutcome::Cancelled;
            return;
        }
        TJobTasks tasks(static_cast<int>(list.size()), size, allThreads);
        outcome = RunSweepOnThreads(sweep, threads, running, &tasks);
    });
    return outcome;
}
}  // namespace

std::unique_ptr<TMpiJob> StartMpiJob(int& argc, char**& argv, std::string&) {
    const int launched = LaunchedProcessCount();
    if (launched == 1) return nullptr;
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    int rank = 0, size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    auto job = std::make_unique<TOpenMpiJob>(rank, size);
    // One process: the ordinary series, with the runtime closed again.
    if (size == 1) return nullptr;
    return job;
}

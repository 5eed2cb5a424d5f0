// The series over an MPI job. Message flow, all on MPI_COMM_WORLD:
// a process other than the first asks for work (kRequest, empty), is given
// a chunk of runs (kWork: first run and count, count 0 = no more), computes
// them and sends each run's record (kResult) before it asks again. The
// first process computes runs too, on a thread of its own, while its main
// thread answers the others and adds the records in run order.
#include "batch/MpiSeries.h"

#include <mpi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

#include "batch/Exit.h"
#include "batch/MpiLaunch.h"
#include "batch/PartialCsv.h"
#include "core/AtomicFile.h"
#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "core/Log.h"

namespace {

constexpr int kRequest = 1;
constexpr int kWork = 2;
constexpr int kResult = 3;
constexpr int kMaxChunk = 4;

// One run as it travels: its record and the run-log lines it wrote.
struct TRunMessage {
    TRunRecord Record;
    std::string Log;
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

std::string Serialise(const TRunMessage& message) {
    const TRunRecord& r = message.Record;
    TWriter w;
    w.Put<std::int32_t>(r.Run);
    w.Put<std::int32_t>(static_cast<std::int32_t>(r.Start.Kind));
    w.Put<std::int32_t>(r.Start.State);
    w.Put<std::uint64_t>(r.Start.Seed);
    w.Put<std::uint64_t>(r.Start.Run);
    w.Put<std::uint8_t>(r.Failed);
    w.Put<std::uint8_t>(r.Stopped);
    w.Put(r.Error);
    w.Put<std::uint64_t>(r.Values.size());
    for (const TAddedValue& v : r.Values) {
        w.Put<std::uint8_t>(v.ForObject);
        w.Put(v.Object);
        w.Put(v.Label);
        w.Put<float>(v.Value);
    }
    w.Put(message.Log);
    return std::move(w.Bytes);
}

TRunMessage Deserialise(const std::string& bytes) {
    TReader in(bytes);
    TRunMessage message;
    TRunRecord& r = message.Record;
    r.Run = in.Get<std::int32_t>();
    r.Start.Kind = static_cast<TRandomKind>(in.Get<std::int32_t>());
    r.Start.State = in.Get<std::int32_t>();
    r.Start.Seed = in.Get<std::uint64_t>();
    r.Start.Run = in.Get<std::uint64_t>();
    r.Failed = in.Get<std::uint8_t>() != 0;
    r.Stopped = in.Get<std::uint8_t>() != 0;
    r.Error = in.GetText();
    const auto count = in.Get<std::uint64_t>();
    for (std::uint64_t i = 0; i < count; ++i) {
        TAddedValue v;
        v.ForObject = in.Get<std::uint8_t>() != 0;
        v.Object = in.GetText();
        v.Label = in.GetText();
        v.Value = in.Get<float>();
        r.Values.push_back(std::move(v));
    }
    message.Log = in.GetText();
    return message;
}

// One run in this process, its log lines taken aside when there is a log.
TRunMessage Execute(TSeriesRunner& runner, int run, bool logged) {
    TRunMessage message;
    if (logged) CaptureLog(&message.Log);
    message.Record = runner.ExecuteRun(run);
    if (logged) CaptureLog(nullptr);
    return message;
}

class TOpenMpiJob : public TMpiJob {
public:
    TOpenMpiJob(int rank_, int size_) : rank(rank_), size(size_) {}
    ~TOpenMpiJob() override { MPI_Finalize(); }
    int Rank() const override { return rank; }
    int Size() const override { return size; }

    bool Prepare(TBatchOptions& options) override;
    int RunSeries(TSeriesRunner& runner, const TBatchOptions& options,
                  const std::function<void(const TRunRecord&)>& onRunAdded,
                  std::unique_ptr<TWarStatistics>& record) override;
    void SeriesWritten() override { partialCsv.Remove(); }

private:
    bool CheckOutputs(TBatchOptions& options);
    void Work(TSeriesRunner& runner);
    int Gather(TSeriesRunner& runner, const TBatchOptions& options,
               const std::function<void(const TRunRecord&)>& onRunAdded, std::unique_ptr<TWarStatistics>& record);
    // The next chunk to hand out, as first run and count (0: none left).
    std::pair<int, int> TakeChunk();
    void Arrived(TRunMessage message);
    void AddInOrder(const std::function<void(const TRunRecord&)>& onRunAdded);

    int rank;
    int size;
    bool logged = false;
    TPartialCsv partialCsv;

    // The first process's hand-out and gathering.
    std::mutex mutex;  // guards the three below against its own runs' thread
    int nextToHand = 0;
    int lastRun = 0;
    std::atomic<bool> stopping{false};
    std::map<int, TRunMessage> arrived;
    int failedRun = 0;  // the first run that failed, 0 while none
    std::string failure;
    std::unique_ptr<TWarStatistics> statistics;
    std::unique_ptr<TRunAccumulator> accumulator;
    std::size_t bytesGathered = 0;
    double secondsGathering = 0;
};

bool TOpenMpiJob::Prepare(TBatchOptions& options) {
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
        good = CheckOutputs(options);
    }
    logged = !options.LogFile.empty();
    // Only the first process writes the log; the others send their lines.
    if (rank != 0) options.LogFile.clear();
    int all = good ? 1 : 0;
    MPI_Allreduce(MPI_IN_PLACE, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    return all == 1;
}

bool TOpenMpiJob::CheckOutputs(TBatchOptions& options) {
    if (!options.LogFile.empty()) {
        OpenLog(options.LogFile.c_str());
        if (!IsLogOpen()) return Fail("cannot write '" + options.LogFile + "'"), false;
    }
    if (!options.ReportFile.empty()) {
        TAtomicFile probe;
        if (!probe.Open(options.ReportFile)) return Fail(probe.Error()), false;
        probe.Abandon();
    }
    if (!options.CsvFile.empty() && !partialCsv.Open(options.CsvFile)) return Fail(partialCsv.Error()), false;
    return true;
}

int TOpenMpiJob::RunSeries(TSeriesRunner& runner, const TBatchOptions& options,
                           const std::function<void(const TRunRecord&)>& onRunAdded,
                           std::unique_ptr<TWarStatistics>& record) {
    const int savedTimeScale = TimeScale.exchange(0);
    int status = 0;
    try {
        if (rank == 0)
            status = Gather(runner, options, onRunAdded, record);
        else
            Work(runner);
    } catch (const std::exception& error) {
        std::cerr << "kelmora-batch: process " << rank << ": " << DisplayText(error.what()) << '\n';
        MPI_Abort(MPI_COMM_WORLD, 1);
    }
    TimeScale = savedTimeScale;
    return status;
}

void TOpenMpiJob::Work(TSeriesRunner& runner) {
    for (;;) {
        MPI_Send(nullptr, 0, MPI_BYTE, 0, kRequest, MPI_COMM_WORLD);
        int work[2] = {0, 0};
        MPI_Recv(work, 2, MPI_INT, 0, kWork, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (work[1] == 0) return;
        for (int run = work[0]; run < work[0] + work[1]; ++run) {
            const std::string bytes = Serialise(Execute(runner, run, logged));
            MPI_Send(bytes.data(), static_cast<int>(bytes.size()), MPI_BYTE, 0, kResult, MPI_COMM_WORLD);
        }
    }
}

std::pair<int, int> TOpenMpiJob::TakeChunk() {
    std::lock_guard<std::mutex> guard(mutex);
    if (stopping || nextToHand > lastRun) return {0, 0};
    // Small chunks, smaller towards the end, so that no process is left
    // with a long tail while the others wait.
    const int left = lastRun - nextToHand + 1;
    const int count = std::clamp(left / (2 * size), 1, kMaxChunk);
    const int first = nextToHand;
    nextToHand += count;
    return {first, count};
}

void TOpenMpiJob::Arrived(TRunMessage message) {
    std::lock_guard<std::mutex> guard(mutex);
    const int run = message.Record.Run;
    if ((message.Record.Failed || message.Record.Stopped) && (failedRun == 0 || run < failedRun)) {
        failedRun = run;
        failure = message.Record.Stopped ? "the run was stopped" : message.Record.Error;
        stopping = true;
    }
    arrived.emplace(run, std::move(message));
}

void TOpenMpiJob::AddInOrder(const std::function<void(const TRunRecord&)>& onRunAdded) {
    for (;;) {
        TRunMessage message;
        {
            std::lock_guard<std::mutex> guard(mutex);
            const auto next = arrived.find(accumulator->NextRun());
            if (next == arrived.end() || next->first == failedRun) return;
            message = std::move(next->second);
            arrived.erase(next);
        }
        accumulator->Add(message.Record);
        LogRaw(message.Log);
        if (!partialCsv.Path().empty() && !partialCsv.Update(statistics->Series()))
            throw std::runtime_error(partialCsv.Error());
        if (onRunAdded) onRunAdded(message.Record);
    }
}

int TOpenMpiJob::Gather(TSeriesRunner& runner, const TBatchOptions& options,
                        const std::function<void(const TRunRecord&)>& onRunAdded,
                        std::unique_ptr<TWarStatistics>& record) {
    nextToHand = options.FirstRun;
    lastRun = options.FirstRun + options.Runs - 1;
    // Made before this process's runs start: each run's own record then
    // replaces it as the current one, not the other way round.
    statistics = std::make_unique<TWarStatistics>();
    accumulator = std::make_unique<TRunAccumulator>(*statistics, options.FirstRun);

    std::string ownError;
    bool ownDone = false;
    std::thread own([&] {
        try {
            for (auto [first, count] = TakeChunk(); count > 0; std::tie(first, count) = TakeChunk())
                for (int run = first; run < first + count && !stopping; ++run) Arrived(Execute(runner, run, logged));
        } catch (const std::exception& error) {
            std::lock_guard<std::mutex> guard(mutex);
            ownError = error.what();
            stopping = true;
        }
        std::lock_guard<std::mutex> guard(mutex);
        ownDone = true;
    });

    int working = size - 1;
    std::string bytes;
    for (;;) {
        bool done;
        {
            std::lock_guard<std::mutex> guard(mutex);
            done = ownDone && working == 0;
        }
        AddInOrder(onRunAdded);
        if (done) break;
        int waiting = 0;
        MPI_Status status;
        MPI_Iprobe(MPI_ANY_SOURCE, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
        if (!waiting) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if (status.MPI_TAG == kRequest) {
            MPI_Recv(nullptr, 0, MPI_BYTE, status.MPI_SOURCE, kRequest, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            const auto [first, count] = TakeChunk();
            int work[2] = {first, count};
            MPI_Send(work, 2, MPI_INT, status.MPI_SOURCE, kWork, MPI_COMM_WORLD);
            if (count == 0) --working;
        } else {
            const auto start = std::chrono::steady_clock::now();
            int length = 0;
            MPI_Get_count(&status, MPI_BYTE, &length);
            bytes.resize(static_cast<std::size_t>(length));
            MPI_Recv(bytes.data(), length, MPI_BYTE, status.MPI_SOURCE, kResult, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            Arrived(Deserialise(bytes));
            bytesGathered += bytes.size();
            secondsGathering += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
    }
    own.join();
    if (!ownError.empty()) throw std::runtime_error(ownError);
    if (std::getenv("KELMORA_MPI_STATS"))
        std::cerr << "kelmora-batch: gathered " << bytesGathered << " bytes from other processes in "
                  << secondsGathering << " s\n";

    const int added = accumulator->NextRun() - options.FirstRun;
    if (failedRun == 0 && added == options.Runs) {
        statistics->Finish(options.Runs);
        WarStatistics.store(statistics.get());
        record = std::move(statistics);
        return 0;
    }
    const int from = accumulator->NextRun();
    std::cerr << "kelmora-batch: run " << failedRun << ": " << DisplayText(failure) << '\n';
    std::string kept = "no run finished";
    if (added > 0) {
        kept = "runs " + std::to_string(options.FirstRun) + " to " + std::to_string(from - 1) + " finished";
        if (!partialCsv.Path().empty()) kept += " (their table: '" + partialCsv.Path() + "')";
    }
    std::cerr << "kelmora-batch: the series stopped; " << kept << "; continue the series with --rng philox --seed "
              << options.CounterSeed() << " --first-run " << from << '\n';
    partialCsv.Keep();
    return 1;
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

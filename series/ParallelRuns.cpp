// SPDX-License-Identifier: GPL-3.0-or-later
#include "series/ParallelRuns.h"

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "core/Failure.h"
#include "core/Log.h"

namespace {
// Runs handed out ahead of the first one not yet added, per thread: a run
// that takes long holds back the adding, and the records (and traces) of
// the runs after it wait in memory meanwhile.
constexpr int kAheadPerThread = 4;
// How long the adding thread waits for a record before it serves the task
// source again: other processes wait on its answers meanwhile.
constexpr std::chrono::microseconds kServePeriod{200};
}  // namespace

TParallelRuns::TParallelRuns(TRunTasks tasks_, int threads) : tasks(std::move(tasks_)), threadCount(threads) {
    if (threadCount < 1) throw std::invalid_argument("parallel runs: " + std::to_string(threads) + " threads");
    // Made here, before any thread: RequestCancel may come at any time.
    executors.reserve(static_cast<std::size_t>(threadCount));
    for (int i = 0; i < threadCount; ++i) executors.push_back(tasks.MakeExecutor());
}

TParallelRuns::~TParallelRuns() = default;

TParallelOutcome TParallelRuns::Run() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        computing = threadCount;
    }
    std::vector<std::thread> threads;
    threads.reserve(executors.size());
    std::exception_ptr failure;
    try {
        // A thread that cannot be made (a limit of threads or of memory)
        // leaves the runs to the threads made before it; none at all ends
        // the series with the system's reason.
        for (TRunExecutor& executor : executors) {
            try {
                threads.emplace_back([this, &executor] { Compute(executor); });
            } catch (const std::system_error& error) {
                if (threads.empty())
                    throw std::runtime_error(std::string("cannot start a thread for the runs: ") + error.what());
                break;
            }
        }
        {
            // Threads that never started do not compute.
            std::lock_guard<std::mutex> guard(mutex);
            computing -= threadCount - static_cast<int>(threads.size());
            started = static_cast<int>(threads.size());
        }
        changed.notify_all();
        std::unique_lock<std::mutex> lock(mutex);
        while (WaitForAddable(lock)) {
            const auto next = tasks.InOrder ? arrived.find(nextToAdd) : arrived.begin();
            const int task = next->first;
            TComputedRun run = std::move(next->second);
            arrived.erase(next);
            lock.unlock();
            if (tasks.CaptureLog) LogRaw(run.Log);
            tasks.Add(task, run);
            lock.lock();
            ++nextToAdd;
            changed.notify_all();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) RequestCancel();
    {
        // A failure before the count above was corrected.
        std::lock_guard<std::mutex> guard(mutex);
        if (started < 0) computing -= threadCount - static_cast<int>(threads.size());
    }
    for (std::thread& thread : threads) thread.join();
    if (failure) std::rethrow_exception(failure);
    if (!error.empty()) throw std::runtime_error(error);
    return {nextToAdd, nextToAdd < tasks.Count};
}

void TParallelRuns::RequestCancel() {
    Stopping();
    for (const TRunExecutor& executor : executors) executor.Cancel();
}

int TParallelRuns::Added() const {
    std::lock_guard<std::mutex> guard(mutex);
    return nextToAdd;
}

void TParallelRuns::Stopping() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    changed.notify_all();
    // Outside the lock: the source takes its own.
    if (tasks.Source) tasks.Source->Stop();
}

bool TParallelRuns::Addable() const {
    if (!tasks.InOrder) return !arrived.empty();
    return nextToAdd != stopper && arrived.count(nextToAdd) > 0;
}

bool TParallelRuns::WaitForAddable(std::unique_lock<std::mutex>& lock) {
    if (!tasks.Source) {
        changed.wait(lock, [this] { return Addable() || computing == 0; });
        return Addable();
    }
    for (;;) {
        lock.unlock();
        tasks.Source->Serve(*this);
        lock.lock();
        if (Addable()) return true;
        if (computing == 0 && !tasks.Source->Busy()) return false;
        changed.wait_for(lock, kServePeriod, [this] { return Addable(); });
    }
}

void TParallelRuns::Deliver(int task, TComputedRun run) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (task < 0 || task >= tasks.Count || (tasks.InOrder && task < nextToAdd) || arrived.count(task) > 0)
            throw std::runtime_error("a record of task " + std::to_string(task) + " came unasked");
    }
    Arrived(task, std::move(run));
}

int TParallelRuns::TakeTask(bool& left) {
    left = false;
    if (tasks.Source) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (stopping) return -1;
        }
        return tasks.Source->Take();
    }
    std::unique_lock<std::mutex> lock(mutex);
    const int ahead = kAheadPerThread * threadCount;
    changed.wait(lock, [&] { return stopping || !returned.empty() || nextToHand - nextToAdd < ahead; });
    if (!stopping && !returned.empty()) {
        const int task = returned.back();
        returned.pop_back();
        return task;
    }
    if (stopping || nextToHand >= tasks.Count) {
        // Counted out under the same lock as the check: a task given back
        // meanwhile is never left to a thread that has gone.
        --computing;
        left = true;
        return -1;
    }
    return nextToHand++;
}

bool TParallelRuns::Retire(int task) {
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (tasks.Source || computing <= 1 || stopping) return false;
        returned.push_back(task);
        --computing;
    }
    changed.notify_all();
    return true;
}

void TParallelRuns::Compute(TRunExecutor& executor) {
    bool left = false;
    try {
        for (int task = TakeTask(left); task >= 0; task = TakeTask(left)) {
            std::string log;
            if (tasks.CaptureLog) CaptureLog(&log);
            TComputedRun run;
            try {
                run = executor.Execute(task);
            } catch (const TNoRunThread&) {
                if (tasks.CaptureLog) CaptureLog(nullptr);
                // The process has no thread to spare for this run: the
                // threads that have theirs go on with its task.
                if (Retire(task)) {
                    left = true;
                    break;
                }
                throw;
            } catch (...) {
                if (tasks.CaptureLog) CaptureLog(nullptr);
                throw;
            }
            if (tasks.CaptureLog) {
                CaptureLog(nullptr);
                run.Log = std::move(log);
            }
            Arrived(task, std::move(run));
        }
    } catch (...) {
        // Whatever it was ends this thread's work, never the process: the
        // series stops with the message.
        const std::string what = CurrentFailureText();
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (error.empty()) error = what;
        }
        Stopping();
    }
    if (!left) {
        std::lock_guard<std::mutex> guard(mutex);
        --computing;
    }
    changed.notify_all();
}

void TParallelRuns::Arrived(int task, TComputedRun run) {
    const bool stopped = run.Record.Stopped;
    {
        std::lock_guard<std::mutex> guard(mutex);
        if (stopped && (stopper < 0 || task < stopper)) stopper = task;
        arrived.emplace(task, std::move(run));
    }
    if (stopped) Stopping();
    changed.notify_all();
}

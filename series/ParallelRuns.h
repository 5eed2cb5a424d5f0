// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "series/RunRecord.h"

// Runs computed on several threads of one process and added on the calling
// thread in the order one thread would add them, so that every output is
// the same for any number of threads. A run owns its state, so runs of one
// seed on different threads share nothing; the runs' log lines and events
// are taken aside per run and given back with the record.

// One run as it comes back from the thread that computed it.
struct TComputedRun {
    TRunRecord Record;
    std::string Log;    // its run-log lines, when the log is captured
    std::string Trace;  // its events, when the executor writes them down
};

// What one thread uses to compute runs: made once per thread, used by that
// thread alone, but Cancel may come from any thread.
struct TRunExecutor {
    std::function<TComputedRun(int task)> Execute;
    // Stops the run under way and every later one: their records say Stopped.
    std::function<void()> Cancel;
};

class TParallelRuns;

// Where the computing threads of a process take their tasks when they are
// not simply tasks 0 to Count - 1 of this process: the task list of a job
// spread over several processes, which the adding thread serves meanwhile.
class IRunSource {
public:
    virtual ~IRunSource() = default;
    // A computing thread: the next task to compute, or -1 when none is left
    // for this process. May wait for one.
    virtual int Take() = 0;
    // Any thread: hand out nothing more, and wake the threads waiting in Take.
    virtual void Stop() = 0;
    // The adding thread, often, with no lock held: answers the outside and
    // passes the records that came from it to runs.Deliver.
    virtual void Serve(TParallelRuns& runs) = 0;
    // The adding thread: whether the outside may still send records or
    // needs answers, so that the adding must go on serving.
    virtual bool Busy() const = 0;
};

// Tasks 0 to Count - 1, numbered in the order they are added.
struct TRunTasks {
    int Count = 0;
    // Called on the adding thread before any thread starts, once per thread.
    std::function<TRunExecutor()> MakeExecutor;
    // On the adding thread, in task order.
    std::function<void(int task, TComputedRun& run)> Add;
    // Whether the run-log lines of each run are taken aside (the log is open).
    bool CaptureLog = false;
    // Where the threads take their tasks; none: tasks 0 to Count - 1, at
    // most a few per thread ahead of the adding.
    IRunSource* Source = nullptr;
    // Added in task order (the records of a series), or as they come (a
    // process that passes its records on to another, which orders them).
    bool InOrder = true;
};

// How the adding ended.
struct TParallelOutcome {
    int Added = 0;         // tasks 0 to Added - 1 were added
    bool Stopped = false;  // a run was stopped (cancel): the tasks after Added are not
};

class TParallelRuns {
public:
    // Fails with std::invalid_argument for fewer than one thread.
    TParallelRuns(TRunTasks tasks, int threads);
    ~TParallelRuns();
    TParallelRuns(const TParallelRuns&) = delete;
    TParallelRuns& operator=(const TParallelRuns&) = delete;

    // Computes every task, adding the records in order as they come, and
    // returns once every thread has ended. A stopped run is not added, nor
    // any task after it, even one that finished: the added runs are always
    // the first ones. Fails with std::runtime_error when an executor threw.
    TParallelOutcome Run();
    // Any thread: stops the runs under way, and no other starts.
    void RequestCancel();
    // Any thread: the tasks added so far.
    int Added() const;
    // The adding thread (from IRunSource::Serve): a task computed elsewhere,
    // added in its turn like the own threads' runs. Fails with
    // std::runtime_error for a task out of range or one that came before.
    void Deliver(int task, TComputedRun run);

private:
    void Compute(TRunExecutor& executor);
    // The next task to compute, or -1 when none is left.
    // The next task, or -1 when none is left for this thread; left is then
    // true when the thread was counted out of the computing ones with it.
    int TakeTask(bool& left);
    // A task this thread could not compute for want of a thread for its
    // run, given back to the others; false (nothing changed) when no other
    // thread computes, or the tasks come from a source.
    bool Retire(int task);
    void Arrived(int task, TComputedRun run);
    // Whether the next task in order has come and is to be added.
    bool Addable() const;
    // Waits, with the lock held, until a record can be added or every
    // thread has ended; serving the source meanwhile when there is one.
    // False when nothing more will be added.
    bool WaitForAddable(std::unique_lock<std::mutex>& lock);
    void Stopping();

    TRunTasks tasks;
    const int threadCount;
    std::vector<TRunExecutor> executors;

    mutable std::mutex mutex;  // guards the members below
    std::condition_variable changed;
    int nextToHand = 0;
    int nextToAdd = 0;
    bool stopping = false;
    int stopper = -1;  // the first task whose run was stopped
    int computing = 0;
    // The threads made, once they are; -1 before.
    int started = -1;
    // Tasks given back by a thread that left, handed out before any other.
    std::vector<int> returned;
    std::map<int, TComputedRun> arrived;
    std::string error;
};

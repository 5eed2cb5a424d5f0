// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "batch/Options.h"
#include "series/SeriesRunner.h"
#include "series/SweepRunner.h"
#include "series/ThreadedSeries.h"

// A series or a sweep spread over the processes of an MPI job (mpirun -np
// P), each computing on its threads (a hybrid job: P processes × --jobs
// threads). Every process computes runs; the first one also hands them out
// in small chunks and gathers each run's record, adding them in the order
// one process would, so that its outputs are those of a single process.
// Only the first process writes files and prints the report.
class TMpiJob {
public:
    virtual ~TMpiJob() = default;
    virtual int Rank() const = 0;
    virtual int Size() const = 0;

    // Before any run, on every process together: refuses what cannot be
    // spread (the classic generator, the event trace) and outputs the first
    // process cannot write; opens the run log there, and for a plain series
    // the partial table, headed by the complete table's comments.
    // False, the reason printed by the first process, on every process.
    virtual bool Prepare(TCommandLineOptions& options, const std::vector<std::string>& tableComments) = 0;
    // Runs the series on `threads` threads of every process, handing the
    // runs out to the threads of all processes from one task list. On the
    // first process: what RunSeriesOnThreads gives in one process, with
    // series.OnRunAdded told in run order and the partial table written; a
    // failed run is added like any other. On the others: no record, Stopped
    // when their runs were cut short (Ctrl-C or SIGTERM, which the launcher
    // passes to every process).
    virtual TThreadedOutcome RunSeries(const TThreadedSeries& series, int threads, TRunningThreads& running) = 0;
    // Runs the sweep's tasks the same way: on the first process, what
    // RunSweepOnThreads gives in one process; on the others, Finished or,
    // cut short, Cancelled.
    virtual TSeriesRunner::TOutcome RunSweep(TSweepRunner& sweep, int threads, TRunningThreads& running) = 0;
    // After the complete table has been written (first process).
    virtual void SeriesWritten() = 0;
};

// The job when the program was started by an MPI launcher with more than
// one process; null when alone (no MPI runtime is started then), or when
// it cannot run as a job, with the reason in error (this build has no MPI).
std::unique_ptr<TMpiJob> StartMpiJob(int& argc, char**& argv, std::string& error);

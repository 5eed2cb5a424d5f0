// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Random.h"
#include "core/WarStatistics.h"
#include "scenario/Overrides.h"
#include "scenario/Warthread.h"
#include "series/SeriesRunner.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TStudyThread;

// The progress of a batch: the scenario of the working folder run the given
// number of times, unpaced, into one statistics record, optionally with one
// run log for the whole batch. The classic generator's runs follow one
// another on one worker at a time (each starts where the one before ended);
// the counter-based generator's runs go on every usable core. The dialog
// shows "прогон k из N" with the time spent and left. "Отмена" or the close
// box stops the runs under way and keeps the runs finished before them, as
// kelmora-batch does on an interrupt: their record, finished with their
// number, is the batch's, marked as interrupted.
class TBatchModeling : public QDialog {
    Q_OBJECT
public:
    enum class TResult { None, Finished, Cancelled };

    TBatchModeling(int runCount, std::string logFileName, QWidget* parent = nullptr);
    // Waits for any worker still held.
    ~TBatchModeling() override;

    // The generator of the batch's runs: the classic one goes on from its
    // current state (the default), the counter-based one places every run
    // from the seed and the run's number. Before Execute.
    void SetGenerator(TRandomKind kind, std::uint64_t seed = 0);
    // Changes of the scenario's keys for every run, checked before. Before
    // Execute.
    void SetOverrides(const TScenarioOverrides& changes) { overrides = changes; }
    // The threads of a batch of the counter-based generator; the usable
    // cores unless set. Before Execute.
    void SetThreads(int threads) { threadCount = threads; }

    // Starts the first run, shows the dialog until the batch is finished or
    // cancelled, then stops what is left and closes the log. A finished
    // batch whose runs repeated earlier ones says so before it returns.
    TResult Execute();
    // The start of the batch and the end of each run: shows the progress.
    void NextRun();

    TResult Result() const { return result; }
    // How many times NextRun has counted; before each call, the runs ended.
    int Calls() const { return calls; }
    // The record of the batch, finished with the count of its completed
    // runs: every run, or after a cancel the runs finished before it (null
    // when there were none). It is the window thread's current record.
    std::unique_ptr<TWarStatistics> TakeStatistics() { return std::move(statistics); }
    // Whether the batch was cancelled after some runs, which its record holds.
    bool Interrupted() const { return result == TResult::Cancelled && runsDone > 0; }
    // The runs in the record.
    int RunsDone() const { return runsDone; }
    // Runs that ended by an error, and the message of the first of them.
    int FailedRuns() const { return failedRuns; }
    const std::string& FirstError() const { return firstError; }

    // Sets the result (cancelled unless the batch has finished) and ends
    // the dialog.
    void done(int code) override;

    QProgressBar* ProgressBar;
    QLabel* ProgressLabel;  // "прогон k из N, прошло ..., осталось ..."
    QPushButton* CancelButton;

protected:
    // The worker of the next run, created suspended. The runner hears the
    // run's end itself.
    virtual std::unique_ptr<TWarThread> CreateWorker();

private:
    void FormCreate();
    void FormClose();
    void StartOnThreads();
    void SeriesEnded(TSeriesRunner::TOutcome outcome);
    void ThreadsEnded(const std::string& error);
    void KeepRecord(std::unique_ptr<TWarStatistics> record);
    void ShowProgress(int done);
    void TellRepeats();

    // What the runs on threads hand back, filled on the study's thread.
    struct TThreadedBatch {
        std::unique_ptr<TWarStatistics> Record;
        int FailedRuns = 0;
        std::string FirstError;
    };

    int runCount;
    std::string logFileName;
    TRandomKind generatorKind = TRandomKind::Classic;
    std::uint64_t generatorSeed = 0;
    // Read by the runs: outlives the runner and the study, declared before
    // them.
    TScenarioOverrides overrides;
    int threadCount = 0;
    std::unique_ptr<TSeriesRunner> runner;
    std::unique_ptr<TStudyThread> study;
    std::shared_ptr<TThreadedBatch> threaded;
    std::unique_ptr<TWarStatistics> statistics;
    int runsDone = 0;
    QTimer* progressTimer;
    QElapsedTimer clock;
    int calls = 0;
    TResult result = TResult::None;
    bool started = false;
    bool closed = false;
    int failedRuns = 0;
    std::string firstError;
};

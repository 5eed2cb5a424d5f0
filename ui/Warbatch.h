#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "core/Warthread.h"
#include "stats/WarStatistics.h"

class QProgressBar;
class QPushButton;

// The progress of a batch: runs the scenario the given number of times, one
// worker after the other, each started from the previous one's end
// notification, unpaced, into one statistics record, optionally with one run
// log for the whole batch. "Отмена" or the close box stops the current run
// and discards the record.
class TBatchModeling : public QDialog {
    Q_OBJECT
public:
    enum class TResult { None, Finished, Cancelled };

    TBatchModeling(int runCount, std::string logFileName, QWidget* parent = nullptr);
    // Waits for any worker still held.
    ~TBatchModeling() override;

    // Starts the first run, shows the dialog until the batch is finished or
    // cancelled, then stops what is left, restores the time scale and closes
    // the log.
    TResult Execute();
    // The end of a run (and the start of the batch): shows the progress and
    // starts the next run, or finishes the batch.
    void NextRun();

    TResult Result() const { return result; }
    // How many times NextRun has counted; before each call, the runs ended.
    int Calls() const { return calls; }
    // The record of a finished batch, still unfinished (the caller divides
    // it by the run count); null after a cancel.
    std::unique_ptr<TWarStatistics> TakeStatistics() { return std::move(statistics); }
    // Runs that ended by an error, and the message of the first of them.
    int FailedRuns() const { return failedRuns; }
    const std::string& FirstError() const { return firstError; }

    // Sets the result (cancelled unless the batch has finished) and ends
    // the dialog.
    void done(int code) override;

    QProgressBar* ProgressBar;
    QPushButton* CancelButton;

protected:
    // The worker of the next run, created suspended, whose end notification
    // is NextRun with this dialog.
    virtual std::unique_ptr<TWarThread> CreateWorker();
    static void NextRunProc(void* data);

private:
    void FormCreate();
    void FormClose();
    void EndRun();
    void ReleaseEndedWorkers();
    void WaitForWorkers();

    int runCount;
    std::string logFileName;
    int savedTimeScale = 0;
    std::unique_ptr<TWarStatistics> statistics;
    // The worker of the current run; it is held until it has ended.
    std::unique_ptr<TWarThread> worker;
    // Workers whose runs are over but whose threads may still be ending:
    // a worker cannot be destroyed inside its own end notification.
    std::vector<std::unique_ptr<TWarThread>> endingWorkers;
    int calls = 0;
    TResult result = TResult::None;
    bool started = false;
    bool closed = false;
    int failedRuns = 0;
    std::string firstError;
};

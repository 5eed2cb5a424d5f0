// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/WarStatistics.h"
#include "series/ParallelRuns.h"
#include "series/SeriesRunner.h"
#include "series/SweepRunner.h"
#include "series/ThreadedSeries.h"

// The studies of the window (a batch of the counter-based generator, a
// sweep) computed on every usable core while the event loop goes on. The
// runs are handed out by TParallelRuns, whose adding thread is a thread of
// the study's own: the window's thread only reads the count of runs added
// and is told once the study has ended. A run owns its state, so a run on
// the map meanwhile neither sees nor changes the study's numbers.

// The text of a duration for the progress of a study: "0:07", "12:40",
// "1:02:03".
QString StudyDurationText(double seconds);
// "прогон k из N, прошло ..., осталось ..."; the time left once a run has
// been added.
QString StudyProgressText(int done, int total, double elapsedSeconds);

// At most one study goes on at a time in the window: a second one would
// share the cores and the run log, and the user could not tell whose
// progress is shown. The studies hold a ticket while they run.
class TStudyTicket {
public:
    // Takes the ticket; false when another study holds it.
    bool Take();
    void Release();
    ~TStudyTicket() { Release(); }
    bool Held() const { return held; }
    // Whether any study runs now.
    static bool Busy();
    // Why a study cannot start now, for a message box.
    static QString BusyText();

private:
    bool held = false;
};

// A study's runs on threads, driven from a thread of the study's own.
class TStudyThread {
public:
    TStudyThread() = default;
    // Stops the runs still going and waits for the thread.
    ~TStudyThread();
    TStudyThread(const TStudyThread&) = delete;
    TStudyThread& operator=(const TStudyThread&) = delete;

    // Runs work on the study's thread; work runs the study's runs on
    // Threads() and tells RunAdded of each run added. Once work has
    // returned, onEnd is called on the thread of context, which owns this
    // object, with the error work threw, if any.
    void Start(std::function<void(TStudyThread&)> work, QObject* context,
               std::function<void(const std::string& error)> onEnd);
    // The runs under way, for RunSeriesOnThreads or RunSweepOnThreads.
    TRunningThreads& Threads() { return threads; }
    // On the study's thread: one more run was added.
    void RunAdded() { ++added; }
    // Any thread: the runs under way stop, and no other starts.
    void RequestCancel() { threads.Cancel(); }
    bool CancelRequested() const { return threads.CancelRequested(); }
    // Runs added so far.
    int Added() const { return added.load(); }
    bool Running() const { return running.load(); }
    // Waits for the thread; done before onEnd is called.
    void Join();

private:
    std::thread thread;
    // Cleared on the window's thread when this object goes, read there by
    // the end notification.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    TRunningThreads threads;
    std::atomic<bool> running{false};
    std::atomic<int> added{0};
};

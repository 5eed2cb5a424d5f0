// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "scenario/Ini.h"

class IScenarioOverrides;

// Calls from the worker into the user-interface thread. The program installs
// a wake-up hook that makes its event loop call DrainPending soon; without a
// hook (the batch tool, tests) every call runs at once on the caller.
class TUiCalls {
public:
    // Called on the user-interface thread, which it records as such.
    static void Install(void (*wakeup)());
    static void Uninstall();
    static bool OnUiThread();
    // Queues the call for the user-interface thread and returns.
    static void Post(std::function<void()> call);
    // User-interface thread: runs every queued call.
    static void DrainPending();
    // User-interface thread: waits up to the timeout for a queued call or a
    // notify, then runs what is queued.
    static void WaitAndDrain(std::chrono::milliseconds timeout);
    static void Notify();
};

// One run of the model on a thread of its own: creates the dispatcher,
// loads the scenario, steps until the run is over, honours pause and stop
// requests, turns failures into a run-log line, destroys the dispatcher and
// tells its observer that the run ended: on the user-interface thread when
// that thread started it, so that a window hears of its run through its
// event loop; otherwise on the worker, so that a study on threads of its own
// never waits for the window.
//
// The run is the worker's own (Run()). It starts from what the thread that
// starts it has current (TRun::Current() there): the random stream, the
// statistics record and the log sink; at its end the random stream goes back
// there, so that a series of workers continues one random sequence.
class TWarThread : private IPacer {
public:
    // Created suspended: Resume starts it.
    TWarThread();
    // Stops and waits for a thread still running.
    virtual ~TWarThread();
    TWarThread(const TWarThread&) = delete;
    TWarThread& operator=(const TWarThread&) = delete;

    void Resume();
    // Asks the run to stop after the event in progress; cuts short the
    // real-time pause and the pause wait.
    void Terminate();
    // Stops a run, paused or not, without letting another event run: clears
    // the pause and asks for the stop in one step.
    void Stop();
    bool Terminated() const { return TerminateRequested.load(); }
    // Blocks until the run has ended and its end notification has been
    // delivered. On the user-interface thread it keeps running the worker's
    // queued calls meanwhile, so that neither side waits for the other.
    void WaitFor();
    bool Finished() const { return Ended.load(); }

    // Clearing the pause also ends a hold.
    void SetPaused(bool paused);
    bool IsPaused() const { return Paused.load(); }
    // Any thread: the run pauses before its first event later than the
    // model time (milliseconds), or after its last event, keeping the
    // field as it stands then; a timeline moves a run to a time this way.
    // Once reached, the hold is spent and the run stays paused (Held) until
    // the pause is cleared.
    void HoldAfter(unsigned milliseconds);
    bool Held() const { return HeldNow.load(); }
    // Blocks until the run is held or its run is over (loaded or not);
    // the worker makes no call into the user-interface thread meanwhile,
    // so any thread may wait.
    void WaitUntilHeldOrDone();
    // The speed of the run, read before each event: wall-clock milliseconds
    // per model second, which whoever watches the run (the window's speed
    // bar) may change at any time. Null, the default, runs it as fast as it
    // can. Any thread; the value must outlive the run.
    void SetTimeScale(const std::atomic<int>* scale) { TimeScale = scale; }
    bool IsUnpaced() const { return TimeScale.load() == nullptr; }
    // Milliseconds per model second now; 0 when unpaced.
    int CurrentTimeScale() const {
        const std::atomic<int>* scale = TimeScale.load();
        return scale ? scale->load() : 0;
    }

    // The worker's run: what a window watching it locks and reads.
    TRun& Run() { return OwnRun; }
    // Any thread: the run adds nothing to any record from now on.
    void DetachStatistics() { OwnRun.Statistics.store(nullptr); }

    void SetScenario(const TScenarioFile& scenario) { Scenario = scenario; }
    // Told of the run's events, deleted objects and end (IRunObserver says
    // on which thread); it must outlive the run's end notification.
    void SetObserver(IRunObserver* observer) { Observer = observer; }
    // Changes applied to the scenario as it is read; null: the file as it is.
    void SetOverrides(const IScenarioOverrides* overrides) { Overrides = overrides; }
    // Overrides the scenario's limit of model time (milliseconds, as
    // TWarDispatcher::SetMaxModelTime takes it); 0 keeps the scenario's.
    void SetMaxModelTime(unsigned milliseconds) { MaxModelTime = milliseconds; }
    // Whether a window may look at the model during the run (see
    // TWarDispatcher::SetWatched).
    void SetWatched(bool watched) { Watched = watched; }
    // The message of the failure that ended the run, and on the next line
    // its explanation if it has one; empty after a clean run.
    const std::string& GetError() const { return Error; }
    // Where in the scenario that failure was met, as far as it is known.
    const TErrorPlace& GetErrorPlace() const { return ErrorPlace; }

protected:
    virtual void Execute();

private:
    void ThreadMain();
    int MillisecondsPerModelSecond() const override;
    void Pause(unsigned milliseconds) override;
    void WaitWhilePaused();
    bool HoldIfDue(const TWarDispatcher& dispatcher);
    void EndNotification();
    void Start();

    TRun OwnRun;
    // The run of the thread that started the worker, which gets the random
    // stream back.
    TRun* Home = nullptr;
    std::atomic<const std::atomic<int>*> TimeScale{nullptr};
    std::thread Thread;
    std::mutex StateMutex;
    std::condition_variable StateChanged;
    std::atomic<bool> Paused{false};
    std::atomic<bool> TerminateRequested{false};
    std::atomic<bool> Ended{false};
    // Set once Execute has returned, before the end notification is posted.
    std::atomic<bool> Executed{false};
    std::atomic<bool> HoldSet{false};
    unsigned HoldTime = 0;  // under StateMutex
    std::atomic<bool> HeldNow{false};
    bool Started = false;
    TScenarioFile Scenario{"war.ini"};
    IRunObserver* Observer = nullptr;
    // Whether the thread that started the run is the user-interface thread,
    // which then delivers the end notification.
    bool StartedOnUiThread = false;
    const IScenarioOverrides* Overrides = nullptr;
    unsigned MaxModelTime = 0;
    bool Watched = true;
    std::string Error;
    TErrorPlace ErrorPlace;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/Warthread.h"

#include <deque>
#include <memory>
#include <stdexcept>
#include <system_error>

#include "core/Failure.h"
#include "core/Log.h"
#include "scenario/Loader.h"

namespace {
struct TQueuedCall {
    std::function<void()> Call;
};

std::mutex UiMutex;
std::condition_variable UiChanged;
std::deque<std::shared_ptr<TQueuedCall>> UiQueue;
void (*UiWakeup)() = nullptr;
std::thread::id UiThread;

// Queues the call for the user-interface thread, unless there is no hook:
// then it returns false and the caller runs the call itself. The test and
// the queueing share one lock, so that Uninstall never misses a call.
bool EnqueueForUi(const std::shared_ptr<TQueuedCall>& call) {
    void (*wakeup)() = nullptr;
    {
        std::lock_guard<std::mutex> guard(UiMutex);
        if (UiWakeup == nullptr) return false;
        UiQueue.push_back(call);
        wakeup = UiWakeup;
    }
    UiChanged.notify_all();
    wakeup();
    return true;
}

void RunQueued(const std::shared_ptr<TQueuedCall>& call) {
    call->Call();
    UiChanged.notify_all();
}
}  // namespace

void TUiCalls::Install(void (*wakeup)()) {
    std::lock_guard<std::mutex> guard(UiMutex);
    UiWakeup = wakeup;
    UiThread = std::this_thread::get_id();
}

void TUiCalls::Uninstall() {
    std::deque<std::shared_ptr<TQueuedCall>> pending;
    {
        std::lock_guard<std::mutex> guard(UiMutex);
        UiWakeup = nullptr;
        UiThread = std::thread::id();
        pending.swap(UiQueue);
    }
    // Calls queued before the hook went away still run, here, so that no
    // worker waits for them for ever and no end notification is lost.
    for (const auto& call : pending) RunQueued(call);
}

bool TUiCalls::OnUiThread() {
    std::lock_guard<std::mutex> guard(UiMutex);
    return UiWakeup != nullptr && UiThread == std::this_thread::get_id();
}

void TUiCalls::Post(std::function<void()> call) {
    auto queued = std::make_shared<TQueuedCall>();
    queued->Call = std::move(call);
    if (!EnqueueForUi(queued)) queued->Call();
}

void TUiCalls::DrainPending() {
    for (;;) {
        std::shared_ptr<TQueuedCall> next;
        {
            std::lock_guard<std::mutex> guard(UiMutex);
            if (UiQueue.empty()) return;
            next = UiQueue.front();
            UiQueue.pop_front();
        }
        RunQueued(next);
    }
}

void TUiCalls::WaitAndDrain(std::chrono::milliseconds timeout) {
    {
        std::unique_lock<std::mutex> lock(UiMutex);
        UiChanged.wait_for(lock, timeout, [] { return !UiQueue.empty(); });
    }
    DrainPending();
}

void TUiCalls::Notify() {
    { std::lock_guard<std::mutex> guard(UiMutex); }
    UiChanged.notify_all();
}

TWarThread::TWarThread() = default;

TWarThread::~TWarThread() {
    if (Thread.joinable()) {
        if (Thread.get_id() == std::this_thread::get_id()) {
            Thread.detach();
        } else {
            Stop();
            WaitFor();
        }
    }
}

void TWarThread::Start() {
    std::lock_guard<std::mutex> guard(StateMutex);
    if (Started) return;
    Started = true;
    Home = &TRun::Current();
    StartedOnUiThread = TUiCalls::OnUiThread();
    OwnRun.Random = Home->Random;
    OwnRun.Statistics.store(Home->Statistics.load());
    OwnRun.LogSink = Home->LogSink;
    // Started only once the thread exists: a waiter for a run whose thread
    // could not be made (too many threads, too little memory) would wait
    // for its end for ever.
    try {
        Thread = std::thread(&TWarThread::ThreadMain, this);
    } catch (const std::system_error& error) {
        Started = false;
        throw TNoRunThread(std::string("cannot start the thread of a run: ") + error.what());
    }
}

void TWarThread::Resume() { Start(); }

void TWarThread::Terminate() {
    {
        std::lock_guard<std::mutex> guard(StateMutex);
        TerminateRequested = true;
    }
    StateChanged.notify_all();
}

void TWarThread::Stop() {
    {
        std::lock_guard<std::mutex> guard(StateMutex);
        TerminateRequested = true;
        Paused = false;
    }
    StateChanged.notify_all();
}

void TWarThread::SetPaused(bool paused) {
    {
        std::lock_guard<std::mutex> guard(StateMutex);
        Paused = paused;
        if (!paused) HeldNow = false;
    }
    StateChanged.notify_all();
}

void TWarThread::HoldAfter(unsigned milliseconds) {
    std::lock_guard<std::mutex> guard(StateMutex);
    HoldTime = milliseconds;
    HoldSet = true;
}

void TWarThread::WaitUntilHeldOrDone() {
    std::unique_lock<std::mutex> lock(StateMutex);
    if (!Started) return;
    StateChanged.wait(lock, [this] { return HeldNow.load() || Executed.load(); });
}

// Between two events: the hold turns into a pause once the next event is
// due after the hold time, or none is left. True when it did.
bool TWarThread::HoldIfDue(const TWarDispatcher& dispatcher) {
    if (!HoldSet.load()) return false;
    {
        std::lock_guard<std::mutex> guard(StateMutex);
        if (dispatcher.QueuedEvents() > 0 && dispatcher.NextEventTime() <= HoldTime) return false;
        HoldSet = false;
        HeldNow = true;
        Paused = true;
    }
    StateChanged.notify_all();
    return true;
}

void TWarThread::WaitFor() {
    {
        std::lock_guard<std::mutex> guard(StateMutex);
        if (!Started) return;
    }
    if (TUiCalls::OnUiThread()) {
        while (!Ended.load()) TUiCalls::WaitAndDrain(std::chrono::milliseconds(5));
    } else {
        std::unique_lock<std::mutex> lock(StateMutex);
        StateChanged.wait(lock, [this] { return Ended.load(); });
    }
    if (Thread.joinable()) Thread.join();
}

int TWarThread::MillisecondsPerModelSecond() const { return CurrentTimeScale(); }

void TWarThread::Pause(unsigned milliseconds) {
    std::unique_lock<std::mutex> lock(StateMutex);
    StateChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return TerminateRequested.load(); });
}

// Both a stop and the end of the pause end the wait at once. A creator that
// stops a paused run calls Stop, which clears the pause and asks for the
// stop together, so that no event runs in between.
void TWarThread::WaitWhilePaused() {
    // Checked first without the lock, as it is between nearly all events: a
    // pause asked for meanwhile is seen at the next event, as it would be
    // had the lock been taken just before the request.
    if (!Paused.load()) return;
    std::unique_lock<std::mutex> lock(StateMutex);
    StateChanged.wait(lock, [this] { return !Paused || TerminateRequested; });
}

void TWarThread::Execute() {
    try {
        std::unique_ptr<TWarDispatcher> dispatcher(new TWarDispatcher);
        dispatcher->SetPacer(this);
        dispatcher->SetObserver(Observer);
        dispatcher->SetWatched(Watched);
        LoadScenario(*dispatcher, Scenario, Overrides, MaxModelTime);
        // A hold is checked before every event, also after a pause, so that
        // one set while the run was paused applies before its next event.
        while (!Terminated()) {
            if (HoldIfDue(*dispatcher)) {
                WaitWhilePaused();
                continue;
            }
            if (!dispatcher->Step()) break;
            WaitWhilePaused();
        }
    } catch (const TException& failure) {
        // The message stays one line of its own; an explanation follows it.
        Error = failure.GetMessage();
        ErrorPlace = failure.GetPlace();
        LogLine(Error.c_str());
        if (!failure.GetDetail().empty()) {
            LogLine(failure.GetDetail().c_str());
            Error += "\n" + failure.GetDetail();
        }
    } catch (...) {
        // Memory, a stream of a library, anything not the model's own: the
        // run fails with what it was, never ends the process.
        Error = CurrentFailureText();
        LogLine(Error.c_str());
    }
}

void TWarThread::ThreadMain() {
    {
        TRunScope scope(OwnRun);
        Execute();
    }
    {
        std::lock_guard<std::mutex> guard(StateMutex);
        Executed = true;
    }
    StateChanged.notify_all();
    if (StartedOnUiThread)
        TUiCalls::Post([this] { EndNotification(); });
    else
        EndNotification();
}

// On the user-interface thread when it started the run, otherwise at the
// end of the worker.
void TWarThread::EndNotification() {
    // Before the creator hears of the end: it may start the next run at once.
    if (Home) Home->Random = OwnRun.Random;
    if (Observer) Observer->RunEnded();
    {
        // Notified under the lock: once it is released a waiter may destroy
        // this object, so nothing below touches it.
        std::lock_guard<std::mutex> guard(StateMutex);
        Ended = true;
        StateChanged.notify_all();
    }
    TUiCalls::Notify();
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "scenario/Warthread.h"
#include "support/TestSupport.h"

using namespace testing_support;
using namespace std::chrono_literals;

namespace {

// A radar alone: it looks every second for ever, so the run never ends by
// itself.
const char* const kRadarScenario =
    "[r]\nsection_type = \"tth\"\nname = \"R\"\nclassid = \"Radar\"\nview_period = 1\n"
    "[o]\nsection_type = \"object\"\nname = \"Eye\"\ntth = \"R\"\nX = 0\nY = 0\nZ = 0\n";

class CountingObserver : public IRunObserver {
public:
    void EventExecuted(unsigned, const char*, TWarObject*) override { ++Count; }
    void RunEnded() override { ++Ends; }
    std::atomic<int> Count{0};
    std::atomic<int> Ends{0};
};

// Pauses its thread from inside the run, at a known event: after that event
// the worker is bound to wait, whatever the timing.
class PausingObserver : public CountingObserver {
public:
    PausingObserver(TWarThread& thread, int pauseAt) : Thread(thread), PauseAt(pauseAt) {}
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
        CountingObserver::EventExecuted(time, name, object);
        if (Count == PauseAt) Thread.SetPaused(true);
    }

private:
    TWarThread& Thread;
    int PauseAt;
};

// Counts a worker's end notifications and notes the thread of the last.
struct Finish : IRunObserver {
    std::atomic<int> Calls{0};
    std::thread::id Thread;
    void Attach(TWarThread& thread) { thread.SetObserver(this); }
    void RunEnded() override {
        Thread = std::this_thread::get_id();
        ++Calls;
    }
};

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 10s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

struct EndCase {
    const char* Name;
    const char* Scenario;  // null: no war.ini at all
    std::vector<std::string> Log;
};

class RunEnds : public ::testing::TestWithParam<EndCase> {};

void PrintTo(const EndCase& c, std::ostream* out) { *out << c.Name; }

// Clean or failed, a run tears its dispatcher down, records its values,
// notifies once and writes what ended it to the run log.
TEST_P(RunEnds, FinishesNotifiesAndLogs) {
    TempDir dir;
    if (GetParam().Scenario) WriteFile("war.ini", GetParam().Scenario);
    TWarStatistics record;
    Finish finish;
    OpenLog("run.log");
    {
        TWarThread thread;
        finish.Attach(thread);
        thread.Resume();
        thread.WaitFor();
        EXPECT_TRUE(thread.Finished());
        const std::string& last = GetParam().Log.back();
        EXPECT_EQ(thread.GetError(), last == "End of modeling" ? "" : last);
    }
    CloseLog();
    EXPECT_EQ(finish.Calls, 1);
    EXPECT_EQ(LogMessages("run.log"), GetParam().Log);
    EXPECT_EQ(record.RunValues().size(), 3u);
    EXPECT_EQ(TWarDispatcher::Instance, nullptr);
    EXPECT_TRUE(TWarObject::Objects.empty());
    EXPECT_TRUE(TTH::Registry.empty());
}

const EndCase kEndCases[] = {
    {"OnlyAPlant",
     "[a]\nsection_type = \"tth\"\nname = \"P\"\nclassid = \"protected object\"\n"
     "[b]\nsection_type = \"object\"\nname = \"Plant\"\ntth = \"P\"\nX = 0\nY = 0\nZ = 0\n",
     {"P", "End of modeling"}},
    // Nothing to model is a failure, not a run without losses.
    {"EmptyScenario", "", {"No objects in the scenario: war.ini"}},
    {"SyntaxError", "[s] x = 1\n", {"Syntax error"}},
    {"MissingScenario", nullptr, {"Cannot open file \"war.ini\""}},
    {"FailureAfterSomeSets",
     "[a]\nsection_type = \"tth\"\nname = \"P\"\nclassid = \"protected object\"\n"
     "[b]\nsection_type = \"object\"\nname = \"Plant\"\ntth = \"P\"\nX = 0\nY = 0\nZ = 0\n"
     "[c]\nsection_type = \"object\"\nname = \"Odd\"\ntth = \"none\"\nX = 0\nY = 0\nZ = 0\n",
     {"P", "Unknown class id"}},
};

INSTANTIATE_TEST_SUITE_P(WarThread, RunEnds, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Throws at the run's first event what its case throws.
class ThrowingObserver : public IRunObserver {
public:
    explicit ThrowingObserver(std::function<void()> thrower) : Thrower(std::move(thrower)) {}
    void EventExecuted(unsigned, const char*, TWarObject*) override { Thrower(); }
    void RunEnded() override { ++Ends; }
    std::function<void()> Thrower;
    std::atomic<int> Ends{0};
};

// Whatever a run meets ends that run, never the process, and its message
// says what it was: memory, a stream that failed, another library's
// failure, or something of no known kind. None is a placeholder.
TEST(WarThread, AnyFailureEndsTheRunWithItsName) {
    for (const TThrownFailure& c : ThrownFailures()) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        WriteFile("war.ini", kRadarScenario);
        ThrowingObserver observer(c.Thrower);
        OpenLog("run.log");
        {
            TWarThread thread;
            thread.SetObserver(&observer);
            thread.Resume();
            thread.WaitFor();
            EXPECT_TRUE(thread.Finished());
            EXPECT_EQ(thread.GetError(), c.Error);
        }
        CloseLog();
        EXPECT_EQ(observer.Ends, 1);
        EXPECT_EQ(LogMessages("run.log").back(), c.Error);
        EXPECT_EQ(TWarDispatcher::Instance, nullptr);
        EXPECT_TRUE(TWarObject::Objects.empty());
    }
}

// The worker's run is its own: a dispatcher of the starting thread's run
// neither stops it nor is touched by it.
TEST(WarThread, RunsBesideADispatcherOfAnotherRun) {
    TempDir dir;
    WriteFile("war.ini",
              "[a]\nsection_type = \"tth\"\nname = \"P\"\nclassid = \"protected object\"\n"
              "[b]\nsection_type = \"object\"\nname = \"Plant\"\ntth = \"P\"\nX = 0\nY = 0\nZ = 0\n");
    DispatcherScope existing;
    Finish finish;
    TWarThread thread;
    finish.Attach(thread);
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(thread.GetError(), "");
    EXPECT_EQ(finish.Calls, 1);
    EXPECT_EQ(TWarDispatcher::Instance, existing.get());
    EXPECT_EQ(thread.Run().Dispatcher, nullptr);
}

TEST(WarThread, APostedCallWithoutHookRunsAtOnceOnTheCaller) {
    std::thread::id ranOn;
    TUiCalls::Post([&ranOn] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

std::atomic<int> Wakeups{0};
void CountWakeup() { ++Wakeups; }

// Installs this thread as the user-interface thread for one test.
class UiThreadScope {
public:
    UiThreadScope() {
        Wakeups = 0;
        TUiCalls::Install(&CountWakeup);
    }
    ~UiThreadScope() { TUiCalls::Uninstall(); }
};

TEST(WarThread, WithHookTheEndNotificationRunsOnTheUserInterfaceThread) {
    TempDir dir;
    WriteFile("war.ini", "");
    UiThreadScope ui;
    Finish finish;
    TWarThread thread;
    finish.Attach(thread);
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(finish.Calls, 1);
    EXPECT_EQ(finish.Thread, std::this_thread::get_id());
    EXPECT_GE(Wakeups, 1);
}

// A run started on another thread (a study's) ends there, while the
// user-interface thread is busy elsewhere: a study never waits for the
// window's event loop.
TEST(WarThread, WithHookARunStartedElsewhereEndsWithoutTheUserInterfaceThread) {
    TempDir dir;
    WriteFile("war.ini", "");
    UiThreadScope ui;
    Finish finish;
    TWarThread thread;
    finish.Attach(thread);
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread starter([&] {
        thread.Resume();
        thread.WaitFor();
        ended.set_value();
    });
    const bool endedAlone = done.wait_for(10s) == std::future_status::ready;
    // Were the notification queued for this thread, it is delivered now, so
    // that the starter can be joined and the test fails rather than hangs.
    while (!endedAlone && done.wait_for(0s) != std::future_status::ready)
        TUiCalls::WaitAndDrain(std::chrono::milliseconds(5));
    starter.join();
    EXPECT_TRUE(endedAlone);
    EXPECT_EQ(finish.Calls, 1);
    EXPECT_NE(finish.Thread, std::this_thread::get_id());
    EXPECT_EQ(Wakeups, 0);
}

TEST(WarThread, UninstallingTheHookRunsTheCallsStillQueued) {
    TempDir dir;
    WriteFile("war.ini", "");
    Finish finish;
    TWarThread thread;
    finish.Attach(thread);
    {
        UiThreadScope ui;
        thread.Resume();
        // The end notification is now queued for this thread.
        ASSERT_TRUE(WaitUntil([] { return Wakeups > 0; }));
    }
    EXPECT_EQ(finish.Calls, 1);
    EXPECT_EQ(finish.Thread, std::this_thread::get_id());
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
}

// A radar scenario: its looks are the events of a run that never ends by
// itself.
class WarThreadEvents : public ::testing::Test {
protected:
    void SetUp() override { WriteFile("war.ini", kRadarScenario); }
    TempDir Dir;
};

// Acts on the worker from inside an event, where the worker is known to be:
// the request takes effect before the next event.
class ActingObserver : public CountingObserver {
public:
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
        CountingObserver::EventExecuted(time, name, object);
        if (Count == ActAt && Action) Action();
        if (Thread && Thread->IsPaused()) ++WhilePaused;
    }
    int ActAt = 1;
    std::function<void()> Action;
    TWarThread* Thread = nullptr;
    std::atomic<int> WhilePaused{0};
};

TEST_F(WarThreadEvents, StopWhilePausedEndsAtOnceWithoutAnotherEvent) {
    TWarThread thread;
    PausingObserver tracer(thread, 5);
    thread.SetObserver(&tracer);
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&thread] { return thread.IsPaused(); }));
    // Time for a wrongly woken worker to run on.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(tracer.Count, 5);

    const auto stop = std::chrono::steady_clock::now();
    thread.Stop();
    thread.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 1s);
    EXPECT_EQ(tracer.Count, 5);
    EXPECT_EQ(tracer.Ends, 1);
    EXPECT_EQ(thread.GetError(), "");
}

TEST_F(WarThreadEvents, ClearingPauseResumesTheRun) {
    TWarThread thread;
    ActingObserver tracer;
    tracer.Thread = &thread;
    thread.SetObserver(&tracer);
    thread.SetPaused(true);
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&tracer] { return tracer.Count >= 1; }));
    // Paused from the start: the first event runs, then the worker holds.
    // The pause wait looks once a second; the margin is for loaded machines.
    thread.SetPaused(false);
    EXPECT_TRUE(WaitUntil([&] { return tracer.Count > 1; }, 3s));
    thread.Terminate();
    thread.WaitFor();
    EXPECT_EQ(tracer.WhilePaused, 1);
}

TEST_F(WarThreadEvents, StopCutsTheRealTimePauseShort) {
    std::atomic<int> scale{0};
    TWarThread thread;
    thread.SetTimeScale(&scale);
    ActingObserver tracer;
    // From the first event on, one model second lasts a thousand seconds:
    // after the events due at the same time the worker waits a thousand
    // seconds for the next one.
    tracer.Action = [&scale] { scale = 1000000; };
    thread.SetObserver(&tracer);
    thread.Resume();
    ASSERT_TRUE(WaitUntil([&tracer] { return tracer.Count >= 1; }));
    const auto stop = std::chrono::steady_clock::now();
    thread.Terminate();
    thread.WaitFor();
    EXPECT_LT(std::chrono::steady_clock::now() - stop, 1s);
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "core/Log.h"
#include "core/PlaceableObject.h"
#include "core/TTH.h"
#include "core/WarStatistics.h"
#include "support/TestSupport.h"

using testing_support::DispatcherScope;
using testing_support::MakeTTH;
using testing_support::RecordingDrawing;

namespace {

// An object that plays chosen roles in the end test and records its events.
class Actor : public TWarObject {
public:
    // With the default erNone an Actor fills no category, so creating or deleting one leaves the
    // outcome of the end test as it was.
    explicit Actor(unsigned roles = erNone) : Roles(roles) {}
    unsigned EndRoles() const override { return Roles; }
    const char* ClassName() const override { return "Actor"; }
    void ObjectDeleted(TWarObject* deleted) override { Deleted.push_back(deleted); }

    // Has the plain function signature that AddEvent takes. An object that is no Actor still
    // leaves its trace entry, because the cast then gives null and just the Then hook is skipped.
    // The entry is stored before Then runs, so whatever Then schedules or deletes comes later in
    // the trace.
    static void Record(TWarObject* object, int argument) {
        auto* actor = dynamic_cast<Actor*>(object);
        Trace.push_back({TWarDispatcher::Instance->GetTime(), argument});
        if (actor && actor->Then) actor->Then(argument);
    }

    // Read afresh at each EndRoles() call, so a test can take a role away from a living object by
    // assigning here. The assignment itself runs no end test.
    unsigned Roles;
    std::vector<TWarObject*> Deleted;
    // Optional reaction to an event, called with the argument of the event that just ran. An empty
    // function means no reaction.
    std::function<void(int)> Then;
    struct Entry {
        unsigned time;
        int argument;
        // Lets EXPECT_EQ compare whole traces, time and argument together.
        bool operator==(const Entry&) const = default;
    };
    // One trace for all actors, so the order of events across different objects can be checked. It
    // outlives each test and has to be cleared before a test that reads it.
    static std::vector<Entry> Trace;
};
std::vector<Actor::Entry> Actor::Trace;

// One object with all four bits satisfies the end test alone. While it lives, destroying other
// objects does not stop the run.
constexpr unsigned kAllRoles = erRadar | erProtectedObject | erActiveDefence | erEnemyBomber;

// Steps until Step() returns false, which happens on an empty queue or a stopped run. An exception
// such as TModelTimeLimit passes through to the caller.
void RunAll(TWarDispatcher& dispatcher) {
    while (dispatcher.Step()) {
    }
}

class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { Actor::Trace.clear(); }
    // A fixture member outlives the locals of a test body, so actors on the stack are destroyed
    // while the dispatcher still exists.
    DispatcherScope scope;
};

// Equal times run in heap order (core/EventSet.h), here not the order in
// which they were scheduled.
TEST_F(DispatcherTest, EventsRunInTimeOrderAndEqualTimesInHeapOrder) {
    Actor a(kAllRoles), b(kAllRoles);
    // The three events due at 200 are scheduled as 22, 2, 23 but run as 22, 23, 2. A change to how
    // the heap sifts may alter the expected trace without breaking the time order.
    scope->AddEvent(300, Actor::Record, &a, 3, "e");
    scope->AddEvent(200, Actor::Record, &b, 22, "e");
    scope->AddEvent(100, Actor::Record, &a, 1, "e");
    scope->AddEvent(200, Actor::Record, &a, 2, "e");
    scope->AddEvent(200, Actor::Record, &b, 23, "e");
    RunAll(*scope);
    EXPECT_EQ(Actor::Trace, (std::vector<Actor::Entry>{{100, 1}, {200, 22}, {200, 23}, {200, 2}, {300, 3}}));
    EXPECT_EQ(scope->GetTime(), 300u);
}

// A member function scheduled by its type gets its own object and argument.
TEST_F(DispatcherTest, ScheduleCallsTheMemberFunction) {
    struct Counter : TWarObject {
        void Count(int by) { Total += by; }
        int Total = 0;
    } counter;
    // Gets no events. It fills the four roles, which Counter does not declare for itself.
    Actor end(kAllRoles);
    // The two calls add 3 and 4, so a total of 7 shows that both reached this object with their
    // own arguments.
    scope->Schedule<&Counter::Count>(5, &counter, 3, "count");
    scope->Schedule<&Counter::Count>(6, &counter, 4, "count");
    RunAll(*scope);
    EXPECT_EQ(counter.Total, 7);
}

TEST_F(DispatcherTest, ZeroDelayFromACallbackRunsAfterIt) {
    Actor a(kAllRoles);
    // The test for argument 1 ends the chain: without it event 2 would schedule itself again at
    // time 50 forever.
    a.Then = [&](int argument) {
        if (argument == 1) scope->AddEvent(0, Actor::Record, &a, 2, "again");
    };
    scope->AddEvent(50, Actor::Record, &a, 1, "first");
    RunAll(*scope);
    EXPECT_EQ(Actor::Trace, (std::vector<Actor::Entry>{{50, 1}, {50, 2}}));
}

TEST_F(DispatcherTest, CancellingKeepsTheRestInOrder) {
    Actor a(kAllRoles), b(kAllRoles);
    // Zero is what AddEvent returns when it stores nothing, so a real event must never get it as
    // its id.
    const TEventId first = scope->AddEvent(10, Actor::Record, &a, 1, "e");
    EXPECT_NE(first, 0u);
    const TEventId cancelled = scope->AddEvent(20, Actor::Record, &a, 2, "e");
    scope->AddEvent(30, Actor::Record, &b, 3, "e");
    scope->AddEvent(40, Actor::Record, &a, 4, "e");
    scope->AddEvent(50, Actor::Record, &b, 5, "e");
    scope->AddEvent(60, Actor::Record, &a, 6, "e");
    EXPECT_NE(cancelled, first);
    scope->RemoveEvent(cancelled);
    scope->RemoveEvent(999);  // never handed out: nothing happens
    // Runs the event due at 10, which turns first into the id of an event that is no longer
    // queued.
    ASSERT_TRUE(scope->Step());
    scope->RemoveEvent(first);  // already ran: nothing happens
    // Calls the notification directly while b stays alive. The events at 30 and 50 go; with 20
    // cancelled and 10 already run, 40 and 60 remain.
    scope->ObjectDeleted(&b);   // as when b is destroyed: its events go
    RunAll(*scope);
    EXPECT_EQ(Actor::Trace, (std::vector<Actor::Entry>{{10, 1}, {40, 4}, {60, 6}}));
}

TEST_F(DispatcherTest, DestroyingAnObjectCancelsAllItsEvents) {
    // Keeps all roles filled, so deleting doomed removes its three events without stopping the run
    // and dropping these two as well.
    Actor keep(kAllRoles);
    auto* doomed = new Actor(kAllRoles);
    for (int i = 1; i <= 3; ++i) scope->AddEvent(i * 10, Actor::Record, doomed, i, "e");
    scope->AddEvent(15, Actor::Record, &keep, 15, "e");
    scope->AddEvent(5, Actor::Record, &keep, 5, "e");
    delete doomed;
    EXPECT_EQ(scope->QueuedEvents(), 2u);
    RunAll(*scope);
    EXPECT_EQ(Actor::Trace, (std::vector<Actor::Entry>{{5, 5}, {15, 15}}));
}

// The observer hears of each event before it runs and of each object
// deleted, in that order, and of nothing once it is taken away.
TEST_F(DispatcherTest, TheObserverHearsOfEventsAndDeletedObjects) {
    struct Observer : IRunObserver {
        void EventExecuted(unsigned time, const char* name, TWarObject* object) override {
            Heard.push_back(std::string(name) + "@" + std::to_string(time) + (object == Doomed ? " doomed" : ""));
        }
        // Compares addresses only. The object is being destroyed at this point and must not be
        // used through its pointer.
        void ObjectDeleted(TWarObject* object) override { Heard.push_back(object == Doomed ? "deleted doomed" : "?"); }
        TWarObject* Doomed = nullptr;
        std::vector<std::string> Heard;
    } observer;
    Actor keep(kAllRoles);
    auto* doomed = new Actor(kAllRoles);
    observer.Doomed = doomed;
    scope->SetObserver(&observer);
    scope->AddEvent(10, Actor::Record, doomed, 1, "first");
    scope->AddEvent(20, Actor::Record, &keep, 2, "second");
    scope->AddEvent(30, Actor::Record, &keep, 3, "third");
    // Both steps happen inside the event at 20. The deletion comes first and is still heard; the
    // observer is then removed, so the event at 30 runs but is missing from Heard.
    keep.Then = [&](int argument) {
        if (argument == 2) delete doomed;
        if (argument == 2) scope->SetObserver(nullptr);
    };
    RunAll(*scope);
    EXPECT_EQ(observer.Heard, (std::vector<std::string>{"first@10 doomed", "second@20", "deleted doomed"}));
    EXPECT_EQ(Actor::Trace, (std::vector<Actor::Entry>{{10, 1}, {20, 2}, {30, 3}}));
}

TEST_F(DispatcherTest, NegativeDelayIsClampedToNow) {
    Actor a(kAllRoles);
    // Moves the clock to 100 first. A delay of -50 would mean time 50, in the past; clamped to
    // zero it runs at 100.
    scope->AddEvent(100, Actor::Record, &a, 1, "e");
    ASSERT_TRUE(scope->Step());
    scope->AddEvent(-50, Actor::Record, &a, 2, "e");
    RunAll(*scope);
    EXPECT_EQ(Actor::Trace.back(), (Actor::Entry{100, 2}));
}

TEST_F(DispatcherTest, EventDueAfterTheLimitFailsTheRunWithoutRunningIt) {
    Actor a(kAllRoles);
    // The default limit is 48 hours in milliseconds, 172800000.
    EXPECT_EQ(scope->GetMaxModelTime(), 48u * 3600 * 1000);
    scope->SetMaxModelTime(5000);
    // The limit itself is still allowed: the event at 5000 runs, the one at 5001 throws.
    scope->AddEvent(5000, Actor::Record, &a, 1, "e");
    scope->AddEvent(5001, Actor::Record, &a, 2, "e");
    ASSERT_TRUE(scope->Step());
    try {
        scope->Step();
        FAIL() << "ran past the limit";
    } catch (const TModelTimeLimit& e) {
        EXPECT_EQ(e.GetMessage(), "Model time limit reached: the run did not end within max_model_time = 5 s");
    }
    EXPECT_EQ(Actor::Trace, (std::vector<Actor::Entry>{{5000, 1}}));
    // The exception comes before the clock moves, so the time stays at the last event that ran.
    EXPECT_EQ(scope->GetTime(), 5000u);
}

// At the highest limit the clock plus the longest delay still fits in 32
// bits: the event lands beyond the limit instead of wrapping to an early time.
TEST_F(DispatcherTest, LongestDelayFromTheHighestLimitDoesNotWrap) {
    Actor a(kAllRoles);
    const unsigned limit = TWarDispatcher::kMaxModelTimeLimit;
    scope->SetMaxModelTime(limit);
    a.Then = [this, &a](int argument) {
        if (argument == 1) scope->AddEvent(INT_MAX, Actor::Record, &a, 2, "late");
    };
    // The delay is an int, so the limit has to fit in one. A larger value would turn negative in
    // the cast and be clamped to now, and the check of GetTime() below would fail.
    scope->AddEvent(static_cast<int>(limit), Actor::Record, &a, 1, "e");
    ASSERT_TRUE(scope->Step());
    EXPECT_EQ(scope->GetTime(), limit);
    // Widened before the addition, so that the expected sum cannot wrap either.
    EXPECT_EQ(scope->NextEventTime(), static_cast<unsigned long long>(limit) + INT_MAX);
    EXPECT_THROW(scope->Step(), TModelTimeLimit);
    EXPECT_EQ(Actor::Trace.size(), 1u);
}

TEST_F(DispatcherTest, LimitsBeyondTheClockOrOfNothingAreRefused) {
    // Zero, the first value past the highest limit, and the largest 32-bit number. After each
    // refusal the earlier limit must still be in force.
    for (unsigned limit : {0u, TWarDispatcher::kMaxModelTimeLimit + 1, 4294967295u}) {
        SCOPED_TRACE(limit);
        EXPECT_THROW(scope->SetMaxModelTime(limit), TBadValue);
        EXPECT_EQ(scope->GetMaxModelTime(), TWarDispatcher::kDefaultMaxModelTime);
    }
    scope->SetMaxModelTime(1);
    EXPECT_EQ(scope->GetMaxModelTime(), 1u);
    // Milliseconds become seconds with no trailing zeros: 90500 gives 90.5 and 172800000 gives
    // 172800.
    EXPECT_EQ(TModelTimeLimit::FormatSeconds(1), "0.001");
    EXPECT_EQ(TModelTimeLimit::FormatSeconds(90500), "90.5");
    EXPECT_EQ(TModelTimeLimit::FormatSeconds(172800000), "172800");
}

TEST_F(DispatcherTest, AddEventAfterTheStopStoresNothing) {
    auto* last = new Actor(kAllRoles);
    Actor bomberOnly(erEnemyBomber);
    scope->AddEvent(10, Actor::Record, &bomberOnly, 1, "e");
    const TEventId before = scope->AddEvent(20, Actor::Record, &bomberOnly, 2, "e");
    // The surviving bomber makes this stop a breakthrough. Its two queued events are dropped
    // although their object is still alive.
    delete last;  // radar, protected object and defence are gone
    EXPECT_TRUE(scope->IsStopped());
    EXPECT_EQ(scope->GetBreakthrough(), 1);
    EXPECT_EQ(scope->QueuedEvents(), 0u);
    EXPECT_EQ(scope->AddEvent(5, Actor::Record, &bomberOnly, 3, "e"), 0u);
    scope->RemoveEvent(before);  // went with the stop: nothing happens
    EXPECT_EQ(scope->QueuedEvents(), 0u);
    EXPECT_FALSE(scope->Step());
}

struct EndCase {
    const char* name;
    // Each entry becomes one Actor, so a combined value means a single object playing several
    // roles.
    std::vector<unsigned> survivors;  // roles of the objects left after one destruction
    bool stops;
    // 1 when the run stops with a bomber left, 0 when it stops without one or goes on.
    int breakthrough;
};

class EndTestTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndTestTest, EndsWhenACategoryIsGone) {
    const EndCase& c = GetParam();
    DispatcherScope scope;
    // Declared after scope, so the actors are destroyed first, while the dispatcher exists. The
    // end tests this sets off come after the checks.
    std::vector<std::unique_ptr<Actor>> objects;
    for (unsigned roles : c.survivors) objects.push_back(std::make_unique<Actor>(roles));
    delete new Actor();  // any destruction runs the end test
    EXPECT_EQ(scope->IsStopped(), c.stops) << c.name;
    EXPECT_EQ(scope->GetBreakthrough(), c.breakthrough) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EndTestTest,
    ::testing::Values(
        EndCase{"all_four_present", {erRadar, erProtectedObject, erActiveDefence, erEnemyBomber}, false, 0},
        EndCase{"one_object_with_all_roles", {kAllRoles}, false, 0},
        EndCase{"protected_objects_gone_bombers_fly", {erRadar, erActiveDefence, erEnemyBomber}, true, 1},
        EndCase{"last_bomber_shot_down", {erRadar, erProtectedObject, erActiveDefence}, true, 0},
        EndCase{"no_radar", {erProtectedObject, erActiveDefence, erEnemyBomber}, true, 1},
        EndCase{"nothing_but_the_dispatcher", {}, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The end test remembers where it found each role. It must look again when
// the object it found goes or drops the role, and see a role taken up by an
// object made after a test that found nobody playing it.
TEST_F(DispatcherTest, TheEndTestFollowsRolesAsObjectsGoDropAndCome) {
    // Holds the other three roles, so at first only the bombers decide whether the run goes on.
    Actor other(erRadar | erProtectedObject | erActiveDefence);
    auto* first = new Actor(erEnemyBomber);
    auto* second = new Actor(erEnemyBomber);
    auto* last = new Actor(erEnemyBomber);
    const auto poke = [] { delete new Actor(); };  // any destruction runs the end test
    poke();
    delete first;
    delete second;
    EXPECT_FALSE(scope->IsStopped());
    // Changing the field destroys nothing, so the run goes on until poke() sets off the next end
    // test.
    last->Roles = erNone;  // the last bomber lands: it drops the role
    poke();
    EXPECT_TRUE(scope->IsStopped());
    EXPECT_EQ(scope->GetBreakthrough(), 0);
    // A bomber made after a test found none: the next test sees it (a
    // breakthrough, now that the protected objects are gone too).
    other.Roles = erRadar | erActiveDefence;
    // The run has already stopped, but the end test still works out the breakthrough on each
    // destruction: 0 here with no bomber, 1 once newcomer exists.
    poke();
    EXPECT_EQ(scope->GetBreakthrough(), 0);
    Actor newcomer(erEnemyBomber);
    poke();
    EXPECT_EQ(scope->GetBreakthrough(), 1);
    delete last;
}

TEST(DispatcherLifecycle, SecondDispatcherIsRefusedWithoutDisturbingTheFirst) {
    DispatcherScope scope;
    Actor a(erRadar);  // a lone radar: any stray end test would stop the run
    scope->AddEvent(10, Actor::Record, &a, 1, "e");
    try {
        // A throwing constructor still destroys the bases it had built. That cleanup must leave
        // Instance, the queue and the running state of the first dispatcher alone, as checked
        // below.
        TWarDispatcher second;
        FAIL() << "a second dispatcher was created";
    } catch (const TDispatcherExists& e) {
        EXPECT_EQ(e.GetMessage(), "Dispatcher instance already exists");
    }
    EXPECT_EQ(TWarDispatcher::Instance, scope.get());
    EXPECT_FALSE(scope->IsStopped());
    EXPECT_EQ(scope->QueuedEvents(), 1u);
}

TEST(DispatcherLifecycle, TeardownRecordsTheRunAndDestroysEverything) {
    // Declared outside the inner block, so it is still there to be read after the dispatcher has
    // been torn down.
    TWarStatistics statistics;
    {
        DispatcherScope scope;
        // Created with new and never deleted here: Destroy() has to remove the actors and the set,
        // and both registries must end up empty.
        new Actor(erRadar);
        auto* bomber = new Actor(erEnemyBomber);
        MakeTTH("set", "");
        scope->DestroyedTargets = 3;
        Actor::Trace.clear();
        // 90000 ms is the 1.5 minutes expected below. A radar and a bomber alone would not pass
        // the end test, but nothing is destroyed before Destroy(), so the event still runs.
        scope->AddEvent(90000, Actor::Record, bomber, 0, "late");
        while (scope->Step()) {
        }
        scope.Destroy();
        EXPECT_EQ(TWarDispatcher::Instance, nullptr);
        EXPECT_TRUE(TWarObject::Objects.empty());
        EXPECT_TRUE(TTH::Registry.empty());
    }
    const auto& values = statistics.RunValues();
    EXPECT_FLOAT_EQ(values.at("Продолжительность боя (мин)"), 1.5f);
    EXPECT_FLOAT_EQ(values.at("МОЖ числа уничтоженных целей"), 3.0f);
    // The radar went first in the teardown while the bomber still flew.
    EXPECT_FLOAT_EQ(values.at("Вероятность прорыва"), 1.0f);
}

class RecordingPacer : public IPacer {
public:
    int MillisecondsPerModelSecond() const override { return 40; }
    void Pause(unsigned milliseconds) override { Pauses.push_back(milliseconds); }
    std::vector<unsigned> Pauses;
};

TEST(DispatcherPacing, PauseIsTheScaledTimeDifference) {
    DispatcherScope scope;
    RecordingPacer pacer;
    scope->SetPacer(&pacer);
    Actor a(kAllRoles);
    // At 40 ms per model second the steps of 1000, 0, 500 and 60000 ms give 40, nothing, 20 and
    // 2400. The event at an unchanged time causes no Pause call at all.
    for (int t : {1000, 1000, 1500, 61500}) scope->AddEvent(t, Actor::Record, &a, 0, "e");
    RunAll(*scope);
    EXPECT_EQ(pacer.Pauses, (std::vector<unsigned>{40, 20, 2400}));
}

TEST(DispatcherLog, EmptyQueueEndsWithItsLogLine) {
    testing_support::TempDir dir;
    OpenLog("run.log");
    {
        DispatcherScope scope;
        EXPECT_FALSE(scope->Step());
    }
    // Closed before reading, so that buffered lines are in the file.
    CloseLog();
    const std::string log = testing_support::ReadFile("run.log");
    // Guards the substr below, which throws when the text is shorter than 20 characters. Those
    // first 20 are left out of the comparison.
    ASSERT_GE(log.size(), 20u);
    EXPECT_EQ(log.substr(20), "End of modeling\n");
}

// A placeable object that records the layers it is asked to draw.
class Marker : public TPlaceableObject {
public:
    // Keeps a reference to out, so the vector must outlive the marker. Several markers share one
    // vector, which shows the order of calls between them.
    Marker(const std::string& tag, const Vector3D& position, TTH* tth, std::vector<std::string>& out)
        : TPlaceableObject(position, tth), Tag(tag), Out(out) {}
    void Draw(IDrawing*) override { Out.push_back("draw " + Tag); }
    void DrawZone(IDrawing*) override { Out.push_back("zone " + Tag); }
    void DrawZoneFill(IDrawing*) override { Out.push_back("fill " + Tag); }
    void DrawSelected(IDrawing*) override { Out.push_back("selected " + Tag); }
    std::string Tag;
    std::vector<std::string>& Out;
};

TEST(DispatcherDrawing, LayersOverAllObjectsThenLabelsThenSelection) {
    DispatcherScope scope;
    std::vector<std::string> order;
    TTH* set = MakeTTH("marker", "", {{"screenSize", 10}});
    Marker a("a", {0, 0, 0}, set, order);
    // Registered between the two markers but not a TPlaceableObject, so drawing has to pass over
    // it.
    Actor notPlaceable;
    Marker b("b", {100, 0, 0}, set, order);
    b.label = "c = 1.00";
    // The point is 2 from a and 98 from b, so a becomes the selected object.
    scope->SelectAt({2, 0, 0});
    RecordingDrawing drawing;
    scope->DrawObjects(&drawing);
    EXPECT_EQ(order,
              (std::vector<std::string>{"fill a", "fill b", "zone a", "zone b", "draw a", "draw b", "selected a"}));
    // The markers ignore the drawing they are given, so the one recorded call is the label that
    // the dispatcher draws for b. The marker without a label text gets none.
    ASSERT_EQ(drawing.Calls.size(), 1u);
    EXPECT_EQ(drawing.Calls[0].Op, "Label");
    EXPECT_EQ(drawing.Calls[0].Object, &b);
}

TEST(DispatcherSelection, NearestInThreeDimensionsWinsAndEmptyGroundClears) {
    DispatcherScope scope;
    std::vector<std::string> ignored;
    TTH* set = MakeTTH("marker", "", {{"screenSize", 10}});
    Marker first("first", {0, 0, 0}, set, ignored);
    Marker high("high", {4, 0, 9}, set, ignored);  // nearer horizontally, far above
    Marker twin("twin", {0, 0, 0}, set, ignored);  // same place as first
    // first and twin are both 3 away, and the one registered earlier wins. high is 1 away
    // horizontally but about 9.06 in space, the root of 1 + 81.
    scope->SelectAt({3, 0, 0});
    EXPECT_EQ(scope->GetSelected(), &first);
    scope->SelectAt({500, 0, 0});
    EXPECT_EQ(scope->GetSelected(), nullptr);
    Marker* doomed = new Marker("doomed", {1000, 0, 0}, set, ignored);
    scope->SelectAt({1000, 1, 0});
    EXPECT_EQ(scope->GetSelected(), doomed);
    // Deleting the selected object must clear the selection, or GetSelected() would return a
    // dangling pointer.
    delete doomed;
    EXPECT_EQ(scope->GetSelected(), nullptr);
}

TEST(DispatcherObjectList, SnapshotInRegistryOrderAndMembership) {
    DispatcherScope scope;
    auto* a = new Actor();
    Actor b;
    // The dispatcher is an object in its own registry, hence three entries for two actors.
    TIObjectList list = scope->GetObjects();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], static_cast<IObjectInfo*>(scope.get()));
    EXPECT_EQ(list[1], static_cast<IObjectInfo*>(a));
    EXPECT_TRUE(scope->Exists(a));
    delete a;
    // The snapshot still holds the address of the deleted object. Exists() is asked about that
    // address, and the entry must not be used in any other way.
    EXPECT_FALSE(scope->Exists(list[1]));
    EXPECT_TRUE(scope->Exists(&b));
    EXPECT_TRUE(scope->GetName().empty());
    EXPECT_TRUE(scope->GetInfo()->empty());
}

TEST(DispatcherAccess, SeesTheInstanceOnlyWhileItExists) {
    // Taken before any dispatcher exists; the same run is asked before, during and after the life
    // of the instance.
    TRun* run = &TRun::Current();
    { EXPECT_FALSE(TDispatcherAccess(run)); }
    DispatcherScope scope;
    {
        // The inner block ends this access before Destroy() takes away the dispatcher it refers
        // to.
        TDispatcherAccess access(run);
        EXPECT_EQ(access.Get(), scope.get());
    }
    scope.Destroy();
    EXPECT_FALSE(TDispatcherAccess(run));
    EXPECT_FALSE(TDispatcherAccess(nullptr));
}

}  // namespace

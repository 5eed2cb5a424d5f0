// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// core/: the bottom layer, the simulation kernel and the bases every other
// folder builds on. It includes nothing outside core/.

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/Drawing.h"
#include "core/EventSet.h"
#include "core/RunObserver.h"
#include "core/Vector3D.h"
#include "core/WarObject.h"

using TIObjectList = std::vector<IObjectInfo*>;

// The object list as the windows see it, each call under the run's lock.
class IObjectList {
public:
    virtual TIObjectList GetObjects() = 0;
    virtual bool Exists(IObjectInfo* object) = 0;

protected:
    ~IObjectList() = default;
};

// The current run's dispatcher, or null, under the name the model's code has
// always used for it (TWarDispatcher::Instance).
struct TRunDispatcher {
    operator TWarDispatcher*() const { return TRun::Current().Dispatcher; }
    TWarDispatcher* operator->() const { return TRun::Current().Dispatcher; }
};

// The pacing of a run: how long a model second lasts, and the pause between
// two events, supplied by the worker thread so that a stop request can cut
// it short.
class IPacer {
public:
    // Wall-clock milliseconds per model second; 0 runs unpaced.
    virtual int MillisecondsPerModelSecond() const = 0;
    virtual void Pause(unsigned milliseconds) = 0;

protected:
    ~IPacer() = default;
};

// Claims the run's dispatcher slot before the dispatcher registers itself,
// so that a refused second dispatcher never touches the running one.
class TDispatcherSlot {
protected:
    TDispatcherSlot();
};

// The kernel of the discrete-event simulation: the model clock, the event
// set (core/EventSet.h, which fixes the order of events at equal times),
// the end-of-run test and the teardown of a run.
class TWarDispatcher : private TDispatcherSlot, public TWarObject, public IObjectList {
public:
    TWarDispatcher();
    ~TWarDispatcher() override;

    // Scheduling side: worker thread, under the lock.
    // Calls callback(object, argument) delay ms from now (a negative delay
    // counts as 0); the id cancels it. After the end test has stopped the
    // run nothing is scheduled, and the id (0) names no event.
    TEventId AddEvent(int delay, TEventCallback callback, TWarObject* object, int argument, const char* name);
    // The same for a member function of the object's class, which gets the
    // argument: (object->*Handler)(argument).
    template <auto Handler, class T>
    TEventId Schedule(int delay, T* object, int argument, const char* name) {
        return AddEvent(delay, &Call<Handler, T>, object, argument, name);
    }
    // Cancels the event if it is still to come; ids of events that ran or
    // were cancelled, and 0, are ignored.
    void RemoveEvent(TEventId id);
    unsigned GetTime() const { return Time; }
    void ObjectDeleted(TWarObject* deleted) override;
    // Ends the run when no object plays one of the roles of a battle any
    // more (a radar, a protected object, an active defence, a bomber): a
    // breakthrough when bombers are left.
    void CheckEnd();
    // An object is about to leave the registry from the place given.
    void Leaving(std::list<TWarObject*>::iterator place);

    // Run control: worker thread.
    // Executes the earliest event. Fails with TModelTimeLimit, executing
    // nothing, when that event is due after the limit of model time.
    bool Step();
    void SetPacer(IPacer* pacer) { Pacer = pacer; }
    // Told of every event and every object deleted; null: nobody is.
    void SetObserver(IRunObserver* observer) { Observer = observer; }
    // Whether a window may look at the model while it runs. Only then does
    // each event take the model's lock and are the labels drawn under the
    // symbols kept up to date; a run nobody watches (a batch series) saves
    // both.
    void SetWatched(bool watched) { Watched = watched; }
    bool IsWatched() const { return Watched; }
    // Every run is bounded in model time, so that a scenario that can never
    // end (radars and no raid, bombers that never arrive) still ends, as a
    // failure. Fails with TBadValue outside 1 ms to kMaxModelTimeLimit.
    void SetMaxModelTime(unsigned milliseconds);
    unsigned GetMaxModelTime() const { return MaxModelTime; }
    // 48 hours: far beyond any raid, reached in seconds by a run that idles.
    static constexpr unsigned kDefaultMaxModelTime = 48u * 3600 * 1000;
    // 500 hours. Below 2^31 ms, so that route times (int) cannot overflow
    // and the clock plus any delay (below 2^31 ms) stays below 2^32 ms.
    static constexpr unsigned kMaxModelTimeLimit = 500u * 3600 * 1000;

    // User-interface side: each takes the lock.
    void DrawObjects(IDrawing* drawing);
    void SelectAt(const Vector3D& point);
    TPlaceableObject* GetSelected() const { return Selected; }
    TIObjectList GetObjects() override;
    bool Exists(IObjectInfo* object) override;
    // The run this dispatcher belongs to.
    TRun& Run() const { return OwnRun; }

    const char* ClassName() const override { return "TWarDispatcher"; }
    bool IsStopped() const { return Stopped; }
    int GetBreakthrough() const { return Breakthrough; }
    std::size_t QueuedEvents() const { return Events.Size(); }
    // The time of the earliest queued event; the queue must not be empty.
    unsigned NextEventTime() const { return Events.Front().Time; }

    int DestroyedTargets = 0;

    // The dispatcher of the current run, or null.
    static constexpr TRunDispatcher Instance{};

private:
    // Where the end test found an object playing a role: it looks there
    // first next time, and resumes its search from there once the object is
    // gone, so that a test costs little while objects of one kind go one by
    // one. A role nobody played stays unplayed until an object is made,
    // since objects only drop roles.
    struct TRoleWitness {
        std::list<TWarObject*>::iterator At;
        bool Placed = false;    // At is a place (possibly the end) to look from
        bool Found = false;     // *At played the role at the last test
        bool Absent = false;    // nobody played it at the last test ...
        unsigned AbsentAt = 0;  // ... when this many objects had been made
    };
    bool Plays(unsigned role, TRoleWitness& witness);

    std::recursive_mutex& Mutex() const { return OwnRun.Mutex; }
    void DestroyObjects();
    void RecordRun();
    void Execute(const TEvent& event);
    template <auto Handler, class T>
    static void Call(TWarObject* object, int argument) {
        (static_cast<T*>(object)->*Handler)(argument);
    }

    TRun& OwnRun;
    bool Stopped = false;
    int Breakthrough = 0;
    TEventSet Events;
    TRoleWitness Witnesses[4];
    unsigned Time = 0;
    unsigned MaxModelTime = kDefaultMaxModelTime;
    TPlaceableObject* Selected = nullptr;
    // The same object as a war object, for comparisons while it is destroyed.
    TWarObject* SelectedObject = nullptr;
    IPacer* Pacer = nullptr;
    IRunObserver* Observer = nullptr;
    bool Watched = true;
};

// How the user interface reaches a run it watches: takes the run's lock,
// then looks at its dispatcher, in one step. While the access object lives
// the dispatcher it returns (or null) cannot be torn down or replaced. The
// run outlives its dispatchers, so the lock is there before and after them.
class TDispatcherAccess {
public:
    // No run: no lock and no dispatcher.
    explicit TDispatcherAccess(TRun* run) {
        if (!run) return;
        Guard = std::unique_lock<std::recursive_mutex>(run->Mutex);
        Dispatcher = run->Dispatcher;
    }
    TWarDispatcher* operator->() const { return Dispatcher; }
    TWarDispatcher* Get() const { return Dispatcher; }
    explicit operator bool() const { return Dispatcher != nullptr; }

private:
    std::unique_lock<std::recursive_mutex> Guard;
    TWarDispatcher* Dispatcher = nullptr;
};

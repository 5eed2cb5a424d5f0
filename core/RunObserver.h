// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class TWarObject;

// What a run tells whoever watches it: a window, a trace, a test. The
// kernel reaches its front ends only through this; drawing and selection
// are theirs, reading the run's objects under its lock. Every call has an
// empty default, so an observer overrides only what it needs.
class IRunObserver {
public:
    // On the run's worker thread, just before the event's callback runs;
    // under the run's lock when the run is watched.
    virtual void EventExecuted(unsigned /*time*/, const char* /*name*/, TWarObject* /*object*/) {}
    // On the run's worker thread, as the object is destroyed (during the
    // run or at its end): it must not be used or kept afterwards.
    virtual void ObjectDeleted(TWarObject* /*object*/) {}
    // Once the run is over and its outcome (error, records) is final: on
    // the user-interface thread, through its event loop, when that thread
    // started the run; otherwise at the end of the run's worker thread.
    virtual void RunEnded() {}

protected:
    ~IRunObserver() = default;
};

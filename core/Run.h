// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <unordered_set>

#include "core/Philox.h"
#include "core/Random.h"

class TTH;
class TWarDispatcher;
class TWarObject;
class TWarStatistics;

// Where the draws of a run come from: the classic generator's state, or the
// counter-based stream (core/Philox.h) when that one is selected.
struct TRandomStream {
    std::int32_t State = kRandomStartState;
    bool CounterBased = false;
    TPhiloxStream Counter;
};

// Everything one run of the model changes: its dispatcher and objects, its
// characteristic sets, its random stream, the record its values go to and
// where its log lines go. Runs share nothing, so any number of them may go
// on at once on different threads.
//
// The code of a run reaches its run as the current run of the thread that
// executes it (TRunScope), the way a simulation kernel keeps its active
// simulation; the model's objects therefore need no run passed to them. A
// thread outside any scope has a run of its own, which keeps the generator
// state a front end chains from one series to the next and serves tests
// that build objects directly.
class TRun {
public:
    TRun() = default;
    TRun(const TRun&) = delete;
    TRun& operator=(const TRun&) = delete;

    static TRun& Current() {
        TRun* run = current;
        return run ? *run : ThreadDefault();
    }

    // Taken by the worker while it loads, steps and tears the run down (when
    // the run is watched) and by a window while it looks at the run.
    std::recursive_mutex Mutex;
    // The run's dispatcher while it exists; read and written under Mutex.
    TWarDispatcher* Dispatcher = nullptr;
    // Every object alive, in construction order.
    std::list<TWarObject*> Objects;
    // The objects told of each deletion, in construction order: every
    // object but those of classes that ignore deletions.
    std::list<TWarObject*> Listeners;
    // The same objects as Objects, for asking whether one is still alive.
    std::unordered_set<const TWarObject*> Alive;
    // The serial the next object gets.
    unsigned NextSerial = 0;
    // The characteristic sets by name.
    std::map<std::string, TTH*> Sets;
    TRandomStream Random;
    // The record values go to, or null. Atomic so that a front end can
    // detach it from another thread before it stops the run.
    std::atomic<TWarStatistics*> Statistics{nullptr};
    // While set, the run's log lines go here instead of the log file.
    std::string* LogSink = nullptr;

private:
    friend class TRunScope;
    static TRun& ThreadDefault();
    static constinit thread_local TRun* current;
};

// Makes a run the current run of this thread for the scope's life.
class TRunScope {
public:
    explicit TRunScope(TRun& run) : previous(TRun::current) { TRun::current = &run; }
    ~TRunScope() { TRun::current = previous; }
    TRunScope(const TRunScope&) = delete;
    TRunScope& operator=(const TRunScope&) = delete;

private:
    TRun* previous;
};

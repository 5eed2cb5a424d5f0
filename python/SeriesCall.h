// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/RunObserver.h"
#include "core/WarStatistics.h"
#include "series/SweepRunner.h"

// A series as the module runs it: the scenario read from its own folder,
// whatever the working directory is.
struct TSeriesRequest {
    TScenarioFile Scenario{"war.ini"};
    const TScenarioOverrides* Overrides = nullptr;  // null or empty: the file as it is
    int Runs = 1;
    int FirstRun = 1;
    bool Philox = true;
    std::uint64_t Seed = 0;  // the counter-based generator's seed...
    // ...or the classic generator's state at the first run (0 to 65535).
    std::int32_t ClassicState = 0;
    unsigned MaxModelTime = 0;  // milliseconds; 0 keeps the scenario's
    int Jobs = 0;               // threads asked for; 0: the usable cores (SeriesThreads)
    // Told of every run's events; the runs then go one after another.
    IRunObserver* Observer = nullptr;
};

// The events of a run as kelmora-batch --trace writes them (model time in
// ms, event, the object's class), with the object's name beside.
struct TRunEvent {
    unsigned Time = 0;
    std::string Event;
    std::string Class;
    std::string Object;
};
class TEventList final : public IRunObserver {
public:
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override;
    std::vector<TRunEvent> Events;
};

struct TFailedRun {
    int Variant = 0;  // from 0; 0 for a plain series
    int Run = 0;
    std::string Message;
    TErrorPlace Place;
};

// What the runs gave: the record of each variant (one for a plain series),
// finished with the number of runs it holds. After an interrupt the last
// record holds the runs accepted before it, and is missing when none was.
struct TSeriesOutcome {
    bool Interrupted = false;
    int RunsDone = 0;
    // A sweep: the rounds complete (run r of every variant), the runs each
    // variant holds.
    int Rounds = 0;
    std::vector<std::unique_ptr<TWarStatistics>> Records;
    std::vector<TFailedRun> Failed;
    // Classic generator: where a series that continues this one starts.
    std::int32_t NextClassicState = 0;
};

// Told on the calling thread while the runs go on on another: the runs done
// of the total, after runs end and at least every 100 ms. False stops the
// series: the run under way is abandoned and no other starts. Not called
// again once it returned false.
using TPoll = std::function<bool(int done, int total)>;

// Both take the overrides checked beforehand (CheckScenario). Each call's
// runs are its own: calls may go on at once on different threads.
TSeriesOutcome RunSeries(const TSeriesRequest& request, const TPoll& poll);
// A sweep runs round by round and keeps its complete rounds when stopped;
// its variants times its runs must be at most INT_MAX.
TSeriesOutcome RunSweep(const TSweepSettings& settings, int jobs, const TPoll& poll);

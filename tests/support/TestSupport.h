// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/Dispatcher.h"
#include "core/Random.h"
#include "core/Run.h"
#include "core/TTH.h"
#include "core/WarStatistics.h"
#include "scenario/Ini.h"
#include "scenario/Loader.h"

namespace testing_support {

// Builds a characteristic set from numbers, as a "tth" section would, and
// registers it; the dispatcher's teardown destroys it.
TTH* MakeTTH(const std::string& name, const std::string& classId,
             std::initializer_list<std::pair<const char*, float>> values = {});

// An object section as the loader sees it.
Ini::TIniSection MakeSection(std::initializer_list<std::pair<const char*, Ini::TIniValue>> keys);
Ini::TIniValue Number(float value);
Ini::TIniValue Text(const std::string& value);

// A dispatcher for one test, with the generator at a known state and no
// pacing. Torn down (objects, sets) when the test ends.
class DispatcherScope {
public:
    explicit DispatcherScope(int32_t randomState = kRandomStartState);
    ~DispatcherScope();
    TWarDispatcher& operator*() { return *Dispatcher; }
    TWarDispatcher* operator->() { return Dispatcher.get(); }
    TWarDispatcher* get() { return Dispatcher.get(); }
    // Steps until the model time would pass the limit or the queue is empty.
    void RunUntil(unsigned time);
    void Destroy() { Dispatcher.reset(); }

private:
    std::unique_ptr<TWarDispatcher> Dispatcher;
};

// Writes a file for a test (fixtures of war.ini and its includes).
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);
// The messages of a run log, one per line, without their timestamps and
// still in the log's encoding.
std::vector<std::string> LogMessages(const std::string& path);

// What the field shows of a run: the model time and every object's class,
// name and place, enough to tell two runs apart.
struct FieldObject {
    std::string Class;
    std::string Name;
    float X = 0, Y = 0, Z = 0;
    bool operator==(const FieldObject&) const = default;
};

struct FieldState {
    unsigned Time = 0;
    std::vector<FieldObject> Objects;
    bool operator==(const FieldState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FieldState& state);

// Called under the run's lock (or on the run's own thread).
FieldState FieldStateOf(const TRun& run, const TWarDispatcher& dispatcher);

// The scenario's run loaded afresh on this thread from its start and stepped
// through every event up to the time (to its last event for UINT_MAX).
FieldState SteppedRun(const TScenarioFile& scenario, const TRandomStart& start, unsigned time);

// A temporary folder made the working directory for the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return Dir; }

private:
    std::string Dir;
    std::string Previous;
};

// Every executed event but the moving ticks, in order of execution.
class EventLog : public IRunObserver {
public:
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override;
    std::vector<std::string> Names() const;
    // The times of the events of that name (of that object, when given).
    std::vector<unsigned> TimesOf(const std::string& name, const TWarObject* object = nullptr) const;
    // The time of the first event of that name, 0 when there is none.
    unsigned TimeOf(const std::string& name) const;

    struct Entry {
        unsigned Time;
        std::string Name;
        TWarObject* Object;
    };
    std::vector<Entry> Events;
};

// Calls the action once, on the worker, at the given event (counted over
// every run it traces): a request from another thread in the middle of a run.
class EventTrigger : public IRunObserver {
public:
    EventTrigger(int atEvent, std::function<void()> action) : AtEvent(atEvent), Action(std::move(action)) {}
    void EventExecuted(unsigned, const char*, TWarObject*) override {
        if (++Events == AtEvent) Action();
    }
    std::atomic<int> Events{0};

private:
    int AtEvent;
    std::function<void()> Action;
};

// One call of an IDrawing operation, recorded for comparison.
struct DrawCall {
    std::string Op;
    TColor Color = 0;
    std::vector<float> Args;
    const TPlaceableObject* Object = nullptr;
};

class RecordingDrawing : public IDrawing {
public:
    void DrawLine(TColor color, const Vector3D& from, const Vector3D& to) override;
    void DrawProtectionBar(TPlaceableObject* object, TColor frameColor) override;
    void DrawSquare(TPlaceableObject* object, TColor color) override;
    void DrawTargetMark(TPlaceableObject* object, TColor color) override;
    void DrawClassName(TPlaceableObject* object) override;
    void DrawLabel(TPlaceableObject* object) override;
    void DrawPoint(TColor color, const Vector3D& point) override;
    void DrawSector(TColor color, const Vector3D& centre, float innerRadius, float outerRadius, float direction,
                    float width, bool filled) override;

    std::vector<DrawCall> Calls;
};

// What a boundary (a run, a thread of a series) may meet, each kind with
// the message that must name it: memory, a stream that failed, another
// library's failure, something of no known kind.
struct TThrownFailure {
    const char* Name;
    std::function<void()> Thrower;
    std::string Error;
};
std::vector<TThrownFailure> ThrownFailures();

}  // namespace testing_support

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Dispatcher.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "core/Exceptions.h"
#include "core/Log.h"
#include "core/PlaceableObject.h"
#include "core/TTH.h"
#include "core/WarStatistics.h"

TDispatcherSlot::TDispatcherSlot() {
    TRun& run = TRun::Current();
    std::lock_guard<std::recursive_mutex> guard(run.Mutex);
    if (run.Dispatcher) throw TDispatcherExists();
}

TWarDispatcher::TWarDispatcher() : OwnRun(TRun::Current()) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    OwnRun.Dispatcher = this;
    TWarObject::ResetSerials();
}

TWarDispatcher::~TWarDispatcher() {
    // The whole teardown holds the lock: the user interface finds either a
    // complete run or no dispatcher at all.
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    DestroyObjects();
    RecordRun();
    TTH::DestroyAll();
    OwnRun.Dispatcher = nullptr;
}

void TWarDispatcher::DestroyObjects() {
    for (;;) {
        auto& objects = OwnRun.Objects;
        auto it = std::find_if(objects.begin(), objects.end(), [this](TWarObject* o) { return o != this; });
        if (it == objects.end()) break;
        delete *it;
    }
}

void TWarDispatcher::RecordRun() {
    TWarStatistics* statistics = OwnRun.Statistics.load();
    if (!statistics) return;
    statistics->Add("МОЖ числа уничтоженных целей", static_cast<float>(DestroyedTargets));
    statistics = OwnRun.Statistics.load();
    if (statistics) statistics->Add("Вероятность прорыва", static_cast<float>(Breakthrough));
    statistics = OwnRun.Statistics.load();
    if (statistics) statistics->Add("Продолжительность боя (мин)", static_cast<float>(Time * (1.0 / 60000)));
}

TEventId TWarDispatcher::AddEvent(int delay, TEventCallback callback, TWarObject* object, int argument,
                                  const char* name) {
    // A negative delay is clamped to 0: nothing is ever due before the clock.
    if (delay < 0) delay = 0;
    // The clock never passes the limit, which leaves room for any delay; the
    // sum is still kept from wrapping, should the clock ever be set beyond.
    const std::uint64_t due = std::uint64_t{Time} + static_cast<unsigned>(delay);
    const unsigned time = due > UINT_MAX ? UINT_MAX : static_cast<unsigned>(due);
    if (Stopped) return 0;
    return Events.Add(TEvent{callback, object, time, argument, name});
}

void TWarDispatcher::SetMaxModelTime(unsigned milliseconds) {
    if (milliseconds < 1 || milliseconds > kMaxModelTimeLimit)
        throw TBadValue("run", "max_model_time", "must be from 0.001 to 1800000 s");
    MaxModelTime = milliseconds;
}

void TWarDispatcher::RemoveEvent(TEventId id) { Events.Cancel(id); }

void TWarDispatcher::ObjectDeleted(TWarObject* deleted) {
    if (SelectedObject == deleted) Selected = nullptr, SelectedObject = nullptr;
    Events.CancelAll(deleted);
    if (Observer) Observer->ObjectDeleted(deleted);
}

void TWarDispatcher::CheckEnd() {
    unsigned roles = 0;
    for (unsigned role : {erRadar, erProtectedObject, erActiveDefence, erEnemyBomber})
        if (Plays(role, Witnesses[std::countr_zero(role)])) roles |= role;
    constexpr unsigned all = erRadar | erProtectedObject | erActiveDefence | erEnemyBomber;
    if ((roles & all) == all) return;
    Stopped = true;
    if (roles & erEnemyBomber) Breakthrough = 1;
    Events.Clear();
}

bool TWarDispatcher::Plays(unsigned role, TRoleWitness& witness) {
    if (witness.Found && ((*witness.At)->EndRoles() & role)) return true;
    if (witness.Absent && witness.AbsentAt == OwnRun.NextSerial) return false;
    auto& objects = OwnRun.Objects;
    const auto start = witness.Placed ? witness.At : objects.begin();
    auto found = objects.end();
    for (auto it = start; it != objects.end() && found == objects.end(); ++it)
        if ((*it)->EndRoles() & role) found = it;
    for (auto it = objects.begin(); it != start && found == objects.end(); ++it)
        if ((*it)->EndRoles() & role) found = it;
    witness.Found = found != objects.end();
    witness.Placed = witness.Found;
    witness.At = found;
    witness.Absent = !witness.Found;
    witness.AbsentAt = OwnRun.NextSerial;
    return witness.Found;
}

void TWarDispatcher::Leaving(std::list<TWarObject*>::iterator place) {
    for (TRoleWitness& witness : Witnesses) {
        if (!witness.Placed || witness.At != place) continue;
        witness.At = std::next(place);
        witness.Found = false;
    }
}

bool TWarDispatcher::Step() {
    if (Events.Empty()) {
        LogLine("End of modeling");
        return false;
    }
    const TEvent event = Events.Pop();
    if (event.Time > MaxModelTime) throw TModelTimeLimit(MaxModelTime);

    // 32-bit product taken as unsigned, then scaled in extended precision.
    // Without a pacer the run goes as fast as it can.
    const int scale = Pacer ? Pacer->MillisecondsPerModelSecond() : 0;
    const std::uint32_t product = (event.Time - Time) * static_cast<std::uint32_t>(scale);
    const auto pause = static_cast<unsigned>(product * 0.001L);
    if (pause > 0) Pacer->Pause(pause);

    if (Watched) {
        std::lock_guard<std::recursive_mutex> guard(Mutex());
        Execute(event);
    } else {
        Execute(event);
    }
    return true;
}

void TWarDispatcher::Execute(const TEvent& event) {
    Time = event.Time;
    if (Observer) Observer->EventExecuted(event.Time, event.Name, event.Object);
    event.Callback(event.Object, event.Argument);
}

void TWarDispatcher::DrawObjects(IDrawing* drawing) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    for (TWarObject* object : OwnRun.Objects)
        if (TPlaceableObject* placeable = object->AsPlaceable()) placeable->DrawZoneFill(drawing);
    for (TWarObject* object : OwnRun.Objects)
        if (TPlaceableObject* placeable = object->AsPlaceable()) placeable->DrawZone(drawing);
    for (TWarObject* object : OwnRun.Objects) {
        if (TPlaceableObject* placeable = object->AsPlaceable()) {
            placeable->Draw(drawing);
            if (!placeable->label.empty()) drawing->DrawLabel(placeable);
        }
    }
    if (Selected) Selected->DrawSelected(drawing);
}

void TWarDispatcher::SelectAt(const Vector3D& point) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    TPlaceableObject* candidate = nullptr;
    double candidateDistance = 0;
    for (TWarObject* object : OwnRun.Objects) {
        TPlaceableObject* placeable = object->AsPlaceable();
        if (!placeable) continue;
        const Vector3D ground = Horizontal(placeable->position);
        if (!(placeable->ScreenSize() > Length(Horizontal(ground - point)))) continue;
        const double distance = Length(placeable->position - point);
        if (!candidate || distance < candidateDistance) {
            candidate = placeable;
            candidateDistance = distance;
        }
    }
    Selected = candidate;
    SelectedObject = candidate;
}

TIObjectList TWarDispatcher::GetObjects() {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    return TIObjectList(OwnRun.Objects.begin(), OwnRun.Objects.end());
}

bool TWarDispatcher::Exists(IObjectInfo* object) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    return std::any_of(OwnRun.Objects.begin(), OwnRun.Objects.end(),
                       [object](TWarObject* o) { return static_cast<IObjectInfo*>(o) == object; });
}

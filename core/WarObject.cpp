// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/WarObject.h"

#include "core/Dispatcher.h"

TWarObject::TWarObject() : Home(&TRun::Current()) {
    TRun& run = *Home;
    Serial = run.NextSerial++;
    Place = run.Objects.insert(run.Objects.end(), this);
    ListenerPlace = run.Listeners.insert(run.Listeners.end(), this);
    run.Alive.insert(this);
}

void TWarObject::IgnoreDeletions() {
    if (!Listening) return;
    Home->Listeners.erase(ListenerPlace);
    Listening = false;
}

TWarObject::~TWarObject() {
    TRun& run = *Home;
    // The end test keeps places in the registry; it hears first that this
    // one goes.
    if (run.Dispatcher) run.Dispatcher->Leaving(Place);
    run.Objects.erase(Place);
    run.Alive.erase(this);
    if (Listening) run.Listeners.erase(ListenerPlace);
    // In registry order; an object made meanwhile is told too, as it joins
    // the end of the list.
    for (TWarObject* other : run.Listeners) other->ObjectDeleted(this);
    if (TWarDispatcher::Instance) TWarDispatcher::Instance->CheckEnd();
}

std::unique_ptr<TInfoRows> TWarObject::GetInfo() const { return std::make_unique<TInfoRows>(); }

void TWarObject::ObjectDeleted(TWarObject*) {}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "air/Rocket.h"

#include "core/Dispatcher.h"

TRocket::TRocket(const Vector3D& aimPoint, const Vector3D& start, float speed, float lifetime, TTH* tth_)
    : TMovingObject(start, Vector3D(), tth_) {
    // A missile holds no other object.
    IgnoreDeletions();
    const Vector3D course = aimPoint - start;
    const float distance = static_cast<float>(Length(course));
    // An aim point at the start gives no direction: the missile then stays
    // where it was launched until it bursts or destroys itself.
    if (distance > 0) velocity = course / distance * speed;
    TWarDispatcher::Instance->AddEvent(TruncateToInt(lifetime), OnSelfDestroy, this, 0, "rocket_selfdestroy");
}

void TRocket::Draw(IDrawing* drawing) { drawing->DrawPoint(Colors::White, position); }

void TRocket::OnSelfDestroy(TWarObject* object, int) { delete static_cast<TRocket*>(object); }

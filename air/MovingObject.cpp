// Placeholder until flight lands.
#include "air/MovingObject.h"

#include "core/Dispatcher.h"
#include "scenario/TTH.h"

TMovingObject::TMovingObject(const Vector3D& position_, const Vector3D& velocity_, TTH* tth_)
    : TPlaceableObject(position_, tth_), velocity(velocity_) {
    TWarDispatcher::Instance->AddEvent(1000, OnMovingTick, this, 0, "moving_tick");
}
void TMovingObject::OnMovingTick(TWarObject*, int) {}
TAircraft::TAircraft(const Vector3D& position_, const Vector3D& velocity_, TTH* tth_)
    : TMovingObject(position_, velocity_, tth_), maxA(tth_->Get("maxA", 2.0f)) {}
void TAircraft::Tick() {}
void TAircraft::FlyTo(const Vector3D&) { route.clear(); }
void TAircraft::Draw(IDrawing*) {}
void TAircraft::DrawSelected(IDrawing*) {}
int TAircraft::TimeToRouteEnd() const { return 0; }
void TAircraft::AddArc(float, float) {}
void TAircraft::AddStraight(const Vector3D&) {}

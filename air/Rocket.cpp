// Placeholder until the missile lands.
#include "air/Rocket.h"

TRocket::TRocket(const Vector3D&, const Vector3D& start, float, float, TTH* tth_)
    : TMovingObject(start, Vector3D(), tth_) {}
void TRocket::Draw(IDrawing*) {}
void TRocket::OnSelfDestroy(TWarObject*, int) {}

// Placeholder until the defending airfield lands.
#include "air/DefendingAirfield.h"

TDefendingAirfield::TDefendingAirfield(const Vector3D& position_, TTH* tth_, const std::string&, int)
    : TActiveDefend(position_, tth_) {}
TDefendingAirfield::~TDefendingAirfield() = default;
int TDefendingAirfield::FreeChannels() { return 0; }
float TDefendingAirfield::InactiveZone(const Vector3D&, const Vector3D&) { return 0; }
float TDefendingAirfield::DestroyProbability(TMovingObject*, const Vector3D&, const Vector3D&) { return 0; }
void TDefendingAirfield::Designate(TRadar*, TMovingObject*, const Vector3D&, const Vector3D&) {}
void TDefendingAirfield::Draw(IDrawing*) {}
void TDefendingAirfield::DrawSelected(IDrawing*) {}
std::unique_ptr<TInfoRows> TDefendingAirfield::GetInfo() const { return TPlaceableObject::GetInfo(); }
void TDefendingAirfield::ObjectDeleted(TWarObject*) {}
void TDefendingAirfield::OnStripFree(TWarObject*, int) {}

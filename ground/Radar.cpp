// Placeholder until the radar lands.
#include "ground/Radar.h"

TRadar::TRadar(const Vector3D& position_, TTH* tth_)
    : TGroundObject(position_, tth_), view_period(2000), channel_count(100), maxR(100), minR(1), maxH(100), minH(1),
      beta(0), krivR(5), inter_par(2), view_min(10), req_guarantee(80), req_free(0.25f) {}
TRadar::~TRadar() = default;
void TRadar::View() {}
bool TRadar::IsVisible(const Vector3D&) const { return false; }
Vector3D TRadar::MeasuredPosition(const TRadarInfo&) { return {}; }
Vector3D TRadar::MeasuredVelocity(const TRadarInfo&) { return {}; }
bool TRadar::GetTargetData(TMovingObject*, Vector3D&, Vector3D&) { return false; }
void TRadar::ReleaseTarget(TMovingObject*) {}
void TRadar::SetBackTrack(TMovingObject*) {}
void TRadar::Draw(IDrawing*) {}
void TRadar::DrawZone(IDrawing*) {}
void TRadar::DrawSelected(IDrawing*) {}
std::unique_ptr<TInfoRows> TRadar::GetInfo() const { return TPlaceableObject::GetInfo(); }
void TRadar::ObjectDeleted(TWarObject*) {}
void TRadar::OnView(TWarObject*, int) {}
TRadar::TRadarInfo* TRadar::FindTrack(TMovingObject*) { return nullptr; }

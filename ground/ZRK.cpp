// Placeholder until the SAM site lands.
#include "ground/ZRK.h"

TZRK::TZRK(const Vector3D& position_, TTH* tth_)
    : TActiveDefend(position_, tth_), num_channels(0), maxR(60), minR(1), gamma(0), perenos_ognya(1), rocketV(0.03f),
      destroyP(0.75f), rocketR(0.9f), rocketRmax(2.7f), rocketRalpha(1), ammo_time(100000), max_rockets(60),
      freeChannelCount(0), rocketsLeft(60) {
    ready = 1;
}
TZRK::~TZRK() = default;
int TZRK::FreeChannels() { return 0; }
float TZRK::InactiveZone(const Vector3D&, const Vector3D&) { return 0; }
float TZRK::DestroyProbability(TMovingObject*, const Vector3D&, const Vector3D&) { return destroyP; }
void TZRK::Designate(TRadar*, TMovingObject*, const Vector3D&, const Vector3D&) {}
void TZRK::ObserveTargets(const TTargetList&, const TCoordList&, const TCoordList&) {}
bool TZRK::InFireZone(const Vector3D&) const { return false; }
void TZRK::Draw(IDrawing*) {}
void TZRK::DrawZone(IDrawing*) {}
void TZRK::DrawZoneFill(IDrawing*) {}
void TZRK::DrawSelected(IDrawing*) {}
std::unique_ptr<TInfoRows> TZRK::GetInfo() const { return TActiveDefend::GetInfo(); }
void TZRK::ObjectDeleted(TWarObject*) {}
void TZRK::OnMissileArrival(TWarObject*, int) {}
void TZRK::OnAmmoArrival(TWarObject*, int) {}
bool InSector(float, float, float) { return false; }

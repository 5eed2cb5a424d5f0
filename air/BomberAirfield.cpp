// Placeholder until the bomber airfield lands.
#include "air/BomberAirfield.h"

TBomberAirfield::TBomberAirfield(const Vector3D& position_, TTH* tth_, const std::string&, int, const std::string&,
                                 int)
    : TPlaceableObject(position_, tth_) {}
TBomberAirfield::~TBomberAirfield() = default;
void TBomberAirfield::SendBomber(TEnemyBomber*) {}
void TBomberAirfield::Draw(IDrawing*) {}
void TBomberAirfield::DrawSelected(IDrawing*) {}
std::unique_ptr<TInfoRows> TBomberAirfield::GetInfo() const { return TPlaceableObject::GetInfo(); }
void TBomberAirfield::ObjectDeleted(TWarObject*) {}
void TBomberAirfield::OnNewBomber(TWarObject*, int) {}
void TBomberAirfield::ScheduleNextBomber() {}

// Placeholder until the bomber lands.
#include "air/EnemyBomber.h"

#include "air/AccompFighter.h"
#include "air/BomberAirfield.h"
#include "scenario/TTH.h"

TEnemyBomber::TEnemyBomber(TBomberAirfield* home_, TTH* tth_)
    : TAircraft(Vector3D(), Vector3D(), tth_), home(home_), fighterR(2), bombR(1), bombRalpha(1), bombDamage(2),
      bombSigma(1) {}
TEnemyBomber::~TEnemyBomber() = default;
void TEnemyBomber::SetTarget(TGroundObject*, const Vector3D&) {}
void TEnemyBomber::SetEscort(std::unique_ptr<std::vector<TAccompFighter*>>) {}
void TEnemyBomber::ReturnHome() {}
void TEnemyBomber::Tick() {}
float TEnemyBomber::PotentialDamage() { return 0; }
void TEnemyBomber::OnDetected(TRadar*) {}
void TEnemyBomber::DrawSelected(IDrawing*) {}
void TEnemyBomber::ObjectDeleted(TWarObject*) {}
void TEnemyBomber::OnEndGoingAside(TWarObject*, int) {}
void TEnemyBomber::OnDropBombs(TWarObject*, int) {}
void TEnemyBomber::OnBackHome(TWarObject*, int) {}
void TEnemyBomber::ReleaseBombs() {}
void TEnemyBomber::ScheduleAtArrival(const char*, void (*)(TWarObject*, int)) {}

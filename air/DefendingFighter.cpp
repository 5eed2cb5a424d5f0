// Placeholder until the interceptor lands.
#include "air/DefendingFighter.h"

TDefendingFighter::TDefendingFighter(TDefendingAirfield* home_, TTH* tth_)
    : TAircraft(Vector3D(), Vector3D(), tth_), home(home_), rocketsLeft(0), rocketV(0), rocketProb(0), rocketR(0),
      rocketRmax(0), rocketRalpha(0), maxRocketT(0), fighterV(0), fighterBattleR(0), rocketsMax(0), minH(0),
      maxH(0) {}
bool TDefendingFighter::Intercept(TRadar*, TMovingObject*, const Vector3D&, const Vector3D&) { return false; }
void TDefendingFighter::ReturnHome() {}
float TDefendingFighter::PotentialDamage() { return 0; }
void TDefendingFighter::DrawSelected(IDrawing*) {}
void TDefendingFighter::ObjectDeleted(TWarObject*) {}
void TDefendingFighter::OnLaunchRocket(TWarObject*, int) {}
void TDefendingFighter::OnMissileArrival(TWarObject*, int) {}
void TDefendingFighter::OnBackHome(TWarObject*, int) {}

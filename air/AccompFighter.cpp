// Placeholder until the escort fighter lands.
#include "air/AccompFighter.h"

TAccompFighter::TAccompFighter(TBomberAirfield* home_, TTH* tth_)
    : TAircraft(Vector3D(), Vector3D(), tth_), home(home_), rocketsLeft(0), rocketV(0), rocketProb(0), rocketR(0),
      rocketRmax(0), rocketRalpha(0), maxRocketT(0), rocketsMax(0), viewTime(0) {}
void TAccompFighter::Accompany(TEnemyBomber*) {}
void TAccompFighter::ReturnHome() {}
float TAccompFighter::PotentialDamage() { return 0; }
void TAccompFighter::ObjectDeleted(TWarObject*) {}
void TAccompFighter::OnLook(TWarObject*, int) {}
void TAccompFighter::OnMissileArrival(TWarObject*, int) {}
void TAccompFighter::OnBackHome(TWarObject*, int) {}

#pragma once

#include <functional>

#include "core/Vector3D.h"

class TMovingObject;
class TWarObject;

// The effect of a fighter's missile burst: certain death within the full
// radius for the drawn probability, falling off exponentially beyond it, and
// nothing beyond the largest radius.
struct TBurstEffect {
    float probability;
    float fullRadius;
    float maxRadius;
    float decay;  // per metre beyond fullRadius

    float KillProbability(float distance) const;
};

// Every aircraft within maxRadius of the burst point, in registry order
// (missiles and the shooter itself excepted), survives a draw or is
// destroyed: onKill is told just before it is deleted.
void BurstFighterMissile(const Vector3D& point, const TWarObject* shooter, const TBurstEffect& effect,
                         const std::function<void(TMovingObject*)>& onKill);

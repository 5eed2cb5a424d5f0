// SPDX-License-Identifier: GPL-3.0-or-later
#include "air/MissileBurst.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "air/MovingObject.h"
#include "core/Numerics.h"
#include "core/Random.h"

float TBurstEffect::KillProbability(float distance) const {
    if (distance < fullRadius) return probability;
    // The exponential stays double inside the product, rounded once.
    return static_cast<float>(probability * std::exp(static_cast<double>(-(distance - fullRadius) * decay)));
}

void BurstMissileAt(const Vector3D& point, const TWarObject* shooter, const TBurstEffect& effect,
                    const std::function<void(TMovingObject*)>& onKill) {
    struct TCandidate {
        TWarObject* object;
        TMovingObject* aircraft;
        float distance;
    };
    // Taken first: the registry changes as aircraft are deleted (and one
    // may take others with it), so each later candidate is looked up again
    // before it is touched.
    std::vector<TCandidate> candidates;
    for (TMovingObject* moving : TMovingObject::Live()) {
        if (moving == shooter || moving->IsMissile()) continue;
        const float distance = static_cast<float>(Length(moving->position - point));
        if (distance > effect.maxRadius) continue;
        candidates.push_back({moving, moving, distance});
    }
    bool deletedAny = false;
    for (const TCandidate& candidate : candidates) {
        if (deletedAny && !TWarObject::IsAlive(candidate.object)) continue;
        const float p = effect.KillProbability(candidate.distance);
        if (!effect.Kills(Uniform(), p)) continue;
        onKill(candidate.aircraft);
        delete candidate.aircraft;
        deletedAny = true;
    }
}

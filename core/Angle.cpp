#include "core/Angle.h"

#include <cassert>
#include <cmath>

#include "core/Numerics.h"

int Sign(double x) {
    if (std::fabs(x) < 0.0001) return 0;
    return x > 0 ? 1 : -1;
}

float SafeAcos(float x) {
    if (x >= 1.0f) return 0.0f;
    if (x <= -1.0f) return 3.1415927f;
    return Acos(x);
}

float NormalizeAngle(float angle) {
    if (!std::isfinite(angle)) return angle;
    while (angle < 0) angle = static_cast<float>(angle + kTwoPi);
    while (angle > kTwoPi) angle = static_cast<float>(angle - kTwoPi);
    assert(angle >= 0 && angle <= kTwoPi);
    return angle;
}

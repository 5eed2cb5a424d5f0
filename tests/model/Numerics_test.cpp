#include <gtest/gtest.h>

#include <cmath>

#include "core/Angle.h"
#include "core/Random.h"
#include "core/Vector3D.h"

TEST(Random, FirstDrawsFromTheStartState) {
    SetRandomState(kRandomStartState);
    EXPECT_EQ(Uniform(), 0.82720947265625);
    EXPECT_EQ(Uniform(), 0.5553741455078125);
    EXPECT_EQ(Uniform(), 0.644683837890625);
    EXPECT_EQ(GetRandomState(), 42250);
}

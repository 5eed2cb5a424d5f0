// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "air/AccompFighter.h"
#include "air/BomberAirfield.h"
#include "air/EnemyBomber.h"
#include "core/Angle.h"
#include "core/Exceptions.h"
#include "ground/GroundObject.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

bool IsAlive(const TWarObject* object) {
    return std::find(TWarObject::Objects.begin(), TWarObject::Objects.end(), object) != TWarObject::Objects.end();
}

// An airfield without a fleet of its own and with a stream too slow to
// matter: the bombers under test are made directly.
TBomberAirfield* QuietAirfield(int fighters = 0) {
    return new TBomberAirfield({0, 0, 0}, MakeTTH("base", "bomber airfield", {{"lambda", 0.00001f}}), "none", 0, "none",
                               fighters);
}

TProtectedObject* Plant(const std::string& name, const Vector3D& at, float protection, float radius) {
    return new TProtectedObject(at, MakeTTH(name, "protected object", {{"protection", protection}, {"R", radius}}));
}

// Level flight at 200 m/s and 1000 m, straight at the target.
TTH* DirectBomberSet() {
    return MakeTTH(
        "direct", "",
        {{"minV", 200}, {"maxV", 200}, {"minH", 1000}, {"maxH", 1000}, {"maxA", 0.00005f}, {"bombSigma", 0}});
}

}  // namespace

TEST(EnemyBomber, LaunchDrawsInOrderAndFliesTheAsideLegToTheFootOfThePerpendicular) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    TProtectedObject* plant = Plant("plant", {10000, 0, 0}, 10, 1);

    const int32_t state = GetRandomState();
    double u[5];
    for (double& draw : u) draw = Uniform();
    SetRandomState(state);
    // Chosen so that the aside angle comes out at 60 degrees.
    const float asideAngle = static_cast<float>((kPi / 3) / (u[4] - 0.5));
    TTH* set = MakeTTH("bomber", "",
                       {{"minV", 200},
                        {"maxV", 300},
                        {"maxVertV", 10},
                        {"minH", 1000},
                        {"maxH", 2000},
                        {"AsideAngle", asideAngle},
                        {"maxA", 0.00005f}});
    auto* bomber = new TEnemyBomber(base, set);
    EXPECT_EQ(bomber->position, base->position);
    bomber->SetTarget(plant, plant->position);

    EXPECT_FLOAT_EQ(bomber->speed, static_cast<float>((200 + u[0] * 100) * 0.001));
    EXPECT_FLOAT_EQ(bomber->climbRate, static_cast<float>(u[1] * 10 * 0.001));
    EXPECT_FLOAT_EQ(bomber->approachHeight, static_cast<float>(1000 + u[2] * 1000));
    EXPECT_FLOAT_EQ(bomber->attackHeight, static_cast<float>(1000 + u[3] * 1000));
    EXPECT_EQ(bomber->position.z, bomber->approachHeight);
    EXPECT_NEAR(Length(bomber->velocity), bomber->speed, 1e-7);
    EXPECT_NEAR(std::atan2(bomber->velocity.y, bomber->velocity.x), kPi / 3, 1e-5);
    EXPECT_EQ(bomber->velocity.z, 0);
    EXPECT_EQ(bomber->target, plant);
    EXPECT_EQ(bomber->aimPoint, plant->position);
    EXPECT_EQ(std::make_tuple(bomber->atHome, bomber->onMission, bomber->goingAside, bomber->hasBombs),
              std::make_tuple(0, 1, 1, 1));

    // Half the direct distance along the turned course.
    const Vector3D& asideEnd = bomber->route.back().position;
    EXPECT_NEAR(asideEnd.x, 2500, 0.1);
    EXPECT_NEAR(asideEnd.y, 2500 * std::sqrt(3.0), 0.1);
    const int arrival = bomber->TimeToRouteEnd();
    EXPECT_EQ(arrival, static_cast<int>(5000 / bomber->speed));

    EventLog log;
    scope->SetObserver(&log);
    scope.RunUntil(arrival);
    EXPECT_EQ(log.Names(), std::vector<std::string>{"end_going_aside"});
    EXPECT_EQ(log.TimeOf("end_going_aside"), static_cast<unsigned>(arrival));
    EXPECT_EQ(bomber->goingAside, 0);
    EXPECT_EQ(bomber->route.back().position, plant->position);
    EXPECT_EQ(bomber->position.z, bomber->approachHeight);
    scope->SetObserver(nullptr);
}

// The launch draws are float quantities: minV + u * (maxV - minV) and
// minH + u * (maxH - minH) are float operations, and the speed is then
// converted with the double 0.001. At this state one double expression
// rounded once would give a speed of 0.27168259 and a height of 4303.54346.
TEST(EnemyBomber, LaunchDrawsAreComputedInSinglePrecision) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    TProtectedObject* plant = Plant("plant", {10000, 0, 0}, 10, 1);
    auto* bomber = new TEnemyBomber(
        base,
        MakeTTH("bomber", "", {{"minV", 150}, {"maxV", 333}, {"minH", 300}, {"maxH", 12345}, {"maxA", 0.00005f}}));
    SetRandomState(928);
    bomber->SetTarget(plant, plant->position);
    EXPECT_EQ(bomber->speed, 0.27168262f);
    EXPECT_EQ(bomber->approachHeight, 4303.54395f);
}

// The aside leg's length cos(phi) * l is formed in double from the double
// cosine and stored as a float; the turned unit direction is then scaled by
// that float in float arithmetic. Scaling each component by the double
// length, rounding once, gives the end in the comment. The aside angle 1.2
// and these states give phi from -0.3 to 0.5.
TEST(EnemyBomber, AsideLegIsScaledByItsLengthRoundedToAFloat) {
    const struct {
        int32_t state;
        Vector3D asideEnd;
    } cases[] = {
        {0, {0x1.14c08ap+13f, -0x1.8ddc4ap+11f, 0}},   // y -0x1.8ddc48p+11
        {1, {0x1.d1dca2p+12f, -0x1.1047bp+12f, 0}},    // (0x1.d1dcap+12, -0x1.1047aep+12)
        {14, {0x1.d6f31cp+12f, -0x1.0d59d8p+12f, 0}},  // x 0x1.d6f31ep+12
        {29, {0x1.19300ep+13f, 0x1.7754f6p+11f, 0}},   // x 0x1.19301p+13
    };
    for (const auto& c : cases) {
        DispatcherScope scope;
        TBomberAirfield* base = QuietAirfield();
        TProtectedObject* plant = Plant("plant", {10000, 0, 0}, 10, 1);
        auto* bomber = new TEnemyBomber(base, MakeTTH("bomber", "",
                                                      {{"minV", 200},
                                                       {"maxV", 300},
                                                       {"minH", 1000},
                                                       {"maxH", 2000},
                                                       {"AsideAngle", 1.2f},
                                                       {"maxA", 0.00005f}}));
        SetRandomState(c.state);
        bomber->SetTarget(plant, plant->position);
        ASSERT_FALSE(bomber->route.empty()) << c.state;
        const Vector3D& end = bomber->route.back().position;
        EXPECT_EQ(std::bit_cast<uint32_t>(end.x), std::bit_cast<uint32_t>(c.asideEnd.x)) << c.state;
        EXPECT_EQ(std::bit_cast<uint32_t>(end.y), std::bit_cast<uint32_t>(c.asideEnd.y)) << c.state;
    }
}

TEST(EnemyBomber, FliesTheWholeMissionAndLandsAtHomeToStay) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    base->position = {-100, 50, 0};
    // 4900 m: the leg's last tick falls 8 m short of the target. (Where it
    // would overshoot, the approach turns round for another pass.)
    TProtectedObject* plant = Plant("plant", {4800, 50, 0}, 100, 500);
    auto* bomber = new TEnemyBomber(base, DirectBomberSet());
    bomber->position = base->position;
    EventLog log;
    scope->SetObserver(&log);
    bomber->SetTarget(plant, plant->position);
    scope.RunUntil(100000);

    // With no aside angle the leg ends at the target: the approach is only
    // what is left after the last tick.
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"end_going_aside", "drop_bombs", "back_home"}));
    EXPECT_LE(log.TimeOf("drop_bombs") - log.TimeOf("end_going_aside"), 1000u);
    EXPECT_LT(plant->protection, 100);
    EXPECT_EQ(base->bombsDropped, 1);
    EXPECT_EQ(base->bombersAtHome, 1u);
    EXPECT_EQ(std::make_tuple(bomber->atHome, bomber->onMission, bomber->returning, bomber->hasBombs),
              std::make_tuple(1, 0, 0, 1));
    EXPECT_EQ(bomber->target, nullptr);
    EXPECT_EQ(bomber->eventId, 0);

    // Landed at the end of its route, at its height, and it stays there.
    const Vector3D landed = bomber->position;
    EXPECT_FLOAT_EQ(landed.x, -100);
    EXPECT_FLOAT_EQ(landed.y, 50);
    EXPECT_FLOAT_EQ(landed.z, 1000);
    EXPECT_EQ(bomber->velocity, Vector3D());
    scope.RunUntil(log.TimeOf("back_home") + 5000);
    EXPECT_EQ(bomber->position, landed);
    EXPECT_EQ(bomber->velocity, Vector3D());
    scope->SetObserver(nullptr);
}

TEST(EnemyBomber, DetectionOnTheAsideLegTurnsItAtTheAttackHeightUntilItTurnsHome) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    TProtectedObject* plant = Plant("plant", {20000, 0, 0}, 100, 1);
    auto* bomber = new TEnemyBomber(
        base,
        MakeTTH(
            "bomber", "",
            {{"minV", 200}, {"maxV", 200}, {"minH", 1000}, {"maxH", 3000}, {"AsideAngle", 1.5f}, {"maxA", 0.00005f}}));
    bomber->SetTarget(plant, plant->position);
    ASSERT_NE(bomber->approachHeight, bomber->attackHeight);
    const int asideEvent = bomber->eventId;
    EventLog log;
    scope->SetObserver(&log);
    scope.RunUntil(3000);

    bomber->OnDetected(nullptr);
    EXPECT_EQ(bomber->position.z, bomber->attackHeight);
    EXPECT_EQ(bomber->route.back().position, plant->position);
    EXPECT_NE(bomber->eventId, asideEvent);
    EXPECT_EQ(bomber->goingAside, 1) << "until the release, every new radar re-plans";

    scope.RunUntil(6000);
    bomber->OnDetected(nullptr);
    EXPECT_EQ(bomber->position.z, bomber->attackHeight);
    const unsigned dropAt = scope->GetTime() + bomber->TimeToRouteEnd();
    scope.RunUntil(dropAt);
    EXPECT_EQ(log.Names(), std::vector<std::string>{"drop_bombs"});
    EXPECT_EQ(log.TimeOf("drop_bombs"), dropAt);

    // On the way home a detection changes nothing.
    ASSERT_EQ(bomber->returning, 1);
    const auto route = bomber->route.size();
    const int homeEvent = bomber->eventId;
    const float height = bomber->position.z;
    bomber->OnDetected(nullptr);
    EXPECT_EQ(bomber->route.size(), route);
    EXPECT_EQ(bomber->eventId, homeEvent);
    EXPECT_EQ(bomber->position.z, height);
    scope->SetObserver(nullptr);
}

struct ReleaseCase {
    const char* what;
    float offset;    // of the ground object from the impact, along x
    float radius;    // its "R"; 0 leaves the key out (default 1)
    float sigma;     // "bombSigma"
    float expected;  // protection left of 10; negative: computed from the drawn miss
};

TEST(EnemyBomber, ReleaseHitsWhatTheMissedImpactReachesInTwoStages) {
    const float root3 = static_cast<float>(std::sqrt(3.0));
    const ReleaseCase cases[] = {
        {"directly below, radius 1", 0, 1, 0, 10 - 2 - 2 * std::exp(-1.0f)},
        {"1 m away, radius 2: (1,1,1) is 1.73 long", 1, 2, 0, 10 - 2 - 2 * std::exp(-(2 - root3))},
        {"1.2 m away, radius 2: (d,d,d) is 2.08 long", 1.2f, 2, 0, 10},
        {"1 m away, default radius 1", 1, 0, 0, 10},
        {"directly below with a drawn miss", 0, 1.5f, 1, -1},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        DispatcherScope scope;
        TBomberAirfield* base = QuietAirfield();
        TTH* groundSet = c.radius > 0 ? MakeTTH("plant", "protected object", {{"protection", 10}, {"R", c.radius}})
                                      : MakeTTH("plant", "protected object", {{"protection", 10}});
        auto* plant = new TProtectedObject({300 + c.offset, 400, 0}, groundSet);
        auto* bomber = new TEnemyBomber(base, MakeTTH("bomber", "", {{"bombSigma", c.sigma}}));
        bomber->position = {300, 400, 2000};

        float expected = c.expected;
        if (expected < 0) {
            const int32_t state = GetRandomState();
            const Vector3D miss = NoiseVector({c.sigma, c.sigma, 0});
            SetRandomState(state);
            const float r = static_cast<float>(Length(miss));
            expected = r < c.radius ? 10 - 2 - 2 * std::exp(-(c.radius - r)) : 10;
        }
        TEnemyBomber::OnDropBombs(bomber, 0);
        EXPECT_NEAR(plant->protection, expected, 1e-4);
        EXPECT_EQ(base->bombsDropped, 1);
        EXPECT_EQ(bomber->hasBombs, 0);
        EXPECT_EQ(bomber->returning, 1);
    }
}

// The second stage's damage keeps the exponential double inside the
// product and is rounded once. "protection" 6 and "bombDamage" 3 leave 3
// after the first stage, so what is left shows the damage to its last bit;
// the damage rounded from the float exponential leaves the float in the
// comment.
TEST(EnemyBomber, ReleaseDamageBeyondTheRadiusIsRoundedOnce) {
    const struct {
        float offset;
        float left;
    } cases[] = {
        {0.600f, 0x1.780112p+0f},  // 0x1.780114p+0
        {0.602f, 0x1.770d72p+0f},  // 0x1.770d74p+0
        {0.605f, 0x1.759ee2p+0f},  // 0x1.759eep+0
        {0.607f, 0x1.74a9c6p+0f},  // 0x1.74a9c4p+0
    };
    for (const auto& c : cases) {
        DispatcherScope scope;
        TBomberAirfield* base = QuietAirfield();
        auto* plant =
            new TProtectedObject({c.offset, 0, 0}, MakeTTH("plant", "protected object", {{"protection", 6}, {"R", 2}}));
        auto* bomber =
            new TEnemyBomber(base, MakeTTH("bomber", "", {{"bombSigma", 0}, {"bombDamage", 3}, {"bombRalpha", 0.7f}}));
        bomber->position = {0, 0, 2000};
        TEnemyBomber::OnDropBombs(bomber, 0);
        EXPECT_EQ(std::bit_cast<uint32_t>(plant->protection), std::bit_cast<uint32_t>(c.left)) << c.offset;
    }
}

TEST(EnemyBomber, ReleaseThatDestroysTwoObjectsCountsBothAndOneRelease) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    const TWarObject* exactlyZero = Plant("a", {0, 0, 0}, 2, 5);
    // r = 0.87: the first stage leaves 0.5, the second takes 2 exp(-0.13).
    const TWarObject* secondStage = Plant("b", {0.5f, 0, 0}, 2.5f, 1);
    TProtectedObject* farAway = Plant("c", {5000, 0, 0}, 1, 5);
    auto* bomber = new TEnemyBomber(base, MakeTTH("bomber", "", {{"bombSigma", 0}}));
    bomber->position = {0, 0, 1000};

    TEnemyBomber::OnDropBombs(bomber, 0);
    EXPECT_FALSE(IsAlive(exactlyZero));
    EXPECT_FALSE(IsAlive(secondStage));
    EXPECT_TRUE(IsAlive(farAway));
    EXPECT_EQ(farAway->protection, 1);
    EXPECT_EQ(base->groundTargetsDestroyed, 2);
    EXPECT_EQ(base->bombsDropped, 1);

    // The bombs drop once per mission.
    TEnemyBomber::OnDropBombs(bomber, 0);
    EXPECT_EQ(base->bombsDropped, 1);
}

TEST(EnemyBomber, CarriesItsEscortsOnARingThatClosesUpWhenOneIsLost) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield(3);
    auto* bomber = new TEnemyBomber(base, MakeTTH("bomber", "", {{"fighterR", 100}}));
    const std::vector<TAccompFighter*> escorts = base->fighters;
    bomber->SetEscort(std::make_unique<std::vector<TAccompFighter*>>(escorts));
    bomber->position = {1000, 2000, 3000};
    bomber->velocity = {0.2f, 0, 0};

    bomber->Tick();
    const float s = static_cast<float>(100 * std::sqrt(3.0) / 2);
    const Vector3D expected[] = {{1100, 2000, 3000}, {950, 2000 + s, 3000}, {950, 2000 - s, 3000}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(escorts[i]->position.x, expected[i].x, 1e-3) << i;
        EXPECT_NEAR(escorts[i]->position.y, expected[i].y, 1e-3) << i;
        EXPECT_EQ(escorts[i]->position.z, 3000) << i;
        EXPECT_EQ(escorts[i]->velocity, bomber->velocity) << i;
    }

    delete escorts[1];
    ASSERT_EQ(bomber->escorts->size(), 2u);
    bomber->Tick();
    EXPECT_NEAR(escorts[0]->position.x, 1100, 1e-3);
    EXPECT_NEAR(escorts[2]->position.x, 900, 1e-3);
    EXPECT_NEAR(escorts[2]->position.y, 2000, 1e-3);

    // A parked bomber leaves its escorts where they are.
    bomber->velocity = {};
    escorts[0]->position = {1, 2, 3};
    bomber->Tick();
    EXPECT_EQ(escorts[0]->position, Vector3D(1, 2, 3));

    // Turning home releases the group.
    bomber->ReturnHome();
    EXPECT_EQ(bomber->escorts, nullptr);
    EXPECT_EQ(bomber->returning, 1);
}

TEST(EnemyBomber, ThreatDependsOnTheBombsAndTheTargetIsMarkedWhenSelected) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    TProtectedObject* plant = Plant("plant", {10000, 0, 0}, 10, 1);
    auto* bomber = new TEnemyBomber(base, MakeTTH("bomber", "",
                                                  {{"potential_damage_full", 7},
                                                   {"potential_damage_empty", 0.5f},
                                                   {"minV", 200},
                                                   {"maxV", 200},
                                                   {"maxA", 0.00005f}}));
    EXPECT_EQ(bomber->PotentialDamage(), 7);
    EXPECT_EQ(bomber->Color(), Colors::Red);

    RecordingDrawing drawing;
    bomber->DrawSelected(&drawing);
    ASSERT_EQ(drawing.Calls.size(), 1u);
    bomber->SetTarget(plant, plant->position);
    drawing.Calls.clear();
    bomber->DrawSelected(&drawing);
    ASSERT_EQ(drawing.Calls.size(), 2u);
    EXPECT_EQ(drawing.Calls[0].Op, "Square");
    EXPECT_EQ(drawing.Calls[1].Op, "TargetMark");
    EXPECT_EQ(drawing.Calls[1].Color, Colors::Red);
    EXPECT_EQ(drawing.Calls[1].Object, plant);

    bomber->hasBombs = 0;
    EXPECT_EQ(bomber->PotentialDamage(), 0.5f);
}

TEST(EnemyBomber, TargetRightBelowIsBombedAtOnceWithoutNaN) {
    DispatcherScope scope;
    TBomberAirfield* base = QuietAirfield();
    TProtectedObject* plant = Plant("plant", {0, 0, 0}, 100, 1);
    auto* bomber = new TEnemyBomber(base, DirectBomberSet());
    EventLog log;
    scope->SetObserver(&log);
    bomber->SetTarget(plant, plant->position);
    EXPECT_EQ(bomber->velocity, Vector3D());
    scope.RunUntil(0);
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"end_going_aside", "drop_bombs", "back_home"}));
    EXPECT_LT(plant->protection, 100);
    EXPECT_EQ(bomber->atHome, 1);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(bomber->position[i]));
    scope->SetObserver(nullptr);
}

TEST(EnemyBomber, RejectsInfiniteValuesOfItsKeys) {
    const char* keys[] = {"fighterR",
                          "bombR",
                          "bombRalpha",
                          "bombDamage",
                          "bombSigma",
                          "minV",
                          "maxV",
                          "maxVertV",
                          "minH",
                          "maxH",
                          "AsideAngle",
                          "potential_damage_full",
                          "potential_damage_empty"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        DispatcherScope scope;
        TBomberAirfield* base = QuietAirfield();
        const std::size_t before = TWarObject::Objects.size();
        TTH* set = MakeTTH("heavy", "", {{key, std::numeric_limits<float>::infinity()}});
        try {
            new TEnemyBomber(base, set);
            ADD_FAILURE() << "accepted";
        } catch (const TBadValue& e) {
            EXPECT_NE(e.GetMessage().find(std::string("\"") + key + "\""), std::string::npos) << e.GetMessage();
            EXPECT_NE(e.GetMessage().find("\"heavy\""), std::string::npos) << e.GetMessage();
        }
        EXPECT_EQ(TWarObject::Objects.size(), before);
    }
}

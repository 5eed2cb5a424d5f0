// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "air/DefendingAirfield.h"
#include "air/DefendingFighter.h"
#include "air/MissileBurst.h"
#include "air/Rocket.h"
#include "core/Random.h"
#include "ground/Radar.h"
#include "model/AirBattleScene.h"
#include "model/DefenceDoubles.h"
#include "support/TestSupport.h"

using namespace testing_support;
using namespace air_battle;
using defence_doubles::RunKeeper;
using defence_doubles::TestTarget;

namespace {

bool IsFinite(const Vector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// One interceptor at home at the origin, a radar that measures exactly, and
// a run that goes on whatever is destroyed.
class InterceptorTest : public ::testing::Test {
protected:
    TDefendingFighter* Scene(TKeys interceptorKeys = {}, int interceptors = 1) {
        airfield = Airfield(Vector3D(), interceptors, interceptorKeys);
        scope->SetObserver(&log);
        return airfield->fighters.front();
    }
    TestTarget* Target(const Vector3D& at, const Vector3D& velocity) {
        auto* target = new TestTarget(at, velocity, targetSet);
        Track(radar, target);
        return target;
    }
    bool Scramble(TDefendingFighter* fighter, TMovingObject* target) {
        return fighter->Intercept(radar, target, target->position, target->velocity);
    }
    int Designated(TMovingObject* target) {
        for (const auto& track : radar->tracks)
            if (track.target == target) return track.designated;
        return -100;
    }
    void TearDown() override { scope->SetObserver(nullptr); }

    DispatcherScope scope;
    EventLog log;
    RunKeeper* keeper = new RunKeeper;
    TTH* targetSet = MakeTTH("target", "");
    TRadar* radar = ExactRadar();
    TDefendingAirfield* airfield = nullptr;
};

// The missile meets the target where the target will be: straight from the
// interceptor (direct launch) or after a fly-out at the interceptor's speed.
TEST(SolveIntercept, MeetingPointLiesWhereInterceptorAndMissileTakeTheMissile) {
    const struct {
        const char* what;
        float l, u, k, rV, T, fV;
        bool flyOut;
    } cases[] = {
        {"inbound, the worked example", 20000, 0.25f, 1, 1, 10000, 0.5f, true},
        {"inbound within direct reach", 5000, 0.25f, 1, 1, 10000, 0.5f, false},
        {"crossing", 30000, 0.25f, 0, 1, 10000, 0.5f, true},
        {"receding", 15000, 0.2f, -0.8f, 0.8f, 8000, 0.45f, true},
        {"oblique", 40000, 0.3f, 0.5f, 1.2f, 12000, 0.6f, true},
        {"oblique within direct reach", 9000, 0.3f, -0.5f, 1.2f, 12000, 0.6f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TInterceptSolution s = SolveIntercept(c.l, c.u, c.k, c.rV, c.T, c.fV, 1e9f);
        ASSERT_TRUE(s.reachable);
        const double t = s.time;
        EXPECT_EQ(t > c.T, c.flyOut) << t;
        // Interceptor at the origin, target at (l, 0, 0) flying with
        // cosine k towards the interceptor.
        const double vx = -c.u * c.k, vy = c.u * std::sqrt(1.0 - double(c.k) * c.k);
        const double range = std::hypot(c.l + vx * t, vy * t);
        const double reach = c.flyOut ? c.fV * (t - c.T) + c.rV * c.T : c.rV * t;
        EXPECT_NEAR(range, reach, 1e-4 * range);
    }
    // The worked example meets at 20 s.
    EXPECT_NEAR(SolveIntercept(20000, 0.25f, 1, 1, 10000, 0.5f, 1e9f).time, 20000, 1);
    EXPECT_NEAR(SolveIntercept(20000, 0.25f, 1, 1, 10000, 0.5f, 1e9f).directTime, 16000, 1);
}

TEST(SolveIntercept, RefusesFasterTargetsAndFlightsBeyondTheBattleRadius) {
    // Flying away at 0.6 m/ms from an interceptor of 0.5 m/ms.
    EXPECT_FALSE(SolveIntercept(50000, 0.6f, -1, 1, 10000, 0.5f, 1e9f).reachable);
    // The worked example flies out 5000 m before it launches.
    EXPECT_FALSE(SolveIntercept(20000, 0.25f, 1, 1, 10000, 0.5f, 4990).reachable);
    EXPECT_TRUE(SolveIntercept(20000, 0.25f, 1, 1, 10000, 0.5f, 5010).reachable);
}

TEST_F(InterceptorTest, FlyOutExampleLaunchesAfterTheFlyOutForTenSeconds) {
    TDefendingFighter* fighter = Scene();
    TestTarget* target = Target({20000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, target));
    EXPECT_NEAR(fighter->interceptPoint.x, 15000, 1);
    EXPECT_NEAR(fighter->interceptPoint.y, 0, 1e-3);
    EXPECT_EQ(fighter->missileFlightTime, 10000);
    EXPECT_EQ(fighter->atHome, 0);
    EXPECT_EQ(fighter->airborne, 1);
    EXPECT_EQ(fighter->velocity, Vector3D(0.5f, 0, 0));

    scope.RunUntil(9990);
    EXPECT_EQ(fighter->missile, nullptr);
    scope.RunUntil(10000);
    ASSERT_NE(fighter->missile, nullptr);
    const std::vector<unsigned> launches = log.TimesOf("launch_rocket", fighter);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_GE(launches[0], 9999u);
    // The burst follows 10 s after the launch.
    scope.RunUntil(launches[0] + 10000);
    const std::vector<unsigned> events = log.TimesOf("launch_rocket", fighter);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1] - events[0], 10000u);
    EXPECT_EQ(airfield->missilesFired, 1);
}

TEST_F(InterceptorTest, TargetWithinDirectReachIsFiredAtAtOnce) {
    TDefendingFighter* fighter = Scene();
    TestTarget* target = Target({5000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, target));
    EXPECT_NEAR(fighter->missileFlightTime, 4000, 0.01);
    EXPECT_NEAR(fighter->interceptPoint.x, 4000, 0.01);
    scope.RunUntil(0);
    EXPECT_EQ(log.TimesOf("launch_rocket", fighter), std::vector<unsigned>{0});
    ASSERT_NE(fighter->missile, nullptr);
    scope.RunUntil(4000);
    EXPECT_EQ(log.TimesOf("launch_rocket", fighter), (std::vector<unsigned>{0, 4000}));
}

// minH + u * (maxH - minH) in float arithmetic: 4363.27637, where one
// double expression rounded once gives 4363.27588.
TEST_F(InterceptorTest, ClimbsToAHeightDrawnInSinglePrecision) {
    TDefendingFighter* fighter = Scene({{"minH", 300}, {"maxH", 12345}});
    TestTarget* target = Target({20000, 0, 0}, {-0.25f, 0, 0});
    SetRandomState(55);
    ASSERT_TRUE(Scramble(fighter, target));
    EXPECT_EQ(fighter->position.z, 4363.27637f);
}

TEST_F(InterceptorTest, FasterTargetOutOfReachLeavesTheInterceptorAtHome) {
    TDefendingFighter* fighter = Scene();
    TestTarget* target = Target({50000, 0, 0}, {0.6f, 0, 0});
    const std::size_t queued = scope->QueuedEvents();
    const Vector3D at = fighter->position;
    const int32_t state = GetRandomState();
    EXPECT_FALSE(Scramble(fighter, target));
    EXPECT_EQ(fighter->radar, radar);
    EXPECT_EQ(fighter->target, nullptr);
    EXPECT_EQ(fighter->atHome, 1);
    EXPECT_EQ(fighter->airborne, 0);
    EXPECT_EQ(fighter->position, at);
    EXPECT_EQ(fighter->velocity, Vector3D());
    EXPECT_EQ(scope->QueuedEvents(), queued);
    EXPECT_EQ(GetRandomState(), state);
}

// A missile as fast as the target makes the direct launch 0 / 0 for a target
// that comes straight on; nothing may turn into NaN.
TEST_F(InterceptorTest, MissileAsFastAsTheTargetPutsNoNaNAnywhere) {
    TDefendingFighter* fighter = Scene({{"rocketV", 250}});
    const Vector3D courses[] = {{-0.25f, 0, 0}, {0.25f, 0, 0}, {-0.15f, 0.2f, 0}};
    for (const Vector3D& course : courses) {
        SCOPED_TRACE(course.x);
        TestTarget* target = Target({20000, 0, 0}, course);
        const float zone = airfield->InactiveZone(target->position, target->velocity);
        EXPECT_TRUE(zone == 0 || zone == 1) << zone;
        fighter->airborne = 1;  // no climb: the same interceptor is asked again
        if (Scramble(fighter, target)) {
            EXPECT_TRUE(IsFinite(fighter->interceptPoint));
            EXPECT_TRUE(std::isfinite(fighter->missileFlightTime));
        }
    }
}

TEST(MissileBurst, KillProbabilityFallsOffBeyondRocketRAndEndsAtRocketRmax) {
    DispatcherScope scope;
    new RunKeeper;
    TTH* set = MakeTTH("target", "");
    const TBurstEffect effect{0.8f, 50, 150, 0.01f};
    const float p100 = static_cast<float>(0.8f * std::exp(-0.5));
    ASSERT_NEAR(p100, 0.485, 0.001);
    auto* far = new TestTarget({0, 160, 0}, {}, set);
    int kills = 0, bursts = 0;
    for (int32_t state = 0; state < 65536; state += 97, ++bursts) {
        auto* near = new TestTarget({100, 0, 0}, {}, set);
        SetRandomState(state);
        const double u = Uniform();
        const int32_t afterOneDraw = GetRandomState();
        SetRandomState(state);
        BurstMissileAt(Vector3D(), nullptr, effect, [](TMovingObject*) {});
        ASSERT_EQ(IsAlive(near), !(u < p100)) << state;
        // Only the aircraft within rocketRmax draw.
        ASSERT_EQ(GetRandomState(), afterOneDraw);
        if (IsAlive(near))
            delete near;
        else
            ++kills;
    }
    EXPECT_TRUE(IsAlive(far));
    EXPECT_NEAR(static_cast<double>(kills) / bursts, p100, 0.04);
}

// P * exp(-(d - r0) * alpha) keeps the exponential double inside the
// product and rounds once; P times the exponential rounded to float first
// gives the float in the comment.
TEST(MissileBurst, KillProbabilityIsRoundedOnce) {
    const TBurstEffect effect{0.9f, 10, 100, 0.05f};
    const struct {
        float distance;
        float expected;
    } cases[] = {
        {65.6f, 0x1.c965c4p-5f},  // 0x1.c965c2p-5
        {65.0f, 0x1.d753ccp-5f},  // 0x1.d753cap-5
        {12.1f, 0x1.9ede98p-1f},  // 0x1.9ede9ap-1
        {30.9f, 0x1.441e82p-2f},  // 0x1.441e84p-2
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::bit_cast<uint32_t>(effect.KillProbability(c.distance)), std::bit_cast<uint32_t>(c.expected))
            << c.distance;
}

TEST_F(InterceptorTest, BurstKillingTargetAndEscortCountsTwoAndLandsOnce) {
    TDefendingFighter* fighter = Scene({{"rocketProb", 1}, {"rocketR", 3000}, {"rocketRmax", 3000}});
    TestTarget* target = Target({5000, 0, 0}, {-0.25f, 0, 0});
    auto* escort = new TestTarget({5000, 300, 0}, {-0.25f, 0, 0}, targetSet);
    auto* farAway = new TestTarget({60000, 0, 0}, {}, targetSet);
    airfield->Designate(radar, target, target->position, target->velocity);
    ASSERT_EQ(fighter->target, target);
    scope.RunUntil(4000);
    EXPECT_FALSE(IsAlive(target));
    EXPECT_FALSE(IsAlive(escort));
    EXPECT_TRUE(IsAlive(farAway));
    EXPECT_EQ(airfield->destroyedCount, 2);
    EXPECT_EQ(airfield->missilesFired, 1);
    EXPECT_EQ(fighter->target, nullptr);

    scope.RunUntil(60000);
    EXPECT_EQ(log.TimesOf("back_home", fighter).size(), 1u);
    EXPECT_EQ(airfield->fightersAtHome, 1u);
    EXPECT_EQ(fighter->atHome, 1);
    EXPECT_EQ(fighter->airborne, 0);
    EXPECT_EQ(fighter->velocity, Vector3D());
    EXPECT_EQ(fighter->position.z, 0);
}

TEST_F(InterceptorTest, LandsWhereItsLastTickLeftItShortOfTheAirfield) {
    // A turning radius of 552 m: the way home is an arc and a straight leg.
    TDefendingFighter* fighter = Scene({{"minH", 3000}, {"maxH", 3000}, {"maxA", 0.0004f}, {"fighterV", 470}});
    TestTarget* target = Target({20000, 7000, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, target));
    scope.RunUntil(3000);
    delete target;  // lost: it turns home at once
    ASSERT_EQ(fighter->atHome, 0);
    ExpectLandingWhereTheLastTickLeftIt(scope, fighter, log);
    EXPECT_EQ(fighter->atHome, 1);
    EXPECT_EQ(fighter->airborne, 0);
}

TEST_F(InterceptorTest, SurvivingTrackedTargetIsAttackedAgainWithoutANewClimb) {
    TDefendingFighter* fighter = Scene({{"rocketsMax", 2}, {"minH", 1000}, {"maxH", 1000}});
    TestTarget* target = Target({5000, 0, 1000}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, target));
    EXPECT_EQ(fighter->position.z, 1000);
    const std::vector<unsigned> first = log.TimesOf("launch_rocket", fighter);

    // The first burst misses; a second attack starts from where it is.
    scope.RunUntil(4500);
    EXPECT_EQ(airfield->missilesFired, 1);
    EXPECT_EQ(fighter->rocketsLeft, 1);
    EXPECT_EQ(fighter->target, target);
    EXPECT_EQ(fighter->position.z, 1000);
    EXPECT_EQ(Designated(target), 1);
    EXPECT_EQ(log.TimesOf("launch_rocket", fighter).size(), 3u);
    ASSERT_NE(fighter->missile, nullptr);

    // The second burst leaves no missile: the track is released, home.
    scope.RunUntil(9000);
    EXPECT_EQ(airfield->missilesFired, 2);
    EXPECT_EQ(fighter->rocketsLeft, 0);
    EXPECT_EQ(fighter->target, nullptr);
    EXPECT_EQ(Designated(target), 0);
    scope.RunUntil(60000);
    EXPECT_EQ(fighter->atHome, 1);
    EXPECT_EQ(fighter->rocketsLeft, 2);
    EXPECT_EQ(fighter->position.z, 0);
    EXPECT_EQ(log.TimesOf("back_home", fighter).size(), 1u);
}

TEST_F(InterceptorTest, RadarDestroyedWhileTheMissileFliesSendsItHomeWithoutANewAttack) {
    TDefendingFighter* fighter = Scene({{"rocketsMax", 2}});
    TestTarget* target = Target({5000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, target));
    scope.RunUntil(1000);
    delete radar;
    EXPECT_EQ(fighter->radar, nullptr);
    scope.RunUntil(4500);
    EXPECT_EQ(log.TimesOf("launch_rocket", fighter).size(), 2u);
    EXPECT_EQ(fighter->target, nullptr);
    EXPECT_EQ(fighter->rocketsLeft, 1);
    scope.RunUntil(60000);
    EXPECT_EQ(fighter->atHome, 1);
}

// A lost target sends the interceptor home; its launch and burst events of
// that attack stay queued and must not touch the next attack.
TEST_F(InterceptorTest, EventsOfAnEarlierAttackDoNothing) {
    TDefendingFighter* fighter = Scene();
    // A fly-out attack, launch due at about 10 s; the target is lost at 2 s.
    TestTarget* first = Target({20000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, first));
    scope.RunUntil(2000);
    delete first;
    EXPECT_EQ(fighter->target, nullptr);
    scope.RunUntil(6000);
    ASSERT_EQ(fighter->atHome, 1);

    // A direct attack launched at 6 s with a flight of 9 s.
    TestTarget* second = Target({11250, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, second));
    scope.RunUntil(6000);
    TRocket* missile = fighter->missile;
    ASSERT_NE(missile, nullptr);
    scope.RunUntil(12000);
    EXPECT_EQ(CountOf("TRocket"), 1);
    EXPECT_EQ(fighter->missile, missile);
    EXPECT_EQ(fighter->rocketsLeft, 1);
    scope.RunUntil(16000);
    EXPECT_EQ(airfield->missilesFired, 1);
    EXPECT_EQ(fighter->rocketsLeft, 0);
}

TEST_F(InterceptorTest, BurstOfALostAttackSparesTheMissileOfTheNextOne) {
    TDefendingFighter* fighter = Scene();
    // Direct launch at once, burst due at 4 s; the target is lost at 1 s.
    TestTarget* first = Target({5000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, first));
    scope.RunUntil(1000);
    TRocket* orphan = fighter->missile;
    ASSERT_NE(orphan, nullptr);
    delete first;
    scope.RunUntil(2500);
    ASSERT_EQ(fighter->atHome, 1);

    TestTarget* second = Target({12000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, second));
    scope.RunUntil(2500);
    TRocket* missile = fighter->missile;
    ASSERT_NE(missile, orphan);
    scope.RunUntil(9000);  // past the stale burst and the orphan's end
    EXPECT_FALSE(IsAlive(orphan));
    EXPECT_TRUE(IsAlive(missile));
    EXPECT_EQ(fighter->missile, missile);
    EXPECT_EQ(airfield->missilesFired, 0);
    scope.RunUntil(20000);
    EXPECT_EQ(airfield->missilesFired, 1);
}

TEST_F(InterceptorTest, MissileDestroyedBeforeItsBurstIsForgottenAndTheBurstDoesNothing) {
    TDefendingFighter* fighter = Scene();
    TestTarget* target = Target({5000, 0, 0}, {-0.25f, 0, 0});
    ASSERT_TRUE(Scramble(fighter, target));
    scope.RunUntil(1000);
    delete fighter->missile;
    EXPECT_EQ(fighter->missile, nullptr);
    scope.RunUntil(5000);
    EXPECT_EQ(airfield->missilesFired, 0);
    EXPECT_EQ(fighter->rocketsLeft, 1);
    EXPECT_TRUE(IsAlive(target));
}

TEST_F(InterceptorTest, LossesLeaveTrackAndAirfieldCountsRight) {
    Scene({}, 2);
    auto* attacking = airfield->fighters[0];
    auto* standing = airfield->fighters[1];
    TestTarget* target = Target({20000, 0, 0}, {-0.25f, 0, 0});
    airfield->Designate(radar, target, target->position, target->velocity);
    scope.RunUntil(0);  // the strip is free at once
    ASSERT_EQ(attacking->target, target);
    EXPECT_EQ(airfield->ready, 1);

    // Shot down while attacking: the target may be designated again.
    delete attacking;
    EXPECT_EQ(Designated(target), 0);
    EXPECT_EQ(airfield->fightersAlive, 1);
    EXPECT_EQ(airfield->fightersAtHome, 1u);

    // Destroyed while standing at home: nobody is left to scramble.
    delete standing;
    EXPECT_EQ(airfield->fightersAlive, 0);
    EXPECT_EQ(airfield->fightersAtHome, 0u);
    EXPECT_EQ(airfield->ready, 0);
    EXPECT_EQ(airfield->FreeChannels(), 0);
}

TEST_F(InterceptorTest, SelectedInterceptorMarksItsTarget) {
    TDefendingFighter* fighter = Scene();
    TestTarget* target = Target({20000, 0, 0}, {-0.25f, 0, 0});
    RecordingDrawing idle;
    fighter->DrawSelected(&idle);
    ASSERT_EQ(idle.Calls.size(), 1u);
    EXPECT_EQ(idle.Calls[0].Op, "Square");
    EXPECT_EQ(idle.Calls[0].Color, Colors::Lime);

    ASSERT_TRUE(Scramble(fighter, target));
    RecordingDrawing busy;
    fighter->DrawSelected(&busy);
    ASSERT_EQ(busy.Calls.size(), 2u);
    EXPECT_EQ(busy.Calls[1].Op, "TargetMark");
    EXPECT_EQ(busy.Calls[1].Color, Colors::Red);
    EXPECT_EQ(busy.Calls[1].Object, target);
}

}  // namespace

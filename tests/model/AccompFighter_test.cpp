// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "air/AccompFighter.h"
#include "air/BomberAirfield.h"
#include "air/DefendingAirfield.h"
#include "air/DefendingFighter.h"
#include "air/EnemyBomber.h"
#include "air/Rocket.h"
#include "core/Exceptions.h"
#include "core/Random.h"
#include "model/AirBattleScene.h"
#include "model/DefenceDoubles.h"
#include "support/TestSupport.h"

using namespace testing_support;
using namespace air_battle;
using defence_doubles::RunKeeper;

namespace {

// A bomber airfield at the origin without bombers of its own (nothing is
// sent out by itself), one parked bomber, escorts looking every 5 s with
// two missiles at 1000 m/s and no aiming error, and far away a defending
// airfield whose interceptors the tests put into the air.
class EscortTest : public ::testing::Test {
protected:
    TAccompFighter* Scene(TKeys escortKeys = {}, int escorts = 1, int interceptors = 2) {
        SetWith("escort", "",
                {{"ViewTime", 5},
                 {"maxRocketT", 10},
                 {"rocketV", 1000},
                 {"rocketsMax", 2},
                 {"rocketR", 50},
                 {"rocketRmax", 150},
                 {"rocketRalpha", 0.01f},
                 {"maxA", 10}},
                escortKeys);
        base = new TBomberAirfield({}, MakeTTH("bomber base", "bomber airfield", {{"lambda", 0.001f}}), "bomber", 0,
                                   "escort", escorts);
        bomber = new TEnemyBomber(base, MakeTTH("bomber", "", {{"maxA", 10}}));
        defenders = Airfield({900000, 0, 0}, interceptors);
        scope->SetObserver(&log);
        return base->fighters.front();
    }
    // Puts an interceptor into the air.
    TDefendingFighter* Fly(int index, const Vector3D& at, const Vector3D& velocity) {
        TDefendingFighter* interceptor = defenders->fighters[index];
        interceptor->position = at;
        interceptor->velocity = velocity;
        return interceptor;
    }
    std::vector<unsigned> Events(const TAccompFighter* escort) { return log.TimesOf("launch_rocket", escort); }
    void TearDown() override { scope->SetObserver(nullptr); }

    DispatcherScope scope;
    EventLog log;
    RunKeeper* keeper = new RunKeeper;
    TBomberAirfield* base = nullptr;
    TEnemyBomber* bomber = nullptr;
    TDefendingAirfield* defenders = nullptr;
};

TEST_F(EscortTest, WithNoInterceptorInTheAirLooksEveryViewTimeWithoutFiring) {
    TAccompFighter* escort = Scene();
    escort->position = {0, 0, 5000};
    escort->Accompany(bomber);
    EXPECT_EQ(escort->bomber, bomber);
    EXPECT_EQ(escort->atHome, 0);
    scope.RunUntil(20000);
    EXPECT_EQ(Events(escort), (std::vector<unsigned>{5000, 10000, 15000, 20000}));
    EXPECT_EQ(CountOf("TRocket"), 0);
}

TEST_F(EscortTest, FiresAtTheInterceptorItMeetsSoonerAndLooksAgainFiveSecondsAfterTheBurst) {
    TAccompFighter* escort = Scene({{"rocketProb", 1}, {"rocketR", 2000}, {"rocketRmax", 2000}});
    escort->position = {0, 0, 5000};
    // Both head straight for the escort at 0.5 m/ms: missiles meet them
    // after 4000 and 3000 ms. The first in the registry is the later one.
    TDefendingFighter* later = Fly(0, {6000, 0, 5000}, {-0.5f, 0, 0});
    TDefendingFighter* sooner = Fly(1, {0, 4500, 5000}, {0, -0.5f, 0});

    // Zero noise still makes its 60 draws.
    const int32_t state = GetRandomState();
    for (int i = 0; i < 60; ++i) Uniform();
    const int32_t afterAim = GetRandomState();
    SetRandomState(state);
    TAccompFighter::OnLook(escort, 0);
    EXPECT_EQ(GetRandomState(), afterAim);
    ASSERT_NE(escort->missile, nullptr);
    // Aimed at the meeting point (0, 3000, 5000).
    EXPECT_NEAR(escort->missile->velocity.x, 0, 1e-6);
    EXPECT_NEAR(escort->missile->velocity.y, 1, 1e-6);
    EXPECT_NEAR(escort->missile->velocity.z, 0, 1e-6);

    scope.RunUntil(8000);
    EXPECT_EQ(Events(escort), (std::vector<unsigned>{3000, 8000}));
    EXPECT_FALSE(IsAlive(sooner));
    EXPECT_TRUE(IsAlive(later));
    EXPECT_EQ(escort->rocketsLeft, 1);
    // The look at 8000 ms fires its last missile at the one left.
    ASSERT_NE(escort->missile, nullptr);
    EXPECT_NEAR(escort->missile->velocity.x, 1, 1e-6);
    EXPECT_EQ(base->airTargetsDestroyed, 1);
}

TEST_F(EscortTest, SkipsInterceptorsItsMissileCannotMeetInTime) {
    const struct {
        const char* what;
        Vector3D at, velocity;
    } cases[] = {
        {"flying away faster than the missile", {3000, 0, 5000}, {1.2f, 0, 0}},
        {"as fast as the missile", {3000, 0, 5000}, {1, 0, 0}},
        {"met only after maxRocketT", {30000, 0, 5000}, {0, 0.3f, 0}},
        {"standing", {3000, 0, 5000}, {0, 0, 0}},
    };
    TAccompFighter* escort = Scene({}, 1, 1);
    escort->position = {0, 0, 5000};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDefendingFighter* interceptor = Fly(0, c.at, c.velocity);
        const int32_t state = GetRandomState();
        TAccompFighter::OnLook(escort, 0);
        EXPECT_EQ(escort->missile, nullptr);
        EXPECT_EQ(GetRandomState(), state);
        EXPECT_TRUE(escort->lookPending);
        interceptor->velocity = {};
    }
}

TEST_F(EscortTest, StopsLookingWithoutMissilesUntilLandedAndSentAgain) {
    TAccompFighter* escort = Scene();
    escort->position = {0, 0, 5000};
    // Slowly closing in: always within reach, never hit.
    Fly(0, {0, 3000, 5000}, {0, -0.01f, 0});
    escort->Accompany(bomber);
    scope.RunUntil(60000);
    EXPECT_EQ(escort->rocketsLeft, 0);
    const std::vector<unsigned> events = Events(escort);
    ASSERT_EQ(events.size(), 4u);  // look, burst, look, burst
    EXPECT_FALSE(escort->lookPending);

    escort->ReturnHome();  // parked: it lands at once
    scope.RunUntil(61000);
    EXPECT_EQ(escort->atHome, 1);
    EXPECT_EQ(escort->rocketsLeft, 2);
    EXPECT_EQ(Events(escort).size(), 4u);

    escort->Accompany(bomber);
    scope.RunUntil(66000);
    EXPECT_EQ(Events(escort).size(), 5u);
    EXPECT_EQ(Events(escort).back(), 66000u);
}

TEST_F(EscortTest, RunsOneLookCycleHoweverOftenItIsSent) {
    TAccompFighter* escort = Scene();
    escort->position = {0, 0, 5000};
    Fly(0, {0, 4000, 5000}, {0, -0.01f, 0});
    escort->Accompany(bomber);
    escort->Accompany(bomber);
    scope.RunUntil(2000);
    escort->Accompany(bomber);
    scope.RunUntil(5000);
    ASSERT_EQ(Events(escort), std::vector<unsigned>{5000});
    TRocket* missile = escort->missile;
    ASSERT_NE(missile, nullptr);
    // Sent again while its missile flies: the missile bursts when planned,
    // far from the escort.
    escort->Accompany(bomber);
    scope.RunUntil(8000);
    EXPECT_EQ(escort->missile, missile);
    scope.RunUntil(9000);
    EXPECT_FALSE(IsAlive(missile));
    EXPECT_EQ(escort->rocketsLeft, 1);
    EXPECT_EQ(Events(escort).size(), 2u);
    EXPECT_EQ(CountOf("TRocket"), 0);
}

TEST_F(EscortTest, SentHomeBeforeItsBombersFirstTickLandsAtOnce) {
    TAccompFighter* escort = Scene({}, 2);
    const std::vector<TAccompFighter*> escorts = base->fighters;
    base->fightersAtHome -= 2;
    bomber->SetEscort(std::make_unique<std::vector<TAccompFighter*>>(escorts));
    ASSERT_EQ(escort->velocity, Vector3D());
    bomber->ReturnHome();
    scope.RunUntil(0);
    for (TAccompFighter* each : escorts) {
        EXPECT_EQ(each->atHome, 1);
        EXPECT_EQ(each->bomber, nullptr);
        EXPECT_EQ(each->position, base->position);
    }
    EXPECT_EQ(base->fightersAtHome, 2u);
    EXPECT_EQ(log.TimesOf("back_home", escort), std::vector<unsigned>{0});
}

TEST_F(EscortTest, BurstThatDestroysItsOwnBomberSendsItHome) {
    TAccompFighter* escort =
        Scene({{"rocketProb", 1}, {"rocketR", 2500}, {"rocketRmax", 2500}, {"ViewTime", 0.5f}}, 1, 1);
    base->fightersAtHome -= 1;
    bomber->SetEscort(std::make_unique<std::vector<TAccompFighter*>>(base->fighters));
    bomber->position = {0, 0, 5000};
    bomber->velocity = {0.2f, 0, 0};
    // The look at 500 ms aims at a meeting right beside the bomber.
    TDefendingFighter* interceptor = Fly(0, {3500, 0, 5000}, {-0.5f, 0, 0});
    scope.RunUntil(6000);
    EXPECT_FALSE(IsAlive(interceptor));
    EXPECT_FALSE(IsAlive(bomber));
    EXPECT_EQ(base->airTargetsDestroyed, 2);
    EXPECT_EQ(escort->bomber, nullptr);
    ASSERT_EQ(log.TimesOf("back_home", escort).size(), 0u);
    scope.RunUntil(120000);
    EXPECT_EQ(log.TimesOf("back_home", escort).size(), 1u);
    EXPECT_EQ(escort->atHome, 1);
    EXPECT_EQ(escort->position.z, 0);
    EXPECT_EQ(base->fightersAtHome, 1u);
}

TEST_F(EscortTest, KeepsLookingOnTheWayHomeAndAfterLanding) {
    TAccompFighter* escort = Scene();
    escort->Accompany(bomber);
    escort->position = {20000, 0, 5000};
    escort->velocity = {0.25f, 0, 0};
    escort->ReturnHome();
    scope.RunUntil(200000);
    ASSERT_EQ(escort->atHome, 1);
    const unsigned landed = log.TimesOf("back_home", escort).at(0);
    const std::vector<unsigned> looks = Events(escort);
    EXPECT_LT(looks.front(), landed);
    EXPECT_GT(looks.back(), landed);
    EXPECT_EQ(looks.size(), 40u);
}

TEST_F(EscortTest, LandsWhereItsLastTickLeftItShortOfTheAirfield) {
    TAccompFighter* escort = Scene({{"maxA", 0.001f}});
    escort->Accompany(bomber);
    escort->position = {19900, 300, 5000};
    escort->velocity = {0.25f, 0, 0};
    escort->ReturnHome();
    ExpectLandingWhereTheLastTickLeftIt(scope, escort, log);
    EXPECT_EQ(escort->atHome, 1);
}

TEST_F(EscortTest, EscortsOfAnUnknownSetNeverLook) {
    Scene();
    auto* other =
        new TBomberAirfield({}, MakeTTH("other base", "bomber airfield", {{"lambda", 0.001f}}), "bomber", 0, "none", 1);
    TAccompFighter* escort = other->fighters.front();
    escort->position = {0, 0, 5000};
    Fly(0, {0, 3000, 5000}, {0, -0.5f, 0});
    escort->Accompany(bomber);
    scope.RunUntil(30000);
    EXPECT_EQ(Events(escort), std::vector<unsigned>{0});
    EXPECT_EQ(CountOf("TRocket"), 0);
}

TEST(AccompFighterBadInput, FailsTheLoadNamingSetAndKey) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float viewTime, rocketsMax, posSigma;
        const char* refused;  // null: accepted
    } cases[] = {
        {"no look interval with missiles", 0, 2, 0, "ViewTime"},
        {"a look interval under 1 ms", 0.0005f, 1, 0, "ViewTime"},
        {"a negative look interval", -1, 1, 0, "ViewTime"},
        {"no look interval without missiles", 0, 0, 0, nullptr},
        {"missiles that truncate to none", 0, 0.5f, 0, nullptr},
        {"a 1 ms look interval", 0.001f, 1, 0, nullptr},
        {"an infinite aiming error", 5, 2, inf, "pos_sigma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DispatcherScope scope;
        MakeTTH("bomber", "");
        MakeTTH("escort set", "", {{"ViewTime", c.viewTime}, {"rocketsMax", c.rocketsMax}, {"pos_sigma", c.posSigma}});
        TTH* set = MakeTTH("base", "bomber airfield");
        try {
            new TBomberAirfield({}, set, "bomber", 2, "escort set", 3);
            EXPECT_EQ(c.refused, nullptr) << "accepted";
        } catch (const TBadValue& e) {
            ASSERT_NE(c.refused, nullptr) << e.GetMessage();
            EXPECT_NE(e.GetMessage().find(std::string("\"") + c.refused + "\""), std::string::npos) << e.GetMessage();
            EXPECT_NE(e.GetMessage().find("\"escort set\""), std::string::npos) << e.GetMessage();
            EXPECT_EQ(TWarObject::Objects.size(), 1u);
            EXPECT_EQ(scope->QueuedEvents(), 0u);
        }
    }
}

}  // namespace

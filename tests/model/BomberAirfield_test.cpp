// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "air/AccompFighter.h"
#include "air/BomberAirfield.h"
#include "air/EnemyBomber.h"
#include "core/Exceptions.h"
#include "ground/GroundObject.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

bool IsAlive(const TWarObject* object) {
    return std::find(TWarObject::Objects.begin(), TWarObject::Objects.end(), object) != TWarObject::Objects.end();
}

// Bombers at 200 m/s and 1000 m that fly straight at their targets.
void MakeAircraftSets() {
    MakeTTH("bomber", "",
            {{"minV", 200}, {"maxV", 200}, {"minH", 1000}, {"maxH", 1000}, {"maxA", 0.00005f}, {"bombSigma", 0}});
    MakeTTH("escort", "", {{"maxA", 0.0001f}});
}

// The stream is slow enough to stay out of the way; the tests send bombers
// themselves.
TBomberAirfield* MakeAirfield(int bombers, int fighters, float lambda = 0.00001f) {
    MakeAircraftSets();
    return new TBomberAirfield({0, 0, 0}, MakeTTH("base", "bomber airfield", {{"lambda", lambda}}), "bomber", bombers,
                               "escort", fighters);
}

TProtectedObject* Plant(const std::string& name, const Vector3D& at, float importance, float protection = 10,
                        float radius = 50) {
    return new TProtectedObject(
        at, MakeTTH(name, "protected object", {{"importance", importance}, {"protection", protection}, {"R", radius}}));
}

}  // namespace

TEST(BomberAirfield, CreatesItsFleetAtHomeAndTheFirstLaunchAfterAnExponentialDelay) {
    DispatcherScope scope;
    const int32_t state = GetRandomState();
    const int expectedDelay = static_cast<int>(Exponential(0.5f) * 1000);
    SetRandomState(state);
    TBomberAirfield* base = MakeAirfield(2, 3, 0.5f);
    base->position = {7, 8, 0};
    ASSERT_EQ(base->bombers.size(), 2u);
    ASSERT_EQ(base->fighters.size(), 3u);
    EXPECT_EQ(base->bombers[0]->home, base);
    EXPECT_EQ(base->bombers[0]->GetTTH(), TTH::Find("bomber"));
    EXPECT_EQ(base->fighters[2]->GetTTH(), TTH::Find("escort"));
    EXPECT_EQ(std::make_pair(base->bombersAtHome, base->fightersAtHome), std::make_pair(2u, 3u));
    EXPECT_EQ(std::make_pair(base->initialBombers, base->initialFighters), std::make_pair(2, 3));

    EventLog log;
    scope->SetObserver(&log);
    scope.RunUntil(expectedDelay);
    EXPECT_EQ(log.TimesOf("new_bomber"), std::vector<unsigned>{static_cast<unsigned>(expectedDelay)});
    scope->SetObserver(nullptr);
}

// Seconds to milliseconds is a float product (the whole number 1000 keeps it
// float), truncated: at these states the double 1000.0 gives a millisecond
// less.
TEST(BomberAirfield, LaunchDelayIsAFloatProductTruncated) {
    const struct {
        int32_t state;
        unsigned delay;
    } cases[] = {{651, 66100}, {946, 27331}};
    for (const auto& c : cases) {
        DispatcherScope scope(c.state);
        MakeAirfield(0, 0, 0.02f);
        EventLog log;
        scope->SetObserver(&log);
        scope.RunUntil(c.delay);
        EXPECT_EQ(log.TimesOf("new_bomber"), std::vector<unsigned>{c.delay}) << c.state;
        scope->SetObserver(nullptr);
    }
}

TEST(BomberAirfield, UnknownAircraftSetsGiveAircraftWithDefaultKeys) {
    DispatcherScope scope;
    auto* base = new TBomberAirfield({0, 0, 0}, MakeTTH("base", "bomber airfield"), "nobody", 1, "nobody", 1);
    EXPECT_EQ(base->bombers[0]->GetTTH(), TTH::Empty);
    EXPECT_EQ(base->bombers[0]->maxA, 2.0f);
    EXPECT_EQ(base->bombers[0]->fighterR, 2.0f);
    EXPECT_EQ(base->fighters[0]->GetTTH(), TTH::Empty);
}

TEST(BomberAirfield, LaunchStreamHasTheRateLambdaAndIsBoundedByLn1000) {
    DispatcherScope scope;
    MakeAirfield(0, 0, 0.5f);
    EventLog log;
    scope->SetObserver(&log);
    scope.RunUntil(4000000);
    const std::vector<unsigned> times = log.TimesOf("new_bomber");
    ASSERT_GT(times.size(), 1500u);
    unsigned longest = times[0];
    for (std::size_t i = 1; i < times.size(); ++i) longest = std::max(longest, times[i] - times[i - 1]);
    EXPECT_LE(longest, 13815u);
    const double mean = static_cast<double>(times.back()) / times.size();
    EXPECT_NEAR(mean, 2000, 120);
    scope->SetObserver(nullptr);
}

struct EscortCase {
    int bombers;
    int fighters;
    std::vector<std::size_t> sizes;
    std::vector<unsigned> fightersLeft;
};

TEST(BomberAirfield, EscortIsTheShareOfFightersAtHomeAtLeastOneAndAtMostFour) {
    const EscortCase cases[] = {
        {3, 10, {3, 3, 4}, {7, 4, 0}},
        {4, 2, {1, 1, 0, 0}, {1, 0, 0, 0}},
        {1, 9, {4}, {5}},
    };
    for (const EscortCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.bombers) + " bombers, " + std::to_string(c.fighters) + " fighters");
        DispatcherScope scope;
        Plant("plant", {50000, 0, 0}, 1);
        TBomberAirfield* base = MakeAirfield(c.bombers, c.fighters);
        for (std::size_t i = 0; i < c.sizes.size(); ++i) {
            base->SendBomber(nullptr);
            TEnemyBomber* sent = base->bombers[i];
            ASSERT_EQ(sent->onMission, 1) << i;
            ASSERT_NE(sent->escorts, nullptr) << i;
            EXPECT_EQ(sent->escorts->size(), c.sizes[i]) << i;
            EXPECT_EQ(base->fightersAtHome, c.fightersLeft[i]) << i;
            EXPECT_EQ(base->bombersAtHome, static_cast<unsigned>(c.bombers) - 1 - i) << i;
        }
    }
}

TEST(BomberAirfield, BombersAlreadyOnTheirWaySpreadTheRaidByImportance) {
    DispatcherScope scope;
    TProtectedObject* first = Plant("first", {30000, 0, 0}, 3);
    TProtectedObject* second = Plant("second", {0, 30000, 0}, 2.5f);
    TBomberAirfield* base = MakeAirfield(3, 0);
    base->SendBomber(nullptr);
    base->SendBomber(nullptr);
    base->SendBomber(nullptr);
    // 3 - 1 < 2.5, then 3 - 1 > 2.5 - 1.
    EXPECT_EQ(base->bombers[0]->target, first);
    EXPECT_EQ(base->bombers[1]->target, second);
    EXPECT_EQ(base->bombers[2]->target, first);
    EXPECT_EQ(base->bombers[1]->aimPoint, second->position);
}

// A tie goes to the object created first, wherever the objects lie in
// memory: here the first one lies at the higher address.
TEST(BomberAirfield, TieGoesToTheObjectCreatedFirstWhateverItsAddress) {
    DispatcherScope scope;
    alignas(TProtectedObject) static unsigned char storage[2][sizeof(TProtectedObject)];
    auto* first = new (storage[1]) TProtectedObject({30000, 0, 0}, MakeTTH("first", "protected object"));
    auto* second = new (storage[0]) TProtectedObject({0, 30000, 0}, MakeTTH("second", "protected object"));
    TBomberAirfield* base = MakeAirfield(1, 0);
    base->SendBomber(nullptr);
    EXPECT_EQ(base->bombers[0]->target, first);
    // Not created with new: destroyed here, before the teardown.
    first->~TProtectedObject();
    second->~TProtectedObject();
}

TEST(BomberAirfield, BomberWhoseTargetAnotherDestroyedIsSentOnAtOnceWithoutANewEscort) {
    DispatcherScope scope;
    const TWarObject* big = Plant("big", {20000, 0, 0}, 5, 1, 50);
    TProtectedObject* small = Plant("small", {-20000, 10000, 0}, 1);
    TBomberAirfield* base = MakeAirfield(2, 4);
    base->SendBomber(nullptr);
    base->SendBomber(nullptr);
    TEnemyBomber* striker = base->bombers[0];
    TEnemyBomber* other = base->bombers[1];
    ASSERT_EQ(striker->target, big);
    ASSERT_EQ(other->target, big) << "5 - 1 is still more than 1";
    const std::vector<TAccompFighter*>* escort = other->escorts.get();
    const std::size_t escortSize = escort->size();
    const unsigned fightersAtHome = base->fightersAtHome;
    const unsigned bombersAtHome = base->bombersAtHome;
    const int oldEvent = other->eventId;

    striker->position = {20000, 0, 1000};
    TEnemyBomber::OnDropBombs(striker, 0);
    ASSERT_FALSE(IsAlive(big));
    EXPECT_EQ(base->groundTargetsDestroyed, 1);

    EXPECT_EQ(other->target, small);
    EXPECT_EQ(other->aimPoint, small->position);
    EXPECT_EQ(other->route.back().position, small->position);
    EXPECT_NE(other->eventId, oldEvent);
    EXPECT_EQ(other->goingAside, 0) << "straight to the approach";
    EXPECT_EQ(other->escorts.get(), escort);
    EXPECT_EQ(other->escorts->size(), escortSize);
    EXPECT_EQ(base->fightersAtHome, fightersAtHome);
    EXPECT_EQ(base->bombersAtHome, bombersAtHome);

    // The striker's own new plan gave way to the flight home.
    EXPECT_EQ(striker->target, nullptr);
    EXPECT_EQ(striker->returning, 1);
    EXPECT_EQ(striker->route.back().position, Horizontal(base->position));
}

TEST(BomberAirfield, LaunchTimeWithNobodyAtHomeOnlySchedulesTheNext) {
    DispatcherScope scope;
    Plant("plant", {1e6f, 0, 0}, 1);
    TBomberAirfield* base = MakeAirfield(1, 2, 1.0f);
    base->SendBomber(nullptr);
    TEnemyBomber* bomber = base->bombers[0];
    const int mission = bomber->eventId;
    EventLog log;
    scope->SetObserver(&log);
    scope.RunUntil(20000);
    EXPECT_GE(log.TimesOf("new_bomber").size(), 5u);
    EXPECT_EQ(bomber->eventId, mission);
    EXPECT_EQ(base->bombersAtHome, 0u);
    EXPECT_EQ(base->fightersAtHome, 0u);
    scope->SetObserver(nullptr);
}

TEST(BomberAirfield, WithNothingLeftToBombABomberAtHomeStaysAndOneInFlightTurnsHome) {
    DispatcherScope scope;
    TBomberAirfield* base = MakeAirfield(2, 2);
    const std::size_t events = scope->QueuedEvents();
    base->SendBomber(nullptr);
    EXPECT_EQ(scope->QueuedEvents(), events);
    EXPECT_EQ(base->bombers[0]->atHome, 1);
    EXPECT_EQ(base->bombers[0]->escorts, nullptr);
    EXPECT_EQ(std::make_pair(base->bombersAtHome, base->fightersAtHome), std::make_pair(2u, 2u));

    TProtectedObject* last = Plant("last", {30000, 0, 0}, 1);
    base->SendBomber(nullptr);
    TEnemyBomber* bomber = base->bombers[0];
    scope.RunUntil(5000);
    ASSERT_EQ(bomber->target, last);
    last->Hit(100);
    EXPECT_EQ(bomber->target, nullptr);
    EXPECT_EQ(bomber->returning, 1);
    EXPECT_EQ(bomber->escorts, nullptr);
}

TEST(BomberAirfield, RowsCountTheFleetAndItsLosses) {
    DispatcherScope scope;
    Plant("plant", {30000, 0, 0}, 1);
    TBomberAirfield* base = MakeAirfield(2, 3);
    base->SetName("North");
    base->SendBomber(nullptr);  // takes 3 / 2 = 1 escort
    delete base->bombers[0];
    delete base->fighters[2];

    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Имя", "North"},
        {"ТТХ", "base"},
        {"Сбито воздушных целей", "0"},
        {"Поражено наземных целей", "0"},
        {"Всего бомбардировщиков", "1"},
        {"Бомбардировщиков на задании", "0"},
        {"Бомбардировщиков потеряно", "1"},
        {"Всего истребителей", "2"},
        {"Истребителей на задании", "0"},
        {"Истребителей потеряно", "1"},
    };
    EXPECT_EQ(*base->GetInfo(), expected);
}

TEST(BomberAirfield, ReportsItsRaidToTheStatisticsWhenDestroyed) {
    TWarStatistics statistics;
    {
        DispatcherScope scope;
        TBomberAirfield* base = MakeAirfield(4, 2);
        base->SetName("North");
        auto* idle = new TBomberAirfield({0, 0, 0}, TTH::Find("base"), "bomber", 0, "escort", 0);
        idle->SetName("South");
        base->groundTargetsDestroyed = 3;
        base->bombsDropped = 5;
        base->airTargetsDestroyed = 1;
        delete base->bombers[1];
        delete base->fighters[0];
    }
    const TWarStatistics::TValues expected = {
        {"Уничтожено наземных целей", 3},      {"Сброшено бомб", 5},
        {"Потеряно бомбардировщиков (%)", 25}, {"Уничтожено воздушных целей", 1},
        {"Потеряно истребителей (%)", 50},
    };
    EXPECT_EQ(statistics.ObjectValues().at("North"), expected);
    EXPECT_EQ(statistics.ObjectValues().at("South").at("Потеряно бомбардировщиков (%)"), 0);
    EXPECT_EQ(statistics.ObjectValues().at("South").at("Потеряно истребителей (%)"), 0);
}

TEST(BomberAirfield, DrawsABlueSquareAndALimeOneWhenSelected) {
    DispatcherScope scope;
    auto* base =
        new TBomberAirfield({100, 200, 0}, MakeTTH("base", "bomber airfield", {{"screenSize", 40}}), "x", 0, "y", 0);
    RecordingDrawing drawing;
    base->Draw(&drawing);
    ASSERT_EQ(drawing.Calls.size(), 4u);
    for (const DrawCall& call : drawing.Calls) {
        EXPECT_EQ(call.Op, "Line");
        EXPECT_EQ(call.Color, Colors::Blue);
        for (int i = 0; i < 4; i += 2) {
            EXPECT_EQ(std::fabs(call.Args[i] - 100), 20);
            EXPECT_EQ(std::fabs(call.Args[i + 1] - 200), 20);
        }
    }
    base->DrawSelected(&drawing);
    EXPECT_EQ(drawing.Calls.back().Op, "Square");
    EXPECT_EQ(drawing.Calls.back().Color, Colors::Lime);
}

TEST(BomberAirfield, RejectsRatesAndCountsThatCannotWork) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float lambda;
        int bombers;
        int fighters;
        float bomberMaxA;
        float fighterMaxA;
        const char* key;  // null: accepted
    } cases[] = {
        {"zero rate", 0, 1, 1, 1, 1, "lambda"},
        {"negative rate", -1, 1, 1, 1, 1, "lambda"},
        {"infinite rate", inf, 1, 1, 1, 1, "lambda"},
        {"NaN rate", std::numeric_limits<float>::quiet_NaN(), 1, 1, 1, 1, "lambda"},
        {"rate whose delays all truncate to 0", 7000, 1, 1, 1, 1, "lambda"},
        {"highest rate", 6907, 1, 1, 1, 1, nullptr},
        {"negative bomber count", 1, -1, 1, 1, 1, "aircrafts"},
        {"negative fighter count", 1, 1, -2, 1, 1, "fighters"},
        {"bombers that cannot turn", 1, 3, 2, 0, 1, "maxA"},
        {"fighters that cannot turn, after the bombers", 1, 3, 2, 1, -1, "maxA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DispatcherScope scope;
        MakeTTH("bomber", "", {{"maxA", c.bomberMaxA}});
        MakeTTH("escort", "", {{"maxA", c.fighterMaxA}});
        TTH* set = MakeTTH("base", "bomber airfield", {{"lambda", c.lambda}});
        try {
            new TBomberAirfield({0, 0, 0}, set, "bomber", c.bombers, "escort", c.fighters);
            EXPECT_EQ(c.key, nullptr) << "accepted";
        } catch (const TBadValue& e) {
            ASSERT_NE(c.key, nullptr) << e.GetMessage();
            EXPECT_NE(e.GetMessage().find(std::string("\"") + c.key + "\""), std::string::npos) << e.GetMessage();
            // Nothing of the refused airfield is left to run.
            EXPECT_EQ(TWarObject::Objects.size(), 1u);
            EXPECT_EQ(scope->QueuedEvents(), 0u);
        }
    }
}

TEST(BomberAirfield, ARaidWithoutDefenceEndsAtTheFirstDestruction) {
    DispatcherScope scope;
    Plant("plant", {30000, 10000, 0}, 2, 1, 500);
    Plant("depot", {25000, -15000, 0}, 1, 1, 500);
    TBomberAirfield* base = MakeAirfield(3, 6, 0.05f);
    EventLog log;
    scope->SetObserver(&log);
    scope.RunUntil(10000000);
    EXPECT_TRUE(scope->IsStopped());
    EXPECT_EQ(scope->GetBreakthrough(), 1);
    EXPECT_EQ(base->groundTargetsDestroyed, 1);
    EXPECT_EQ(base->bombsDropped, 1);
    ASSERT_FALSE(log.TimesOf("drop_bombs").empty());
    EXPECT_LT(log.TimesOf("new_bomber")[0], log.TimesOf("end_going_aside")[0]);
    EXPECT_LT(log.TimesOf("end_going_aside")[0], log.TimesOf("drop_bombs")[0]);
    EXPECT_EQ(scope->GetTime(), log.TimesOf("drop_bombs")[0]);
    scope->SetObserver(nullptr);
}

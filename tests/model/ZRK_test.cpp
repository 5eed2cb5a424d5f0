// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "air/Rocket.h"
#include "core/Angle.h"
#include "core/Exceptions.h"
#include "ground/Radar.h"
#include "ground/ZRK.h"
#include "model/DefenceDoubles.h"
#include "support/TestSupport.h"

using namespace testing_support;
using defence_doubles::RunKeeper;
using defence_doubles::TestTarget;

namespace {

using TKeys = std::initializer_list<std::pair<const char*, float>>;

// The product is formed in double and rounded to float once at the end, so an angle given here as
// an expected value is the nearest float to the exact one.
float Radians(double degrees) { return static_cast<float>(degrees * kPi / 180); }

// Counts over the global object registry by class name, so missiles of every site in a test are
// included, as is one a test creates by hand. Tests use it to tell a missile still in flight from
// one that has burst.
int CountRockets() {
    int n = 0;
    for (TWarObject* object : TWarObject::Objects)
        if (std::string(object->ClassName()) == "TRocket") ++n;
    return n;
}

// A site at the origin facing east: "maxR" 60, "gamma" 120, missiles at
// 30 m/s (0.03 m/ms), no aiming error, no kill unless a test says so.
class ZRKTest : public ::testing::Test {
protected:
    // Numbers the sets zrk1, zrk2 and so on, so several sites in one test each get their own set.
    // A key given in neither list falls back to the default of TZRK.
    TZRK* MakeSite(TKeys extra = {}) {
        TTH* set = MakeTTH("zrk" + std::to_string(++sets), "ZRK",
                           {{"sigma_nav_x", 0}, {"sigma_nav_y", 0}, {"sigma_nav_z", 0}, {"destroyP", 0}});
        // Written after the fixed keys, so a test can override them: {"destroyP", 1} replaces the
        // 0 above.
        for (const auto& [key, value] : extra) set->Values[key] = value;
        return new TZRK(Vector3D(), set);
    }
    // A radar far away that sees everything near the site and never looks
    // on its own during a test.
    TRadar* MakeRadar() {
        // With a maxR of 10000 the radar at x = -5000 covers the ground around the origin. Tests
        // that need a track call View() themselves, which keeps the moment of the look under their
        // control.
        return new TRadar(
            Vector3D(-5000, 0, 0),
            MakeTTH("radar", "Radar",
                    {{"maxR", 10000}, {"maxH", 1000}, {"minH", 0}, {"beta", 89}, {"view_period", 1000000}}));
    }
    TestTarget* MakeTarget(const Vector3D& position, const Vector3D& velocity) {
        return new TestTarget(position, velocity, targetSet);
    }
    // A target east of the site, inbound, seen by the radar and designated
    // once on its track.
    TestTarget* TrackedTarget(TRadar* radar) {
        // The tests call Designate on the site directly, so the mark that goes with a designation
        // is put on the track by hand. They read it back later: 1 means the target is still
        // engaged, 0 that it was released.
        TestTarget* target = MakeTarget(kEastAt, kInbound);
        radar->View();
        EXPECT_EQ(radar->tracks.size(), 1u);
        // EXPECT_EQ does not stop the function, and ASSERT_EQ cannot be used in one that returns a
        // value, so the index needs its own guard.
        if (!radar->tracks.empty()) radar->tracks[0].designated = 1;
        return target;
    }

    const Vector3D kInbound{-0.01f, 0, 0};  // 10 m/s towards the site from the east
    const Vector3D kEastAt{70, 0, 5};
    // Members are constructed in the order of declaration, so the scope exists before keeper and
    // targetSet are made and outlives the other members on the way down. Keep it ahead of them.
    DispatcherScope scope;
    RunKeeper* keeper = new RunKeeper;
    TTH* targetSet = MakeTTH("target", "");
    // Feeds the set names in MakeSite; it grows by one per site.
    int sets = 0;
};

TEST_F(ZRKTest, ReadsItsKeysWithUnitConversions) {
    TZRK* site = MakeSite({{"num_channels", 3.9f},
                           {"gamma", 90},
                           {"rocketV", 300},
                           {"ammo_time", 10},
                           {"max_rockets", 2.5f},
                           {"sigma_nav_x", 4}});
    // Counts are truncated, not rounded: 3.9 channels give 3, and 2.5 missiles give 2.
    EXPECT_EQ(site->num_channels, 3);
    EXPECT_EQ(site->channels.size(), 3u);
    EXPECT_FLOAT_EQ(site->gamma, Radians(90));
    // Metres per second become metres per millisecond: 300 / 1000 = 0.3. The delivery time goes
    // the other way, from 10 seconds to 10000 ms.
    EXPECT_FLOAT_EQ(site->rocketV, 0.3f);
    EXPECT_FLOAT_EQ(site->ammo_time, 10000.0f);
    EXPECT_EQ(site->max_rockets, 2);
    EXPECT_EQ(site->rocketsLeft, 2);
    EXPECT_FLOAT_EQ(site->sigmaNav.x, 4.0f);
    EXPECT_EQ(site->ready, 1);
    // The smaller of the idle channels and the stock counts: 3 channels but 2 missiles give 2. The
    // lines below drive each limit to its end, and a negative stock reads as 0 rather than as a
    // negative count.
    EXPECT_EQ(site->FreeChannels(), 2);
    site->rocketsLeft = -1;
    EXPECT_EQ(site->FreeChannels(), 0);
    site->rocketsLeft = 5;
    site->freeChannelCount = 0;
    EXPECT_EQ(site->FreeChannels(), 0);

    // A negative channel count must end as an empty list, not reach the vector as a size.
    TZRK* none = MakeSite({{"num_channels", -2}});
    EXPECT_TRUE(none->channels.empty());
    EXPECT_EQ(none->FreeChannels(), 0);
}

// A range or missile speed of zero or less is refused in the constructor, and the message has to
// name both the set and the key so that a wrong entry can be found.
TEST(ZRKBadInput, FailsTheLoadNamingSetAndKey) {
    const struct {
        const char* key;
        float value;
    } cases[] = {{"maxR", 0}, {"maxR", -60}, {"rocketV", 0}, {"rocketV", -30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.value));
        // Scope and statistics are made anew for each case, so the check for empty statistics at
        // the end cannot be affected by an earlier case.
        DispatcherScope scope;
        TWarStatistics statistics;
        TTH* set = MakeTTH("bad zrk", "ZRK", {{c.key, c.value}});
        try {
            new TZRK(Vector3D(), set);
            // Reached when the constructor returns normally, which is itself the failure.
            ADD_FAILURE() << "no exception";
        } catch (const TBadValue& e) {
            EXPECT_NE(e.GetMessage().find("bad zrk"), std::string::npos) << e.GetMessage();
            EXPECT_NE(e.GetMessage().find(c.key), std::string::npos) << e.GetMessage();
        }
        // The refused site reports nothing.
        EXPECT_TRUE(statistics.ObjectValues().empty());
    }
}

// Bounds may be negative or exceed a full turn. For 300 to 420 degrees the angle 10 counts as 370
// and lies inside, while 200 stays outside as 200 and as 560.
TEST(InSector, NormalisesAndWrapsThroughZero) {
    const struct {
        float from, angle, to;
        bool inside;
    } cases[] = {
        {Radians(-60), Radians(50), Radians(60), true},   {Radians(-60), Radians(-50), Radians(60), true},
        {Radians(-60), Radians(70), Radians(60), false},  {Radians(-60), Radians(180), Radians(60), false},
        {Radians(120), Radians(180), Radians(240), true}, {Radians(120), Radians(250), Radians(240), false},
        {Radians(300), Radians(10), Radians(420), true},  {Radians(300), Radians(200), Radians(420), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InSector(c.from, c.angle, c.to), c.inside) << c.from << " " << c.angle << " " << c.to;
}

// The site covers 60 degrees to either side of east, and the one with gamma 350 covers 175,
// leaving a 10 degree gap behind it. So (-40, 0) at 180 degrees falls in the gap, but (-40, -5) at
// about -172.9 does not. A gamma of 400 has to behave exactly as 360.
TEST_F(ZRKTest, FireZoneIsARingSectorAndAllRoundFromGamma360) {
    TZRK* site = MakeSite({{"minR", 5}});
    TZRK* allRound = MakeSite({{"gamma", 360}});
    TZRK* wider = MakeSite({{"gamma", 400}});
    TZRK* almost = MakeSite({{"gamma", 350}});
    const struct {
        Vector3D point;
        bool inSite;
        bool inAllRound;
        bool inAlmost;
    } cases[] = {
        {Vector3D(40, 10, 30), true, true, true},       {Vector3D(3, 0, 0), false, true, true},
        {Vector3D(60.000005f, 0, 0), true, true, true}, {Vector3D(60.1f, 0, 0), false, false, false},
        {Vector3D(-40, 0, 0), false, true, false},      {Vector3D(0, -40, 0), false, true, true},
        {Vector3D(40, -30, 0), true, true, true},       {Vector3D(-40, -5, 0), false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(site->InFireZone(c.point), c.inSite);
        EXPECT_EQ(allRound->InFireZone(c.point), c.inAllRound);
        EXPECT_EQ(wider->InFireZone(c.point), c.inAllRound);
        EXPECT_EQ(almost->InFireZone(c.point), c.inAlmost);
    }
}

// The answer depends on where the target will be met, not on where it is now. From x = 70 at 10
// m/s inbound the meeting comes after about 1756 ms at x = 52.4, inside 60. From x = 100 it comes
// after about 2504 ms at x = 75, outside. Receding at 50 m/s from x = 30 gives two negative roots,
// so there is no meeting ahead.
TEST_F(ZRKTest, InactiveZoneAsksForAMeetingAheadInsideTheSector) {
    TZRK* site = MakeSite();
    // At 500 m/s the missile's speed squared is a float exactly, so a target
    // at that speed gives a = 0: the meeting equation is linear.
    TZRK* fastSite = MakeSite({{"rocketV", 500}});
    // Velocities built from the site's own float match its speed exactly, which the linear case
    // needs. The crossing target then has t = 2525 / (2 * 15), about 84 ms, and is met near y =
    // 12.
    const float V = fastSite->rocketV;
    const struct {
        const char* name;
        Vector3D position;
        Vector3D velocity;
        float expected;
    } cases[] = {
        {"Inbound below missile speed, meets within range", kEastAt, kInbound, 1},
        {"Inbound, meeting beyond maxR", Vector3D(100, 0, 5), kInbound, 0},
        {"Receding faster than the missile", Vector3D(30, 0, 5), Vector3D(0.05f, 0, 0), 0},
        {"Receding slower than the missile", Vector3D(30, 0, 5), Vector3D(0.01f, 0, 0), 1},
        {"Inbound from behind the sector", Vector3D(-70, 0, 5), Vector3D(0.01f, 0, 0), 0},
        {"Hovering", kEastAt, Vector3D(0, 0, 0.01f), 0},
        {"Inside the dead zone", Vector3D(0.5f, 0, 5), kInbound, 0},
        {"Inbound at missile speed", kEastAt, Vector3D(-V, 0, 0), 1},
        {"Receding at missile speed", kEastAt, Vector3D(V, 0, 0), 0},
        {"Crossing at missile speed", Vector3D(40, -30, 5), Vector3D(0, V, 0), 1},
    };
    for (const auto& c : cases) {
        // Picks the 500 m/s site for the targets that fly at its speed and the 30 m/s site for the
        // others.
        TZRK* engaging = std::fabs(Length(c.velocity) - V) < 1e-9f ? fastSite : site;
        EXPECT_EQ(engaging->InactiveZone(c.position, c.velocity), c.expected) << c.name;
    }
    // With destroyP at 0 the probability is 0 even for a target that can be met, and no target
    // object is needed to ask.
    EXPECT_EQ(site->DestroyProbability(nullptr, kEastAt, kInbound), 0.0f);
}

// Follows one engagement from designation through the burst to the fire transfer. The expected
// meeting is worked out here in double, independently of the site, which is why the aim point is
// compared with a tolerance.
TEST_F(ZRKTest, DesignateLaunchesAtTheEarliestMeetingPoint) {
    TZRK* site = MakeSite({{"max_rockets", 10}});
    TRadar* radar = MakeRadar();
    TestTarget* target = MakeTarget(kEastAt, kInbound);
    radar->View();
    ASSERT_EQ(site->InactiveZone(kEastAt, kInbound), 1.0f);

    site->Designate(radar, target, kEastAt, kInbound);

    // (v.v - V^2) t^2 + 2 (P.v) t + P.P + z^2 = 0, smaller positive root.
    const double a = 0.0001 - 0.0009, b = 2 * 70 * -0.01, c = 70 * 70 + 25;
    // The target is slower than the missile, so a is negative, and subtracting the root gives the
    // positive solution: (1.4 - 4.2095) / -0.0016, about 1755.95 ms. The aim point is then x = 70
    // - 17.56 = 52.44.
    const double T = (-b - std::sqrt(b * b - 4 * a * c)) / (2 * a);
    const TZRK::TChannel& channel = site->channels[0];
    EXPECT_EQ(channel.busy, 1);
    EXPECT_EQ(channel.target, target);
    EXPECT_EQ(channel.radar, radar);
    ASSERT_NE(channel.rocket, nullptr);
    EXPECT_NEAR(channel.aimPoint.x, 70 - 0.01 * T, 0.001);
    EXPECT_NEAR(channel.aimPoint.y, 0, 0.001);
    EXPECT_NEAR(channel.aimPoint.z, 5, 0.001);
    // One designation takes one channel and one missile. Nine missiles left of ten is not yet low
    // enough to order a delivery.
    EXPECT_EQ(site->designationCount, 1);
    EXPECT_EQ(site->freeChannelCount, 9);
    EXPECT_EQ(site->rocketsLeft, 9);
    EXPECT_EQ(site->rocketsFired, 1);
    EXPECT_EQ(site->reloadPending, 0);
    EXPECT_EQ(CountRockets(), 1);

    auto rows = site->GetInfo();
    // The rows are picked by position, so a row added ahead of these shifts the indexes. The texts
    // read "1 of 10" and, for row 5, "Missiles left" with "9 of 10".
    ASSERT_EQ(rows->size(), 7u);
    EXPECT_EQ((*rows)[4].second, "1 из 10");
    EXPECT_EQ((*rows)[5], std::make_pair(std::string("Осталось ракет"), std::string("9 из 10")));
    EXPECT_EQ((*rows)[6].second, "1");

    // The cast cuts 1755.95 to 1755, the millisecond of the burst; the first run stops one short
    // of it.
    scope.RunUntil(static_cast<unsigned>(T) - 1);
    EXPECT_EQ(channel.busy, 1);
    scope.RunUntil(static_cast<unsigned>(T));
    // The first missile is gone and the target survives a zero kill probability, so the one
    // missile found is the second launch. A transfer counts as a missile fired but not as a new
    // designation.
    EXPECT_EQ(CountRockets(), 1) << "fire transfer launches again";
    EXPECT_EQ(site->rocketsFired, 2);
    EXPECT_EQ(site->designationCount, 1);
}

// The meeting equation is solved in single precision. Here the float root
// is 24759 ms, the double root 24758.998 ms: the burst comes a millisecond
// later than the double reading would have it.
TEST_F(ZRKTest, MeetingTimeIsTheFloatRootOfTheMeetingEquation) {
    TZRK* site = MakeSite({{"rocketV", 718}});
    TRadar* radar = MakeRadar();
    const Vector3D at(6567, -14983, 2801), velocity(-0.136f, -0.092f, 0);
    TestTarget* target = MakeTarget(at, velocity);
    EventLog log;
    // The log is a local and the scope belongs to the fixture, so the observer is detached again
    // before the log goes out of existence.
    scope->SetObserver(&log);
    site->Designate(radar, target, at, velocity);
    scope.RunUntil(30000);
    scope->SetObserver(nullptr);
    // Comparing the whole list also demands that no other burst of this site falls within the
    // 30000 ms.
    EXPECT_EQ(log.TimesOf("zrk_fire", site), std::vector<unsigned>{24759});
}

// The coefficients of the meeting equation take rocketV^2 and z^2 as float
// products into their extended sums: a = v.v - V^2, c = P.P + z^2. The
// aim point shows a coefficient formed otherwise (the comment gives the
// aim point of V^2 in extended precision and of one dot product over P and
// z).
TEST_F(ZRKTest, MeetingEquationTakesTheSquaresOfSpeedAndHeightAsFloats) {
    const struct {
        float rocketV;
        Vector3D at;
        Vector3D velocity;
        float aimX;
        float aimY;
    } cases[] = {
        // a formed otherwise: (0x1.07eda2p+12, -0x1.26f604p+12)
        {469, {8420.25f, -1333, 2103.8f}, {-0.295f, -0.238f, 0}, 0x1.07eda2p+12f, -0x1.26f602p+12f},
        // a: (-0x1.b6e1d8p+12, -0x1.144442p+10)
        {505, {-3992.75f, 79, 3126.3f}, {-0.197f, -0.077f, 0}, -0x1.b6e1d6p+12f, -0x1.14444p+10f},
        // c formed otherwise: (-0x1.192814p+12, -0x1.55077p+13)
        {626, {-1631.75f, -9617, 3428.9f}, {-0.146f, -0.066f, 0}, -0x1.192814p+12f, -0x1.550772p+13f},
        // c: (0x1.bc7a6ep+10, 0x1.622f44p+12)
        {851, {2773.25f, 8100, 4139.6f}, {-0.117f, -0.286f, 0}, 0x1.bc7a72p+10f, 0x1.622f44p+12f},
    };
    TRadar* radar = MakeRadar();
    for (const auto& c : cases) {
        // A fresh site per case, so that channels[0] is the channel this designation takes.
        TZRK* site = MakeSite({{"rocketV", c.rocketV}});
        // Designate does not test the fire zone. These meetings lie kilometres away, far beyond
        // the maxR of 60, and a channel is still taken; the long distances are what makes a small
        // change in a coefficient visible.
        site->Designate(radar, MakeTarget(c.at, c.velocity), c.at, c.velocity);
        ASSERT_EQ(site->channels[0].busy, 1) << c.rocketV;
        // The values in the comments differ from the expected ones by one or two float steps, for
        // example 0x1.26f604 against 0x1.26f602. EXPECT_FLOAT_EQ allows four steps and would
        // accept both, so the bit patterns are compared.
        EXPECT_EQ(std::bit_cast<uint32_t>(site->channels[0].aimPoint.x), std::bit_cast<uint32_t>(c.aimX)) << c.rocketV;
        EXPECT_EQ(std::bit_cast<uint32_t>(site->channels[0].aimPoint.y), std::bit_cast<uint32_t>(c.aimY)) << c.rocketV;
    }
}

// At 500 m/s the missile's speed squared is a float exactly: a = 0.
TEST_F(ZRKTest, EqualSpeedMeetingIsSolvedLinearly) {
    // With a = 0 the quadratic formula would divide by zero, so the site needs a separate branch
    // here.
    TZRK* site = MakeSite({{"rocketV", 500}});
    TRadar* radar = MakeRadar();
    const Vector3D velocity(-site->rocketV, 0, 0);
    TestTarget* target = MakeTarget(kEastAt, velocity);
    site->Designate(radar, target, kEastAt, velocity);
    // 2 (P.v) t + P.P + z^2 = 0.
    const double T = 4925 / (2 * 70 * site->rocketV);
    ASSERT_EQ(site->channels[0].busy, 1);
    EXPECT_NEAR(site->channels[0].aimPoint.x, 70 - site->rocketV * T, 0.01);
}

TEST_F(ZRKTest, DesignationWithoutAFreeChannelChangesNothing) {
    TZRK* site = MakeSite({{"num_channels", 1}});
    TRadar* radar = MakeRadar();
    TestTarget* target = MakeTarget(kEastAt, kInbound);
    site->Designate(radar, target, kEastAt, kInbound);
    // The random state is part of "nothing": a refused designation that drew a random number would
    // shift every later draw and change the rest of a run.
    const int32_t state = GetRandomState();
    site->Designate(radar, target, kEastAt, kInbound);
    EXPECT_EQ(site->designationCount, 1);
    EXPECT_EQ(site->rocketsLeft, 59);
    EXPECT_EQ(site->freeChannelCount, 0);
    EXPECT_EQ(CountRockets(), 1);
    EXPECT_EQ(GetRandomState(), state);
}

// A fire transfer takes a missile from the stock like any launch; with the
// stock empty the surviving target is let go as when it cannot be met. The
// stock is set just before the burst, with or without a delivery on its
// way; the delivery then adds three quarters of "max_rockets" (60) to what
// is left.
struct TransferStockCase {
    const char* name;
    // Missiles left once the first launch has already taken its own, so 1 means exactly enough for
    // one transfer.
    int stock;
    bool deliveryOnItsWay;
    // Whether the burst is followed by a second launch at the same target; it decides most of the
    // expected values in the test.
    bool transfers;
    int stockAfter;
};

class ZRKTransferStockTest : public ZRKTest, public ::testing::WithParamInterface<TransferStockCase> {};

TEST_P(ZRKTransferStockTest, FireTransferNeedsAMissileInStock) {
    const TransferStockCase& c = GetParam();
    // The delivery time is far longer than the run, so no delivery arrives by itself; the test
    // brings it in by hand at the end.
    TZRK* site = MakeSite({{"ammo_time", 1000000}});
    TRadar* radar = MakeRadar();
    TestTarget* target = TrackedTarget(radar);
    site->Designate(radar, target, kEastAt, kInbound);
    // The first launch leaves 59 of 60, which orders nothing. That lets the test set the pending
    // flag freely below.
    ASSERT_EQ(site->reloadPending, 0);
    site->rocketsLeft = c.stock;
    site->reloadPending = c.deliveryOnItsWay ? 1 : 0;

    // The first missile bursts at about 1755 ms, and a second one launched then needs more than
    // the remaining time, so at 2000 ms a transfer shows as a missile in flight.
    scope.RunUntil(2000);

    EXPECT_EQ(site->rocketsLeft, c.stockAfter);
    EXPECT_EQ(site->rocketsFired, c.transfers ? 2 : 1);
    EXPECT_EQ(site->designationCount, 1);
    EXPECT_EQ(site->channels[0].busy, c.transfers ? 1 : 0);
    EXPECT_EQ(site->channels[0].target, c.transfers ? target : nullptr);
    EXPECT_EQ(site->freeChannelCount, site->num_channels - (c.transfers ? 1 : 0));
    EXPECT_EQ(CountRockets(), c.transfers ? 1 : 0);
    // A transfer keeps the track's designation; a target let go is released.
    EXPECT_EQ(radar->tracks[0].designated, c.transfers ? 1 : 0);
    // A low stock after a launch orders a delivery unless one is on its way;
    // no launch, no order.
    EXPECT_EQ(site->reloadPending, c.deliveryOnItsWay || c.transfers ? 1 : 0);

    // Three quarters of 60 is 45, added to the stock rather than replacing it: after "TwoLeft" one
    // missile remains and the delivery makes it 46.
    TZRK::OnAmmoArrival(site, 0);
    EXPECT_EQ(site->rocketsLeft, 45 + c.stockAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZRKTransferStockTest,
                         ::testing::Values(TransferStockCase{"EmptyNothingOnItsWay", 0, false, false, 0},
                                           TransferStockCase{"EmptyDeliveryOnItsWay", 0, true, false, 0},
                                           TransferStockCase{"LastMissile", 1, false, true, 0},
                                           TransferStockCase{"LastMissileDeliveryOnItsWay", 1, true, true, 0},
                                           TransferStockCase{"TwoLeft", 2, false, true, 1},
                                           TransferStockCase{"TwoLeftDeliveryOnItsWay", 2, true, true, 1}),
                         [](const ::testing::TestParamInfo<TransferStockCase>& info) {
                             // The case name becomes part of the test name, so it has to be unique
                             // within the suite and made of letters and digits.
                             return std::string(info.param.name);
                         });

// With one missile in all, the first launch empties the stock and orders a
// delivery: the survivor is let go, and the stock never goes below zero.
TEST_F(ZRKTest, LastMissileLeavesTheSurvivorAndTheStockAtZero) {
    // Here the stock is emptied by a real launch, not by setting the field, so the order for a
    // delivery comes from the launch itself.
    TZRK* site = MakeSite({{"max_rockets", 1}, {"ammo_time", 1000000}});
    TRadar* radar = MakeRadar();
    TestTarget* target = TrackedTarget(radar);

    site->Designate(radar, target, kEastAt, kInbound);
    EXPECT_EQ(site->rocketsLeft, 0);
    EXPECT_EQ(site->reloadPending, 1);
    EXPECT_EQ(site->FreeChannels(), 0);

    scope.RunUntil(2000);
    EXPECT_EQ(site->rocketsLeft, 0);
    EXPECT_EQ(site->rocketsFired, 1);
    EXPECT_EQ(site->channels[0].busy, 0);
    // No missile is left for a transfer, so the track is freed although the target is still alive.
    EXPECT_EQ(radar->tracks[0].designated, 0);
    EXPECT_EQ(site->reloadPending, 1);

    // (0.75 * 1 + 0) truncated: the delivery brings nothing.
    TZRK::OnAmmoArrival(site, 0);
    EXPECT_EQ(site->rocketsLeft, 0);
    EXPECT_EQ(site->reloadPending, 0);
}

// With perenos_ognya at 0 the survivor is let go although 59 missiles remain: the channel is
// emptied, the count of free channels is restored and the track loses its mark.
TEST_F(ZRKTest, SurvivorIsReleasedWithoutFireTransfer) {
    TZRK* site = MakeSite({{"perenos_ognya", 0}});
    TRadar* radar = MakeRadar();
    TestTarget* target = TrackedTarget(radar);
    site->Designate(radar, target, kEastAt, kInbound);
    scope.RunUntil(2000);
    EXPECT_EQ(site->rocketsFired, 1);
    EXPECT_EQ(site->channels[0].busy, 0);
    EXPECT_EQ(site->channels[0].target, nullptr);
    EXPECT_EQ(site->freeChannelCount, site->num_channels);
    EXPECT_EQ(radar->tracks[0].designated, 0);
    EXPECT_EQ(CountRockets(), 0);
}

TEST_F(ZRKTest, BurstDestroysEveryAircraftItReaches) {
    TZRK* site = MakeSite({{"destroyP", 1}, {"rocketRalpha", 1000}});
    TRadar* radar = MakeRadar();
    TestTarget* target = MakeTarget(kEastAt, kInbound);
    radar->View();
    site->Designate(radar, target, kEastAt, kInbound);
    // Kept as a copy, since the aircraft below are all placed relative to this point and the
    // channel itself is given up at the burst.
    const Vector3D aim = site->channels[0].aimPoint;
    // Aircraft at 0.5 and 0.8 m from the burst are destroyed and those at 1.5 and 10 m are spared,
    // so the reach is tested from both sides. The class of the aircraft does not matter: the
    // TDefendingFighter goes down and is counted too.
    auto* escort = MakeTarget(aim + Vector3D(0.5f, 0, 0), {});
    auto* interceptor = new TestTarget(aim + Vector3D(0, 0.8f, 0), {}, targetSet, 0, "TDefendingFighter");
    auto* fringe = MakeTarget(aim + Vector3D(1.5f, 0, 0), {});
    auto* distant = MakeTarget(aim + Vector3D(10, 0, 0), {});
    auto* otherMissile = new TRocket(aim + Vector3D(100, 0, 0), aim, 0.5f, 100000, TTH::Empty);
    // Puts the target exactly on the aim point at rest, so the result does not depend on its
    // flight.
    target->position = aim;
    target->velocity = Vector3D();
    // The radar looked before the other aircraft were made, so its one track is the target's, and
    // an empty list afterwards shows that the track went with it.
    ASSERT_EQ(radar->tracks.size(), 1u);
    // Registry entries, taken while the objects live.
    const std::vector<TWarObject*> doomed{target, escort, interceptor};
    const std::vector<TWarObject*> spared{fringe, distant, otherMissile};

    scope.RunUntil(2000);

    EXPECT_EQ(site->destroyedCount, 3);
    EXPECT_EQ(scope->DestroyedTargets, 3);
    // Compares addresses without following them, so it may be asked about objects that have
    // already been deleted.
    const auto exists = [](TWarObject* o) {
        return std::find(TWarObject::Objects.begin(), TWarObject::Objects.end(), o) != TWarObject::Objects.end();
    };
    for (TWarObject* o : doomed) EXPECT_FALSE(exists(o));
    for (TWarObject* o : spared) EXPECT_TRUE(exists(o));
    EXPECT_TRUE(radar->tracks.empty());
    EXPECT_EQ(site->channels[0].busy, 0);
    EXPECT_EQ(site->rocketsFired, 1);
}

// Something else ends one side of the engagement while the missile flies.
struct VanishCase {
    // Serves twice: the test compares it to choose what to delete, and it becomes the suffix of
    // the test name. Renaming a case here means changing the comparisons as well.
    const char* name;
    bool transfers;
};

class ZRKVanishTest : public ZRKTest, public ::testing::WithParamInterface<VanishCase> {};

// Losing the missile does not cancel the burst, so the surviving target gets a second one. Losing
// the radar or the target closes the channel without another launch, even though in the radar's
// case the target still lives.
TEST_P(ZRKVanishTest, EngagementEndsCleanly) {
    const std::string vanishing = GetParam().name;
    TZRK* site = MakeSite();
    TRadar* radar = MakeRadar();
    TestTarget* target = TrackedTarget(radar);
    site->Designate(radar, target, kEastAt, kInbound);
    if (vanishing == "Missile") delete site->channels[0].rocket;
    if (vanishing == "Radar") delete radar;
    if (vanishing == "Target") delete target;

    scope.RunUntil(2000);

    EXPECT_EQ(site->rocketsFired, GetParam().transfers ? 2 : 1);
    EXPECT_EQ(site->channels[0].busy, GetParam().transfers ? 1 : 0);
    EXPECT_EQ(site->channels[0].rocket != nullptr, GetParam().transfers);
    EXPECT_EQ(site->freeChannelCount, site->num_channels - (GetParam().transfers ? 1 : 0));
    EXPECT_EQ(site->designationCount, 1);
    // The radar and its track are read in this case alone, since in the others either the radar or
    // the tracked target has been deleted.
    if (vanishing == "Missile") {
        EXPECT_EQ(site->channels[0].radar, radar);
        EXPECT_EQ(radar->tracks[0].designated, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ZRKVanishTest,
                         ::testing::Values(VanishCase{"Missile", true}, VanishCase{"Radar", false},
                                           VanishCase{"Target", false}),
                         [](const ::testing::TestParamInfo<VanishCase>& info) { return std::string(info.param.name); });

TEST_F(ZRKTest, SectorTurnsTowardsTheRaidUnlessAMissileInFlightWouldLeaveIt) {
    TZRK* site = MakeSite();
    TestTarget* west = MakeTarget(Vector3D(-100, 0, 5), Vector3D(0.2f, 0, 0));
    const TTargetList raid{west};
    const TCoordList raidAt{west->position};
    const TCoordList raidCourse{west->velocity};

    // Same raid, but this site has a missile on its way to the east. Turning the 120 degree sector
    // to the west would leave that missile outside, so the direction has to stay at 0.
    TZRK* engaged = MakeSite();
    TRadar* radar = MakeRadar();
    TestTarget* east = MakeTarget(kEastAt, kInbound);
    engaged->Designate(radar, east, kEastAt, kInbound);
    ASSERT_EQ(engaged->channels[0].busy, 1);

    site->ObserveTargets(raid, raidAt, raidCourse);
    engaged->ObserveTargets(raid, raidAt, raidCourse);
    // The raid flies along +x, and the sector faces against its course: atan2(0, 0.2) + pi = pi,
    // which is west.
    EXPECT_FLOAT_EQ(site->sectorDirection, static_cast<float>(kPi));
    EXPECT_FLOAT_EQ(engaged->sectorDirection, 0.0f);

    // A raid too far out or flying past does not turn the sector.
    TZRK* idle = MakeSite();
    // Three reasons not to turn in one call: the first target is inbound but 130 m away where 100
    // m was near enough, the second passes 30 m to the side, and the third flies away from the
    // site.
    idle->ObserveTargets({west, east, east}, {Vector3D(-130, 0, 5), Vector3D(0, 30, 5), kEastAt},
                         {Vector3D(0.2f, 0, 0), Vector3D(0.2f, 0, 0), Vector3D(0.2f, 0, 0)});
    EXPECT_FLOAT_EQ(idle->sectorDirection, 0.0f);

    // A channel's own target does not turn the sector either.
    TZRK* allRound = MakeSite({{"gamma", 360}});
    // A full circle rules out the missile in flight as a reason to hold still, so the unchanged
    // direction below can be put down to the target being the channel's own.
    allRound->Designate(radar, east, kEastAt, kInbound);
    allRound->ObserveTargets({east}, {Vector3D(-50, 0, 5)}, {Vector3D(0.2f, 0, 0)});
    EXPECT_FLOAT_EQ(allRound->sectorDirection, 0.0f);
    // A different target does turn this site even with a missile in the air, since a full circle
    // has no outside for the missile to leave to.
    allRound->ObserveTargets(raid, raidAt, raidCourse);
    EXPECT_FLOAT_EQ(allRound->sectorDirection, static_cast<float>(kPi));
}

// The sector faces atan2(S.y, S.x) + pi with the arc tangent double inside
// the sum, rounded once; the arc tangent rounded to float first gives the
// direction in the comment. One target flies straight at the site from
// 300 ms away.
TEST_F(ZRKTest, SectorDirectionRoundsTheTurnedCourseOnce) {
    const struct {
        Vector3D velocity;
        float direction;
    } cases[] = {
        {{-0.185f, -0.162f, 0}, 0x1.703cap-1f},   // 0x1.703c9ep-1
        {{-0.042f, 0.114f, 0}, 0x1.442f2cp+2f},   // 0x1.442f2ep+2
        {{-0.093f, -0.106f, 0}, 0x1.b3860cp-1f},  // 0x1.b3860ep-1
        {{-0.107f, -0.13f, 0}, 0x1.c3a81p-1f},    // 0x1.c3a80ep-1
    };
    for (const auto& c : cases) {
        TZRK* site = MakeSite();
        // Placing the target at -300 times its velocity makes its course pass through the origin.
        // The first case starts at about (55.5, 48.6), so the sector should face north-east, about
        // 0.72 radians.
        const Vector3D at(c.velocity.x * -300.0f, c.velocity.y * -300.0f, 5);
        TestTarget* target = MakeTarget(at, c.velocity);
        site->ObserveTargets({target}, {at}, {c.velocity});
        // Bits are compared because the two ways of rounding lie a single float step apart.
        EXPECT_EQ(std::bit_cast<uint32_t>(site->sectorDirection), std::bit_cast<uint32_t>(c.direction)) << c.velocity.x;
    }
}

TEST_F(ZRKTest, DestructionReportsMissilesFiredAndEfficiency) {
    // Has to exist before the site is deleted, as the site hands in its figures on destruction.
    TWarStatistics statistics;
    TZRK* site = MakeSite();
    site->SetName("Site 1");
    TRadar* radar = MakeRadar();
    TestTarget* target = MakeTarget(kEastAt, kInbound);
    site->Designate(radar, target, kEastAt, kInbound);
    // Set by hand, as no time passes and no missile reaches the target. One destroyed against two
    // missiles and two designations gives the 0.5 expected below; the keys read "Missiles fired",
    // "Designations received" and "Efficiency".
    site->destroyedCount = 1;
    site->Designate(radar, target, kEastAt, kInbound);
    delete site;
    const auto& values = statistics.ObjectValues().at("Site 1");
    EXPECT_EQ(values.at("Выпущено ракет"), 2.0f);
    EXPECT_EQ(values.at("Получено ЦУ"), 2.0f);
    EXPECT_EQ(values.at("Эффективность"), 0.5f);
}

TEST_F(ZRKTest, Symbols) {
    TZRK* site = MakeSite({{"screenSize", 4}, {"minR", 2}, {"gamma", 90}});
    site->sectorDirection = 1.0f;
    RecordingDrawing drawing;
    site->Draw(&drawing);
    site->DrawZone(&drawing);
    site->DrawZoneFill(&drawing);
    // Calls 0 to 3 are the sides of a square of screenSize 4, hence the corners at 2 and -2, and
    // call 4 is the bar. Call 5 is the zone outline and call 6 its fill, told apart by the last
    // argument, 0 or 1.
    ASSERT_EQ(drawing.Calls.size(), 7u);
    EXPECT_EQ(drawing.Calls[0].Args, (std::vector<float>{-2, -2, 2, -2}));
    EXPECT_EQ(drawing.Calls[3].Args, (std::vector<float>{-2, 2, -2, -2}));
    EXPECT_EQ(drawing.Calls[3].Color, Colors::Aqua);
    EXPECT_EQ(drawing.Calls[4].Op, "ProtectionBar");
    EXPECT_EQ(drawing.Calls[5].Args, (std::vector<float>{0, 0, 2, 60, 1.0f, Radians(90), 0}));
    EXPECT_EQ(drawing.Calls[5].Color, Colors::Grey);
    EXPECT_EQ(drawing.Calls[6].Color, Colors::DarkGrey);
    EXPECT_EQ(drawing.Calls[6].Args.back(), 1.0f);
}

// Radar, allocation and site together: a look designates, the missile
// flies, the burst destroys the target.
TEST(DefenceTogether, LookDesignatesAndTheBurstDestroys) {
    DispatcherScope scope;
    auto* site = new TZRK(Vector3D(), MakeTTH("zrk", "ZRK", {{"destroyP", 1}, {"rocketR", 10}, {"rocketRmax", 20}}));
    auto* radar = new TRadar(Vector3D(-10, 0, 0), MakeTTH("radar", "Radar", {{"view_min", 0}, {"view_period", 1}}));
    new TProtectedObject(Vector3D(-5, 0, 0), MakeTTH("plant", ""));
    auto* bomber = new TestTarget(Vector3D(70, 0, 5), Vector3D(), MakeTTH("bomber", ""), 100.0f, "TEnemyBomber");
    bomber->endRoles = erEnemyBomber;
    bomber->velocity = Vector3D(-0.01f, 0, 0);
    scope.RunUntil(1000);
    // Stops the test if nothing was designated, since the lines below index the first track and
    // read the aim point of the first channel.
    ASSERT_EQ(site->designationCount, 1);
    EXPECT_EQ(radar->tracks[0].designated, 1);
    EXPECT_EQ(bomber->label, "c = 100.00");
    // Holds the bomber at the aim point, so that the burst finds it there whatever path it would
    // have flown.
    bomber->velocity = Vector3D();
    bomber->position = site->channels[0].aimPoint;
    scope.RunUntil(4000);
    // The bomber has been destroyed by now, so the outcome is read from the site, the dispatcher
    // and the radar and not through its pointer.
    EXPECT_EQ(site->destroyedCount, 1);
    EXPECT_EQ(scope->DestroyedTargets, 1);
    EXPECT_TRUE(radar->tracks.empty());
}

}  // namespace

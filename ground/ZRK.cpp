// SPDX-License-Identifier: GPL-3.0-or-later
#include "ground/ZRK.h"

#include <algorithm>
#include <cmath>

#include "air/MissileBurst.h"
#include "air/Rocket.h"
#include "core/Angle.h"
#include "core/CheckedInt.h"
#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "core/Numerics.h"
#include "core/Random.h"
#include "core/TTH.h"
#include "core/WarStatistics.h"
#include "ground/Radar.h"

namespace {

// Channels are allocated at once, and the stock is counted in int: limits
// far beyond any site keep both sane. Zero or less means none.
constexpr TIntRange kFireChannels{-1000, 1000, "not a count of fire channels", "-1000 to 1000"};
constexpr TIntRange kMissileStock{-1000000, 1000000, "not a count of missiles", "-1000000 to 1000000"};
constexpr TIntRange kFireTransfer{-1000000, 1000000, "not a whole number", "0 or 1, at most 1000000 acts as 1"};

constexpr TKeyRule kNumChannels =
    WholeNumber("num_channels", 10, "", kFireChannels, "fire channels (targets engaged at once)");
// Every flight time divides by the missile speed, and a site without range
// has nowhere to fire.
constexpr TKeyRule kMaxR = Positive("maxR", 60, "m", "outer range of the fire sector", "must be positive");
constexpr TKeyRule kMinR = AnyNumber("minR", 1, "m", "inner range of the fire sector");
// A negative width once turned the sector's bounds for ever; 360 or more
// fires all round, so no upper bound is needed.
constexpr TKeyRule kGamma =
    NotNegative("gamma", 120, "degrees", "width of the fire sector; 360 or more fires all round");
constexpr TKeyRule kFireTransferKey =
    WholeNumber("perenos_ognya", 1, "", kFireTransfer,
                "fire again at once at a target that survived, while a missile is left (0 or 1)");
constexpr TKeyRule kRocketV = Positive("rocketV", 30, "m/s", "missile speed", "must be positive");
constexpr TKeyRule kDestroyP = Share("destroyP", 0.75f, "kill probability within `rocketR` of the burst");
constexpr TKeyRule kRocketR = NotNegative("rocketR", 0.9f, "m", "radius of full effect");
constexpr TKeyRule kRocketRmax = NotNegative("rocketRmax", 2.7f, "m", "no effect beyond it");
constexpr TKeyRule kRocketRalpha =
    AnyNumber("rocketRalpha", 1, "1/m", "decay of the kill probability between the two radii");
constexpr TKeyRule kAmmoTime = NotNegative("ammo_time", 100, "s", "mean delivery time of new missiles");
constexpr TKeyRule kMaxRockets =
    WholeNumber("max_rockets", 60, "", kMissileStock, "missile stock; a delivery is ordered at a quarter");
constexpr TKeyRule kSigmaNavX = NotNegative("sigma_nav_x", 1, "m", "aiming error of the burst point, x");
constexpr TKeyRule kSigmaNavY = NotNegative("sigma_nav_y", 1, "m", "aiming error of the burst point, y");
constexpr TKeyRule kSigmaNavZ = NotNegative("sigma_nav_z", 1, "m", "aiming error of the burst point, z");
constexpr TKeyRule kKeys[] = {kNumChannels, kMaxR,       kMinR,      kGamma,      kFireTransferKey,
                              kRocketV,     kDestroyP,   kRocketR,   kRocketRmax, kRocketRalpha,
                              kAmmoTime,    kMaxRockets, kSigmaNavX, kSigmaNavY,  kSigmaNavZ};

int FireChannels(const TTH* tth) {
    return CheckedInt(tth->Get(kNumChannels), kFireChannels, tth->Name, "num_channels");
}
int FireTransfer(const TTH* tth) {
    return CheckedInt(tth->Get(kFireTransferKey), kFireTransfer, tth->Name, "perenos_ognya");
}
int MissileStock(const TTH* tth) { return CheckedInt(tth->Get(kMaxRockets), kMissileStock, tth->Name, "max_rockets"); }

// Everything is checked before the site exists, so that a refused site
// leaves nothing behind. A speed so small that it is no speed in metres per
// millisecond is refused too.
TTH* CheckedZRKSet(TTH* tth) {
    CheckSetKeys(*tth, TZRK::Keys);
    if (!(PerMillisecond(tth->Get(kRocketV)) > 0.0f)) throw TBadValue(tth->Name, "rocketV", "must be positive");
    return tth;
}

float Degrees(float degrees) { return static_cast<float>(degrees * (1.0 / 180) * kPi); }

// The point at the given radius and azimuth, each component rounded once
// from the double cosine or sine.
Vector3D OnCircle(float radius, float azimuth) {
    return {static_cast<float>(radius * std::cos(static_cast<double>(azimuth))),
            static_cast<float>(radius * std::sin(static_cast<double>(azimuth))), 0.0f};
}

}  // namespace

const TKeyTable TZRK::Keys{"SAM site", kKeys, &TGroundObject::Keys};

bool InSector(float from, float angle, float to) {
    from = NormalizeAngle(from);
    angle = NormalizeAngle(angle);
    to = NormalizeAngle(to);
    if (from > to) return angle >= from || angle <= to;
    return from <= angle && angle <= to;
}

TZRK::TZRK(const Vector3D& position_, TTH* tth_)
    : TActiveDefend(position_, CheckedZRKSet(tth_)),
      num_channels(FireChannels(tth_)),
      maxR(tth_->Get(kMaxR)),
      minR(tth_->Get(kMinR)),
      gamma(Degrees(tth_->Get(kGamma))),
      perenos_ognya(FireTransfer(tth_)),
      rocketV(PerMillisecond(tth_->Get(kRocketV))),
      destroyP(tth_->Get(kDestroyP)),
      rocketR(tth_->Get(kRocketR)),
      rocketRmax(tth_->Get(kRocketRmax)),
      rocketRalpha(tth_->Get(kRocketRalpha)),
      ammo_time(tth_->Get(kAmmoTime) * 1000),
      max_rockets(MissileStock(tth_)),
      freeChannelCount(num_channels),
      rocketsLeft(max_rockets),
      // A negative channel count gives no channel (and no free one).
      channels(static_cast<std::size_t>(std::max(num_channels, 0))),
      allRound(tth_->Get(kGamma) >= 360.0f) {
    sigmaNav.z = tth_->Get(kSigmaNavZ);
    sigmaNav.y = tth_->Get(kSigmaNavY);
    sigmaNav.x = tth_->Get(kSigmaNavX);
    ready = 1;
}

TZRK::~TZRK() {
    AddObjectStatistic(GetName(), "Выпущено ракет", static_cast<float>(rocketsFired));
    efficiency = ComputeEfficiency();
}

int TZRK::FreeChannels() { return std::max(std::min(rocketsLeft, freeChannelCount), 0); }

float TZRK::DestroyProbability(TMovingObject*, const Vector3D&, const Vector3D&) { return destroyP; }

bool TZRK::InFireZone(const Vector3D& point) const {
    const float qx = point.x - position.x;
    const float qy = point.y - position.y;
    const float range = static_cast<float>(Length(Vector3D(qx, qy, 0.0f)));
    if (range < minR) return false;
    if (range - 0.00001f > maxR) return false;
    // Normalising both bounds of a full circle brings them together, which
    // would leave practically no direction inside.
    if (allRound) return true;
    return InSector(sectorDirection - gamma / 2, Atan2(qy, qx), sectorDirection + gamma / 2);
}

TZRK::TMeetingTimes TZRK::MeetingTimes(const Vector3D& targetPosition, const Vector3D& targetVelocity) const {
    const Vector3D p(targetPosition.x - position.x, targetPosition.y - position.y, 0.0f);
    const Vector3D v = Horizontal(targetVelocity);
    // Coefficients, discriminant and roots are floats; only the dot products
    // are summed in extended precision before they are rounded.
    // V^2 and z^2 are float products that enter the extended sums as they
    // are; the horizontal offset's square is a dot product of its own.
    const float a = static_cast<float>(Dot(v, v) - (rocketV * rocketV));
    const float b = static_cast<float>(2 * Dot(p, v));
    const float c = static_cast<float>(Dot(p, p) + (targetPosition.z * targetPosition.z));
    TMeetingTimes meeting;
    if (a == 0) {
        // The target's horizontal speed equals the missile's: one root.
        if (b == 0) return meeting;
        meeting.count = 1;
        meeting.times[0] = -c / b;
        return meeting;
    }
    const float discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return meeting;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(discriminant)));
    const float t1 = (-b - root) / (2 * a);
    const float t2 = (-b + root) / (2 * a);
    meeting.count = 2;
    meeting.times[0] = std::min(t1, t2);
    meeting.times[1] = std::max(t1, t2);
    return meeting;
}

float TZRK::InactiveZone(const Vector3D& targetPosition, const Vector3D& targetVelocity) {
    const Vector3D p(targetPosition.x - position.x, targetPosition.y - position.y, 0.0f);
    const Vector3D v = Horizontal(targetVelocity);
    if (Length(v) < 0.00001) return 0.0f;
    if (Length(p) < minR) return 0.0f;
    const TMeetingTimes meeting = MeetingTimes(targetPosition, targetVelocity);
    for (int i = 0; i < meeting.count; ++i) {
        const float t = meeting.times[i];
        if (!(t > 0)) continue;
        const Vector3D meetingPoint(position.x + p.x + v.x * t, position.y + p.y + v.y * t, 0.0f);
        if (InFireZone(meetingPoint)) return 1.0f;
    }
    return 0.0f;
}

void TZRK::Designate(TRadar* radar, TMovingObject* target, const Vector3D& targetPosition,
                     const Vector3D& targetVelocity) {
    if (Launch(radar, target, targetPosition, targetVelocity)) designationCount += 1;
}

bool TZRK::Launch(TRadar* radar, TMovingObject* target, const Vector3D& targetPosition,
                  const Vector3D& targetVelocity) {
    const auto channel = std::find_if(channels.begin(), channels.end(), [](const TChannel& c) { return !c.busy; });
    if (channel == channels.end()) return false;
    const TMeetingTimes meeting = MeetingTimes(targetPosition, targetVelocity);
    const float* earliest = std::find_if(meeting.times, meeting.times + meeting.count, [](float t) { return t > 0; });
    if (earliest == meeting.times + meeting.count) return false;
    const float T = *earliest;

    const Vector3D p(targetPosition.x - position.x, targetPosition.y - position.y, 0.0f);
    const Vector3D v = Horizontal(targetVelocity);
    const Vector3D meetingPoint(position.x + p.x + v.x * T, position.y + p.y + v.y * T, position.z + targetPosition.z);
    const Vector3D aimPoint = meetingPoint + NoiseVector(sigmaNav);

    auto* rocket = new TRocket(aimPoint, position, rocketV, 2 * T, TTH::Empty);
    *channel = TChannel{1, aimPoint, target, radar, rocket};
    const int index = static_cast<int>(channel - channels.begin());
    TWarDispatcher::Instance->AddEvent(TruncateToInt(T), OnMissileArrival, this, index, "zrk_fire");

    freeChannelCount -= 1;
    rocketsLeft -= 1;
    rocketsFired += 1;
    OrderAmmoIfLow();
    return true;
}

void TZRK::OrderAmmoIfLow() {
    if (rocketsLeft > 0.25 * max_rockets || reloadPending) return;
    const int delay = TruncateToInt(Exponential(1.0f / ammo_time));
    TWarDispatcher::Instance->AddEvent(delay, OnAmmoArrival, this, 0, "zrk_ammo");
    reloadPending = 1;
}

void TZRK::OnAmmoArrival(TWarObject* object, int) {
    auto* site = static_cast<TZRK*>(object);
    site->rocketsLeft = static_cast<int>(0.75 * site->max_rockets + site->rocketsLeft);
    site->reloadPending = 0;
}

void TZRK::OnMissileArrival(TWarObject* object, int argument) {
    auto* site = static_cast<TZRK*>(object);
    if (argument < 0 || argument >= static_cast<int>(site->channels.size())) return;
    site->MissileArrived(argument);
}

void TZRK::MissileArrived(int channelIndex) {
    TChannel& channel = channels[channelIndex];
    // The missile may already have destroyed itself (a flight under 1 ms).
    if (TRocket* rocket = channel.rocket) {
        channel.rocket = nullptr;
        delete rocket;
    }
    Burst(channel.aimPoint);

    // A destroyed radar is not asked again: no fire transfer, no release.
    TMovingObject* target = channel.target;
    TRadar* radar = channel.radar;
    channel = TChannel{};
    freeChannelCount += 1;
    if (!target || !radar) return;
    Vector3D targetPosition, targetVelocity;
    // A fire transfer needs a missile in stock: without one the site lets
    // the target go, as when the target cannot be met.
    if (perenos_ognya != 0 && rocketsLeft > 0 && radar->GetTargetData(target, targetPosition, targetVelocity) &&
        InactiveZone(targetPosition, targetVelocity) > 0.00001f) {
        // A fire transfer is not a new designation, and the track's
        // designation stands.
        Launch(radar, target, targetPosition, targetVelocity);
        return;
    }
    radar->ReleaseTarget(target);
}

void TZRK::Burst(const Vector3D& aimPoint) {
    const TBurstEffect effect{destroyP, rocketR, rocketRmax, rocketRalpha, true};
    BurstMissileAt(aimPoint, nullptr, effect, [this](TMovingObject*) {
        destroyedCount += 1;
        TWarDispatcher::Instance->DestroyedTargets += 1;
    });
}

bool TZRK::IsChannelTarget(const TMovingObject* target) const {
    return std::any_of(channels.begin(), channels.end(), [target](const TChannel& c) { return c.target == target; });
}

bool TZRK::CanMeetOnCourse(const Vector3D& targetPosition, const Vector3D& targetVelocity) const {
    const Vector3D p(targetPosition.x - position.x, targetPosition.y - position.y, 0.0f);
    const Vector3D v = Horizontal(targetVelocity);
    const float speed = static_cast<float>(Length(v));
    if (speed < 0.00001f) return false;
    const float range = static_cast<float>(Length(p));
    if (range < minR || range > 2 * maxR) return false;

    // Where the course crosses the range circle, and when.
    float d = (v.x * p.y - v.y * p.x) / speed;
    const float s = d >= 0 ? 1.0f : -1.0f;
    const float theta = SafeAcos(s * v.y / speed);
    d = std::fabs(d);
    const float a = d / maxR;
    if (a >= 1) return false;
    // The arc cosine, cosines and sines stay double inside their
    // expressions; the angles and each component are rounded once.
    const double spread = std::acos(static_cast<double>(a));
    const auto phi1 = static_cast<float>(theta + spread);
    const auto phi2 = static_cast<float>(theta - spread);
    const Vector3D e1 = OnCircle(maxR, phi1);
    const Vector3D e2 = OnCircle(maxR, phi2);
    const int k = std::fabs(v.x) > 0.000005f ? 0 : 1;
    const float t1 = (e1[k] - p[k]) / v[k];
    const float t2 = (e2[k] - p[k]) / v[k];
    const float tIn = std::min(t1, t2);
    const float tOut = std::max(t1, t2);
    if (tIn < 0 && tOut < 0) return false;

    const float z = targetPosition.z;
    const float tNear = std::sqrt(z * z + d * d) / rocketV;
    const float tEdge = std::sqrt(z * z + maxR * maxR) / rocketV;
    return tOut >= tNear && tIn <= tEdge;
}

void TZRK::ObserveTargets(const TTargetList& targets, const TCoordList& positions, const TCoordList& velocities) {
    Vector3D course;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (IsChannelTarget(targets[i])) continue;
        if (CanMeetOnCourse(positions[i], velocities[i])) course += Horizontal(velocities[i]);
    }
    if (!(Length(course) > 0.00001)) return;
    // The sector faces where the summed course comes from, unless a missile
    // in flight would then burst outside it.
    const float oldDirection = sectorDirection;
    sectorDirection =
        static_cast<float>(std::atan2(static_cast<double>(course.y), static_cast<double>(course.x)) + kPi);
    for (const TChannel& channel : channels) {
        if (channel.busy && !InFireZone(channel.aimPoint)) {
            sectorDirection = oldDirection;
            return;
        }
    }
}

void TZRK::ObjectDeleted(TWarObject* deleted) {
    for (TChannel& channel : channels) {
        if (channel.target == deleted) channel.target = nullptr;
        if (channel.radar == deleted) channel.radar = nullptr;
        if (channel.rocket == deleted) channel.rocket = nullptr;
    }
}

void TZRK::Draw(IDrawing* drawing) {
    DrawSymbolSquare(drawing, Colors::Aqua);
    drawing->DrawProtectionBar(this, Colors::Green);
}

void TZRK::DrawZone(IDrawing* drawing) {
    drawing->DrawSector(Colors::Grey, position, minR, maxR, sectorDirection, gamma, false);
}

void TZRK::DrawZoneFill(IDrawing* drawing) {
    drawing->DrawSector(Colors::DarkGrey, position, minR, maxR, sectorDirection, gamma, true);
}

void TZRK::DrawSelected(IDrawing* drawing) {
    drawing->DrawSquare(this, Colors::Lime);
    for (const TChannel& channel : channels)
        if (channel.target) drawing->DrawTargetMark(channel.target, Colors::Red);
}

std::unique_ptr<TInfoRows> TZRK::GetInfo() const {
    auto rows = TActiveDefend::GetInfo();
    rows->emplace_back("Занято каналов сопровождения",
                       std::to_string(num_channels - freeChannelCount) + " из " + std::to_string(num_channels));
    rows->emplace_back("Осталось ракет", std::to_string(rocketsLeft) + " из " + std::to_string(max_rockets));
    rows->emplace_back("Всего выпущено ракет", std::to_string(rocketsFired));
    return rows;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "air/EnemyBomber.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "air/AccompFighter.h"
#include "air/BomberAirfield.h"
#include "core/Angle.h"
#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "core/Numerics.h"
#include "core/Random.h"
#include "core/TTH.h"
#include "ground/GroundObject.h"
#include "ground/Radar.h"

namespace {

// Every key the bomber reads ends up in positions, speeds or damage; an
// infinite value (a number too long for a float) would turn them into NaN.
constexpr TKeyRule kMinV = NotNegative("minV", 0, "m/s", "lower end of the cruise speed drawn at each launch");
constexpr TKeyRule kMaxV = NotNegative("maxV", 0, "m/s", "upper end of the cruise speed drawn at each launch");
constexpr TKeyRule kMinH = AnyNumber(
    "minH", 0, "m", "lower end of the two heights drawn at each launch (approach, and attack after detection)");
constexpr TKeyRule kMaxH = AnyNumber("maxH", 0, "m", "upper end of the two heights drawn at each launch");
constexpr TKeyRule kMaxVertV = AnyNumber("maxVertV", 0, "m/s", "climb rate (drawn and kept, not used by the flight)");
constexpr TKeyRule kAsideAngle = AnyNumber("AsideAngle", 0, "radians", "width of the random angle of the aside leg");
constexpr TKeyRule kFighterR = NotNegative("fighterR", 2, "m", "radius of the escort ring");
constexpr TKeyRule kBombDamage = AnyNumber("bombDamage", 2, "protection", "damage of one release");
constexpr TKeyRule kBombSigma = NotNegative("bombSigma", 1, "m", "miss of the release in x and in y");
constexpr TKeyRule kBombR = NotNegative("bombR", 1, "m", "reach of the weaker second hit beyond an object's `R`");
constexpr TKeyRule kBombRalpha = AnyNumber("bombRalpha", 1, "1/m", "decay of the second hit");
constexpr TKeyRule kPotentialDamageFull =
    AnyNumber("potential_damage_full", 0, "", "threat the defence sees in it with bombs");
constexpr TKeyRule kPotentialDamageEmpty =
    AnyNumber("potential_damage_empty", 0, "", "threat the defence sees in it without bombs");
constexpr TKeyRule kKeys[] = {
    kMinV,     kMaxV,       kMinH,      kMaxH,  kMaxVertV,   kAsideAngle,          kTurningAcceleration,
    kFighterR, kBombDamage, kBombSigma, kBombR, kBombRalpha, kPotentialDamageFull, kPotentialDamageEmpty};

}  // namespace

const TKeyTable TEnemyBomber::Keys{"Bomber", kKeys, &TPlaceableObject::Keys};

TEnemyBomber::TEnemyBomber(TBomberAirfield* home_, TTH* tth_)
    : TAircraft(Vector3D(), Vector3D(), tth_),
      home(home_),
      fighterR(tth_->Get(kFighterR)),
      bombR(tth_->Get(kBombR)),
      bombRalpha(tth_->Get(kBombRalpha)),
      bombDamage(tth_->Get(kBombDamage)),
      bombSigma(tth_->Get(kBombSigma)),
      potentialDamageFull(tth_->Get(kPotentialDamageFull)),
      potentialDamageEmpty(tth_->Get(kPotentialDamageEmpty)),
      minV(tth_->Get(kMinV)),
      maxV(tth_->Get(kMaxV)),
      maxVertV(tth_->Get(kMaxVertV)),
      minH(tth_->Get(kMinH)),
      maxH(tth_->Get(kMaxH)),
      asideAngle(tth_->Get(kAsideAngle)) {
    CheckSetKeys(*tth_, Keys);
    position = home->position;
}

TEnemyBomber::~TEnemyBomber() = default;

void TEnemyBomber::SetTarget(TGroundObject* target_, const Vector3D& aimPoint_) {
    if (onMission) route.clear();
    target = target_;
    aimPoint = aimPoint_;
    if (onMission) {
        if (eventId != 0) TWarDispatcher::Instance->RemoveEvent(eventId);
        eventId = 0;
        FlyTo(aimPoint);
        ScheduleAtArrival("drop_bombs", OnDropBombs);
        goingAside = 0;
    } else {
        Launch();
    }
    atHome = 0;
    onMission = 1;
}

// The draws are made in this order: speed, climb rate, the two heights and
// the aside angle.
void TEnemyBomber::Launch() {
    speed = PerMillisecond(minV + UniformFloat() * (maxV - minV));
    climbRate = PerMillisecond(UniformFloat() * maxVertV);
    approachHeight = minH + UniformFloat() * (maxH - minH);
    attackHeight = minH + UniformFloat() * (maxH - minH);
    goingAside = 1;
    const float phi = (UniformFloat() - 0.5f) * asideAngle;

    // The aside leg ends at the foot of the perpendicular from the target
    // onto the course turned by phi. A target right below the bomber gives
    // no course: the leg is then empty and ends at once.
    Vector3D aside = Horizontal(aimPoint - position);
    const float l = static_cast<float>(Length(aside));
    if (l > 0) {
        // The leg's length is a stored float quantity: cos(phi) * l is formed
        // in double and rounded once, then scales the turned unit direction
        // in float arithmetic.
        const auto legLength = static_cast<float>(std::cos(static_cast<double>(phi)) * l);
        aside = TurnCounterclockwise(aside / l, phi) * legLength;
    }
    position.z = approachHeight;
    const float asideLength = static_cast<float>(Length(aside));
    velocity = asideLength > 0 ? Horizontal(aside) / asideLength * speed : Vector3D();
    FlyTo(position + aside);
    hasBombs = 1;
    ScheduleAtArrival("end_going_aside", OnEndGoingAside);
}

void TEnemyBomber::SetEscort(std::unique_ptr<std::vector<TAccompFighter*>> group) {
    escorts = std::move(group);
    if (!escorts) return;
    const std::vector<TAccompFighter*> fighters = *escorts;
    for (TAccompFighter* fighter : fighters) fighter->Accompany(this);
}

void TEnemyBomber::ReturnHome() {
    target = nullptr;
    if (eventId != 0) TWarDispatcher::Instance->RemoveEvent(eventId);
    eventId = 0;
    FlyTo(home->position);
    ScheduleAtArrival("back_home", OnBackHome);
    returning = 1;
    goingAside = 0;
    if (escorts) {
        // Taken out first: nothing an escort does on its way home can then
        // change the group being walked.
        const std::unique_ptr<std::vector<TAccompFighter*>> group = std::move(escorts);
        for (TAccompFighter* fighter : *group) fighter->ReturnHome();
    }
}

void TEnemyBomber::OnDetected(TRadar* radar) {
    if (goingAside != 1 || returning != 0) return;
    TWarDispatcher::Instance->RemoveEvent(eventId);
    eventId = 0;
    position.z = attackHeight;
    FlyTo(aimPoint);
    ScheduleAtArrival("drop_bombs", OnDropBombs);
    if (!radar) return;
    radar->SetBackTrack(this);
    if (escorts)
        for (TAccompFighter* fighter : *escorts) radar->SetBackTrack(fighter);
}

void TEnemyBomber::OnEndGoingAside(TWarObject* object, int) {
    auto* bomber = static_cast<TEnemyBomber*>(object);
    bomber->eventId = 0;
    bomber->goingAside = 0;
    bomber->FlyTo(bomber->aimPoint);
    bomber->ScheduleAtArrival("drop_bombs", OnDropBombs);
}

void TEnemyBomber::OnDropBombs(TWarObject* object, int) {
    auto* bomber = static_cast<TEnemyBomber*>(object);
    bomber->eventId = 0;
    bomber->ReleaseBombs();
    bomber->ReturnHome();
}

void TEnemyBomber::ReleaseBombs() {
    if (!hasBombs) return;
    hasBombs = 0;
    home->bombsDropped += 1;
    const Vector3D miss = NoiseVector(Vector3D(bombSigma, bombSigma, 0));
    const Vector3D impact = Horizontal(position);

    // Destroyed objects leave the registry (and may take their missiles or
    // aircraft with them), so the ground objects are noted first and each
    // is checked to be still alive before it is touched. Only a hit destroys
    // anything here: until the first one every noted object is alive.
    const std::vector<TGroundObject*> grounds(TGroundObject::Live().begin(), TGroundObject::Live().end());
    bool anyHit = false;
    const auto hit = [&](TGroundObject* ground, float damage) {
        anyHit = true;
        return ground->Hit(damage);
    };

    for (TGroundObject* ground : grounds) {
        if (anyHit && !TWarObject::IsAlive(ground)) continue;
        const float d = static_cast<float>(Length(impact - ground->position));
        // (d, d, d), not (d, 0, 0): the reach is measured so.
        const float r = static_cast<float>(Length(miss + Vector3D(d, d, d)));
        const float R = ground->bombRadius;
        if (!(r < R)) continue;
        if (hit(ground, bombDamage)) {
            home->groundTargetsDestroyed += 1;
            continue;
        }
        // The damage is rounded once, with the exponential double inside it.
        const auto damage = [&] {
            return static_cast<float>(bombDamage * std::exp(static_cast<double>(-(R - r) * bombRalpha)));
        };
        if (r < R + bombR && hit(ground, damage())) home->groundTargetsDestroyed += 1;
    }
    target = nullptr;
}

void TEnemyBomber::OnBackHome(TWarObject* object, int) {
    auto* bomber = static_cast<TEnemyBomber*>(object);
    bomber->eventId = 0;
    bomber->LandAtRouteEnd();
    bomber->atHome = 1;
    bomber->hasBombs = 1;
    bomber->returning = 0;
    bomber->onMission = 0;
    bomber->home->bombersAtHome += 1;
}

void TEnemyBomber::Tick() {
    TAircraft::Tick();
    PlaceEscorts();
}

// The first escort flies fighterR ahead of the bomber, the others evenly
// round the ring, counterclockwise.
void TEnemyBomber::PlaceEscorts() {
    if (!escorts || escorts->empty()) return;
    const double speedNow = Length(velocity);
    if (!(speedNow > 0.0001)) return;
    Vector3D offset = velocity / static_cast<float>(speedNow) * fighterR;
    const float step = static_cast<float>(kTwoPi / escorts->size());
    for (TAccompFighter* fighter : *escorts) {
        fighter->position = position + offset;
        fighter->velocity = velocity;
        offset = TurnCounterclockwise(offset, step);
    }
}

float TEnemyBomber::PotentialDamage() { return hasBombs ? potentialDamageFull : potentialDamageEmpty; }

void TEnemyBomber::DrawSelected(IDrawing* drawing) {
    TAircraft::DrawSelected(drawing);
    if (target) drawing->DrawTargetMark(target, Colors::Red);
}

void TEnemyBomber::ObjectDeleted(TWarObject* deleted) {
    if (!escorts) return;
    auto it = std::find(escorts->begin(), escorts->end(), deleted);
    if (it != escorts->end()) escorts->erase(it);
}

void TEnemyBomber::ScheduleAtArrival(const char* name, void (*callback)(TWarObject*, int)) {
    eventId = TWarDispatcher::Instance->AddEvent(TimeToRouteEnd(), callback, this, 0, name);
}

#include "air/AccompFighter.h"

#include <cmath>

#include "air/BomberAirfield.h"
#include "air/DefendingFighter.h"
#include "air/EnemyBomber.h"
#include "air/MissileBurst.h"
#include "air/Rocket.h"
#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "core/Numerics.h"
#include "core/Random.h"
#include "core/TTH.h"

namespace {

// Every key ends up in a position, a time or a threat value; an infinite
// value (a number too long for a float) would turn them into NaN.
const char* const kKeys[] = {"rocketV",    "rocketProb", "rocketR",   "rocketRmax",  "rocketRalpha",    "maxRocketT",
                             "rocketsMax", "ViewTime",   "pos_sigma", "speed_sigma", "potential_damage"};

TTH* CheckedEscortSet(TTH* tth) {
    for (const char* key : kKeys)
        if (!std::isfinite(tth->Get(key, 0.0f))) throw TBadValue(tth->Name, key, "must be a finite number");
    const bool armed = CheckedInt(tth->Get("rocketsMax", 0.0f), kMissilesCarried, tth->Name, "rocketsMax") > 0;
    if (armed && TruncateToInt(tth->Get("ViewTime", 0.0f) * 1000.0f) < 1)
        throw TBadValue(tth->Name, "ViewTime", "must be at least 0.001 s for an escort with missiles");
    return tth;
}

}  // namespace

TAccompFighter::TAccompFighter(TBomberAirfield* home_, TTH* tth_)
    : TAircraft(Vector3D(), Vector3D(), CheckedEscortSet(tth_)),
      home(home_),
      rocketsLeft(TruncateToInt(tth_->Get("rocketsMax", 0.0f))),
      rocketV(PerMillisecond(tth_->Get("rocketV", 0.0f))),
      rocketProb(tth_->Get("rocketProb", 0.0f)),
      rocketR(tth_->Get("rocketR", 0.0f)),
      rocketRmax(tth_->Get("rocketRmax", 0.0f)),
      rocketRalpha(tth_->Get("rocketRalpha", 0.0f)),
      maxRocketT(tth_->Get("maxRocketT", 0.0f) * 1000),
      rocketsMax(tth_->Get("rocketsMax", 0.0f)),
      viewTime(tth_->Get("ViewTime", 0.0f) * 1000),
      potentialDamage(tth_->Get("potential_damage", 0.0f)) {
    const float pos = tth_->Get("pos_sigma", 0.0f);
    const float speed = PerMillisecond(tth_->Get("speed_sigma", 0.0f));
    posSigma = Vector3D(pos, pos, pos);
    speedSigma = Vector3D(speed, speed, speed);
    position = home->position;
}

void TAccompFighter::Accompany(TEnemyBomber* bomber_) {
    bomber = bomber_;
    atHome = 0;
    if (!bomber) {
        ReturnHome();
        return;
    }
    // One look cycle at most: a second would share the one missile field.
    if (!lookPending) ScheduleLook();
}

void TAccompFighter::ReturnHome() {
    bomber = nullptr;
    FlyTo(home->position);
    // An escort that never moved plans no route: it lands at once.
    TWarDispatcher::Instance->AddEvent(TimeToRouteEnd(), OnBackHome, this, 0, "back_home");
}

void TAccompFighter::ScheduleLook() {
    lookPending = true;
    TWarDispatcher::Instance->AddEvent(TruncateToInt(viewTime), OnLook, this, 0, "launch_rocket");
}

void TAccompFighter::OnLook(TWarObject* object, int) {
    auto* escort = static_cast<TAccompFighter*>(object);
    escort->lookPending = false;
    if (escort->rocketsLeft <= 0) return;
    float flightTime = 0.0f;
    if (TDefendingFighter* interceptor = escort->SoonestInterceptor(flightTime))
        escort->Fire(interceptor, flightTime);
    else
        escort->ScheduleLook();
}

TDefendingFighter* TAccompFighter::SoonestInterceptor(float& flightTime) const {
    TDefendingFighter* choice = nullptr;
    const float rV = rocketV;
    for (TDefendingFighter* interceptor : TDefendingFighter::All()) {
        const Vector3D toEscort = position - interceptor->position;
        const float l = static_cast<float>(Length(toEscort));
        if (l < 0.0001) continue;
        const float u = static_cast<float>(Length(interceptor->velocity));
        // Interceptors standing at home are ignored.
        if (u < 0.0001) continue;
        const float k = static_cast<float>(Dot(toEscort, interceptor->velocity) / l / u);
        const float disc = (u * u * (k * k - 1) + rV * rV) * (l * l);
        if (disc < 0) continue;
        const float den = rV * rV - u * u;
        if (den < 0.0001) continue;
        const float t = (std::sqrt(disc) - u * l * k) / den;
        if (t < maxRocketT && (!choice || t < flightTime)) {
            choice = interceptor;
            flightTime = t;
        }
    }
    return choice;
}

void TAccompFighter::Fire(TDefendingFighter* interceptor, float flightTime) {
    const Vector3D ev = NoiseVector(speedSigma);
    const Vector3D ep = NoiseVector(posSigma);
    const Vector3D aimPoint = (interceptor->position + ep) + (interceptor->velocity + ev) * flightTime;
    missile = new TRocket(aimPoint, position, rocketV, 2 * flightTime + 10, TTH::Empty);
    lookPending = true;
    TWarDispatcher::Instance->AddEvent(TruncateToInt(flightTime), OnMissileArrival, this, 0, "launch_rocket");
}

void TAccompFighter::OnMissileArrival(TWarObject* object, int) {
    auto* escort = static_cast<TAccompFighter*>(object);
    escort->lookPending = false;
    if (escort->missile) escort->BurstMissile();
    if (escort->rocketsLeft <= 0) return;
    escort->ScheduleLook();
}

void TAccompFighter::BurstMissile() {
    const Vector3D point = missile->position;
    TRocket* burst = missile;
    missile = nullptr;
    delete burst;
    rocketsLeft -= 1;
    const TBurstEffect effect{rocketProb, rocketR, rocketRmax, rocketRalpha};
    BurstMissileAt(point, this, effect, [this](TMovingObject*) { home->airTargetsDestroyed += 1; });
}

void TAccompFighter::OnBackHome(TWarObject* object, int) {
    auto* escort = static_cast<TAccompFighter*>(object);
    escort->atHome = 1;
    escort->rocketsLeft = TruncateToInt(escort->rocketsMax);
    escort->LandInPlace();
    escort->home->fightersAtHome += 1;
}

float TAccompFighter::PotentialDamage() { return potentialDamage; }

void TAccompFighter::ObjectDeleted(TWarObject* deleted) {
    if (deleted == missile) missile = nullptr;
    if (bomber && deleted == bomber) ReturnHome();
}

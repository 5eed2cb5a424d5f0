// SPDX-License-Identifier: GPL-3.0-or-later
#include "air/MovingObject.h"

#include <algorithm>
#include <cmath>

#include "core/Angle.h"
#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "core/Numerics.h"
#include "core/Random.h"
#include "core/TTH.h"

namespace {

constexpr int kTickInterval = 1000;

int ClockAsRouteTime() {
    const unsigned now = TWarDispatcher::Instance->GetTime();
    return now > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(now);
}

}  // namespace

Vector3D TurnCounterclockwise(const Vector3D& a, float phi) {
    // The cosine and sine stay double; each component is rounded once.
    const double c = std::cos(static_cast<double>(phi));
    const double s = std::sin(static_cast<double>(phi));
    return {static_cast<float>(a.x * c - a.y * s), static_cast<float>(a.x * s + a.y * c), a.z};
}

TMovingObject::TMovingObject(const Vector3D& position_, const Vector3D& velocity_, TTH* tth_)
    : TPlaceableObject(position_, tth_), velocity(velocity_) {
    livePlace = live.Add(this);
    TWarDispatcher::Instance->AddEvent(kTickInterval, OnMovingTick, this, 0, "moving_tick");
}

thread_local TKindList<TMovingObject> TMovingObject::live;

TMovingObject::~TMovingObject() { live.Remove(livePlace); }

void TMovingObject::OnMovingTick(TWarObject* object, int) {
    auto* moving = static_cast<TMovingObject*>(object);
    moving->position += moving->velocity * 1000.0f;
    TWarDispatcher::Instance->AddEvent(kTickInterval, OnMovingTick, moving, 0, "moving_tick");
    moving->Tick();
}

TAircraft::TAircraft(const Vector3D& position_, const Vector3D& velocity_, TTH* tth_)
    : TMovingObject(position_, velocity_, tth_), maxA(tth_->Get(kTurningAcceleration)) {
    if (!(maxA > 0) || !std::isfinite(maxA)) throw TBadValue(tth_->Name, "maxA", "must be a positive number");
}

void TAircraft::Tick() {
    const long long now = TWarDispatcher::Instance->GetTime();
    while (!route.empty()) {
        const TControlPoint& point = route.front();
        if (now < point.time) break;
        position.x = point.position.x;
        position.y = point.position.y;
        velocity = point.velocity;
        route.pop_front();
    }
}

int TAircraft::TimeToRouteEnd() const {
    if (route.empty()) return 0;
    const long long delay = static_cast<long long>(route.back().time) - TWarDispatcher::Instance->GetTime();
    return delay < 0 ? 0 : static_cast<int>(delay);
}

void TAircraft::FlyTo(const Vector3D& destination) {
    route.clear();
    Vector3D P = Horizontal(position);
    const Vector3D T = Horizontal(destination);
    const float v = static_cast<float>(Length(velocity));
    const float R = v * v / maxA;
    if (v < 0.0001) return;
    // A purely vertical flight has no course to turn from, and a radius that
    // overflows (absurd speed or "maxA") no circle: both plan nothing.
    const float horizontalSpeed = static_cast<float>(Length(Horizontal(velocity)));
    if (horizontalSpeed == 0 || !std::isfinite(R)) return;
    const Vector3D U = Horizontal(velocity) / horizontalSpeed;

    Vector3D D = T - P;
    const float d = static_cast<float>(Length(D));
    if (d < 0.0001 || !std::isfinite(d)) return;
    D = D / d;

    float cs = static_cast<float>(Dot(U, D));
    if (std::fabs(cs) > 1) cs = static_cast<float>(Sign(cs));
    const float s = std::sqrt(1 - cs * cs);
    const float sn = Sign(Cross(U, D).z) * s;
    const float lat = d * sn;  // positive to the left of the course
    const float lon = d * cs;

    int dir = -Sign(lat);  // 1 turns right (clockwise from above), -1 left
    if (dir == 0) {
        const float u = static_cast<float>(Uniform());
        dir = Sign(u - 0.5) > 0 ? 1 : -1;
    }
    Vector3D C = P + (dir * R) * Vector3D(U.y, -U.x, 0);
    const float dc = static_cast<float>(Length(C - destination));

    float angle;
    if (cs > 0.01 && dc > R) {
        // Ahead and outside the circle: turn until the tangent meets it.
        float e = std::fabs(lat) - R;
        if (e > 0) {
            const float L = std::sqrt(lon * lon + e * e);
            angle = static_cast<float>(dir * ((kPi - SafeAcos(e / L)) - SafeAcos(R / L)));
        } else {
            e = R - std::fabs(lat);
            const float L = std::sqrt(lon * lon + lat * lat);
            if (lon > 0.0001)
                angle =
                    static_cast<float>(dir * ((kHalfPi - SafeAcos(R / L)) - std::atan(static_cast<double>(e / lon))));
            else
                angle = static_cast<float>(dir * ((kHalfPi - SafeAcos(R / L)) - kPi));
        }
    } else {
        // Behind, abeam or inside the circle: leave the circle ahead first
        // when inside it, then turn the long way round.
        if (dc < R) {
            if (cs > 0) {
                P += lon * U;
                C += lon * U;
            }
            P += R * U;
            C += R * U;
            AddStraight(P);
        }
        const Vector3D W = destination - C;
        const float w = static_cast<float>(Length(W));
        const float a1 = SafeAcos(R / w);
        const Vector3D V = P - C;
        float a2 = 0;
        if (Length(V) > 0.0001) a2 = SafeAcos(static_cast<float>(Dot(V, W) / Length(V) / w));
        angle = static_cast<float>(dir * (kTwoPi - a1 - a2));
    }
    AddArc(angle, R);
    AddStraight(destination);
}

TControlPoint TAircraft::LegStart() const {
    if (!route.empty()) return route.back();
    return {position, velocity, ClockAsRouteTime()};
}

int TAircraft::PointCount(double intervals, int t0) {
    const int n = TruncateToInt(intervals);
    const int limit = (INT_MAX - std::max(t0, 0)) / kPointInterval;
    return std::clamp(n, 0, limit);
}

void TAircraft::AddArc(float angle, float R) {
    const float v = static_cast<float>(Length(velocity));
    if (v < 0.0001) return;
    const TControlPoint start = LegStart();
    Vector3D U0 = Horizontal(start.velocity);
    const float u0 = static_cast<float>(Length(U0));
    if (u0 == 0) return;  // no course to turn from
    U0 = U0 / u0;
    const int g = Sign(angle);
    const Vector3D K = start.position + (g * R) * Vector3D(U0.y, -U0.x, 0);
    const Vector3D Q = start.position - K;
    // Whole intervals of the arc's flight time; a shorter arc is skipped.
    const int n = PointCount((std::fabs(R * angle) / v) * 0.0005, start.time);
    if (n == 0) return;
    const float step = angle / static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
        const float phi = -step * static_cast<float>(i);
        route.push_back({K + TurnCounterclockwise(Q, phi), TurnCounterclockwise(start.velocity, phi),
                         start.time + kPointInterval * i});
    }
}

void TAircraft::AddStraight(const Vector3D& point) {
    const float v = static_cast<float>(Length(velocity));
    if (v < 0.0001) return;
    const TControlPoint start = LegStart();
    const Vector3D L = Horizontal(point - start.position);
    const float l = static_cast<float>(Length(L));
    const float flightTime = l / v;
    const int n = PointCount(flightTime * 0.0005, start.time);
    if (n > 0) {
        const Vector3D level = L / l * v;
        const Vector3D step = L / static_cast<float>(n);
        for (int i = 1; i < n; ++i)
            route.push_back({start.position + step * static_cast<float>(i), level, start.time + kPointInterval * i});
    }
    // The sum is formed in single precision, as every quantity of the plan.
    // The final point keeps the start velocity: after arrival the aircraft
    // flies on in the direction it had when the leg began.
    const float arrival = static_cast<float>(start.time) + flightTime;
    route.push_back({point, start.velocity, TruncateToInt(arrival)});
}

void TAircraft::Draw(IDrawing* drawing) {
    const double speed = Length(velocity);
    if (!(speed > 0.0001)) return;
    const Vector3D u = velocity / static_cast<float>(speed);
    const float size = ScreenSize();
    drawing->DrawLine(Color(), position, position + Vector3D(u.x * size, u.y * size, 0));
}

void TAircraft::DrawSelected(IDrawing* drawing) { drawing->DrawSquare(this, Colors::Lime); }

void TAircraft::LandAtRouteEnd() {
    if (!route.empty()) {
        position.x = route.back().position.x;
        position.y = route.back().position.y;
        route.clear();
    }
    velocity = Vector3D();
}

void TAircraft::LandInPlace() {
    route.clear();
    velocity = Vector3D();
    position.z = 0;
}

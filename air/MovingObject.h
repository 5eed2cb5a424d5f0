// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// air/: flight, everything that flies and the airfields it starts from. Uses
// core/, and ground/, which in turn may use air/.

#include <climits>
#include <deque>

#include "core/CheckedInt.h"
#include "core/KindList.h"
#include "core/PlaceableObject.h"

class TRadar;

// Truncates toward zero into the int range: NaN gives 0, values beyond the
// range give its nearest end. Delays and counts computed from scenario values
// go through it, so that no conversion to int can overflow.
inline int TruncateToInt(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// Missiles an aircraft carries: finite and far beyond any aircraft; 0 or
// less means unarmed.
constexpr TIntRange kMissilesCarried{-1000000, 1000000, "not a count of missiles", "-1000000 to 1000000"};

// Read by every aircraft; each kind lists it among its keys.
constexpr TKeyRule kTurningAcceleration =
    Positive("maxA", 2, "m/ms²", "turning acceleration", "must be a positive number");

// Turns a vector counterclockwise (seen from above) by phi radians; z is
// kept.
Vector3D TurnCounterclockwise(const Vector3D& a, float phi);

// Everything that flies: a placeable object with a velocity (metres per
// millisecond), moved by its velocity once every model second ("moving_tick")
// before it does its own per-tick work.
class TMovingObject : public TPlaceableObject {
public:
    TMovingObject(const Vector3D& position, const Vector3D& velocity, TTH* tth);
    ~TMovingObject() override;

    virtual void Tick() = 0;
    // The harm this target could do; 0 unless a class says otherwise.
    virtual float PotentialDamage() { return 0.0f; }
    // A radar has started tracking this object.
    virtual void OnDetected(TRadar*) {}

    const char* ClassName() const override { return "TMovingObject"; }
    TMovingObject* AsMoving() override { return this; }
    // A missile is no aircraft: bursts and radars pass it over. Only TRocket
    // says yes.
    virtual bool IsMissile() const { return false; }
    // Own interceptors and missiles take tracking channels but are never
    // offered to the allocation.
    virtual bool IsHostile() const { return !IsMissile(); }

    static void OnMovingTick(TWarObject* object, int argument);
    // Every moving object alive, missiles included, in registration order.
    static const TKindList<TMovingObject>& Live() { return live; }

    Vector3D velocity;

private:
    // Per thread, not per process: a run creates and destroys its objects
    // on the one thread that executes it, so each thread's list holds the
    // objects of the run under way there, and runs on other threads never
    // see them.
    static thread_local TKindList<TMovingObject> live;
    TKindList<TMovingObject>::TPlace livePlace;
};

// One point of a route: where the aircraft is put, the velocity it takes
// there, and the model time at which that happens.
struct TControlPoint {
    Vector3D position;
    Vector3D velocity;
    int time;
};

// A moving object with a route of control points, planned by FlyTo as a
// turning arc and a straight leg, one point every 2000 ms of flight.
class TAircraft : public TMovingObject {
public:
    // Throws TBadValue when "maxA" is not a positive finite number: the
    // turning radius v * v / maxA would be infinite or negative.
    TAircraft(const Vector3D& position, const Vector3D& velocity, TTH* tth);

    // Applies every control point whose time has come.
    void Tick() override;
    virtual TColor Color() = 0;
    // Replaces the route by one that leads to the destination; an aircraft
    // that does not move horizontally gets an empty route.
    virtual void FlyTo(const Vector3D& destination);

    void Draw(IDrawing* drawing) override;
    void DrawSelected(IDrawing* drawing) override;
    const char* ClassName() const override { return "TAircraft"; }

    // Puts the aircraft down where its route ends and clears the route. The
    // last point is due at the landing but may not have been applied yet;
    // left in place, it would give the landed aircraft its cruise velocity
    // back at the next tick.
    void LandAtRouteEnd();
    // Puts the aircraft on the ground where its last tick left it: the route
    // is cleared, the velocity is zero and z is 0. A fighter's "back_home"
    // may come up to a tick before it reaches its airfield; it lands there.
    void LandInPlace();

    // Milliseconds from now to the end of the planned route; 0 when the
    // route is empty (nothing to fly: the arrival is due at once).
    int TimeToRouteEnd() const;

    std::deque<TControlPoint> route;
    float maxA;

    // Control points are planned this far apart, in milliseconds.
    static constexpr int kPointInterval = 2000;

protected:
    void AddArc(float angle, float radius);
    void AddStraight(const Vector3D& point);

private:
    // Where the next leg starts: the end of the route so far, or the
    // aircraft itself when the route is empty.
    TControlPoint LegStart() const;
    // The number of whole intervals in a flight time of `intervals` *
    // kPointInterval ms from t0, limited so that no point's time passes the
    // largest time a control point can carry.
    static int PointCount(double intervals, int t0);
};

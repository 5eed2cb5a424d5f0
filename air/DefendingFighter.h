#pragma once

#include "air/MovingObject.h"

class TDefendingAirfield;
class TRocket;

// An interceptor: scrambled on a radar designation, it flies out until one
// of its missiles can reach the target, fires, bursts the missile at the
// planned time, attacks again on fresh radar data or flies home to rearm.
class TDefendingFighter : public TAircraft {
public:
    TDefendingFighter(TDefendingAirfield* home, TTH* tth);

    // False when no interception is possible; then only radar has changed.
    bool Intercept(TRadar* radar, TMovingObject* target, const Vector3D& position, const Vector3D& velocity);
    void ReturnHome();

    float PotentialDamage() override;
    TColor Color() override { return Colors::Yellow; }
    void DrawSelected(IDrawing* drawing) override;
    void ObjectDeleted(TWarObject* deleted) override;
    const char* ClassName() const override { return "TDefendingFighter"; }

    static void OnLaunchRocket(TWarObject* object, int argument);
    static void OnMissileArrival(TWarObject* object, int argument);
    static void OnBackHome(TWarObject* object, int argument);

    TDefendingAirfield* home;
    TMovingObject* target = nullptr;
    TRadar* radar = nullptr;
    Vector3D interceptPoint;
    float missileFlightTime = 0.0f;
    TRocket* missile = nullptr;
    int atHome = 1;
    int airborne = 0;
    int rocketsLeft;
    float rocketV;
    float rocketProb;
    float rocketR;
    float rocketRmax;
    float rocketRalpha;
    float maxRocketT;
    float fighterV;
    float fighterBattleR;
    float rocketsMax;
    float minH;
    float maxH;
};

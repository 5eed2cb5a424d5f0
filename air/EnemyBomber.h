// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <vector>

#include "air/MovingObject.h"
#include "core/EventSet.h"
#include "core/KeyTable.h"

class TAccompFighter;
class TBomberAirfield;
class TGroundObject;

// One bomber of a bomber airfield: an aside leg, the approach, one bomb
// release, the way home; it carries its escorts on a ring around itself.
class TEnemyBomber : public TAircraft {
public:
    // The numbers the class reads from its characteristic set.
    static const TKeyTable Keys;
    // Throws TBadValue when a key of the set is not a finite number.
    TEnemyBomber(TBomberAirfield* home, TTH* tth);
    ~TEnemyBomber() override;

    void SetTarget(TGroundObject* target, const Vector3D& aimPoint);
    void SetEscort(std::unique_ptr<std::vector<TAccompFighter*>> group);
    void ReturnHome();

    void Tick() override;
    float PotentialDamage() override;
    void OnDetected(TRadar* radar) override;
    TColor Color() override { return Colors::Red; }
    void DrawSelected(IDrawing* drawing) override;
    void ObjectDeleted(TWarObject* deleted) override;
    const char* ClassName() const override { return "TEnemyBomber"; }
    unsigned EndRoles() const override { return erEnemyBomber; }

    static void OnEndGoingAside(TWarObject* object, int argument);
    static void OnDropBombs(TWarObject* object, int argument);
    static void OnBackHome(TWarObject* object, int argument);

    TEventId eventId = 0;
    TBomberAirfield* home;
    Vector3D aimPoint;
    TGroundObject* target = nullptr;
    std::unique_ptr<std::vector<TAccompFighter*>> escorts;
    float fighterR;
    float bombR;
    float bombRalpha;
    float bombDamage;
    float bombSigma;
    // Read once: the allocation asks for them at every radar look.
    float potentialDamageFull;
    float potentialDamageEmpty;
    // The ranges a launch draws from, read once with the rest of the set.
    float minV;
    float maxV;
    float maxVertV;
    float minH;
    float maxH;
    float asideAngle;
    float approachHeight = 0.0f;
    float attackHeight = 0.0f;
    float climbRate = 0.0f;
    float speed = 0.0f;
    int atHome = 1;
    int onMission = 0;
    int hasBombs = 1;
    int returning = 0;
    int goingAside = 0;

private:
    void Launch();
    void ReleaseBombs();
    void PlaceEscorts();
    // Schedules the event at the end of the route just planned (at once
    // when nothing was planned) and keeps its id in eventId.
    void ScheduleAtArrival(const char* name, void (*callback)(TWarObject*, int));
};

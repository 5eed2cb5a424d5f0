// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// ground/: the objects on the ground (protected objects, radars, SAM sites) and
// target allocation. Uses core/, and air/, which in turn may use ground/.

#include "core/KeyTable.h"
#include "core/KindList.h"
#include "core/PlaceableObject.h"

class TActiveDefend;

// A placeable object on the ground with an importance (how much the defence
// cares about it) and a protection that bombs wear down.
class TGroundObject : public TPlaceableObject {
public:
    // The numbers the class reads from its characteristic set.
    static const TKeyTable Keys;
    TGroundObject(const Vector3D& position, TTH* tth);
    ~TGroundObject() override;
    const char* ClassName() const override { return "TGroundObject"; }
    TGroundObject* AsGround() override { return this; }
    virtual TActiveDefend* AsActiveDefend() { return nullptr; }

    // Lowers the protection; at zero or below the object is destroyed at
    // once and true is returned: the caller must not touch it again.
    bool Hit(float damage);
    std::optional<double> ProtectionLeft() const override;

    // Every ground object alive, in registration order.
    static const TKindList<TGroundObject>& Live() { return live; }

    float importance;
    float protection;
    float initialProtection;
    // The radius within which a bomb does its full damage.
    float bombRadius;

private:
    // Per thread, not per process: a run creates and destroys its objects
    // on the one thread that executes it, so each thread's list holds the
    // objects of the run under way there, and runs on other threads never
    // see them.
    static thread_local TKindList<TGroundObject> live;
    TKindList<TGroundObject>::TPlace livePlace;
};

// A ground object the defence protects; the run ends when none is left.
class TProtectedObject : public TGroundObject {
public:
    TProtectedObject(const Vector3D& position, TTH* tth);
    void Draw(IDrawing* drawing) override;
    void DrawSelected(IDrawing* drawing) override;
    const char* ClassName() const override { return "TProtectedObject"; }
    unsigned EndRoles() const override { return erProtectedObject; }
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ground/GroundObject.h"

#include "core/TTH.h"

namespace {
constexpr TKeyRule kImportance =
    NotNegative("importance", 1, "",
                "weight of the object in the threat of a target flying at it, and in the bombers' choice of target");
constexpr TKeyRule kProtection =
    Positive("protection", 1, "", "how much bomb damage it takes before it is destroyed", "must be positive");
constexpr TKeyRule kR = NotNegative("R", 1, "m", "radius within which a bomb release damages it");
constexpr TKeyRule kKeys[] = {kImportance, kProtection, kR};

// Checked before anything of the object exists.
TTH* CheckedGroundSet(TTH* tth) {
    if (tth) CheckSetKeys(*tth, TGroundObject::Keys);
    return tth;
}
}  // namespace

const TKeyTable TGroundObject::Keys{"Ground objects", kKeys, &TPlaceableObject::Keys};

TGroundObject::TGroundObject(const Vector3D& position_, TTH* tth_)
    : TPlaceableObject(position_, CheckedGroundSet(tth_)),
      importance(tth_->Get(kImportance)),
      protection(tth_->Get(kProtection)),
      initialProtection(protection),
      bombRadius(tth_->Get(kR)) {
    livePlace = live.Add(this);
}

thread_local TKindList<TGroundObject> TGroundObject::live;

TGroundObject::~TGroundObject() { live.Remove(livePlace); }

bool TGroundObject::Hit(float damage) {
    protection -= damage;
    if (protection > 0) return false;
    delete this;
    return true;
}

std::optional<double> TGroundObject::ProtectionLeft() const {
    // A set without protection would divide by zero: its bar shows empty.
    return initialProtection > 0 ? static_cast<double>(protection) / initialProtection : 0.0;
}

// A protected object holds no other object: the many of a large scenario
// cost nothing when something is destroyed.
TProtectedObject::TProtectedObject(const Vector3D& position_, TTH* tth_) : TGroundObject(position_, tth_) {
    IgnoreDeletions();
}

void TProtectedObject::Draw(IDrawing* drawing) {
    const float h = ScreenSize() / 2;
    const Vector3D& p = position;
    const auto at = [&p](float dx, float dy) { return Vector3D(p.x + dx, p.y + dy, p.z); };
    drawing->DrawLine(Colors::Yellow, at(-1.5f * h, 0), at(1.5f * h, 0));
    drawing->DrawLine(Colors::Yellow, at(1.5f * h, 0), at(1.5f * h, h));
    drawing->DrawLine(Colors::Yellow, at(1.5f * h, h), at(-1.5f * h, h));
    drawing->DrawLine(Colors::Yellow, at(-1.5f * h, h), at(-1.5f * h, 0));
    drawing->DrawLine(Colors::Yellow, at(0.5f * h, 0), at(0.5f * h, -h));
    drawing->DrawLine(Colors::Yellow, at(h, 0), at(h, -h));
    drawing->DrawLine(Colors::Yellow, at(0.5f * h, -h), at(h, -h));
    drawing->DrawProtectionBar(this, Colors::Green);
}

void TProtectedObject::DrawSelected(IDrawing* drawing) { drawing->DrawSquare(this, Colors::Lime); }

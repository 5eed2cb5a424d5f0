#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Label/value rows that the user interface shows for an object, in order.
using TInfoRows = std::vector<std::pair<std::string, std::string>>;

// The read-only face through which the windows show an object.
class IObjectInfo {
public:
    virtual const std::string& GetName() const = 0;
    virtual std::unique_ptr<TInfoRows> GetInfo() const = 0;

protected:
    ~IObjectInfo() = default;
};

class TPlaceableObject;

// What an object counts as in the dispatcher's end-of-run test.
enum TEndRole : unsigned {
    erNone = 0,
    erRadar = 1,
    erProtectedObject = 2,
    erActiveDefence = 4,
    erEnemyBomber = 8,
};

// The root of every simulated object. Objects register in Objects for their
// whole life, in construction order; when one is destroyed, every other is
// told (ObjectDeleted) in registry order, and then the dispatcher runs its
// end test. An ObjectDeleted handler must not destroy objects itself.
class TWarObject : public IObjectInfo {
public:
    TWarObject();
    TWarObject(const TWarObject&) = delete;
    TWarObject& operator=(const TWarObject&) = delete;
    virtual ~TWarObject();

    const std::string& GetName() const override { return Name; }
    std::unique_ptr<TInfoRows> GetInfo() const override;
    virtual void ObjectDeleted(TWarObject* deleted);

    // The most derived class's name ("TZRK", "TEnemyBomber"), for the run
    // log and the event trace.
    virtual const char* ClassName() const { return "TWarObject"; }
    // The roles this object plays in the end-of-run test (TEndRole bits).
    virtual unsigned EndRoles() const { return erNone; }
    // This object as a placeable one, or null; cheaper than a cross-cast.
    virtual TPlaceableObject* AsPlaceable() { return nullptr; }

    void SetName(const std::string& name) { Name = name; }
    // A creation serial number, counted from 0 by each new dispatcher: a
    // stable identification of an object in the run log.
    unsigned GetSerial() const { return Serial; }
    static void ResetSerials() { NextSerial = 0; }

    static std::list<TWarObject*> Objects;

private:
    std::string Name;
    unsigned Serial;
    static unsigned NextSerial;
};

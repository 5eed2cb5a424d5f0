// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Run.h"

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

// The registry of the current run's objects, under the name the model's code
// has always used for it (TWarObject::Objects).
struct TRunObjects {
    using TList = std::list<TWarObject*>;
    static TList& List() { return TRun::Current().Objects; }
    TList::iterator begin() const { return List().begin(); }
    TList::iterator end() const { return List().end(); }
    bool empty() const { return List().empty(); }
    std::size_t size() const { return List().size(); }
    TWarObject* front() const { return List().front(); }
    TWarObject* back() const { return List().back(); }
    bool operator==(const TList& other) const { return List() == other; }
};

// The root of every simulated object. Objects register in their run's
// Objects for their whole life, in construction order; when one is
// destroyed, every other is told (ObjectDeleted) in registry order, but for
// those of classes that ignore deletions, and then the dispatcher runs its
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
    // Once made, an object may drop a role but never take one up: the end
    // test relies on it to remember which roles nobody plays.
    virtual unsigned EndRoles() const { return erNone; }
    // This object as a placeable one, or null; cheaper than a cross-cast.
    virtual TPlaceableObject* AsPlaceable() { return nullptr; }

    void SetName(const std::string& name) { Name = name; }
    // A creation serial number, counted from 0 by each new dispatcher: a
    // stable identification of an object in the run log.
    unsigned GetSerial() const { return Serial; }
    static void ResetSerials() { TRun::Current().NextSerial = 0; }

    // The current run's objects.
    static constexpr TRunObjects Objects{};
    // Whether the object is one of the current run's live objects. A
    // pointer to a destroyed object may be asked about; the answer is then
    // false unless a new object has been made at the same address.
    static bool IsAlive(const TWarObject* object) { return TRun::Current().Alive.count(object) > 0; }

protected:
    // For classes whose objects hold no other object, and so have nothing
    // to do when one is destroyed (ObjectDeleted is not overridden in them
    // nor below them): called in the constructor, it leaves the object out
    // of what each deletion walks, so that a deletion costs the objects that
    // listen rather than all of them.
    void IgnoreDeletions();

private:
    std::string Name;
    unsigned Serial;
    TRun* Home;
    std::list<TWarObject*>::iterator Place;
    std::list<TWarObject*>::iterator ListenerPlace;
    bool Listening = true;
};

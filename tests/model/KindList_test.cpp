// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DefenceDoubles.h"
#include "ground/GroundObject.h"
#include "series/RunGenerator.h"
#include "series/SeriesRunner.h"
#include "support/TestSupport.h"

using namespace testing_support;
using namespace defence_doubles;

namespace {

// The walks the model made before it kept a list per kind: over the whole
// registry, asking every object what it is.
std::vector<TGroundObject*> RegistryGrounds() {
    std::vector<TGroundObject*> found;
    for (TWarObject* object : TWarObject::Objects)
        if (TGroundObject* ground = GroundObjectOf(object)) found.push_back(ground);
    return found;
}
std::vector<TMovingObject*> RegistryMovers() {
    std::vector<TMovingObject*> found;
    for (TWarObject* object : TWarObject::Objects)
        if (TMovingObject* moving = MovingObjectOf(object)) found.push_back(moving);
    return found;
}

// Ground objects, moving objects and objects of neither kind, interleaved.
class Battlefield {
public:
    Battlefield() : set(MakeTTH("any", "")) {
        for (const char* name : {"g1", "m1", "keeper", "g2", "m2", "g3", "m3"}) Create(name);
    }
    void Create(const std::string& name) {
        TWarObject* object = nullptr;
        if (name[0] == 'g')
            object = new TestDefender(Vector3D(), set);
        else if (name[0] == 'm')
            object = new TestTarget(Vector3D(), Vector3D(), set);
        else
            object = new RunKeeper;
        object->SetName(name);
        objects[name] = object;
    }
    void Destroy(const std::string& name) { delete objects.at(name); }

private:
    TTH* set;
    std::map<std::string, TWarObject*> objects;
};

// What a walk does when it reaches an object: create or destroy others.
struct WalkCase {
    const char* what;
    std::string reachedAt;
    std::function<void(Battlefield&)> action;
};

const WalkCase kWalkCases[] = {
    {"nothing changes", "", nullptr},
    {"one not yet reached is destroyed", "g1", [](Battlefield& b) { b.Destroy("g2"); }},
    {"one already passed is destroyed", "g2", [](Battlefield& b) { b.Destroy("g1"); }},
    {"the last one is destroyed", "m1", [](Battlefield& b) { b.Destroy("m3"), b.Destroy("g3"); }},
    {"one is created", "g2", [](Battlefield& b) { b.Create("g4"), b.Create("m4"); }},
    {"one is created and another destroyed", "m2", [](Battlefield& b) { b.Destroy("m3"), b.Create("m5"); }},
    {"one of another kind is destroyed", "g1", [](Battlefield& b) { b.Destroy("keeper"); }},
};

// Walks one way over a fresh battlefield, acting on reaching the object of
// the case, and returns the names visited in order.
template <class Walk>
std::vector<std::string> Visit(const WalkCase& walkCase, Walk walk) {
    DispatcherScope dispatcher;
    Battlefield battlefield;
    std::vector<std::string> visited;
    walk([&](TWarObject* object) {
        visited.push_back(object->GetName());
        if (walkCase.action && object->GetName() == walkCase.reachedAt) walkCase.action(battlefield);
    });
    return visited;
}

// A walk over a kind's list visits what the walk over the registry visited,
// in the same order, when objects come and go during the walk.
TEST(KindList, AWalkVisitsWhatTheRegistryWalkVisitedWhileObjectsComeAndGo) {
    for (const WalkCase& walkCase : kWalkCases) {
        const auto overRegistry = [](auto isKind) {
            return [isKind](const std::function<void(TWarObject*)>& visit) {
                for (TWarObject* object : TWarObject::Objects)
                    if (isKind(object)) visit(object);
            };
        };
        const auto overList = [](const auto& list) {
            return [&list](const std::function<void(TWarObject*)>& visit) {
                for (TWarObject* object : list) visit(object);
            };
        };
        const auto ground = [](TWarObject* o) { return GroundObjectOf(o) != nullptr; };
        const auto moving = [](TWarObject* o) { return MovingObjectOf(o) != nullptr; };
        EXPECT_EQ(Visit(walkCase, overList(TGroundObject::Live())), Visit(walkCase, overRegistry(ground)))
            << walkCase.what;
        EXPECT_EQ(Visit(walkCase, overList(TMovingObject::Live())), Visit(walkCase, overRegistry(moving)))
            << walkCase.what;
    }
    EXPECT_TRUE(TGroundObject::Live().empty());
    EXPECT_TRUE(TMovingObject::Live().empty());
}

// A kind whose constructor fails after the kind registered leaves no trace.
TEST(KindList, AnAircraftRefusedByItsConstructorLeavesTheList) {
    DispatcherScope dispatcher;
    TTH* noTurn = MakeTTH("no turn", "", {{"maxA", 0.0f}});
    struct Plane : TAircraft {
        using TAircraft::TAircraft;
        TColor Color() override { return TColor{}; }
    };
    EXPECT_ANY_THROW({ Plane plane(Vector3D(), Vector3D(1, 0, 0), noTurn); });
    EXPECT_TRUE(TMovingObject::Live().empty());
}

// Checks at every event of real runs (missiles launched and burst,
// interceptors scrambled and shot down, bombers destroyed, objects bombed)
// that each list holds what the registry holds of its kind, in its order.
class ListChecker : public IRunObserver {
public:
    void EventExecuted(unsigned, const char*, TWarObject*) override {
        ++Events;
        const std::vector<TMovingObject*> movers(TMovingObject::Live().begin(), TMovingObject::Live().end());
        const std::vector<TGroundObject*> grounds(TGroundObject::Live().begin(), TGroundObject::Live().end());
        if (movers != RegistryMovers() || grounds != RegistryGrounds()) ++Mismatches;
        for (TMovingObject* moving : movers) Missiles += moving->IsMissile() ? 1 : 0;
        if (!movers.empty() && movers.size() < LastMovers) ++MoverLosses;
        LastMovers = movers.size();
        GroundsSeen.insert(grounds.size());
    }
    int Events = 0;
    int Mismatches = 0;
    int Missiles = 0;
    int MoverLosses = 0;
    std::size_t LastMovers = 0;
    std::set<std::size_t> GroundsSeen;
};

TEST(KindList, ListsFollowTheRegistryThroughWholeRuns) {
    ListChecker checker;
    TSeriesSettings settings;
    settings.RunCount = 5;
    settings.Run.Scenario = KELMORA_SOURCE_DIR "/scenarios/demo/war.ini";
    settings.Run.Observer = &checker;
    TSeriesRunner runner(settings, std::make_unique<TChainedGenerator>());
    EXPECT_EQ(runner.RunAll(), TSeriesRunner::TOutcome::Finished);
    EXPECT_GT(checker.Events, 1000);
    EXPECT_EQ(checker.Mismatches, 0);
    // The runs did create and destroy what the lists must follow.
    EXPECT_GT(checker.Missiles, 0);
    EXPECT_GT(checker.MoverLosses, 0);
    EXPECT_GT(checker.GroundsSeen.size(), 1u);
}

}  // namespace

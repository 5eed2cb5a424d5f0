// SPDX-License-Identifier: GPL-3.0-or-later
// The order of events at equal times is the event set's own rule, written
// out in core/EventSet.h. The same test bodies run over the event set and
// over the standard library's binary heap driven the way the dispatcher
// once drove it (erase, then rebuild), which is where the order the
// recorded results hold came from: should either ever differ, results
// would change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "core/EventSet.h"
#include "core/WarObject.h"

namespace {

class Owner : public TWarObject {};

// The dispatcher's queue as it was: std::priority_queue over a vector,
// ordered by time alone, a cancellation erasing the event from the vector
// and rebuilding the heap with std::make_heap.
class LibraryHeap {
public:
    TEventId Add(const TEvent& event) {
        Events.push(TEntry{event, NextId});
        return NextId++;
    }
    void Cancel(TEventId id) {
        auto& c = Events.Container();
        const auto it = std::find_if(c.begin(), c.end(), [id](const TEntry& e) { return e.Id == id; });
        if (it == c.end()) return;
        c.erase(it);
        std::make_heap(c.begin(), c.end(), std::less<TEntry>());
    }
    void CancelAll(const TWarObject* object) {
        auto& c = Events.Container();
        std::erase_if(c, [object](const TEntry& e) { return e.Event.Object == object; });
        std::make_heap(c.begin(), c.end(), std::less<TEntry>());
    }
    bool Empty() const { return Events.empty(); }
    std::size_t Size() const { return Events.size(); }
    const TEvent& Front() const { return Events.top().Event; }
    TEvent Pop() {
        const TEvent event = Events.top().Event;
        Events.pop();
        return event;
    }

private:
    struct TEntry {
        TEvent Event;
        TEventId Id;
        bool operator<(const TEntry& other) const { return Event.Time > other.Event.Time; }
    };
    struct TQueue : std::priority_queue<TEntry, std::vector<TEntry>> {
        container_type& Container() { return c; }
    };
    TQueue Events;
    TEventId NextId = 1;
};

// One step of a script: schedule (time, argument, owner), cancel the event
// scheduled as the given argument, cancel all of an owner's, or take the
// earliest.
struct Step {
    enum { Add, Cancel, CancelAll, Pop } what;
    unsigned time = 0;
    int argument = 0;
    int owner = -1;
};

template <class TSet>
class EventOrderTest : public ::testing::Test {
protected:
    // The arguments of the events taken, by Pop steps and then by draining.
    std::vector<int> Play(const std::vector<Step>& script) {
        std::vector<TEventId> ids(64, 0);
        std::vector<int> taken;
        for (const Step& step : script) {
            switch (step.what) {
                case Step::Add:
                    ids.at(static_cast<std::size_t>(step.argument)) =
                        set.Add(TEvent{nullptr, OwnerOf(step.owner), step.time, step.argument, "e"});
                    break;
                case Step::Cancel: set.Cancel(ids.at(static_cast<std::size_t>(step.argument))); break;
                case Step::CancelAll: set.CancelAll(OwnerOf(step.owner)); break;
                case Step::Pop: taken.push_back(set.Pop().Argument); break;
            }
        }
        while (!set.Empty()) taken.push_back(set.Pop().Argument);
        return taken;
    }
    TWarObject* OwnerOf(int index) { return index < 0 ? nullptr : &owners[static_cast<std::size_t>(index)]; }

    TSet set;
    Owner owners[3];
};

using Implementations = ::testing::Types<TEventSet, LibraryHeap>;
TYPED_TEST_SUITE(EventOrderTest, Implementations);

Step Add(unsigned time, int argument, int owner = -1) { return {Step::Add, time, argument, owner}; }
Step Cancel(int argument) { return {Step::Cancel, 0, argument}; }
Step CancelAll(int owner) { return {Step::CancelAll, 0, 0, owner}; }
Step Pop() { return {Step::Pop}; }

struct OrderCase {
    const char* name;
    std::vector<Step> script;
    std::vector<int> order;
};

// Orders worked out by hand from the rules in core/EventSet.h.
const OrderCase kOrderCases[] = {
    {"distinct times leave by time", {Add(30, 1), Add(10, 2), Add(20, 3)}, {2, 3, 1}},
    // Not the scheduling order: taking 1 moves 4 into the root's place by
    // way of the right child, which brings 3 to the top.
    {"equal times leave in heap order", {Add(10, 1), Add(10, 2), Add(10, 3), Add(10, 4)}, {1, 3, 2, 4}},
    {"ties among other times", {Add(300, 3), Add(200, 22), Add(100, 1), Add(200, 2), Add(200, 23)}, {1, 22, 23, 2, 3}},
    // A cancellation rebuilds the heap, which reorders the equal times
    // left; cancelling an object with no events does too.
    {"a cancellation reorders the rest",
     {Add(10, 1), Add(10, 2), Add(10, 3), Add(10, 4), Add(10, 5), Cancel(1)},
     {4, 2, 5, 3}},
    {"cancelling nothing of an object still rebuilds",
     {Add(10, 1), Add(10, 2), Add(10, 3), Add(10, 4), Add(10, 5), CancelAll(2)},
     {3, 1, 2, 5, 4}},
    {"an unknown id changes nothing", {Add(10, 1), Add(10, 2), Add(10, 3), Add(10, 4), Cancel(9)}, {1, 3, 2, 4}},
    {"every event of an owner goes",
     {Add(10, 1, 0), Add(10, 2, 1), Add(20, 3, 0), Add(5, 4, 1), Add(10, 5, 0), CancelAll(0), Pop(), Add(10, 6, 0)},
     {4, 2, 6}},
};

TYPED_TEST(EventOrderTest, FollowsTheHeapOrder) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(this->Play(c.script), c.order);
        EXPECT_TRUE(this->set.Empty());
    }
}

// A long mix of every step with many equal times, played on both at once.
TEST(EventOrder, TheSetAgreesWithTheLibraryHeapOverARandomMix) {
    TEventSet set;
    LibraryHeap library;
    Owner owners[4];
    std::mt19937 random(20261218);
    std::vector<std::pair<TEventId, TEventId>> handed;
    unsigned now = 0;
    for (int step = 0; step < 20000; ++step) {
        const unsigned what = random() % 16;
        if (what < 8) {
            TWarObject* owner = random() % 5 == 0 ? nullptr : &owners[random() % 4];
            const TEvent event{nullptr, owner, now + static_cast<unsigned>(random() % 4) * 500, step, "e"};
            handed.emplace_back(set.Add(event), library.Add(event));
        } else if (what < 10 && !handed.empty()) {
            const auto& ids = handed[random() % handed.size()];
            set.Cancel(ids.first);
            library.Cancel(ids.second);
        } else if (what < 11) {
            TWarObject* owner = &owners[random() % 4];
            set.CancelAll(owner);
            library.CancelAll(owner);
        } else if (!set.Empty()) {
            ASSERT_FALSE(library.Empty());
            const TEvent a = set.Pop();
            const TEvent b = library.Pop();
            ASSERT_EQ(a.Argument, b.Argument) << "step " << step;
            EXPECT_EQ(a.Time, b.Time);
            EXPECT_EQ(a.Object, b.Object);
            now = a.Time;
        }
        ASSERT_EQ(set.Size(), library.Size()) << "step " << step;
    }
}

// Ids are never handed out twice, so an id of an event that ran or was
// cancelled cannot cancel a later one.
TEST(EventOrder, AnOldIdCancelsNothingLater) {
    TEventSet set;
    const TEventId ran = set.Add(TEvent{nullptr, nullptr, 5, 1, "e"});
    const TEventId cancelled = set.Add(TEvent{nullptr, nullptr, 6, 2, "e"});
    EXPECT_NE(ran, 0u);
    EXPECT_NE(ran, cancelled);
    set.Pop();
    set.Cancel(cancelled);
    set.Add(TEvent{nullptr, nullptr, 7, 3, "e"});
    set.Cancel(ran);
    set.Cancel(cancelled);
    set.Cancel(0);
    ASSERT_EQ(set.Size(), 1u);
    EXPECT_EQ(set.Pop().Argument, 3);
}

}  // namespace

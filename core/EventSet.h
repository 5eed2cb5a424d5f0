// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TWarObject;

// A scheduled call: a plain function, given back the object it was
// scheduled for. TWarDispatcher::Schedule makes one from a member function.
using TEventCallback = void (*)(TWarObject* object, int argument);

// Names one scheduled event for cancelling it: ids rise from 1 in the order
// events are scheduled and are never handed out twice. 0 names none.
using TEventId = std::uint64_t;

struct TEvent {
    TEventCallback Callback = nullptr;
    TWarObject* Object = nullptr;
    unsigned Time = 0;
    int Argument = 0;
    // Event names are string literals; a pointer keeps the event cheap.
    const char* Name = "";
};

// The pending events of a run, and the order in which they execute.
//
// The order is the heap order, and every result depends on it: the
// earliest time first, and events of equal time in the order in which a
// binary heap with the sifting rules below leaves them. That order is not
// a key of the event (neither the scheduling order nor its reverse): it
// follows from where each event sits in the heap, and every cancellation
// changes it, because the heap is rebuilt afterwards, even when nothing was
// cancelled. Scenarios depend on it wherever two events fall on the same
// millisecond (a bomber's tick and a radar's look at 2 s); taking the
// events of equal time in scheduling order instead changes their results.
// The rules are written out here rather than taken from the standard
// library so that the order is this file's, whatever library the program
// is built with:
//  - the heap is an array, children of i at 2i + 1 and 2i + 2, each event no
//    later than its children;
//  - Add puts the event last and moves it up past every parent strictly
//    later than it;
//  - taking the earliest moves the last event into the root's place by
//    moving the hole at the root down to a leaf, always to the earlier
//    child and to the right one when both are due together, then moving the
//    last event up from there past every parent strictly later than it;
//  - a rebuild (after a cancellation) does that for every parent, from the
//    last parent to the root, with the parent's own event;
//  - a cancellation takes the events out of the array keeping the others in
//    their array order before the rebuild.
// Because the order depends on the rebuilds, a cancellation costs the size
// of the heap; a cheaper one needs another order, and other results.
class TEventSet {
public:
    TEventId Add(const TEvent& event) {
        Heap.push_back(TEntry{event, NextId});
        SiftUp(Heap.size() - 1, std::move(Heap.back()));
        return NextId++;
    }

    // Cancels the event if it is still to come, and rebuilds the heap; an
    // id that names no pending event (0, or one that ran or was cancelled)
    // changes nothing.
    void Cancel(TEventId id) {
        for (auto it = Heap.begin(); it != Heap.end(); ++it) {
            if (it->Id != id) continue;
            Heap.erase(it);
            Rebuild();
            return;
        }
    }

    // Cancels every pending event of the object, then rebuilds the heap,
    // also when the object had none.
    void CancelAll(const TWarObject* object) {
        std::erase_if(Heap, [object](const TEntry& entry) { return entry.Event.Object == object; });
        Rebuild();
    }

    void Clear() { Heap.clear(); }
    bool Empty() const { return Heap.empty(); }
    std::size_t Size() const { return Heap.size(); }
    // The earliest event; the set must not be empty.
    const TEvent& Front() const { return Heap.front().Event; }

    // Takes the earliest event out; the set must not be empty.
    TEvent Pop() {
        const TEvent event = Heap.front().Event;
        if (Heap.size() > 1) {
            TEntry last = std::move(Heap.back());
            Heap.back() = std::move(Heap.front());
            Heap.pop_back();
            SiftDown(0, Heap.size(), std::move(last));
        } else {
            Heap.pop_back();
        }
        return event;
    }

private:
    struct TEntry {
        TEvent Event;
        TEventId Id;
    };

    static bool Later(const TEntry& a, const TEntry& b) { return a.Event.Time > b.Event.Time; }

    // Fills the hole at index with the entry, moving it up past every
    // parent strictly later than it.
    void SiftUp(std::size_t hole, TEntry entry) { SiftUp(hole, 0, std::move(entry)); }
    void SiftUp(std::size_t hole, std::size_t top, TEntry entry) {
        while (hole > top) {
            const std::size_t parent = (hole - 1) / 2;
            if (!Later(Heap[parent], entry)) break;
            Heap[hole] = std::move(Heap[parent]);
            hole = parent;
        }
        Heap[hole] = std::move(entry);
    }

    // Fills the hole at index of the first length entries with the entry:
    // the hole goes down to a leaf by the earlier child (the right one on a
    // tie), then the entry moves up from there.
    void SiftDown(std::size_t hole, std::size_t length, TEntry entry) {
        const std::size_t top = hole;
        std::size_t child = hole;
        while (length > 0 && child < (length - 1) / 2) {
            child = 2 * (child + 1);
            if (Later(Heap[child], Heap[child - 1])) --child;
            Heap[hole] = std::move(Heap[child]);
            hole = child;
        }
        // A last parent with a left child alone.
        if (length % 2 == 0 && length >= 2 && child == (length - 2) / 2) {
            child = 2 * (child + 1);
            Heap[hole] = std::move(Heap[child - 1]);
            hole = child - 1;
        }
        SiftUp(hole, top, std::move(entry));
    }

    void Rebuild() {
        const std::size_t length = Heap.size();
        if (length < 2) return;
        for (std::size_t parent = (length - 2) / 2;; --parent) {
            SiftDown(parent, length, std::move(Heap[parent]));
            if (parent == 0) return;
        }
    }

    std::vector<TEntry> Heap;
    TEventId NextId = 1;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <list>

// The live objects of one kind, in the order they registered: the registry
// of every object (TWarObject::Objects) with the others left out, so that a
// walk over one kind no longer asks every object what it is.
//
// A list, like the registry, so that a walk sees what a walk over the
// registry picking out the kind would see: an object that registers during
// the walk is visited when the walk gets to it, and one destroyed before
// the walk gets to it is not. An object adds itself in its kind's
// constructor and removes itself in its kind's destructor, where a walk over
// the registry also stops seeing it as that kind; it keeps its place in the
// list, so that leaving costs the same for any number of objects.
template <class T>
class TKindList {
public:
    using const_iterator = typename std::list<T*>::const_iterator;
    // Where an object stands: in which list (the one of the thread that
    // made it) and where in it.
    struct TPlace {
        std::list<T*>* List = nullptr;
        typename std::list<T*>::iterator At;
    };

    TPlace Add(T* object) { return {&items, items.insert(items.end(), object)}; }
    static void Remove(const TPlace& place) {
        if (place.List) place.List->erase(place.At);
    }

    const_iterator begin() const { return items.begin(); }
    const_iterator end() const { return items.end(); }
    std::size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }

private:
    std::list<T*> items;
};

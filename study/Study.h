// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// study/: studies as things that last: what a study asks for, the scenario
// it read once, and the store that keeps it. Uses series/ and the layers
// below it; the front ends use it.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/Random.h"

// What a study asks for: the same whichever front end makes it, and what a
// store keeps to say what a stored study is and to extend it.
struct TStudyRequest {
    // The scenario: the folder (as given; empty is the working folder) and
    // the file's name in it.
    std::string ScenarioFolder;
    std::string ScenarioName = "war.ini";
    // "SECTION.KEY=VALUE" changes of the scenario, in the order given.
    std::vector<std::string> Overrides;
    // "SECTION.KEY=V1,V2,..." of a sweep, in the order given; none for a
    // series.
    std::vector<std::string> Sweeps;
    TRandomKind Generator = TRandomKind::Classic;
    // The classic generator's state at the start, or the counter-based
    // generator's seed; none: the program's own start (classic) or 0.
    std::optional<std::uint64_t> Seed;
    int FirstRun = 1;
    int Runs = 1;
    // Milliseconds over the scenario's own limit; 0 keeps the scenario's.
    unsigned MaxModelTime = 0;
    // Threads; they change how fast a study goes, never what it gives.
    int Jobs = 0;
};

// Where a study stands.
enum class TStudyState { Running, Complete, Interrupted };
const char* StudyStateName(TStudyState state);
// False for a name that is none of "running", "complete", "interrupted".
bool ParseStudyState(const std::string& name, TStudyState& state);

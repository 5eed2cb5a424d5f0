// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "scenario/Overrides.h"

// Checks overrides against the scenario file before a series: each must
// name a section of the file (or of a file it includes), a key that the
// section gives or that the loading of the scenario reads, and a value that
// the key can take. The last is judged by the objects' own checks: the
// scenario is loaded once with the overrides on a dispatcher of its own.
//
// Call it on a thread with no dispatcher, before the series opens its run
// log and makes its statistics record: the trial load writes the names of
// the sets to an open log, and its teardown adds its values to a record.
// The generator's state is the same afterwards.
//
// Returns one message per refused override (or one for the scenario, when
// it cannot be loaded at all), each naming the section and the key; empty
// when every override can be applied. The trial load runs under the front
// end's limit of model time (milliseconds, 0 for the file's), since what a
// run may hold depends on it.
std::vector<std::string> CheckOverrides(const TScenarioFile& scenario, const TScenarioOverrides& overrides,
                                        unsigned maxModelTime = 0);

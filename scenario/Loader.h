// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// scenario/: reading scenario files, loading them into the model, and the
// worker that runs one. Uses core/, ground/ and air/.

#include <string>
#include <vector>

#include "core/KeyTable.h"
#include "core/Vector3D.h"
#include "core/WarObject.h"
#include "scenario/Ini.h"

class IScenarioOverrides;
class TTH;
class TWarDispatcher;

// Reads a scenario file into the dispatcher: its run settings, then every
// characteristic set, then every object. Throws on the first fault.
// Overrides, when given, change the file's data before it is used. A front
// end's limit of model time (milliseconds; 0 keeps the file's) replaces the
// file's before the objects are made, since the size a run may have depends
// on how long it may last: a scenario with more objects, more aircraft, or
// more aircraft-hours (aircraft times the limit) than one run may take is
// refused with a message naming what is over which limit.
void LoadScenario(TWarDispatcher& dispatcher, const TScenarioFile& scenario,
                  const IScenarioOverrides* overrides = nullptr, unsigned maxModelTime = 0);

// Objects that share a name are one line of the statistics, their figures
// added together. Some scenarios do it on purpose (a battery of sites
// counted as one), so it is not refused; the load writes one warning per
// shared name to the run log, and the front ends show what this returns.
std::vector<std::string> DuplicateNameWarnings(const Ini::TIniData& data);
// The warnings of the scenario file as it will be loaded; none when it
// cannot be read (its load then fails with the reason).
std::vector<std::string> ScenarioWarnings(const TScenarioFile& scenario, const IScenarioOverrides* overrides = nullptr);

// The keys of a "run" section.
extern const TKeyTable kRunSectionKeys;

// Builds a characteristic set from a "tth" section and registers it under
// its name: numbers become its values, the strings "name" and "classid" name
// it and its class. Throws as the set's constructor does.
TTH* ReadTTH(const Ini::TIniSection& section);

// Creates one scenario object of the class its characteristic set names,
// at its position, and names it. Reads the airfields' keys from the object
// section. Fails with TUnknownClassId for a set that is not registered or
// names no creatable class, with Ini::TWrongType for a missing or mistyped
// airfield key.
TWarObject* CreateObject(const std::string& setName, const std::string& name, const Vector3D& position,
                         Ini::TIniSection& section);

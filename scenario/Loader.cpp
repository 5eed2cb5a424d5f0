#include "scenario/Loader.h"

#include <cmath>

#include "air/BomberAirfield.h"
#include "air/DefendingAirfield.h"
#include "core/Dispatcher.h"
#include "core/Log.h"
#include "ground/GroundObject.h"
#include "ground/Radar.h"
#include "ground/ZRK.h"
#include "scenario/TTH.h"

namespace {
// A key the loader cannot do without; a failure names it.
float RequiredNumber(Ini::TIniSection& section, const char* key) {
    try {
        return section[key].AsFloat();
    } catch (TException& failure) {
        failure.NoteKey(key);
        throw;
    }
}

const std::string& RequiredText(Ini::TIniSection& section, const char* key) {
    try {
        return section[key].AsString();
    } catch (TException& failure) {
        failure.NoteKey(key);
        throw;
    }
}

// A count of aircraft, truncated toward zero. A number no int can hold
// would make the conversion undefined; it is refused instead.
int ReadCount(Ini::TIniSection& section, const char* key, const std::string& objectName) {
    const float value = RequiredNumber(section, key);
    if (!(std::fabs(value) < 2147483648.0f)) throw TBadValue(objectName, key, "not a count of aircraft");
    return static_cast<int>(value);
}

TWarObject* CreateBomberAirfield(const Vector3D& position, TTH* set, const std::string& name,
                                 Ini::TIniSection& section) {
    // Read in this order, so that the first missing key is the one reported.
    const int fighters = ReadCount(section, "fighters", name);
    const std::string fighterType = RequiredText(section, "fighter_type");
    const int aircrafts = ReadCount(section, "aircrafts", name);
    const std::string aircraftType = RequiredText(section, "aircraft_type");
    return new TBomberAirfield(position, set, aircraftType, aircrafts, fighterType, fighters);
}

TWarObject* CreateDefendingAirfield(const Vector3D& position, TTH* set, const std::string& name,
                                    Ini::TIniSection& section) {
    const int aircrafts = ReadCount(section, "aircrafts", name);
    const std::string aircraftType = RequiredText(section, "aircraft_type");
    return new TDefendingAirfield(position, set, aircraftType, aircrafts);
}

// First pass: every "tth" section becomes a registered set; its name goes
// to the run log.
void BuildSets(Ini::TIniData& data) {
    for (auto& [sectionName, section] : data) {
        try {
            if (RequiredText(section, "section_type") != "tth") continue;
            LogLine(RequiredText(section, "name").c_str());
            new TTH(section);
        } catch (TException& failure) {
            failure.NoteSection(sectionName);
            throw;
        }
    }
}

void CreateScenarioObject(Ini::TIniSection& section) {
    if (section.find("tth") == section.end()) throw TNoObjectTTH();
    if (section.find("name") == section.end()) throw TNoObjectName();
    const float z = RequiredNumber(section, "Z");
    const float y = RequiredNumber(section, "Y");
    const float x = RequiredNumber(section, "X");
    const std::string name = RequiredText(section, "name");
    const std::string setName = RequiredText(section, "tth");
    CreateObject(setName, name, Vector3D(x, y, z), section);
}

// Second pass: every "object" section becomes an object, in section-name
// order, after all sets exist.
void CreateObjects(Ini::TIniData& data) {
    for (auto& [sectionName, section] : data) {
        try {
            if (RequiredText(section, "section_type") == "object") CreateScenarioObject(section);
        } catch (TException& failure) {
            failure.NoteSection(sectionName);
            throw;
        }
    }
}
}  // namespace

TWarObject* CreateObject(const std::string& setName, const std::string& name, const Vector3D& position,
                         Ini::TIniSection& section) {
    TTH* set = TTH::Find(setName);
    TWarObject* object = nullptr;
    switch (set->GetClassKind()) {
        case ckZRK:
            object = new TZRK(position, set);
            break;
        case ckRadar:
            object = new TRadar(position, set);
            break;
        case ckProtectedObject:
            object = new TProtectedObject(position, set);
            break;
        case ckBomberAirfield:
            object = CreateBomberAirfield(position, set, name, section);
            break;
        case ckDefendingAirfield:
            object = CreateDefendingAirfield(position, set, name, section);
            break;
        default:
            throw TUnknownClassId();
    }
    object->SetName(name);
    return object;
}

// Holds the lock for the whole load, so that a redraw never meets a
// half-built object. The INI data is dropped at the end, also on failure;
// sets and objects made before a failure are left to the teardown.
void TWarDispatcher::LoadScenario(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    Ini::TIniFile file;
    file.Read(path);
    BuildSets(file.Data());
    CreateObjects(file.Data());
}

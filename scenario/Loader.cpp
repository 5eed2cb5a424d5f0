// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/Loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "air/BomberAirfield.h"
#include "air/DefendingAirfield.h"
#include "core/CheckedInt.h"
#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "core/KeyReads.h"
#include "core/Log.h"
#include "core/TTH.h"
#include "ground/GroundObject.h"
#include "ground/Radar.h"
#include "ground/ZRK.h"
#include "scenario/Overrides.h"

namespace {
// A section as the loader reads it: every key it looks for is told to the
// key-read recorder, when one is installed, under the section's name.
class TRunSize;

class TSectionReader {
public:
    TSectionReader(Ini::TIniSection& section, const std::string& name, TRunSize* size = nullptr)
        : Section(section), Name(name), Size(size) {}

    // The subscript: an absent key is inserted as vtNone.
    Ini::TIniValue& operator[](const char* key) {
        Note(key);
        return Section[key];
    }
    bool Has(const char* key) {
        Note(key);
        return Section.find(key) != Section.end();
    }
    void Note(const char* key) {
        if (IKeyReadRecorder* recorder = TKeyReadRecording::Current()) recorder->SectionKeyRead(Name, key);
    }
    // A key the loader cannot do without; a failure names it and the value
    // it found there.
    float Number(const char* key) {
        Ini::TIniValue& value = (*this)[key];
        try {
            return value.AsFloat();
        } catch (TException& failure) {
            NotePlace(failure, key, value);
            throw;
        }
    }
    const std::string& Text(const char* key) {
        Ini::TIniValue& value = (*this)[key];
        try {
            return value.AsString();
        } catch (TException& failure) {
            NotePlace(failure, key, value);
            throw;
        }
    }
    static void NotePlace(TException& failure, const char* key, const Ini::TIniValue& value) {
        failure.NoteKey(key);
        if (value.Type == Ini::vtString) {
            failure.NoteValue("\"" + Ini::Printable(value.Text) + "\"");
            if (value.File) failure.NoteFile(*value.File, value.Line);
        } else if (value.Type == Ini::vtNumber) {
            failure.NoteValue(FormatNumber(value.Number));
        }
    }
    static std::string FormatNumber(float number) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(number));
        return text;
    }

    // The tally of the run's aircraft the airfields' counts go to; none
    // for an object made on its own.
    TRunSize* RunSize() const { return Size; }

private:
    Ini::TIniSection& Section;
    const std::string& Name;
    TRunSize* Size;
};

// Far more aircraft than any airfield holds, far fewer than exhaust memory.
constexpr TIntRange kAircraftCount{0, 10000, "not a count of aircraft", "0 to 10000"};

// A run's time grows with its aircraft times the model time they may fly
// (each moves once a model second) and with its objects (every radar look
// and target allocation goes over them). These bound the slowest run that
// loads to about a minute of one core; each is refused before anything is
// built for it, so a large count never fills the memory either.
constexpr int kRunObjectLimit = 2000;
constexpr long long kRunAircraftLimit = 20000;
constexpr double kRunAircraftHoursLimit = 15000;
// Radar looks in a run, each view_period for as long as the run may last:
// a radar that looks every millisecond would otherwise keep a run of
// nothing else busy for minutes. The figure is the slowest case, as the
// aircraft-hours are.
constexpr double kRunLookLimit = 50000000;

// The aircraft of all the airfields of a run, checked against the limits as
// each airfield's counts are read.
class TRunSize {
public:
    explicit TRunSize(unsigned maxModelTimeMs) : MaxModelTimeMs(maxModelTimeMs) {}

    void AddAircraft(int count, const std::string& objectName, const char* key) {
        Aircraft += count;
        if (Aircraft > kRunAircraftLimit)
            throw TBadValue(objectName, key,
                            "brings the aircraft of the scenario to " + std::to_string(Aircraft) + ", more than the " +
                                std::to_string(kRunAircraftLimit) + " one run may hold");
        if (static_cast<double>(Aircraft) * MaxModelTimeMs > kRunAircraftHoursLimit * 3600000.0)
            throw TBadValue(objectName, key, TooLongMessage());
    }

    // A radar of the set, looking every periodMs milliseconds.
    void AddRadar(int periodMs, const std::string& setName) {
        ++Radars;
        Looks += std::ceil(static_cast<double>(MaxModelTimeMs) / periodMs);
        if (Looks <= kRunLookLimit) return;
        // The period that keeps the radars so far within the limit, were
        // they all to look at it.
        const double shortest = std::ceil(static_cast<double>(MaxModelTimeMs) * Radars / kRunLookLimit);
        char text[320];
        std::snprintf(text, sizeof text,
                      "brings the radar looks of a run that may last %s s (max_model_time) to %.0f, more than the %.0f "
                      "one run may take; lengthen view_period to %s s or more, lower max_model_time, or take fewer "
                      "radars",
                      TModelTimeLimit::FormatSeconds(MaxModelTimeMs).c_str(), Looks, kRunLookLimit,
                      TModelTimeLimit::FormatSeconds(static_cast<unsigned>(shortest)).c_str());
        throw TBadValue(setName, "view_period", text);
    }

private:
    std::string TooLongMessage() const {
        const double longest = kRunAircraftHoursLimit * 3600.0 / static_cast<double>(Aircraft);
        char text[256];
        std::snprintf(text, sizeof text,
                      "%lld aircraft in a run that may last %s s (max_model_time) are more than the %.0f "
                      "aircraft-hours one run may take; lower max_model_time to %.0f s or less, or take fewer aircraft",
                      Aircraft, TModelTimeLimit::FormatSeconds(MaxModelTimeMs).c_str(), kRunAircraftHoursLimit,
                      std::floor(longest));
        return text;
    }

    unsigned MaxModelTimeMs;
    long long Aircraft = 0;
    double Looks = 0;
    int Radars = 0;
};

int ReadCount(TSectionReader& section, const char* key, const std::string& objectName) {
    const int count = CheckedInt(section.Number(key), kAircraftCount, objectName, key);
    if (TRunSize* size = section.RunSize()) size->AddAircraft(count, objectName, key);
    return count;
}

TWarObject* CreateBomberAirfield(const Vector3D& position, TTH* set, const std::string& name, TSectionReader& section) {
    // Read in this order, so that the first missing key is the one reported.
    const int fighters = ReadCount(section, "fighters", name);
    const std::string fighterType = section.Text("fighter_type");
    const int aircrafts = ReadCount(section, "aircrafts", name);
    const std::string aircraftType = section.Text("aircraft_type");
    return new TBomberAirfield(position, set, aircraftType, aircrafts, fighterType, fighters);
}

TWarObject* CreateDefendingAirfield(const Vector3D& position, TTH* set, const std::string& name,
                                    TSectionReader& section) {
    const int aircrafts = ReadCount(section, "aircrafts", name);
    const std::string aircraftType = section.Text("aircraft_type");
    return new TDefendingAirfield(position, set, aircraftType, aircrafts);
}

// The limit of model time, in seconds in the file and in whole
// milliseconds in the model: from 1 ms to the dispatcher's limit.
constexpr TKeyRule kMaxModelTime = {
    .Key = "max_model_time",
    .Default = TWarDispatcher::kDefaultMaxModelTime / 1000,
    .Unit = "s",
    .Low = 0.001,
    .High = TWarDispatcher::kMaxModelTimeLimit / 1000,
    .Refusal = "must be a time from 0.001 to 1800000 s",
    .Meaning = "seconds of model time a run may last (48 hours by default, 500 hours at most)"};
constexpr TKeyRule kRunKeys[] = {kMaxModelTime};

// An object's position, in metres within 10000 km of the origin: positions
// and every distance between them are single-precision numbers, which keep
// a metre only up to 2^24 m; farther out the same geometry would give other
// results than at the origin.
constexpr TKeyRule Position(const char* key, const char* meaning) {
    return {.Key = key,
            .Default = 0,
            .Unit = "m",
            .Low = -1.0e7,
            .High = 1.0e7,
            .Refusal =
                "must be within 10000 km of the map's origin (-10000000 to 10000000 m), where positions still "
                "keep a metre",
            .Meaning = meaning};
}
constexpr TKeyRule kX = Position("X", "position to the right on the map");
constexpr TKeyRule kY = Position("Y", "position downwards on the map");
constexpr TKeyRule kZ = Position("Z", "height");

// Settings of the run as a whole, from "run" sections: the limit of model
// time (seconds in the file). A section without a proper type is left to
// the passes below, which report it where they always did.
void ApplyRunSettings(Ini::TIniData& data, TWarDispatcher& dispatcher) {
    static constexpr TIntRange kWholeMilliseconds{1, static_cast<int>(TWarDispatcher::kMaxModelTimeLimit),
                                                  kMaxModelTime.Refusal, "0.001 to 1800000 s"};
    for (auto& [sectionName, section] : data) {
        const auto type = section.find("section_type");
        if (type == section.end() || type->second.Type != Ini::vtString || type->second.Text != "run") continue;
        if (section.find("max_model_time") == section.end()) continue;
        const float seconds = section["max_model_time"].AsFloat();
        if (!std::isfinite(seconds)) throw TBadValue(sectionName, "max_model_time", kMaxModelTime.Refusal);
        CheckKeyValue(seconds, kMaxModelTime, sectionName);
        dispatcher.SetMaxModelTime(
            static_cast<unsigned>(CheckedInt(seconds * 1000.0, kWholeMilliseconds, sectionName, "max_model_time")));
    }
}

// Names go to the run log, the report and the windows as they are; a
// control character (a NUL above all) would cut or garble them there.
bool HasControlCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return Ini::IsControl(c); });
}

// The section's "name", refused with its place when it holds a control
// character.
const std::string& ReadName(Ini::TIniSection& section, const std::string& sectionName) {
    const Ini::TIniValue& value = section["name"];
    const std::string* text = nullptr;
    try {
        text = &value.AsString();
    } catch (TException& failure) {
        failure.NoteKey("name");
        throw;
    }
    const std::string& name = *text;
    if (!HasControlCharacter(name)) return name;
    const std::string file = value.File ? Ini::Printable(*value.File) : std::string("?");
    throw TException("Bad value of \"name\" in section \"" + sectionName + "\" (" + file + ", line " +
                     std::to_string(value.Line) + "): a name may not hold control characters");
}

TWarObject* CreateNamedObject(const std::string& setName, const std::string& name, const Vector3D& position,
                              TSectionReader& section) {
    TTH* set = TTH::Find(setName);
    TWarObject* object = nullptr;
    switch (set->GetClassKind()) {
        case ckZRK: object = new TZRK(position, set); break;
        case ckRadar: {
            TRadar* radar = new TRadar(position, set);
            object = radar;
            if (TRunSize* size = section.RunSize()) size->AddRadar(radar->view_period, set->Name);
            break;
        }
        case ckProtectedObject: object = new TProtectedObject(position, set); break;
        case ckBomberAirfield: object = CreateBomberAirfield(position, set, name, section); break;
        case ckDefendingAirfield: object = CreateDefendingAirfield(position, set, name, section); break;
        default: throw TUnknownClassId();
    }
    object->SetName(name);
    return object;
}

// First pass: every "tth" section becomes a registered set; its name goes
// to the run log.
void BuildSets(Ini::TIniData& data) {
    for (auto& [sectionName, rawSection] : data) {
        TSectionReader section(rawSection, sectionName);
        try {
            if (section.Text("section_type") != "tth") continue;
            section.Note("name");
            LogLine(ReadName(rawSection, sectionName).c_str());
            // The set looks for its class id among all the section's keys.
            section.Note("classid");
            ReadTTH(rawSection);
        } catch (TException& failure) {
            failure.NoteSection(sectionName);
            throw;
        }
    }
}

// A set whose class id names no class fails where an object uses it; the
// fault is in the set's own section, which the failure then names. False
// when no set has the name.
bool NoteSetPlace(TException& failure, const Ini::TIniData& data, const std::string& setName) {
    for (const auto& [sectionName, section] : data) {
        const auto type = section.find("section_type");
        const auto name = section.find("name");
        if (type == section.end() || type->second.Type != Ini::vtString || type->second.Text != "tth") continue;
        if (name == section.end() || name->second.Type != Ini::vtString || name->second.Text != setName) continue;
        failure.NoteSection(sectionName);
        const auto classId = section.find("classid");
        if (classId == section.end() || classId->second.Type != Ini::vtString) {
            if (name->second.File) failure.NoteFile(*name->second.File, name->second.Line);
            return true;
        }
        failure.NoteKey("classid");
        failure.NoteValue("\"" + Ini::Printable(classId->second.Text) + "\"");
        if (classId->second.File) failure.NoteFile(*classId->second.File, classId->second.Line);
        return true;
    }
    return false;
}

void CreateScenarioObject(const Ini::TIniData& data, TSectionReader& section, Ini::TIniSection& rawSection,
                          const std::string& sectionName) {
    if (!section.Has("tth")) throw TNoObjectTTH();
    if (!section.Has("name")) throw TNoObjectName();
    const float z = section.Number("Z");
    const float y = section.Number("Y");
    const float x = section.Number("X");
    section.Note("name");
    const std::string name = ReadName(rawSection, sectionName);
    for (const auto& [rule, value] : {std::pair{&kX, x}, std::pair{&kY, y}, std::pair{&kZ, z}}) {
        try {
            CheckKeyValue(value, *rule, name);
        } catch (TException& failure) {
            failure.NoteKey(rule->Key);
            throw;
        }
    }
    const std::string setName = section.Text("tth");
    try {
        CreateNamedObject(setName, name, Vector3D(x, y, z), section);
    } catch (TUnknownClassId& failure) {
        // Otherwise the object names a set that does not exist.
        if (!NoteSetPlace(failure, data, setName)) TSectionReader::NotePlace(failure, "tth", rawSection["tth"]);
        throw;
    }
}

bool IsObjectSection(const Ini::TIniSection& section) {
    const auto type = section.find("section_type");
    return type != section.end() && type->second.Type == Ini::vtString && type->second.Text == "object";
}

void CheckObjectCount(const Ini::TIniData& data, const TScenarioFile& scenario) {
    const auto objects =
        std::count_if(data.begin(), data.end(), [](const auto& entry) { return IsObjectSection(entry.second); });
    if (objects > kRunObjectLimit)
        throw TException("Too many objects in the scenario: " + Ini::Printable(scenario.Name) + " has " +
                         std::to_string(objects) + ", one run may hold " + std::to_string(kRunObjectLimit));
}

// Second pass: every "object" section becomes an object, in section-name
// order, after all sets exist. Returns how many.
int CreateObjects(Ini::TIniData& data, TRunSize& size) {
    int created = 0;
    for (auto& [sectionName, rawSection] : data) {
        TSectionReader section(rawSection, sectionName, &size);
        try {
            if (section.Text("section_type") != "object") continue;
            CreateScenarioObject(data, section, rawSection, sectionName);
            ++created;
        } catch (TException& failure) {
            failure.NoteSection(sectionName);
            throw;
        }
    }
    return created;
}
}  // namespace

TTH* ReadTTH(const Ini::TIniSection& section) {
    std::map<std::string, float> values;
    std::string name;
    std::string classId;
    for (const auto& [key, value] : section) {
        if (value.Type == Ini::vtNumber) {
            values[key] = value.Number;
        } else if (value.Type == Ini::vtString) {
            if (key == "name") {
                name = value.Text;
            } else if (key == "classid") {
                classId = value.Text;
            } else if (key != "section_type") {
                // A set holds numbers only: a quoted one would be dropped and
                // the default used without a word.
                Ini::TWrongType failure("a characteristic is a number: write it without quotes");
                failure.NoteKey(key);
                failure.NoteValue("\"" + Ini::Printable(value.Text) + "\"");
                if (value.File) failure.NoteFile(*value.File, value.Line);
                throw failure;
            }
        }
    }
    return new TTH(name, classId, std::move(values));
}

TWarObject* CreateObject(const std::string& setName, const std::string& name, const Vector3D& position,
                         Ini::TIniSection& section) {
    static const std::string kUnnamed;
    TSectionReader reader(section, kUnnamed);
    return CreateNamedObject(setName, name, position, reader);
}

std::vector<std::string> DuplicateNameWarnings(const Ini::TIniData& data) {
    std::map<std::string, std::vector<std::string>> sectionsByName;
    for (const auto& [sectionName, section] : data) {
        const auto type = section.find("section_type");
        const auto name = section.find("name");
        if (type == section.end() || type->second.Type != Ini::vtString || type->second.Text != "object") continue;
        if (name == section.end() || name->second.Type != Ini::vtString) continue;
        sectionsByName[name->second.Text].push_back(sectionName);
    }
    std::vector<std::string> warnings;
    for (const auto& [name, sections] : sectionsByName) {
        if (sections.size() < 2) continue;
        std::string list;
        for (const std::string& section : sections) list += (list.empty() ? "[" : ", [") + section + "]";
        warnings.push_back("Objects share the name \"" + Ini::Printable(name) + "\" (sections " + list +
                           "): their statistics are added together");
    }
    // The same name in other bytes: a file in UTF-8 and an include in
    // Windows-1251. The windows, the tables and the Python module show both
    // alike, so they are named together too.
    std::map<std::string, std::vector<const std::string*>> spellings;
    for (const auto& [name, sections] : sectionsByName) spellings[DisplayText(name)].push_back(&name);
    for (const auto& [shown, names] : spellings) {
        if (names.size() < 2) continue;
        std::string list;
        for (const std::string* name : names)
            for (const std::string& section : sectionsByName[*name])
                list += (list.empty() ? "[" : ", [") + section + "]";
        warnings.push_back("Objects share the name \"" + Ini::Printable(*names.front()) +
                           "\" once it is decoded (sections " + list +
                           "), written in UTF-8 in some and in Windows-1251 in others: the windows, the tables and the "
                           "Python module cannot tell them apart");
    }
    return warnings;
}

std::vector<std::string> ScenarioWarnings(const TScenarioFile& scenario, const IScenarioOverrides* overrides) {
    Ini::TIniFile file;
    try {
        file.Read(scenario);
        if (overrides) overrides->Apply(file.Data());
    } catch (const TException&) {
        return {};
    }
    return DuplicateNameWarnings(file.Data());
}

// Holds the lock for the whole load, so that a redraw never meets a
// half-built object. The INI data is dropped at the end, also on failure;
// sets and objects made before a failure are left to the teardown.
void LoadScenario(TWarDispatcher& dispatcher, const TScenarioFile& scenario, const IScenarioOverrides* overrides,
                  unsigned maxModelTime) {
    std::lock_guard<std::recursive_mutex> guard(dispatcher.Run().Mutex);
    Ini::TIniFile file;
    file.Read(scenario);
    if (overrides) overrides->Apply(file.Data());
    ApplyRunSettings(file.Data(), dispatcher);
    if (maxModelTime != 0) dispatcher.SetMaxModelTime(maxModelTime);
    BuildSets(file.Data());
    CheckObjectCount(file.Data(), scenario);
    TRunSize size(dispatcher.GetMaxModelTime());
    // A file with nothing to model (an empty or truncated war.ini) would
    // otherwise end at once and be counted as a run without losses.
    if (CreateObjects(file.Data(), size) == 0)
        throw TException("No objects in the scenario: " + Ini::Printable(scenario.Name));
    for (const std::string& warning : DuplicateNameWarnings(file.Data())) LogLine(warning.c_str());
}

const TKeyTable kRunSectionKeys{"The run", kRunKeys};

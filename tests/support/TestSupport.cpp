// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "core/PlaceableObject.h"

namespace testing_support {

std::ostream& operator<<(std::ostream& out, const FieldState& state) {
    out << "time " << state.Time << ", " << state.Objects.size() << " objects";
    for (std::size_t i = 0; i < state.Objects.size() && i < 8; ++i) {
        const FieldObject& object = state.Objects[i];
        out << "; " << object.Class << " " << object.Name << " (" << object.X << ", " << object.Y << ", " << object.Z
            << ")";
    }
    return out;
}

FieldState FieldStateOf(const TRun& run, const TWarDispatcher& dispatcher) {
    FieldState state;
    state.Time = dispatcher.GetTime();
    for (TWarObject* object : run.Objects) {
        if (object == &dispatcher) continue;
        FieldObject one{object->ClassName(), object->GetName()};
        if (const TPlaceableObject* placeable = object->AsPlaceable()) {
            one.X = placeable->position.x;
            one.Y = placeable->position.y;
            one.Z = placeable->position.z;
        }
        state.Objects.push_back(one);
    }
    return state;
}

FieldState SteppedRun(const TScenarioFile& scenario, const TRandomStart& start, unsigned time) {
    TRun run;
    std::string log;
    run.LogSink = &log;
    TRunScope scope(run);
    SelectRandomGenerator(start.Kind);
    if (start.Kind == TRandomKind::Classic)
        SetRandomState(start.State);
    else
        PositionCounterGenerator(start.Seed, start.Run);
    // Without a pacer the run waits for nobody.
    TWarDispatcher dispatcher;
    LoadScenario(dispatcher, scenario);
    while (dispatcher.QueuedEvents() > 0 && dispatcher.NextEventTime() <= time) dispatcher.Step();
    return FieldStateOf(run, dispatcher);
}

Ini::TIniValue Number(float value) {
    Ini::TIniValue v;
    v.Number = value;
    v.Type = Ini::vtNumber;
    return v;
}

Ini::TIniValue Text(const std::string& value) {
    Ini::TIniValue v;
    v.Text = value;
    v.Type = Ini::vtString;
    return v;
}

Ini::TIniSection MakeSection(std::initializer_list<std::pair<const char*, Ini::TIniValue>> keys) {
    Ini::TIniSection section;
    for (const auto& [key, value] : keys) section[key] = value;
    return section;
}

TTH* MakeTTH(const std::string& name, const std::string& classId,
             std::initializer_list<std::pair<const char*, float>> values) {
    Ini::TIniSection section;
    section["section_type"] = Text("tth");
    section["name"] = Text(name);
    if (!classId.empty()) section["classid"] = Text(classId);
    for (const auto& [key, value] : values) section[key] = Number(value);
    return ReadTTH(section);
}

DispatcherScope::DispatcherScope(int32_t randomState) {
    SetRandomState(randomState);
    Dispatcher = std::make_unique<TWarDispatcher>();
}

DispatcherScope::~DispatcherScope() {
    Dispatcher.reset();
    TTH::DestroyAll();
}

void DispatcherScope::RunUntil(unsigned time) {
    while (Dispatcher->GetTime() <= time && Dispatcher->QueuedEvents() > 0) {
        if (Dispatcher->NextEventTime() > time) break;
        if (!Dispatcher->Step()) break;
    }
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> LogMessages(const std::string& path) {
    std::vector<std::string> out;
    const std::string text = ReadFile(path);
    constexpr std::size_t kStampLength = 20;  // "dd/mm/yyyy hh:mm:ss "
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(end - start >= kStampLength ? text.substr(start + kStampLength, end - start - kStampLength)
                                                  : std::string());
    return out;
}

TempDir::TempDir() {
    namespace fs = std::filesystem;
    Previous = fs::current_path().string();
    std::random_device seed;
    const fs::path dir = fs::temp_directory_path() / ("kelmora-test-" + std::to_string(seed()));
    fs::create_directories(dir);
    Dir = dir.string();
    fs::current_path(dir);
}

TempDir::~TempDir() {
    namespace fs = std::filesystem;
    fs::current_path(Previous);
    std::error_code ignored;
    fs::remove_all(Dir, ignored);
}

void EventLog::EventExecuted(unsigned time, const char* name, TWarObject* object) {
    if (std::string_view(name) != "moving_tick") Events.push_back({time, name, object});
}

std::vector<std::string> EventLog::Names() const {
    std::vector<std::string> names;
    for (const Entry& e : Events) names.push_back(e.Name);
    return names;
}

std::vector<unsigned> EventLog::TimesOf(const std::string& name, const TWarObject* object) const {
    std::vector<unsigned> times;
    for (const Entry& e : Events)
        if (e.Name == name && (!object || e.Object == object)) times.push_back(e.Time);
    return times;
}

unsigned EventLog::TimeOf(const std::string& name) const {
    for (const Entry& e : Events)
        if (e.Name == name) return e.Time;
    return 0;
}

void RecordingDrawing::DrawLine(TColor color, const Vector3D& from, const Vector3D& to) {
    Calls.push_back({"Line", color, {from.x, from.y, to.x, to.y}, nullptr});
}
void RecordingDrawing::DrawProtectionBar(TPlaceableObject* object, TColor frameColor) {
    Calls.push_back({"ProtectionBar", frameColor, {}, object});
}
void RecordingDrawing::DrawSquare(TPlaceableObject* object, TColor color) {
    Calls.push_back({"Square", color, {}, object});
}
void RecordingDrawing::DrawTargetMark(TPlaceableObject* object, TColor color) {
    Calls.push_back({"TargetMark", color, {}, object});
}
void RecordingDrawing::DrawClassName(TPlaceableObject* object) { Calls.push_back({"ClassName", 0, {}, object}); }
void RecordingDrawing::DrawLabel(TPlaceableObject* object) { Calls.push_back({"Label", 0, {}, object}); }
void RecordingDrawing::DrawPoint(TColor color, const Vector3D& point) {
    Calls.push_back({"Point", color, {point.x, point.y}, nullptr});
}
void RecordingDrawing::DrawSector(TColor color, const Vector3D& centre, float innerRadius, float outerRadius,
                                  float direction, float width, bool filled) {
    Calls.push_back({"Sector",
                     color,
                     {centre.x, centre.y, innerRadius, outerRadius, direction, width, filled ? 1.0f : 0.0f},
                     nullptr});
}

std::vector<TThrownFailure> ThrownFailures() {
    const std::error_code io = std::make_error_code(std::errc::io_error);
    return {
        {"memory", [] { throw std::bad_alloc(); }, "Out of memory"},
        {"stream", [io] { throw std::ios_base::failure("reading sets.ini", io); },
         "Input/output failure: reading sets.ini: " + io.message()},
        {"library", [] { throw std::runtime_error("disk gone"); }, "disk gone"},
        {"unknown", [] { throw 42; }, "Unexpected failure of an unknown kind"},
    };
}

}  // namespace testing_support

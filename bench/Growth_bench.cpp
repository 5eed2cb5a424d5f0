// SPDX-License-Identifier: GPL-3.0-or-later
// One run's time against the size of the battle, to show which costs grow
// faster than the battle does. The defence of scenarios/large (its radars,
// SAM sites and fighter bases) meets either a raid of N aircraft (half
// bombers, half escorts) on the scenario's own targets, or its usual raid
// of 40 aircraft over N protected objects more. The objects are made
// directly, not read, so that sizes beyond what one run may load can be
// timed too. Items are events; one iteration each, a run of the largest
// sizes lasts long.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/Dispatcher.h"
#include "core/Random.h"
#include "scenario/Ini.h"
#include "scenario/Loader.h"

namespace {

namespace fs = std::filesystem;

const char* const kLarge = KELMORA_SOURCE_DIR "/scenarios/large";
// A bomber base hands out at most this many aircraft of each kind.
constexpr int kAirfieldShare = 10000;
// Far beyond the end of any of these raids, and a bound should one idle.
constexpr unsigned kModelTimeCap = 12u * 3600 * 1000;

// scenarios/large with its bomber bases left out, in a folder of its own
// that goes when the process ends.
class TDefence {
public:
    TDefence() : Folder(fs::temp_directory_path() / ("kelmora-growth-" + std::to_string(::getpid()))) {
        fs::create_directories(Folder);
        fs::copy_file(fs::path(kLarge) / "sets.ini", Folder / "sets.ini", fs::copy_options::overwrite_existing);
        std::ifstream in(fs::path(kLarge) / "war.ini", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Sections start at a '[' at the start of a line.
        std::string kept;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t next = text.find("\n[", start);
            next = next == std::string::npos ? text.size() : next + 1;
            const std::string section = text.substr(start, next - start);
            if (section.find("\"Bomber base\"") == std::string::npos) kept += section;
            start = next;
        }
        std::ofstream(Folder / "war.ini", std::ios::binary) << kept;
    }
    ~TDefence() {
        std::error_code ignored;
        fs::remove_all(Folder, ignored);
    }
    TScenarioFile File() const { return TScenarioFile(Folder.string(), "war.ini"); }

private:
    fs::path Folder;
};

const TDefence& Defence() {
    static const TDefence defence;
    return defence;
}

void Put(Ini::TIniSection& section, const char* key, const std::string& text) {
    section[key].Text = text;
    section[key].Type = Ini::vtString;
}
void Put(Ini::TIniSection& section, const char* key, float number) {
    section[key].Number = number;
    section[key].Type = Ini::vtNumber;
}

// Bomber bases east of the defended area, sharing the raid between them.
void MakeRaid(int bombers, int escorts) {
    const int bases = std::max(1, (std::max(bombers, escorts) + kAirfieldShare - 1) / kAirfieldShare);
    for (int i = 0; i < bases; ++i) {
        Ini::TIniSection section;
        Put(section, "aircraft_type", "Bomber");
        Put(section, "aircrafts", static_cast<float>(bombers / bases + (i < bombers % bases ? 1 : 0)));
        Put(section, "fighter_type", "Escort fighter");
        Put(section, "fighters", static_cast<float>(escorts / bases + (i < escorts % bases ? 1 : 0)));
        const float y = bases == 1 ? -60000.0f : -60000.0f + 130000.0f * static_cast<float>(i) / (bases - 1);
        CreateObject("Bomber base", "Bomber airfield " + std::to_string(i + 1), {170000, y, 0}, section);
    }
}

// Protected objects on a square grid over 100 km by 300 km of the defended
// side.
void MakeTargets(int count) {
    int side = 1;
    while ((side + 1) * (side + 1) <= count) ++side;
    const int rows = (count + side - 1) / side;
    for (int i = 0; i < count; ++i) {
        Ini::TIniSection section;
        const float x = 20000.0f + 100000.0f * static_cast<float>(i % side) / side;
        const float y = -150000.0f + 300000.0f * static_cast<float>(i / side) / rows;
        CreateObject("Transport hub", "Target " + std::to_string(i + 1), {x, y, 0}, section);
    }
}

void TimeRuns(benchmark::State& state, int aircraft, int targets) {
    const TScenarioFile file = Defence().File();
    std::int64_t events = 0;
    double modelMinutes = 0;
    for (auto _ : state) {
        SetRandomState(kRandomStartState);
        auto dispatcher = std::make_unique<TWarDispatcher>();
        LoadScenario(*dispatcher, file);
        MakeRaid(aircraft - aircraft / 2, aircraft / 2);
        MakeTargets(targets);
        while (dispatcher->GetTime() < kModelTimeCap && dispatcher->Step()) ++events;
        modelMinutes = dispatcher->GetTime() / 60000.0;
        // The teardown is part of the run.
        dispatcher.reset();
    }
    state.SetItemsProcessed(events);
    state.counters["model_minutes"] = modelMinutes;
    state.counters["events_per_run"] = static_cast<double>(events) / static_cast<double>(state.iterations());
}

// N aircraft (half bombers, half escorts) on the scenario's own targets.
void BM_RunByAircraft(benchmark::State& state) { TimeRuns(state, static_cast<int>(state.range(0)), 0); }
BENCHMARK(BM_RunByAircraft)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// The usual raid of 40 aircraft over N protected objects more.
void BM_RunByObjects(benchmark::State& state) { TimeRuns(state, 40, static_cast<int>(state.range(0))); }
BENCHMARK(BM_RunByObjects)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

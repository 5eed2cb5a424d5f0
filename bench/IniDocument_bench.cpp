// SPDX-License-Identifier: GPL-3.0-or-later
// One step of a drag in the editor: an object's X and Y set in the scenario
// document, which reads its text again after each change. A drag moves the
// object once per mouse event; the map redraws at most every 100 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "scenario/IniDocument.h"

namespace {

void BM_DragStepOnLargeScenario(benchmark::State& state) {
    Ini::TIniDocument document;
    document.Read(TScenarioFile(std::string(KELMORA_SOURCE_DIR) + "/scenarios/large", "war.ini"));
    float x = 100000.0f;
    for (auto _ : state) {
        x += 37.0f;
        document.SetNumber("obj_sam_1", "X", Ini::TIniDocument::FormatNumber(x));
        document.SetNumber("obj_sam_1", "Y", Ini::TIniDocument::FormatNumber(-x / 3));
        benchmark::DoNotOptimize(document.Data());
    }
}
BENCHMARK(BM_DragStepOnLargeScenario)->Unit(benchmark::kMicrosecond);

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// batch/: kelmora-batch, the headless front end. Uses every folder of the
// model, never ui/, and links no Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Random.h"
#include "scenario/Ini.h"

// The command line of kelmora-batch.
struct TCommandLineOptions {
    int Runs = 1;
    std::string Dir;
    std::string LogFile;
    std::string ReportFile;
    std::string TraceFile;
    std::string CsvFile;
    TRandomKind Generator = TRandomKind::Classic;
    // The classic generator's state at the start of the series (0 to 65535;
    // none keeps the state the program starts with), or the counter-based
    // generator's seed (any 64-bit number; none means 0).
    std::optional<std::uint64_t> Seed;
    // The number of the series' first run; above 1 with the counter-based
    // generator only.
    int FirstRun = 1;
    // "SECTION.KEY=VALUE" texts of --set, in the order given.
    std::vector<std::string> Overrides;
    // The limit of model time of every run in milliseconds, over the
    // scenario's own; 0 keeps the scenario's.
    unsigned MaxModelTime = 0;
    // "SECTION.KEY=V1,V2,..." texts of --sweep, in the order given, and the
    // file for the comparison table of the sweep's variants.
    std::vector<std::string> Sweeps;
    std::string SweepCsvFile;
    // Threads computing the runs of a philox series or sweep; 0 until
    // given: as many as the process may use (DefaultJobs).
    int Jobs = 0;
    // The folder --save-scenario writes the scenario into, with the
    // overrides applied, instead of running it.
    std::string SaveScenario;
    // The study store, and what to do with it: record the series (alone),
    // list its studies, write a stored study's outputs (StudyId), or extend
    // it by ExtendBy runs.
    std::string StoreFile;
    bool ListStudies = false;
    std::int64_t StudyId = 0;
    int ExtendBy = 0;
    // No progress line on a terminal.
    bool Quiet = false;
    bool Help = false;
    bool Version = false;

    static constexpr int kMaxRuns = 100000;
    static constexpr int kMaxFirstRun = 2000000000;
    static constexpr int kMaxJobs = 1024;
    // A sweep's variants (the product of its lists' lengths) and its runs
    // in all (variants times --runs): counted from the options before
    // anything is built for them, so that a typo does not exhaust memory.
    static constexpr long long kMaxSweepVariants = 10000;
    static constexpr long long kMaxSweepRuns = 1000000;
    static_assert(kMaxFirstRun <= INT32_MAX - kMaxRuns, "run numbers fit in an int");

    std::uint64_t CounterSeed() const { return Seed.value_or(0); }
};

// The scenario the options name: war.ini in --dir, or in the working
// directory without it.
inline TScenarioFile ScenarioOf(const TCommandLineOptions& options) { return {options.Dir, "war.ini"}; }

// Fills the options from the arguments; on bad arguments returns false and
// says why in error. Both "--runs N" and "--runs=N" are accepted.
bool ParseOptions(int argc, const char* const* argv, TCommandLineOptions& options, std::string& error);

// The synopsis, and the full help text that begins with it; both come from
// the same declarations as the parser.
std::string UsageLine();
std::string HelpText();

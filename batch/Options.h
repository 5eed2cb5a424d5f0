#pragma once

#include <string>
#include <vector>

// The command line of kelmora-batch.
struct TBatchOptions {
    int Runs = 1;
    std::string Dir;
    std::string LogFile;
    std::string ReportFile;
    std::string TraceFile;
    std::string CsvFile;
    // The generator's state at the start of the series; -1 keeps the state
    // the program starts with.
    int Seed = -1;
    // "SECTION.KEY=VALUE" texts of --set, in the order given.
    std::vector<std::string> Overrides;
    bool Help = false;
    bool Version = false;

    static constexpr int kMaxRuns = 100000;
};

// Fills the options from the arguments; on bad arguments returns false and
// says why in error. Both "--runs N" and "--runs=N" are accepted.
bool ParseOptions(int argc, const char* const* argv, TBatchOptions& options, std::string& error);

// The one-line synopsis and the full help text.
const char* UsageLine();
const char* HelpText();

#include "batch/Options.h"

#include <charconv>
#include <cstring>

namespace {
bool ParseWholeNumber(const std::string& text, int min, int max, int& result) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return false;
    if (value < min || value > max) return false;
    result = value;
    return true;
}

// The option's value: after '=' in the same argument, or the next argument.
bool TakeValue(const std::string& argument, std::size_t nameLength, int argc, const char* const* argv, int& i,
               std::string& value) {
    if (argument.size() > nameLength) {
        value = argument.substr(nameLength + 1);
        return true;
    }
    if (i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

std::string* PathOption(const std::string& name, TBatchOptions& options) {
    if (name == "--dir") return &options.Dir;
    if (name == "--log") return &options.LogFile;
    if (name == "--report") return &options.ReportFile;
    if (name == "--trace") return &options.TraceFile;
    if (name == "--csv") return &options.CsvFile;
    return nullptr;
}
}  // namespace

bool ParseOptions(int argc, const char* const* argv, TBatchOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const std::string name = argument.substr(0, argument.find('='));
        const bool inlineValue = name.size() < argument.size();
        if ((name == "--help" || name == "-h" || name == "--version") && !inlineValue) {
            (name == "--version" ? options.Version : options.Help) = true;
            continue;
        }
        std::string* path = PathOption(name, options);
        if (!path && name != "--runs" && name != "--seed" && name != "--set") {
            error = "unknown argument '" + argument + "'";
            return false;
        }
        std::string value;
        if (!TakeValue(argument, name.size(), argc, argv, i, value)) {
            error = "option " + name + " needs a value";
            return false;
        }
        if (path) {
            if (value.empty()) {
                error = "option " + name + " needs a non-empty value";
                return false;
            }
            *path = value;
        } else if (name == "--set") {
            options.Overrides.push_back(value);
        } else if (name == "--seed") {
            if (!ParseWholeNumber(value, 0, 65535, options.Seed)) {
                error = "--seed takes a whole number from 0 to 65535";
                return false;
            }
        } else if (!ParseWholeNumber(value, 1, TBatchOptions::kMaxRuns, options.Runs)) {
            error = "--runs takes a whole number from 1 to " + std::to_string(TBatchOptions::kMaxRuns);
            return false;
        }
    }
    return true;
}

const char* UsageLine() {
    return "usage: kelmora-batch [--runs N] [--seed S] [--dir DIR] [--log FILE] [--report FILE] [--csv FILE]\n"
           "                     [--trace FILE] [--set SECTION.KEY=VALUE]...";
}

const char* HelpText() {
    return "Runs the scenario war.ini N times without pacing and prints the statistics\n"
           "report (means over the runs) to standard output.\n"
           "\n"
           "  --runs N       number of runs, 1 to 100000 (default 1); each run continues\n"
           "                 the random sequence of the previous one\n"
           "  --seed S       start the random generator at state S (0 to 65535) instead\n"
           "                 of the program's start state 65535; the output names the\n"
           "                 state at which the series ended, so a second call with\n"
           "                 --seed that state continues the same sequence\n"
           "  --dir DIR      folder holding war.ini and its includes (default: the\n"
           "                 working directory)\n"
           "  --log FILE     write the run log of the series to FILE\n"
           "  --report FILE  also write the report to FILE in Windows-1251 with CR LF\n"
           "                 line ends, as the statistics window saves it\n"
           "  --csv FILE     write one row per run to FILE (UTF-8, RFC 4180): run, start\n"
           "                 state, the three run values, error flag, then one column\n"
           "                 per object and value, named object/label\n"
           "  --trace FILE   write one line per executed event to FILE:\n"
           "                 <model time in ms> <event name> <class name>, and RUN k\n"
           "                 before the first event of run k\n"
           "  --set SECTION.KEY=VALUE\n"
           "                 run as if war.ini (or a file it includes) gave VALUE to KEY\n"
           "                 in [SECTION]; repeatable. An unknown section or key, or a\n"
           "                 value the key cannot take, ends the tool before any run\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "\n"
           "File names are taken relative to the folder the tool was started in.\n"
           "Exit status: 0 every run ended normally, 1 some run ended with an error,\n"
           "2 bad arguments or a file that cannot be written.\n";
}

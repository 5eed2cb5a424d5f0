#include "batch/Options.h"

#include <charconv>
#include <cstring>

namespace {
bool ParseRuns(const std::string& text, int& runs) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return false;
    if (value < 1 || value > TBatchOptions::kMaxRuns) return false;
    runs = value;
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
        if (!path && name != "--runs") {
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
        } else if (!ParseRuns(value, options.Runs)) {
            error = "--runs takes a whole number from 1 to " + std::to_string(TBatchOptions::kMaxRuns);
            return false;
        }
    }
    return true;
}

const char* UsageLine() {
    return "usage: kelmora-batch [--runs N] [--dir DIR] [--log FILE] [--report FILE] [--trace FILE]";
}

const char* HelpText() {
    return "Runs the scenario war.ini N times without pacing and prints the statistics\n"
           "report (means over the runs) to standard output.\n"
           "\n"
           "  --runs N       number of runs, 1 to 100000 (default 1); each run continues\n"
           "                 the random sequence of the previous one\n"
           "  --dir DIR      folder holding war.ini and its includes (default: the\n"
           "                 working directory)\n"
           "  --log FILE     write the run log of the series to FILE\n"
           "  --report FILE  also write the report to FILE in Windows-1251 with CR LF\n"
           "                 line ends, as the statistics window saves it\n"
           "  --trace FILE   write one line per executed event to FILE:\n"
           "                 <model time in ms> <event name> <class name>, and RUN k\n"
           "                 before the first event of run k\n"
           "  --help         show this text\n"
           "  --version      show the version\n"
           "\n"
           "File names are taken relative to the folder the tool was started in.\n"
           "Exit status: 0 every run ended normally, 1 some run ended with an error,\n"
           "2 bad arguments or a file that cannot be written.\n";
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/Options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

#include "core/Dispatcher.h"

namespace {
constexpr const char* kProgram = "kelmora-batch";
constexpr std::size_t kHelpColumn = 17;
constexpr std::size_t kUsageWidth = 80;

// The values as typed: they are checked here rather than by CLI11 so that
// each message names the option and its range, and so that --seed can be
// checked against --rng whatever their order.
struct TTypedValues {
    std::string Runs;
    std::string Seed;
    std::string Generator;
    std::string FirstRun;
    std::string MaxModelTime;
    std::string Jobs;
    std::string Study;
};

template <typename T>
bool ParseWholeNumber(const std::string& text, T min, T max, T& result) {
    T value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end) return false;
    if (value < min || value > max) return false;
    result = value;
    return true;
}

// Seconds as typed, from 0.001 to the dispatcher's limit, in milliseconds.
bool ParseModelTime(const std::string& text, unsigned& milliseconds) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, seconds);
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(seconds)) return false;
    constexpr double kMaxSeconds = TWarDispatcher::kMaxModelTimeLimit / 1000.0;
    if (seconds < 0.001 || seconds > kMaxSeconds) return false;
    milliseconds = static_cast<unsigned>(std::llround(seconds * 1000.0));
    return milliseconds >= 1 && milliseconds <= TWarDispatcher::kMaxModelTimeLimit;
}

// The usage line lists the options that take a value, wrapped under the
// program's name; --help follows the same declarations.
class TFormatter : public CLI::Formatter {
public:
    TFormatter() { column_width(kHelpColumn); }

    std::string make_usage(const CLI::App* app, std::string) const override {
        const std::string head = std::string("usage: ") + kProgram;
        std::string usage = head;
        std::size_t lineStart = 0;
        for (const CLI::Option* option : app->get_options()) {
            if (option->get_type_name().empty()) continue;  // flags: --help, --version
            const std::string item = "[" + option->get_name() + " " + option->get_type_name() + "]";
            if (usage.size() - lineStart + 1 + item.size() > kUsageWidth) {
                usage += "\n";
                lineStart = usage.size();
                usage += std::string(head.size(), ' ');
            }
            usage += " " + item;
        }
        return usage;
    }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode) const override {
        std::string help = make_usage(app, name) + "\n\n" + app->get_description() + "\n\n";
        for (const CLI::Option* option : app->get_options()) help += make_option(option, false);
        return help + "\n" + app->get_footer();
    }
};

void Declare(CLI::App& app, TCommandLineOptions& options, TTypedValues& typed) {
    app.description(
        "Runs the scenario war.ini N times without pacing and prints the statistics\n"
        "report (means over the runs) to standard output.");
    app.footer(
        "File names are taken relative to the folder the tool was started in.\n"
        "Outputs are checked before the first run: a pipe or socket, two outputs\n"
        "naming one file, or an output naming a file the scenario reads are\n"
        "refused. A symbolic link given as output is written through: the file\n"
        "it names is replaced, the link stays.\n"
        "Failed runs are left out of the means and intervals (the CSV lists them).\n"
        "Ctrl-C ends the runs under way; a series then reports the runs finished\n"
        "before the first of them (runs finished after it are dropped, from the\n"
        "CSV too), a sweep reports nothing (its variants are compared run by\n"
        "run). A second Ctrl-C ends at once, leaving of the results only the\n"
        "finished runs' rows in CSV.partial (as a killed series does).\n"
        "Exit status: 0 every run ended normally, 1 some run ended with an error\n"
        "or an output could not be written, 2 bad arguments or an output that\n"
        "cannot be created, 130 interrupted.\n");
    app.formatter(std::make_shared<TFormatter>());
    // A repeated option keeps its last value, as it always did.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Unknown arguments are collected and refused with a message of ours.
    app.allow_extras();

    app.add_option("--runs", typed.Runs,
                   "number of runs, 1 to 100000 (default 1); with the classic\n"
                   "generator each run continues the random sequence of the\n"
                   "previous one")
        ->type_name("N");
    app.add_option("--seed", typed.Seed,
                   "classic generator: start at state S (0 to 65535) instead of\n"
                   "the program's start state 65535; the output names the state at\n"
                   "which the series ended, so a second call with --seed that\n"
                   "state continues the same sequence.\n"
                   "philox: the seed, any whole number from 0 to 2^64-1 (default 0)")
        ->type_name("S");
    app.add_option("--rng", typed.Generator,
                   "the random generator: classic (default; 65536 states, so a long\n"
                   "series comes to repeat its runs) or philox (counter-based: run\n"
                   "k of seed S is the same in any series, on any machine)")
        ->type_name("NAME");
    app.add_option("--first-run", typed.FirstRun,
                   "philox only: number the runs from K (default 1), so that\n"
                   "--first-run K --runs N computes runs K to K+N-1 of the series")
        ->type_name("K");
    app.add_option("--max-model-time", typed.MaxModelTime,
                   "end every run that has not ended after SECONDS of model time\n"
                   "(0.001 to 1800000) as failed, over the scenario's own limit\n"
                   "(max_model_time in [run], 48 hours by default)")
        ->type_name("SECONDS");
    app.add_option("--dir", options.Dir, "folder holding war.ini and its includes (default: the\nworking directory)")
        ->type_name("DIR");
    app.add_option("--log", options.LogFile, "write the run log of the series to FILE")->type_name("FILE");
    app.add_option("--report", options.ReportFile,
                   "also write the report to FILE in Windows-1251 with CR LF\n"
                   "line ends, as the statistics window saves it")
        ->type_name("FILE");
    app.add_option("--csv", options.CsvFile,
                   "write one row per run to FILE (UTF-8, RFC 4180): run, start\n"
                   "state (classic: the generator's state; philox: seed:run), the\n"
                   "three run values, error flag, then one column per object and\n"
                   "value, named object/label")
        ->type_name("FILE");
    app.add_option("--trace", options.TraceFile,
                   "write one line per executed event to FILE:\n"
                   "<model time in ms> <event name> <class name>, and RUN k\n"
                   "before the first event of run k")
        ->type_name("FILE");
    app.add_option("--set", options.Overrides,
                   "run as if war.ini (or a file it includes) gave VALUE to KEY\n"
                   "in [SECTION]; repeatable. An unknown section or key, or a\n"
                   "value the key cannot take, ends the tool before any run")
        ->type_name("SECTION.KEY=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--sweep", options.Sweeps,
                   "run the series once per value of KEY in [SECTION], every\n"
                   "variant on the same random streams (needs --rng philox);\n"
                   "repeatable: every combination, the first varying slowest.\n"
                   "Prints the comparison of the variants with the first one")
        ->type_name("SECTION.KEY=V1,V2,...")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--sweep-csv", options.SweepCsvFile,
                   "write the comparison of the sweep's variants to FILE (UTF-8,\n"
                   "RFC 4180, one row per variant)")
        ->type_name("FILE");
    app.add_option("--save-scenario", options.SaveScenario,
                   "run nothing: write the scenario with the values of --set into\n"
                   "FOLDER (war.ini and every file it includes, as they are but\n"
                   "for those values); FOLDER is made when missing and may not be\n"
                   "the scenario's own")
        ->type_name("FOLDER");
    app.add_option("--jobs", typed.Jobs,
                   "compute the runs of a philox series or sweep on N threads,\n"
                   "1 to 1024 (default: as many as the processor cores the tool\n"
                   "may use); every output is the same for any N. The classic\n"
                   "generator's runs follow from one another: it runs on one\n"
                   "thread, saying so when N above 1 was given. Under mpirun,\n"
                   "every process computes on one thread")
        ->type_name("N");
    app.add_option("--store", options.StoreFile,
                   "record the series or sweep as a new study in the study store\n"
                   "FILE (SQLite; made when missing) and print its id. With\n"
                   "--list: print the studies of FILE, one a line. With --study:\n"
                   "write that study's outputs (--csv, --report, --sweep-csv) as\n"
                   "the command that made it wrote them, or, with --runs N, extend\n"
                   "a philox study by its next N runs from the scenario it read")
        ->type_name("FILE");
    app.add_flag("--list", options.ListStudies, "with --store: list the stored studies");
    app.add_option("--study", typed.Study, "with --store: the stored study ID")->type_name("ID");
    app.add_flag("--quiet", options.Quiet, "no progress line on a terminal");
    app.set_help_flag("-h,--help", "show this text");
    app.add_flag("--version", options.Version, "show the version");
}

// The generator, its seed and the first run, checked together since the
// range of --seed and the use of --first-run depend on --rng.
std::string CheckGenerator(const CLI::App& app, TCommandLineOptions& options, const TTypedValues& typed) {
    if (app.count("--rng") > 0) {
        if (typed.Generator == "classic")
            options.Generator = TRandomKind::Classic;
        else if (typed.Generator == "philox")
            options.Generator = TRandomKind::Philox;
        else
            return "--rng takes classic or philox, not '" + typed.Generator + "'";
    }
    const bool classic = options.Generator == TRandomKind::Classic;
    if (app.count("--seed") > 0) {
        std::uint64_t seed = 0;
        const std::uint64_t max = classic ? 65535 : std::numeric_limits<std::uint64_t>::max();
        if (!ParseWholeNumber<std::uint64_t>(typed.Seed, 0, max, seed))
            return classic ? "--seed takes a whole number from 0 to 65535"
                           : "--seed takes a whole number from 0 to " + std::to_string(max) + " with --rng philox";
        options.Seed = seed;
    }
    if (app.count("--first-run") > 0) {
        if (!ParseWholeNumber(typed.FirstRun, 1, TCommandLineOptions::kMaxFirstRun, options.FirstRun))
            return "--first-run takes a whole number from 1 to " + std::to_string(TCommandLineOptions::kMaxFirstRun);
        if (classic)
            return "--first-run needs --rng philox: the classic generator reaches run K only by running the runs "
                   "before it";
    }
    return {};
}

// A sweep compares variants run by run, which needs every variant's run r
// to start from the same stream: only the counter-based generator does that.
std::string CheckSweep(const CLI::App& app, const TCommandLineOptions& options) {
    if (options.Sweeps.empty()) {
        if (app.count("--sweep-csv") > 0) return "--sweep-csv needs --sweep";
        return {};
    }
    if (options.Generator != TRandomKind::Philox)
        return "--sweep needs --rng philox: the classic generator cannot give every variant the same random "
               "streams";
    if (app.count("--trace") > 0) return "--trace follows one series: it cannot be used with --sweep";
    // Counted with the commas of each list (each value is checked later):
    // the product stops growing once it is past the limit.
    long long variants = 1;
    for (const std::string& text : options.Sweeps) {
        const std::size_t equals = text.find('=');
        const std::string values = equals == std::string::npos ? std::string() : text.substr(equals + 1);
        const long long count = static_cast<long long>(std::count(values.begin(), values.end(), ',')) + 1;
        variants = std::min(variants * std::min(count, TCommandLineOptions::kMaxSweepVariants + 1),
                            TCommandLineOptions::kMaxSweepVariants + 1);
    }
    if (variants > TCommandLineOptions::kMaxSweepVariants)
        return "--sweep: the lists make more than " + std::to_string(TCommandLineOptions::kMaxSweepVariants) +
               " variants; sweep fewer values";
    if (variants * options.Runs > TCommandLineOptions::kMaxSweepRuns)
        return "--sweep: " + std::to_string(variants) + " variants of " + std::to_string(options.Runs) +
               " runs are more than the " + std::to_string(TCommandLineOptions::kMaxSweepRuns) +
               " runs one sweep may take; lower --runs to " +
               std::to_string(TCommandLineOptions::kMaxSweepRuns / variants) + " or sweep fewer values";
    return {};
}

// A stored study says its own scenario, changes, generator and runs: only
// outputs and threads may be given with it.
std::string CheckStore(const CLI::App& app, TCommandLineOptions& options, const TTypedValues& typed) {
    const bool study = app.count("--study") > 0;
    if ((options.ListStudies || study) && options.StoreFile.empty())
        return std::string(options.ListStudies ? "--list" : "--study") + " needs --store";
    if (options.ListStudies && study) return "--list and --study cannot be used together";
    if (options.ListStudies)
        for (const char* name : {"--runs", "--sweep", "--set", "--csv", "--report", "--sweep-csv", "--trace"})
            if (app.count(name) > 0) return std::string("--list cannot be used with ") + name;
    if (!study) return {};
    if (!ParseWholeNumber<std::int64_t>(typed.Study, 1, std::numeric_limits<std::int64_t>::max(), options.StudyId))
        return "--study takes a study's id, a whole number from 1";
    for (const char* name : {"--dir", "--set", "--sweep", "--rng", "--seed", "--first-run", "--max-model-time"})
        if (app.count(name) > 0) return std::string("--study takes its ") + name + " from the stored study";
    options.ExtendBy = app.count("--runs") > 0 ? options.Runs : 0;
    if (options.ExtendBy == 0 && app.count("--trace") > 0) return "--trace needs runs: with --study, give --runs";
    return {};
}

// The checks CLI11 leaves to us; empty when the options are good.
std::string Check(const CLI::App& app, TCommandLineOptions& options, const TTypedValues& typed) {
    for (const char* name :
         {"--dir", "--log", "--report", "--csv", "--trace", "--sweep-csv", "--save-scenario", "--store"}) {
        const CLI::Option* option = app.get_option(name);
        if (option->count() > 0 && option->as<std::string>().empty())
            return std::string("option ") + name + " needs a non-empty value";
    }
    if (app.count("--runs") > 0 && !ParseWholeNumber(typed.Runs, 1, TCommandLineOptions::kMaxRuns, options.Runs))
        return "--runs takes a whole number from 1 to " + std::to_string(TCommandLineOptions::kMaxRuns);
    if (app.count("--jobs") > 0 && !ParseWholeNumber(typed.Jobs, 1, TCommandLineOptions::kMaxJobs, options.Jobs))
        return "--jobs takes a whole number from 1 to " + std::to_string(TCommandLineOptions::kMaxJobs);
    if (app.count("--max-model-time") > 0 && !ParseModelTime(typed.MaxModelTime, options.MaxModelTime))
        return "--max-model-time takes a number of seconds from 0.001 to 1800000";
    if (app.count("--save-scenario") > 0)
        for (const char* name : {"--sweep", "--sweep-csv", "--log", "--report", "--csv", "--trace", "--store"})
            if (app.count(name) > 0) return std::string("--save-scenario runs nothing: it cannot be used with ") + name;
    const std::string generator = CheckGenerator(app, options, typed);
    if (!generator.empty()) return generator;
    const std::string store = CheckStore(app, options, typed);
    if (!store.empty()) return store;
    return CheckSweep(app, options);
}

// The option's name in "--name" or "--name=value".
std::string OptionName(const std::string& argument) { return argument.substr(0, argument.find('=')); }
}  // namespace

bool ParseOptions(int argc, const char* const* argv, TCommandLineOptions& options, std::string& error) {
    CLI::App app("", kProgram);
    TTypedValues typed;
    Declare(app, options, typed);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        options.Help = true;
        return true;
    } catch (const CLI::ArgumentMismatch& e) {
        // An option takes the argument after it whatever that is, so only the
        // last argument can lack its value.
        const std::string last = argc > 1 ? OptionName(argv[argc - 1]) : "";
        error = app.get_option_no_throw(last) ? "option " + last + " needs a value" : e.what();
        return false;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    if (!app.remaining().empty()) {
        error = "unknown argument '" + app.remaining().front() + "'";
        return false;
    }
    error = Check(app, options, typed);
    return error.empty();
}

std::string UsageLine() {
    CLI::App app("", kProgram);
    TCommandLineOptions options;
    TTypedValues typed;
    Declare(app, options, typed);
    return TFormatter().make_usage(&app, kProgram);
}

std::string HelpText() {
    CLI::App app("", kProgram);
    TCommandLineOptions options;
    TTypedValues typed;
    Declare(app, options, typed);
    return app.help();
}

// SPDX-License-Identifier: GPL-3.0-or-later
// _kelmora: the compiled half of the kelmora package. It runs series and
// sweeps with the batch tool's code and hands back what that tool writes (the
// per-run table, the report, the comparison table) plus the figures behind
// them; kelmora/__init__.py turns them into Python objects. Every call runs
// the model with the GIL released.
#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>

#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "python/ScenarioCheck.h"
#include "python/SeriesCall.h"
#include "scenario/Ini.h"
#include "scenario/IniDocument.h"
#include "series/ThreadedSeries.h"
#include "stats/Quantities.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "stats/SweepTable.h"

namespace py = pybind11;

namespace {

// Seconds of model time as the dispatcher takes them; none keeps the
// scenario's limit.
unsigned ModelTimeLimit(const std::optional<double>& seconds) {
    if (!seconds) return 0;
    constexpr double kMaxSeconds = TWarDispatcher::kMaxModelTimeLimit / 1000.0;
    if (!std::isfinite(*seconds) || *seconds < 0.001 || *seconds > kMaxSeconds)
        throw std::invalid_argument("max_model_time takes a number of seconds from 0.001 to " +
                                    std::to_string(static_cast<long>(kMaxSeconds)));
    return static_cast<unsigned>(std::llround(*seconds * 1000.0));
}

// The poll of a running series: Ctrl-C (a KeyboardInterrupt from the signal
// handler or from the progress callable) stops it and marks it interrupted;
// another exception of the callable stops it and is raised after.
class TPythonPoll {
public:
    explicit TPythonPoll(py::object progress) : progress(std::move(progress)) {}

    bool operator()(int done, int total) {
        py::gil_scoped_acquire gil;
        try {
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
            if (!progress.is_none() && done != told) {
                told = done;
                progress(done, total);
            }
            return true;
        } catch (py::error_already_set& failure) {
            if (failure.matches(PyExc_KeyboardInterrupt))
                interrupted = true;
            else
                error.emplace(std::move(failure));
            return false;
        }
    }
    bool Interrupted() const { return interrupted; }
    // With the GIL held: the callable's exception, if any, for the caller
    // to raise with the runs it let finish.
    py::object Pending() const {
        if (!error) return py::none();
        // Raised again from Python: it keeps where the callable raised it.
        if (error->trace()) PyException_SetTraceback(error->value().ptr(), error->trace().ptr());
        return error->value();
    }

private:
    py::object progress;
    int told = -1;
    bool interrupted = false;
    std::optional<py::error_already_set> error;
};

py::dict ProblemDict(const TScenarioProblem& problem) {
    py::dict d;
    d["message"] = problem.Message;
    d["detail"] = problem.Detail;
    d["file"] = problem.File;
    d["line"] = problem.Line;
    d["section"] = problem.Section;
    d["key"] = problem.Key;
    d["value"] = problem.Value;
    return d;
}

py::list ProblemList(const std::vector<TScenarioProblem>& problems) {
    py::list list;
    for (const TScenarioProblem& problem : problems) list.append(ProblemDict(problem));
    return list;
}

// A figure of the report as the double its shortest text reads as: the
// float's own digits, not its binary value widened (0.2, not
// 0.20000000298023224), as the tables give it.
double Decimal(float value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    *written.ptr = '\0';
    return std::strtod(buffer, nullptr);
}

py::object Optional(const std::string& text) { return text.empty() ? py::object(py::none()) : py::str(text); }

// What the module hands back of a series or a sweep, made without the GIL.
struct TSeriesTexts {
    std::string Csv;
    std::vector<std::pair<std::string, std::string>> Columns;
    std::optional<std::string> Report;
    std::vector<std::tuple<std::string, std::string, float>> Figures;
    std::optional<TConfidenceSummary> Confidence;
    std::string Comparison;
    TSeriesOutcome Outcome;
};

TSeriesTexts Describe(TSeriesOutcome outcome, bool variantColumn) {
    TSeriesTexts texts;
    std::vector<const TSeriesResults*> series;
    std::set<TSeriesResults::TColumn> columns;
    for (const auto& record : outcome.Records) {
        series.push_back(&record->Series());
        columns.insert(record->Series().Columns().begin(), record->Series().Columns().end());
    }
    texts.Csv = FormatSeriesCsv(series, {}, variantColumn);
    for (const auto& [object, label] : columns) texts.Columns.emplace_back(DisplayText(object), label);
    if (!outcome.Records.empty()) {
        const TWarStatistics& first = *outcome.Records.front();
        if (!NoRunCompleted(first.Series())) texts.Report = FormatReport(first);
        for (const auto& [label, value] : first.RunValues()) texts.Figures.emplace_back("", label, value);
        for (const auto& [object, values] : first.ObjectValues())
            for (const auto& [label, value] : values) texts.Figures.emplace_back(DisplayText(object), label, value);
        texts.Confidence = SummariseConfidence(first.Series());
    }
    texts.Outcome = std::move(outcome);
    return texts;
}

py::dict IntervalDict(const TMeanEstimate& estimate) {
    py::dict d;
    d["mean"] = estimate.Mean;
    d["std_dev"] = estimate.StdDev;
    d["count"] = estimate.Count;
    d["low"] = estimate.HasInterval ? py::object(py::float_(estimate.Interval.Low)) : py::object(py::none());
    d["high"] = estimate.HasInterval ? py::object(py::float_(estimate.Interval.High)) : py::object(py::none());
    return d;
}

py::dict ConfidenceDict(const TConfidenceSummary& summary) {
    py::dict d;
    py::dict repeats;
    repeats["runs"] = summary.Repeats.Runs;
    repeats["distinct"] = summary.Repeats.Distinct;
    repeats["first_repeat"] = summary.Repeats.FirstRepeat;
    repeats["repeat_of"] = summary.Repeats.RepeatOf;
    d["repeats"] = repeats;
    d["failed"] = summary.Failed;
    d["destroyed"] = IntervalDict(summary.Destroyed);
    d["duration"] = IntervalDict(summary.Duration);
    py::dict breakthrough;
    breakthrough["mean"] = summary.Breakthrough;
    breakthrough["count"] = summary.Used;
    breakthrough["successes"] = summary.Breakthroughs;
    breakthrough["low"] = summary.HasBreakthroughInterval ? py::object(py::float_(summary.BreakthroughInterval.Low))
                                                          : py::object(py::none());
    breakthrough["high"] = summary.HasBreakthroughInterval ? py::object(py::float_(summary.BreakthroughInterval.High))
                                                           : py::object(py::none());
    d["breakthrough"] = breakthrough;
    return d;
}

py::dict ResultDict(const TSeriesTexts& texts, bool interrupted) {
    py::dict d;
    d["csv"] = py::bytes(texts.Csv);
    py::list columns;
    for (const auto& [object, label] : texts.Columns) columns.append(py::make_tuple(object, label));
    d["columns"] = columns;
    d["report"] = texts.Report ? py::object(py::bytes(*texts.Report)) : py::object(py::none());
    py::list figures;
    for (const auto& [object, label, value] : texts.Figures)
        figures.append(py::make_tuple(Optional(object), label, Decimal(value)));
    d["figures"] = figures;
    d["labels"] = py::make_tuple(kDestroyedTargetsLabel, kBreakthroughLabel, kDurationLabel, kRunCountLabel);
    d["confidence"] = texts.Confidence ? py::object(ConfidenceDict(*texts.Confidence)) : py::object(py::none());
    py::list failed;
    for (const TFailedRun& run : texts.Outcome.Failed) {
        py::dict f;
        f["variant"] = run.Variant + 1;
        f["run"] = run.Run;
        f["message"] = DisplayText(run.Message);
        f["file"] = Optional(DisplayText(run.Place.File));
        f["line"] = run.Place.Line > 0 ? py::object(py::int_(run.Place.Line)) : py::object(py::none());
        f["section"] = Optional(DisplayText(run.Place.Section));
        f["key"] = Optional(DisplayText(run.Place.Key));
        failed.append(f);
    }
    d["failed"] = failed;
    d["interrupted"] = interrupted;
    d["runs_done"] = texts.Outcome.RunsDone;
    d["rounds"] = texts.Outcome.Rounds;
    d["next_classic_state"] = texts.Outcome.NextClassicState;
    d["comparison"] = texts.Comparison.empty() ? py::object(py::none()) : py::object(py::bytes(texts.Comparison));
    return d;
}

py::list CheckScenarioCall(const std::string& folder, const std::string& file,
                           const std::vector<std::string>& overrideTexts) {
    std::vector<TScenarioProblem> problems;
    {
        py::gil_scoped_release nogil;
        const TScenarioOverrides overrides = ParseOverrides(overrideTexts, problems);
        if (problems.empty()) problems = CheckScenario(TScenarioFile(folder, file), overrides);
    }
    return ProblemList(problems);
}

// The scenario with the overrides written into the folder as
// kelmora-batch --save-scenario writes it; a refusal raises with its message.
void SaveScenarioCall(const std::string& folder, const std::string& file, const std::vector<std::string>& overrideTexts,
                      const std::string& target) {
    py::gil_scoped_release nogil;
    std::vector<TScenarioProblem> problems;
    const TScenarioOverrides overrides = ParseOverrides(overrideTexts, problems);
    if (!problems.empty()) throw TException(problems.front().Message);
    Ini::TIniDocument document;
    document.Read(TScenarioFile(folder, file));
    Ini::ApplyOverrides(document, overrides);
    document.SaveAs(target);
}

py::dict RunSeriesCall(const std::string& folder, const std::string& file,
                       const std::vector<std::string>& overrideTexts, int runs, int firstRun, bool philox,
                       std::uint64_t seed, std::optional<double> maxModelTime, int jobs, py::object progress,
                       bool events) {
    TSeriesRequest request;
    request.Scenario = TScenarioFile(folder, file);
    request.Runs = runs;
    request.FirstRun = firstRun;
    request.Philox = philox;
    request.Seed = seed;
    if (!philox) {
        if (seed > 0xFFFF) throw std::invalid_argument("the classic generator's seed is a state from 0 to 65535");
        request.ClassicState = static_cast<std::int32_t>(seed);
    }
    request.MaxModelTime = ModelTimeLimit(maxModelTime);
    request.Jobs = jobs;
    TEventList eventList;
    if (events) request.Observer = &eventList;
    TPythonPoll poll(std::move(progress));
    std::optional<TSeriesTexts> texts;
    {
        py::gil_scoped_release nogil;
        std::vector<TScenarioProblem> problems;
        const TScenarioOverrides overrides = ParseOverrides(overrideTexts, problems);
        if (!problems.empty()) throw std::invalid_argument(problems.front().Message);
        request.Overrides = &overrides;
        texts = Describe(RunSeries(request, std::ref(poll)), false);
    }
    py::dict d = ResultDict(*texts, poll.Interrupted() || texts->Outcome.Interrupted);
    d["progress_error"] = poll.Pending();
    d["threads"] = request.Observer ? 1 : SeriesThreads(!philox, jobs, runs);
    if (events) {
        py::list list;
        for (const TRunEvent& event : eventList.Events)
            list.append(py::make_tuple(
                event.Time / 1000.0, DisplayText(event.Event), DisplayText(event.Class),
                event.Object.empty() ? py::object(py::none()) : py::object(py::str(DisplayText(event.Object)))));
        d["events"] = list;
    }
    return d;
}

py::dict RunSweepCall(const std::string& folder, const std::string& file, const std::vector<std::string>& fixedTexts,
                      const std::vector<std::string>& axisTexts, int runs, int firstRun, std::uint64_t seed,
                      std::optional<double> maxModelTime, int jobs, py::object progress) {
    TSweepSettings settings;
    settings.FirstRun = firstRun;
    settings.RunCount = runs;
    settings.Seed = seed;
    settings.Run.Scenario = TScenarioFile(folder, file);
    settings.Run.MaxModelTime = ModelTimeLimit(maxModelTime);
    settings.Run.Watched = false;
    std::vector<TScenarioProblem> problems;
    const TScenarioOverrides fixed = ParseOverrides(fixedTexts, problems);
    std::vector<TSweepAxis> axes;
    for (const std::string& text : axisTexts) {
        TSweepAxis axis;
        std::string error;
        if (ParseSweepAxis(text, axis, error))
            axes.push_back(std::move(axis));
        else
            problems.push_back(TScenarioProblem{DisplayText(error), "", "", 0, "", "", DisplayText(text)});
    }
    if (axes.empty() && problems.empty()) throw std::invalid_argument("a sweep needs at least one key to vary");
    // The total is checked before the variants and their tasks are made.
    long long total = runs;
    for (const TSweepAxis& axis : axes) {
        total *= static_cast<long long>(axis.Values.size());
        if (total > INT_MAX)
            throw std::invalid_argument("a sweep takes at most " + std::to_string(INT_MAX) +
                                        " runs in all (variants times runs)");
    }
    if (!problems.empty()) {
        py::dict d;
        d["problems"] = ProblemList(problems);
        return d;
    }
    settings.Variants = MakeSweepVariants(fixed, axes);
    TPythonPoll poll(std::move(progress));
    std::optional<TSeriesTexts> texts;
    {
        py::gil_scoped_release nogil;
        problems = CheckVariants(settings.Run.Scenario, settings.Variants, settings.Run.MaxModelTime);
        if (problems.empty()) {
            TSeriesOutcome outcome = RunSweep(settings, jobs, std::ref(poll));
            // The complete rounds compare as a sweep of that many runs.
            std::string comparison;
            if (outcome.Rounds > 0) {
                TSweepSettings completed = settings;
                completed.RunCount = outcome.Rounds;
                comparison = FormatSweepCsv(CompareSweep(completed, outcome.Records));
            }
            texts = Describe(std::move(outcome), true);
            texts->Comparison = std::move(comparison);
        }
    }
    if (!problems.empty()) {
        py::dict d;
        d["problems"] = ProblemList(problems);
        return d;
    }
    py::dict d = ResultDict(*texts, poll.Interrupted() || texts->Outcome.Interrupted);
    d["progress_error"] = poll.Pending();
    d["threads"] = SeriesThreads(false, jobs, runs * static_cast<int>(settings.Variants.size()));
    py::list variants;
    for (const TSweepVariant& variant : settings.Variants) variants.append(SweepSettingsText(variant.Texts()));
    d["variants"] = variants;
    return d;
}

// A key's value in the scenario as read with the overrides: a number (the
// float the model reads, at its own precision), a text, or None when the
// scenario has no such key.
py::object ScenarioValueCall(const std::string& folder, const std::string& file,
                             const std::vector<std::string>& overrideTexts, const std::string& section,
                             const std::string& key) {
    Ini::TIniValue value;
    bool found = false;
    {
        py::gil_scoped_release nogil;
        std::vector<TScenarioProblem> problems;
        const TScenarioOverrides overrides = ParseOverrides(overrideTexts, problems);
        if (!problems.empty()) throw std::invalid_argument(problems.front().Message);
        Ini::TIniFile ini;
        ini.Read(TScenarioFile(folder, file));
        overrides.ApplyTo(ini.Data());
        const auto inSection = ini.Data().find(section);
        if (inSection != ini.Data().end()) {
            const auto atKey = inSection->second.find(key);
            if (atKey != inSection->second.end()) {
                value = atKey->second;
                found = true;
            }
        }
    }
    if (!found) return py::none();
    if (value.Type == Ini::vtNumber) return py::float_(Decimal(value.Number));
    return py::str(DisplayText(value.Text));
}

}  // namespace

PYBIND11_MODULE(_kelmora, module) {
    module.doc() = "The compiled half of the kelmora package; use kelmora, not this module.";
    module.attr("version") = KELMORA_VERSION;
    module.attr("max_jobs") = kMaxSeriesThreads;
    py::list quantities;
    for (const TQuantityName& quantity : kQuantityNames)
        quantities.append(py::make_tuple(quantity.Name, quantity.Label, quantity.Count, quantity.ForRun));
    module.attr("quantities") = quantities;
    module.def(
        "quantity_name", [](const std::string& label) { return QuantityName(label); }, py::arg("label"),
        "The plain name of a value's label.");
    // The model's own failures carry a message, not a std::exception.
    py::register_exception_translator([](std::exception_ptr pointer) {
        try {
            if (pointer) std::rethrow_exception(pointer);
        } catch (const TException& failure) {
            PyErr_SetString(PyExc_RuntimeError, DisplayText(failure.GetMessage()).c_str());
        }
    });
    module.def("scenario_value", &ScenarioValueCall, py::arg("folder"), py::arg("file"), py::arg("overrides"),
               py::arg("section"), py::arg("key"),
               "A key's value in the scenario with the overrides; None when absent.");
    module.def("check_scenario", &CheckScenarioCall, py::arg("folder"), py::arg("file"), py::arg("overrides"),
               "Loads the scenario file in the folder with the overrides as a series would; the problems found.");
    module.def("save_scenario", &SaveScenarioCall, py::arg("folder"), py::arg("file"), py::arg("overrides"),
               py::arg("target"), "Writes the scenario with the overrides into the target folder.");
    module.def("run_series", &RunSeriesCall, py::arg("folder"), py::arg("file"), py::arg("overrides"), py::arg("runs"),
               py::arg("first_run"), py::arg("philox"), py::arg("seed"), py::arg("max_model_time"), py::arg("jobs"),
               py::arg("progress"), py::arg("events") = false, "Runs a series; what kelmora-batch would write of it.");
    module.def("run_sweep", &RunSweepCall, py::arg("folder"), py::arg("file"), py::arg("fixed"), py::arg("axes"),
               py::arg("runs"), py::arg("first_run"), py::arg("seed"), py::arg("max_model_time"), py::arg("jobs"),
               py::arg("progress"), "Runs a sweep; what kelmora-batch would write of it.");
}

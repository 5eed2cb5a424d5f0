// SPDX-License-Identifier: GPL-3.0-or-later
#include "python/ScenarioCheck.h"

#include <exception>
#include <optional>

#include "core/Dispatcher.h"
#include "core/Encoding.h"
#include "core/Run.h"
#include "scenario/Loader.h"
#include "scenario/OverrideCheck.h"

namespace {

// Loads the scenario on a dispatcher that is torn down at once: the
// failure, or nothing.
std::optional<TScenarioProblem> TrialLoad(const TScenarioFile& scenario, unsigned maxModelTime = 0) {
    try {
        TWarDispatcher dispatcher;
        LoadScenario(dispatcher, scenario, nullptr, maxModelTime);
    } catch (const TException& failure) {
        const TErrorPlace& place = failure.GetPlace();
        return TScenarioProblem{DisplayText(failure.GetMessage()),
                                DisplayText(failure.GetDetail()),
                                DisplayText(place.File.empty() ? scenario.Name : place.File),
                                place.Line,
                                DisplayText(place.Section),
                                DisplayText(place.Key),
                                ""};
    } catch (const std::exception& failure) {
        return TScenarioProblem{DisplayText(failure.what()), "", scenario.Name, 0, "", "", ""};
    }
    return std::nullopt;
}

// The override a message of the override check names: "SECTION.KEY=VALUE:
// ..." names one exactly; "SECTION.KEY: ..." names the key, whose last
// override wins as it does in the scenario.
const TScenarioOverride* NamedOverride(const std::string& message, const TScenarioOverrides& overrides) {
    const auto begins = [&message](const std::string& text) { return message.rfind(text, 0) == 0; };
    const TScenarioOverride* named = nullptr;
    for (const TScenarioOverride& item : overrides.Items()) {
        if (begins(item.Text() + ": ")) return &item;
        if (begins(item.Section + "." + item.Key + ": ")) named = &item;
    }
    return named;
}

void NoteOverride(TScenarioProblem& problem, const TScenarioOverride& item) {
    problem.Section = DisplayText(item.Section);
    problem.Key = DisplayText(item.Key);
    problem.Value = DisplayText(item.Value);
}

}  // namespace

TScenarioOverrides ParseOverrides(const std::vector<std::string>& texts, std::vector<TScenarioProblem>& problems) {
    TScenarioOverrides overrides;
    for (const std::string& text : texts) {
        TScenarioOverride item;
        std::string error;
        if (ParseOverride(text, item, error))
            overrides.Add(std::move(item));
        else
            problems.push_back(TScenarioProblem{DisplayText(error), "", "", 0, "", "", DisplayText(text)});
    }
    return overrides;
}

std::vector<TScenarioProblem> CheckScenario(const TScenarioFile& scenario, const TScenarioOverrides& overrides) {
    // The trial loads draw and add values: they do so in a run of their own.
    TRun trial;
    const TRunScope scope(trial);
    if (std::optional<TScenarioProblem> problem = TrialLoad(scenario)) return {*problem};
    std::vector<TScenarioProblem> problems;
    if (overrides.Empty()) return problems;
    for (const std::string& message : CheckOverrides(scenario, overrides)) {
        TScenarioProblem problem{DisplayText(message), "", scenario.Name, 0, "", "", ""};
        if (const TScenarioOverride* item = NamedOverride(message, overrides)) NoteOverride(problem, *item);
        problems.push_back(std::move(problem));
    }
    return problems;
}

std::vector<TScenarioProblem> CheckVariants(const TScenarioFile& scenario, const std::vector<TSweepVariant>& variants,
                                            unsigned maxModelTime) {
    // The trial loads draw and add values: they do so in a run of their own.
    TRun trial;
    const TRunScope scope(trial);
    if (std::optional<TScenarioProblem> problem = TrialLoad(scenario, maxModelTime)) return {*problem};
    std::vector<TScenarioProblem> problems;
    for (const std::string& message : CheckSweepVariants(scenario, variants, maxModelTime)) {
        TScenarioProblem problem{DisplayText(message), "", scenario.Name, 0, "", "", ""};
        // The first variant whose override the message names.
        for (const TSweepVariant& variant : variants)
            if (const TScenarioOverride* item = NamedOverride(message, variant.Overrides)) {
                NoteOverride(problem, *item);
                break;
            }
        problems.push_back(std::move(problem));
    }
    return problems;
}

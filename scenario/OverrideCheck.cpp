// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/OverrideCheck.h"

#include <optional>
#include <set>
#include <utility>

#include "core/Dispatcher.h"
#include "core/KeyReads.h"
#include "core/Random.h"
#include "scenario/Loader.h"

namespace {

using TKeyRef = std::pair<std::string, std::string>;

class TReadKeys : public IKeyReadRecorder {
public:
    void SectionKeyRead(const std::string& section, const std::string& key) override { Sections.emplace(section, key); }
    void SetKeyRead(const std::string& setName, const std::string& key) override { Sets.emplace(setName, key); }

    std::set<TKeyRef> Sections;
    std::set<TKeyRef> Sets;
};

// Loads the scenario on a dispatcher that is torn down at once; the
// failure's message, or empty. The constructors draw from the generator
// (first launch times), so its state is put back.
std::string TrialLoad(const TScenarioFile& scenario, const TScenarioOverrides* overrides, TReadKeys* reads,
                      unsigned maxModelTime) {
    const auto state = GetRandomState();
    std::string error;
    try {
        std::optional<TKeyReadRecording> recording;
        if (reads) recording.emplace(*reads);
        TWarDispatcher dispatcher;
        LoadScenario(dispatcher, scenario, overrides, maxModelTime);
    } catch (const TException& failure) {
        error = failure.GetMessage();
    }
    SetRandomState(state);
    return error;
}

// The overrides one by one on the file's data: an absent section or a value
// of the wrong kind. The data is left with every override that applies.
std::vector<std::string> ApplyOneByOne(const TScenarioOverrides& overrides, Ini::TIniData& data) {
    std::vector<std::string> errors;
    for (const TScenarioOverride& item : overrides.Items()) {
        TScenarioOverrides single;
        single.Add(item);
        try {
            single.ApplyTo(data);
        } catch (const TBadOverride& failure) {
            errors.push_back(failure.GetMessage());
        }
    }
    return errors;
}

// The load failed with the overrides: blame the ones that make it fail on
// their own, or all of them together.
std::vector<std::string> BlameLoadFailure(const TScenarioFile& scenario, const TScenarioOverrides& overrides,
                                          const std::string& error, unsigned maxModelTime) {
    const std::string plain = TrialLoad(scenario, nullptr, nullptr, maxModelTime);
    if (!plain.empty()) return {"the scenario cannot be loaded even without overrides: " + plain};
    std::vector<std::string> errors;
    for (const TScenarioOverride& item : overrides.Items()) {
        TScenarioOverrides single;
        single.Add(item);
        const std::string alone = TrialLoad(scenario, &single, nullptr, maxModelTime);
        if (!alone.empty()) errors.push_back(item.Section + "." + item.Key + "=" + item.Value + ": " + alone);
    }
    if (errors.empty()) errors.push_back("the overrides together make the scenario fail to load: " + error);
    return errors;
}

// The name of the set a "tth" section builds, or empty for other sections.
std::string SetNameOf(const Ini::TIniSection& section) {
    const auto type = section.find("section_type");
    const auto name = section.find("name");
    if (type == section.end() || type->second.Type != Ini::vtString || type->second.Text != "tth") return "";
    if (name == section.end() || name->second.Type != Ini::vtString) return "";
    return name->second.Text;
}

bool IsKnownKey(const TScenarioOverride& item, const Ini::TIniData& fileData, const Ini::TIniData& overridden,
                const TReadKeys& reads) {
    const Ini::TIniSection& inFile = fileData.at(item.Section);
    const auto given = inFile.find(item.Key);
    if (given != inFile.end() && given->second.Type != Ini::vtNone) return true;
    if (reads.Sections.count({item.Section, item.Key})) return true;
    const std::string setName = SetNameOf(overridden.at(item.Section));
    return !setName.empty() && reads.Sets.count({setName, item.Key});
}

}  // namespace

std::vector<std::string> CheckOverrides(const TScenarioFile& scenario, const TScenarioOverrides& overrides,
                                        unsigned maxModelTime) {
    Ini::TIniFile file;
    try {
        file.Read(scenario);
    } catch (const TException& failure) {
        return {"the scenario cannot be read: " + failure.GetMessage()};
    }
    Ini::TIniData overridden = file.Data();
    std::vector<std::string> errors = ApplyOneByOne(overrides, overridden);
    if (!errors.empty()) return errors;

    TReadKeys reads;
    const std::string error = TrialLoad(scenario, &overrides, &reads, maxModelTime);
    if (!error.empty()) return BlameLoadFailure(scenario, overrides, error, maxModelTime);

    for (const TScenarioOverride& item : overrides.Items())
        if (!IsKnownKey(item, file.Data(), overridden, reads))
            errors.push_back(item.Section + "." + item.Key + ": unknown key: section [" + item.Section +
                             "] does not give it and the scenario's objects do not read it");
    return errors;
}

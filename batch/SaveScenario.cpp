// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/SaveScenario.h"

#include <iostream>

#include "batch/Exit.h"
#include "core/Encoding.h"
#include "scenario/IniDocument.h"
#include "scenario/OverrideCheck.h"

int SaveScenario(const TCommandLineOptions& options, const TScenarioOverrides* overrides) {
    const TScenarioFile scenario = ScenarioOf(options);
    // A variant that would not run is not worth a folder: the same trial
    // load as before a series, also without overrides.
    if (!overrides) {
        const std::vector<std::string> errors = CheckOverrides(scenario, TScenarioOverrides(), options.MaxModelTime);
        for (const std::string& error : errors) Fail("--save-scenario: " + DisplayText(error));
        if (!errors.empty()) return kExitUsage;
    }
    Ini::TIniDocument document;
    try {
        document.Read(scenario);
        if (overrides) Ini::ApplyOverrides(document, *overrides);
    } catch (const TException& failure) {
        return Fail("--save-scenario: " + DisplayText(WithPlace(failure.GetMessage(), failure.GetPlace())));
    }
    try {
        document.SaveAs(options.SaveScenario);
    } catch (const Ini::TDocumentError& failure) {
        // Refusals come before anything is written; a failure to write
        // names its file.
        const std::string message = DisplayText(failure.GetMessage());
        const bool refused =
            message.find("cannot write") == std::string::npos && message.find("cannot make") == std::string::npos;
        Fail("--save-scenario: " + message);
        return refused ? kExitUsage : kExitRunFailed;
    }
    // What was written reads as the scenario with the overrides reads.
    Ini::TIniFile written;
    Ini::TIniFile expected;
    try {
        written.Read(TScenarioFile(options.SaveScenario, document.MainName()));
        expected.Read(scenario);
        if (overrides) overrides->ApplyTo(expected.Data());
    } catch (const TException& failure) {
        return FailWrite("--save-scenario: the saved scenario cannot be read: " + DisplayText(failure.GetMessage()));
    }
    const auto sameValues = [](const Ini::TIniData& a, const Ini::TIniData& b) {
        if (a.size() != b.size()) return false;
        for (auto sa = a.begin(), sb = b.begin(); sa != a.end(); ++sa, ++sb) {
            if (sa->first != sb->first || sa->second.size() != sb->second.size()) return false;
            for (auto ka = sa->second.begin(), kb = sb->second.begin(); ka != sa->second.end(); ++ka, ++kb)
                if (ka->first != kb->first || ka->second.Type != kb->second.Type ||
                    ka->second.Text != kb->second.Text || !(ka->second.Number == kb->second.Number))
                    return false;
        }
        return true;
    };
    if (!sameValues(written.Data(), expected.Data()))
        return FailWrite("--save-scenario: the scenario saved in '" + options.SaveScenario +
                         "' does not read as the scenario with the overrides");
    return kExitClean;
}

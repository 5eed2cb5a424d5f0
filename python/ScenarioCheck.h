// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "scenario/Overrides.h"
#include "series/SweepRunner.h"

// Why a scenario, an override or a swept value cannot be used: the model's
// own message and, as far as known, where it was met. Value is the
// override's value when an override is refused.
struct TScenarioProblem {
    std::string Message;
    std::string Detail;  // the explanation on the line after the message, if any
    std::string File;
    int Line = 0;
    std::string Section;
    std::string Key;
    std::string Value;
};

// The overrides of "SECTION.KEY=VALUE" texts; the texts that do not read as
// one are problems.
TScenarioOverrides ParseOverrides(const std::vector<std::string>& texts, std::vector<TScenarioProblem>& problems);

// Loads the scenario without overrides, then with them, as a series would;
// every problem, empty when a series can run. Files are named as the
// scenario spells them, relative to its folder. Nothing of the calling
// thread's run is touched.
std::vector<TScenarioProblem> CheckScenario(const TScenarioFile& scenario, const TScenarioOverrides& overrides);

// The same for every variant of a sweep.
// maxModelTime (milliseconds) is the sweep's limit of model time over the
// scenario's own; 0 keeps the scenario's.
std::vector<TScenarioProblem> CheckVariants(const TScenarioFile& scenario, const std::vector<TSweepVariant>& variants,
                                            unsigned maxModelTime = 0);

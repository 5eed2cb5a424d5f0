// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/Options.h"
#include "scenario/Overrides.h"

// --save-scenario: writes the scenario of --dir with the overrides applied
// into the folder of the option (war.ini and every file it includes, each
// as it was but for the overridden values), without running it. Refused
// (usage status) before anything is written when the scenario with the
// overrides does not load, or when the folder is the scenario's own or
// would take one of its files; a file that cannot be written fails with
// the run-failed status. Returns the exit status.
int SaveScenario(const TCommandLineOptions& options, const TScenarioOverrides* overrides);

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "batch/Options.h"
#include "core/WarStatistics.h"
#include "series/RunRecord.h"
#include "study/StudyStore.h"

// What the options ask of a study, as a store keeps it.
TStudyRequest StudyRequestOf(const TCommandLineOptions& options);

// The options that made a stored study: its scenario, changes, generator,
// first run and runs; the outputs and threads stay those given.
void TakeStudyOptions(TCommandLineOptions& options, const TStoredStudy& study);

// One line per study of the store, beginning with its id.
int ListStudies(const TCommandLineOptions& options);

#pragma once

#include "batch/Options.h"

// kelmora-batch --sweep: the series once per variant, on the counter-based
// generator, then the first variant's report, the comparison of the
// variants and the files asked for. Called in the scenario's folder, with
// the file names made absolute; returns the exit status.
int RunSweep(const TBatchOptions& options);

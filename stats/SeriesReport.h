#pragma once

#include <string>

#include "core/SeriesResults.h"

// The per-run table as CSV (RFC 4180: comma-separated, CRLF line ends,
// fields with commas, quotes or line breaks quoted), in UTF-8 with a header
// row: run, start_state, the three run values, error, repeat_of (the earlier
// run this one repeats, empty when none), then one column per object and
// label named "object/label". The start state is the classic generator's
// state, or "seed:run" for the counter-based one.
std::string FormatSeriesCsv(const TSeriesResults& series);

// Writes FormatSeriesCsv as the whole file, replaced only once complete;
// false, with the reason in *error when given, when it cannot be written.
bool WriteSeriesCsv(const std::string& path, const TSeriesResults& series, std::string* error = nullptr);

// The 95 % intervals of the series in plain UTF-8 lines, for a terminal,
// over the runs that repeat no earlier run. It is deliberately not in the
// statistics report's format.
std::string FormatConfidenceSummary(const TSeriesResults& series);

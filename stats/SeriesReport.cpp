#include "stats/SeriesReport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "core/AtomicFile.h"
#include "core/Encoding.h"
#include "stats/Confidence.h"

namespace {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// The shortest text that reads back as the same float.
std::string Number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Fixed(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

}  // namespace

namespace {
// Columns in the byte order of object and label, as in the report, so that
// the table does not depend on which object reported first.
std::vector<std::size_t> ColumnOrder(const TSeriesResults& series) {
    std::vector<std::size_t> order(series.Columns().size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return series.Columns()[a] < series.Columns()[b]; });
    return order;
}
}  // namespace

std::string FormatSeriesCsvHeader(const TSeriesResults& series) {
    std::string csv = "run,start_state," + CsvField(kDestroyedTargetsLabel) + "," + CsvField(kBreakthroughLabel) +
                      "," + CsvField(kDurationLabel) + ",error,repeat_of";
    for (std::size_t column : ColumnOrder(series)) {
        const auto& [object, label] = series.Columns()[column];
        csv += "," + CsvField(DisplayText(object) + "/" + label);
    }
    return csv + "\r\n";
}

std::string FormatSeriesCsvRows(const TSeriesResults& series, std::size_t from) {
    const std::vector<std::size_t> order = ColumnOrder(series);
    std::string csv;
    for (std::size_t i = from; i < series.Runs().size(); ++i) {
        const TRunResult& run = series.Runs()[i];
        csv += std::to_string(series.FirstRunNumber() + static_cast<int>(i)) + "," + FormatRandomStart(run.Start) +
               "," + Number(run.DestroyedTargets) + "," + Number(run.Breakthrough) + "," + Number(run.Duration) +
               "," + (run.Failed ? "1" : "0") + "," + (run.RepeatOf > 0 ? std::to_string(run.RepeatOf) : std::string());
        for (std::size_t column : order) csv += "," + Number(series.Value(run, column));
        csv += "\r\n";
    }
    return csv;
}

std::string FormatSeriesCsv(const TSeriesResults& series) {
    return FormatSeriesCsvHeader(series) + FormatSeriesCsvRows(series, 0);
}

bool WriteSeriesCsv(const std::string& path, const TSeriesResults& series, std::string* error) {
    return WriteFileAtomically(path, FormatSeriesCsv(series), error);
}

std::string FormatConfidenceSummary(const TSeriesResults& series) {
    // A repeated run adds no information: the intervals are those of the
    // distinct runs, or they would look narrower than the series warrants.
    std::vector<double> destroyed, duration;
    int breakthroughs = 0, failed = 0;
    for (const TRunResult& run : series.Runs()) {
        failed += run.Failed ? 1 : 0;
        if (run.RepeatOf > 0) continue;
        destroyed.push_back(run.DestroyedTargets);
        duration.push_back(run.Duration);
        breakthroughs += run.Breakthrough > 0.5f ? 1 : 0;
    }
    const TRepeatSummary repeats = series.Repeats();
    const int runs = repeats.Distinct;
    std::string text = "-- 95 % confidence intervals (not part of the statistics report) --\n";
    text += "Runs: " + std::to_string(repeats.Runs);
    if (repeats.Any()) text += ", of which " + std::to_string(repeats.Distinct) + " distinct";
    text += ", ended by an error: " + std::to_string(failed) + "\n";
    if (repeats.Any())
        text += "Run " + std::to_string(repeats.FirstRepeat) + " repeats run " + std::to_string(repeats.RepeatOf) +
                " (a cycle of " + std::to_string(repeats.Cycle()) + (repeats.Cycle() == 1 ? " run" : " runs") +
                "): the intervals are over the distinct runs only; --rng philox does not repeat\n";
    if (runs == 0) return text;
    const auto meanLine = [](const char* label, const std::vector<double>& values) {
        const TMeanEstimate e = EstimateMean(values);
        std::string line = std::string(label) + ": " + Fixed(e.Mean);
        // Both quantities are counts or durations: never below zero.
        const TInterval interval = ClampInterval(e.Interval, 0, std::numeric_limits<double>::infinity());
        if (e.HasInterval)
            line += " [" + Fixed(interval.Low) + "; " + Fixed(interval.High) + "] (Student t, s = " +
                    Fixed(e.StdDev) + ")";
        else
            line += " (one run: no interval)";
        return line + "\n";
    };
    text += meanLine(kDestroyedTargetsLabel, destroyed);
    const TInterval wilson = WilsonInterval(breakthroughs, runs);
    text += std::string(kBreakthroughLabel) + ": " + Fixed(double(breakthroughs) / runs);
    if (runs > 1)
        text += " [" + Fixed(wilson.Low) + "; " + Fixed(wilson.High) + "] (Wilson)\n";
    else
        text += " (one run: no interval)\n";
    text += meanLine(kDurationLabel, duration);
    return text;
}

#include "stats/SeriesReport.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <set>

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

std::string FormatSeriesCsv(const TSeriesResults& series) { return FormatSeriesCsv({&series}, {}, false); }

std::string FormatSeriesCsv(const std::vector<const TSeriesResults*>& variants,
                            const std::vector<std::string>& comments, bool variantColumn) {
    // Columns in the byte order of object and label, as in the report, so
    // that the table does not depend on which object reported first; the
    // variants of a sweep may differ in their objects, so all are taken.
    std::set<TSeriesResults::TColumn> columns;
    for (const TSeriesResults* series : variants) columns.insert(series->Columns().begin(), series->Columns().end());

    std::string csv;
    for (const std::string& comment : comments) csv += "# " + comment + "\r\n";
    csv += variantColumn ? "variant,run,start_state," : "run,start_state,";
    csv += CsvField(kDestroyedTargetsLabel) + "," + CsvField(kBreakthroughLabel) + "," + CsvField(kDurationLabel) +
           ",error";
    for (const auto& [object, label] : columns) csv += "," + CsvField(DisplayText(object) + "/" + label);
    csv += "\r\n";
    for (std::size_t variant = 0; variant < variants.size(); ++variant) {
        const TSeriesResults& series = *variants[variant];
        // Where each of the table's columns is in this series, if anywhere.
        std::vector<std::optional<std::size_t>> place;
        for (const TSeriesResults::TColumn& column : columns) {
            const auto found = std::find(series.Columns().begin(), series.Columns().end(), column);
            place.push_back(found == series.Columns().end()
                                ? std::nullopt
                                : std::optional<std::size_t>(found - series.Columns().begin()));
        }
        const std::string prefix = variantColumn ? std::to_string(variant + 1) + "," : "";
        int number = series.FirstRunNumber() - 1;
        for (const TRunResult& run : series.Runs()) {
            csv += prefix + std::to_string(++number) + "," + FormatRandomStart(run.Start) + "," +
                   Number(run.DestroyedTargets) + "," + Number(run.Breakthrough) + "," + Number(run.Duration) + "," +
                   (run.Failed ? "1" : "0");
            for (const auto& column : place) csv += "," + (column ? Number(series.Value(run, *column)) : "0");
            csv += "\r\n";
        }
    }
    return csv;
}

bool WriteSeriesCsv(const std::string& path, const TSeriesResults& series, std::string* error) {
    return WriteFileAtomically(path, FormatSeriesCsv(series), error);
}

bool WriteSeriesCsv(const std::string& path, const std::vector<const TSeriesResults*>& variants,
                    const std::vector<std::string>& comments, bool variantColumn, std::string* error) {
    return WriteFileAtomically(path, FormatSeriesCsv(variants, comments, variantColumn), error);
}

std::string FormatConfidenceSummary(const TSeriesResults& series) {
    std::vector<double> destroyed, duration;
    int breakthroughs = 0, failed = 0;
    for (const TRunResult& run : series.Runs()) {
        destroyed.push_back(run.DestroyedTargets);
        duration.push_back(run.Duration);
        breakthroughs += run.Breakthrough > 0.5f ? 1 : 0;
        failed += run.Failed ? 1 : 0;
    }
    const int runs = static_cast<int>(series.Runs().size());
    std::string text = "-- 95 % confidence intervals (not part of the statistics report) --\n";
    text += "Runs: " + std::to_string(runs) + ", ended by an error: " + std::to_string(failed) + "\n";
    if (runs == 0) return text;
    const auto meanLine = [](const char* label, const std::vector<double>& values) {
        const TMeanEstimate e = EstimateMean(values);
        std::string line = std::string(label) + ": " + Fixed(e.Mean);
        if (e.HasInterval)
            line += " [" + Fixed(e.Interval.Low) + "; " + Fixed(e.Interval.High) + "] (Student t, s = " +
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

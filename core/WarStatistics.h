#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "core/SeriesResults.h"

// One value as a producer added it: to the run as a whole, or to an object.
struct TAddedValue {
    bool ForObject = false;
    std::string Object;
    std::string Label;
    float Value = 0.0f;
};

// The statistics record of one series: run-level values and per-object
// values, summed over the runs and divided by the run count at the end.
// Keys are ordered by plain byte comparison, the order of the statistics
// tree and of the report.
class TWarStatistics {
public:
    using TValues = std::map<std::string, float>;
    using TObjectValues = std::map<std::string, TValues>;

    // The new record becomes WarStatistics.
    TWarStatistics();
    // Clears WarStatistics if it still names this record.
    ~TWarStatistics();
    TWarStatistics(const TWarStatistics&) = delete;
    TWarStatistics& operator=(const TWarStatistics&) = delete;

    void Add(const std::string& label, float value);
    void AddForObject(const std::string& objectName, const std::string& label, float value);
    // Every value becomes its mean per run; the run count is added under
    // "Количество испытаний".
    void Finish(int runCount);

    // From now on every value added is also noted, in the order added. A
    // run's notes added to another record in that order (AddAll) give the
    // sums that adding the values there directly would have given; summing
    // them first would not, since float addition is not associative.
    void NoteAdditions() { noting = true; }
    std::vector<TAddedValue> TakeAdditions() { return std::move(additions); }
    void AddAll(const std::vector<TAddedValue>& values);

    const TValues& RunValues() const { return runValues; }
    const TObjectValues& ObjectValues() const { return objectValues; }

    // Per-run results beside the sums: the front ends open a run before its
    // worker starts and close it after the worker has ended.
    TSeriesResults& Series() { return series; }
    const TSeriesResults& Series() const { return series; }

private:
    TValues runValues;
    TObjectValues objectValues;
    TSeriesResults series;
    bool noting = false;
    std::vector<TAddedValue> additions;
};

// The record being collected, or null. Producers (on the worker thread) read
// it once per value and add nothing when it is null; the user interface
// detaches a record by setting it to null before it stops a run.
extern std::atomic<TWarStatistics*> WarStatistics;

// Adds an object's value to the current record, if there is one.
void AddObjectStatistic(const std::string& objectName, const std::string& label, float value);

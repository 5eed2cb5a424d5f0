// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <vector>

#include "series/RunReplay.h"

class QComboBox;
class QLabel;
class QTableWidget;
class TSeriesResults;
struct THistogramBin;
struct TRunResult;

// A window that can show a run of a series again on the map. A run table
// hands a double-clicked run to the nearest replayer among its parents.
class IRunReplayer {
public:
    // False when the run cannot be shown now (the window says why).
    virtual bool ReplayRun(const TRunIdentity& run) = 0;

protected:
    ~IRunReplayer() = default;
};

// One series of a run table: its runs, and for a variant of a sweep its
// name and the overrides it ran with. The results must outlive the table.
struct TRunTableSeries {
    const TSeriesResults* Series = nullptr;
    QString Variant;  // empty for a lone series
    TScenarioOverrides Overrides;
    // The scenario the series read, so that its runs replay from it even
    // after another folder was opened; none: the window's.
    std::optional<TScenarioFile> Scenario{};
};

// Every run behind the figures of a series, or of the variants of a sweep,
// one row each: its variant, its number, where its draws started, its three
// values, whether it failed, the run it repeats. Sorted by any column;
// filtered to the runs in which the raid broke through, those in which it
// did not, the failed ones or the repeats, and to one variant. A double
// click on a row replays the run on the map, with its variant's overrides.
class TRunTable : public QWidget {
    Q_OBJECT
public:
    enum TColumn {
        kRunColumn,
        kStartColumn,
        kDestroyedColumn,
        kBreakthroughColumn,
        kDurationColumn,
        kFailedColumn,
        kRepeatColumn,
        kVariantColumn,  // shown first, and only for a sweep
        kColumnCount
    };
    enum TFilter { kAllRuns, kBreakthroughRuns, kHeldRuns, kFailedRuns, kRepeatedRuns };

    // The results must outlive the table.
    explicit TRunTable(const TSeriesResults& series, QWidget* parent = nullptr);
    // The variants of a sweep, in order.
    explicit TRunTable(std::vector<TRunTableSeries> variants, QWidget* parent = nullptr);

    void SetFilter(TFilter filter);
    // The overrides every run of the table ran with (a batch's changes), for
    // its replay.
    void SetRunOverrides(const TScenarioOverrides& overrides);
    // The scenario every run of the table replays from.
    void SetRunScenario(const TScenarioFile& scenario);
    // Shows the runs of one variant (0 to the count - 1) or, with -1, of all.
    void SetVariantFilter(int variant);
    // Selects the runs a bar of a histogram of the column counts: completed
    // runs that repeat no other, with the value in the bar (the last bar
    // includes its upper bound). Shows every run first, so that none of them
    // is hidden.
    void SelectBin(TColumn column, const THistogramBin& bin, bool lastBin);
    // The run shown in a row as it is now sorted and filtered.
    TRunIdentity RunOfRow(int row) const;
    // The runs selected, in the order of the rows.
    std::vector<int> SelectedRuns() const;
    // Asks the nearest replayer among the parents to replay the run.
    bool Replay(int row);

    QComboBox* Filter;
    QComboBox* VariantFilter;  // hidden for a lone series
    QTableWidget* Table;
    QLabel* Hint;

private:
    // Where a row's run is: its series and its index there.
    struct TPlace {
        std::size_t Part = 0;
        std::size_t Index = 0;
    };

    void CreateControls();
    void Fill();
    void ApplyFilters();
    TPlace PlaceOfRow(int row) const;
    const TRunResult& RunAt(TPlace place) const;
    bool Passes(TPlace place, TFilter filter) const;

    std::vector<TRunTableSeries> parts;
};

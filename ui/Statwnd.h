// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/ChartExport.h"

class QChartView;
class QScrollArea;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TRunTable;
class TSeriesResults;
class TWarStatistics;

// One bar of a histogram: the values v with Low <= v < High (the last bar
// also holds High) and how many runs gave them.
struct THistogramBin {
    double Low = 0;
    double High = 0;
    int Count = 0;
};

// Bins for the values of a series. Counts (integral) get one bar per whole
// number while they fit in maxBins bars, else bars of a whole-number width;
// measures get about 1 + log2(n) bars of equal width. Empty for no values.
std::vector<THistogramBin> MakeHistogram(const std::vector<double>& values, bool integral, int maxBins = 12);

// The step of a count axis from zero to highest: a round number (1, 2 or 5
// times a power of ten) that needs at most about four steps.
int CountAxisStep(int highest);

// A save dialog that appends the suffix to a name typed without one while
// its first filter is chosen, and leaves the name alone under the others.
void UseSuffixOfFirstFilter(QFileDialog& dialog, const QStringList& filters, const QString& suffix);

// The file name chosen in such a save dialog, or empty when the user
// cancelled.
QString AskSaveFileName(QWidget* parent, const QString& title, const QStringList& filters, const QString& suffix);

// A window that keeps the report of the results last shown, so that it can
// be saved after the statistics window has closed. The statistics window
// hands its report to the nearest keeper among its parents.
class IReportKeeper {
public:
    virtual void KeepReport(std::string reportBytes) = 0;

protected:
    ~IReportKeeper() = default;
};
// Which generator produced the runs of a series and from where, for a
// reader who wants to repeat or continue it; empty for a series without runs.
QString GeneratorText(const TSeriesResults& series);
// The note on runs that repeat earlier ones (the first of them, the cycle,
// the distinct runs), empty when no run repeats another.
QString RepeatNoteText(const TSeriesResults& series);

// The results of a finished series: the tree of the record (the run values,
// then each object with its values), the report file, and beside them the
// distributions over the runs of the series with the per-run table as CSV.
// The window can be resized; each chart opens in a window of its own,
// saves as PNG or SVG at a chosen size and resolution, and copies to the
// clipboard from its context menu.
// Reads the current record WarStatistics, which must exist, and changes
// nothing in it. "Закрыть", Escape and the close box end the dialog.
class TStatWindow : public QDialog {
    Q_OBJECT
public:
    explicit TStatWindow(QWidget* parent = nullptr);

    // Asks for a file name, then SaveTo.
    void SaveClick();
    // Writes the report and tells the user how it went; false when the file
    // could not be opened (nothing is written then).
    bool SaveTo(const QString& path);
    // The same for the per-run table.
    void SaveCsvClick();
    bool SaveCsvTo(const QString& path);

    // Saves a chart drawn afresh at the size with its axis titles: SVG for a
    // name ending in .svg, else PNG.
    bool SaveChartTo(QChartView* view, const QString& path, const TChartExport& size = TChartExport());
    // The chart as a picture of the size, as the clipboard gets it.
    QImage ChartImage(QChartView* view, const TChartExport& size);

    // The record is that of a series cut short after done of asked runs:
    // says so above the pages and in the title.
    void MarkInterrupted(int done, int asked);

    static constexpr int kDefaultWidth = 760;
    static constexpr int kDefaultHeight = 560;

    QTabWidget* Pages;
    QLabel* InterruptedLabel;  // hidden unless the series was cut short
    QGroupBox* GroupBox1;      // "Статистика": the frame of TreeView
    QTreeWidget* TreeView;
    QPushButton* Save;
    QPushButton* Close;
    // The distributions page; the charts are null for a record without
    // per-run results.
    QWidget* DistributionsPage;
    QChartView* DestroyedChart = nullptr;
    QChartView* DurationChart = nullptr;
    QChartView* BreakthroughChart = nullptr;
    QLabel* RunsLabel;
    QPushButton* SaveCsv;
    // Holds the charts and the summary: it scrolls when the window is too
    // small for them.
    QScrollArea* ChartsArea = nullptr;
    // The runs page: every run behind the figures; null for a record
    // without per-run results.
    TRunTable* RunsTable = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void AddChartActions(QChartView* view, const std::function<QChartView*()>& rebuild, const QString& name);
    void SaveChartClick(QChartView* view, const QString& suffix);
    // How a chart of the window is built, to draw it afresh for export.
    TChartsBuilder BuilderOf(QChartView* view) const;
    QWidget* CreateTreePage();
    void CreateDistributionsPage();
    void ExpandSelected();
    // A click on a bar selects its runs on the runs page and shows it.
    void LinkBarsToRuns(QChartView* view, const std::vector<THistogramBin>& bins, int column);

    const TWarStatistics* statistics;
    std::map<const QChartView*, TChartsBuilder> chartBuilders;
};

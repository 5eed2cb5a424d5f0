// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "stats/SweepTable.h"
#include "ui/ChartExport.h"

class QChartView;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TRunTable;
struct TSweepResults;

// The comparison of the variants of a sweep, read from the table kelmora-batch
// writes with --sweep-csv. One page per quantity (aircraft destroyed,
// breakthrough probability, duration): a chart of each variant's estimate
// with its 95 % interval, a chart of each variant's paired difference from
// variant 1 with its interval, and a table saying whether each difference
// excludes zero. The two charts of a page export together, side by side, to
// PNG or SVG at a chosen size and resolution, and copy to the clipboard. A
// sweep run in the window adds a page of its runs (TRunTable): every run of
// every variant, a click on a variant's estimate shows its runs, and a
// double click replays a run on the map with its variant's overrides.
class TCompareWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kQuantities = 3;

    explicit TCompareWindow(QWidget* parent = nullptr);
    // Opens the table at once; a table that cannot be read leaves the window
    // empty with the reason shown in it (no message box).
    explicit TCompareWindow(const QString& path, QWidget* parent = nullptr);

    // Reads the table and shows it. False, with ErrorText() set and the view
    // as it was, when the file cannot be read or is not such a table.
    bool Open(const QString& path);
    // Open, telling the user in a message box when it fails.
    bool OpenAndReport(const QString& path);
    // Asks for a file, then OpenAndReport.
    void OpenClick();
    // Shows the comparison of a sweep run just now, under the title.
    void ShowComparison(std::vector<TSweepRow> rows, const QString& title);
    // Shows a sweep run in the window, whose per-run table can be saved too.
    void ShowSweep(std::shared_ptr<const TSweepResults> results);
    // The sweep shown, when it was run in the window; null for a table read
    // from a file.
    const TSweepResults* Sweep() const { return sweep.get(); }
    // Opens the dialog that starts a sweep; its result is shown here.
    void SweepClick();

    // Writes the charts of the page of that quantity (0 to 2), drawn afresh
    // at the size with their axis titles, as a picture. The file is written
    // under a temporary name and renamed when complete; false, with
    // ErrorText() set, when it could not be written.
    bool Export(int quantity, const QString& path, TPictureFormat format, const TChartExport& size);
    bool ExportPng(int quantity, const QString& path, const TChartExport& size = TChartExport());
    bool ExportSvg(int quantity, const QString& path, const TChartExport& size = TChartExport());
    // Asks for the size and a file name, exports and tells how it went.
    void SavePngClick(int quantity);
    void SaveSvgClick(int quantity);
    // "Копировать": the charts of the page on the clipboard at the size
    // last chosen.
    void CopyClick(int quantity);

    const std::vector<TSweepRow>& Rows() const { return rows; }
    const QString& ErrorText() const { return errorText; }

    // The parts of a quantity's page.
    struct TPage {
        QWidget* Charts = nullptr;  // both charts, as exported
        QChartView* MeanChart = nullptr;
        QChartView* DifferenceChart = nullptr;
        QLabel* Note = nullptr;
        QTableWidget* Table = nullptr;
        QPushButton* SavePng = nullptr;
        QPushButton* SaveSvg = nullptr;
        QPushButton* Copy = nullptr;
    };

    QPushButton* OpenButton;
    QPushButton* SweepButton;
    // The tables kelmora-batch writes with --csv (a sweep run here) and
    // --sweep-csv.
    QPushButton* SaveRunsCsvButton;
    QPushButton* SaveComparisonCsvButton;
    QLabel* FileLabel;
    QTabWidget* Pages;
    std::array<TPage, kQuantities> QuantityPages;
    // The runs of the sweep shown, when it was run in the window; else null.
    TRunTable* RunsTable = nullptr;

private:
    void CreateControls();
    QWidget* CreatePage(int quantity);
    void ShowRows();
    void FillPage(int quantity);
    bool CanExport(int quantity);
    // The two charts of the page, built afresh from the rows.
    TChartsBuilder PageCharts(int quantity) const;
    void SaveClick(int quantity, TPictureFormat format);
    QString AskSaveName(int quantity, const QString& filter, const QString& suffix);

    void EnableCsvButtons();
    void ShowRunsTable();
    void DropRunsTable();
    void LinkEstimatesToRuns(int quantity);

    std::vector<TSweepRow> rows;
    std::shared_ptr<const TSweepResults> sweep;
    QString errorText;
};

// Asks for a comparison table and shows it in a window of its own; a table
// that cannot be read is reported in a message box and no window stays.
void OpenComparisonWindow(QWidget* parent);

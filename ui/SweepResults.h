// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "core/WarStatistics.h"
#include "series/SweepRunner.h"
#include "stats/SweepTable.h"

class QWidget;

// A sweep run in the window, kept after its dialog has closed: the
// variants' records and their comparison, which save as the two tables
// kelmora-batch writes for the same sweep (--csv, --sweep-csv).
struct TSweepResults {
    // Settings.RunCount: the runs every variant holds.
    TSweepSettings Settings;
    // The runs of every variant asked for; more than the variants hold when
    // the sweep was stopped, whose complete rounds are kept (TRoundSweep).
    int AskedRuns = 0;
    // The sweep as kelmora-batch's --sweep gives it: "SECTION.KEY=V1,V2,...".
    std::vector<std::string> SweepTexts;
    // The changes every variant shares, as --set gives each.
    std::vector<std::string> OverrideTexts;
    std::vector<std::unique_ptr<TWarStatistics>> Records;  // in variant order
    std::vector<TSweepRow> Rows;
    QString Title;  // "SECTION.KEY = V1,V2,...", and "(прервано: k из N)"

    bool Interrupted() const { return Settings.RunCount < AskedRuns; }

    // The comment lines of the per-run table, as kelmora-batch heads it.
    std::vector<std::string> CsvComments() const;
    // The per-run table of every variant, and the comparison table. False,
    // with the reason in *error and the file untouched, when it cannot be
    // written.
    bool WriteRunsCsv(const std::string& path, std::string* error) const;
    bool WriteComparisonCsv(const std::string& path, std::string* error) const;
};

// Asks for a file name and saves the table, telling the user how it went.
// The per-run table needs the sweep's records; the comparison table only
// its rows (a table opened from a file saves as well).
void SaveSweepRunsClick(QWidget* parent, const TSweepResults& results);
void SaveComparisonClick(QWidget* parent, const std::vector<TSweepRow>& rows);

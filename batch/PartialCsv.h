// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "core/SeriesResults.h"

// The per-run table of a series still under way, written run by run as the
// runs are added in order: every finished run is on disk, flushed, should
// the job be killed. It lives beside the table under a name that says it is
// partial ("runs.csv.partial") and is removed once the whole table is
// written; a job that did not finish leaves it behind.
class TPartialCsv {
public:
    // Whether a table at the path gets a partial one: not when the path
    // names a device (/dev/null), which has no folder of its own to hold it.
    static bool Wanted(const std::string& csvPath);
    // Empty when the partial table may be created at the path (nothing is
    // there, or a stale regular file that is replaced); otherwise the
    // message refusing it: a link is never followed, nor a pipe opened.
    static std::string StaleRefusal(const std::string& partialPath);
    static std::string PathFor(const std::string& csvPath) { return csvPath + ".partial"; }

    ~TPartialCsv();
    // Creates the file anew (a stale one is removed first); false with Error() saying why. The
    // comments head it as they head the complete table, of which the file
    // is then a beginning.
    bool Open(const std::string& csvPath, const std::vector<std::string>& comments);
    // Writes the rows of the runs added since the last call; the whole file
    // again when the runs brought a new column (the header changes).
    bool Update(const TSeriesResults& series);
    // Closes the file and removes it (the complete table is in place).
    void Remove();
    // Closes the file and leaves it behind.
    void Keep();
    const std::string& Path() const { return PartialPath; }
    std::size_t RowsWritten() const { return Rows; }
    const std::string& Error() const { return ErrorText; }

private:
    bool Rewrite(const TSeriesResults& series);
    bool Fail(const std::string& what);

    std::FILE* File = nullptr;
    std::string PartialPath;
    std::string CommentLines;
    std::string ErrorText;
    std::size_t Rows = 0;
    std::size_t Columns = 0;
};

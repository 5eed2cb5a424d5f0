// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/PartialCsv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "stats/SeriesReport.h"

TPartialCsv::~TPartialCsv() { Keep(); }

std::string TPartialCsv::StaleRefusal(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
    return "cannot write '" + path +
           "': a link, pipe or device has the name of the series' partial table; remove it or choose another --csv";
}

namespace {
// A side file of a series, new: a stale regular file of that name (left by
// a killed series) is removed first, and anything else there (a link, a
// pipe, a device) is neither followed nor opened, so that nothing but a
// regular file of this process's own is ever written.
std::FILE* CreateFresh(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            errno = EEXIST;
            return nullptr;
        }
        if (unlink(path.c_str()) != 0 && errno != ENOENT) return nullptr;
    }
    return CreateNewFile(path);
}
}  // namespace

bool TPartialCsv::Wanted(const std::string& csvPath) {
    struct stat info {};
    return !csvPath.empty() && (stat(csvPath.c_str(), &info) != 0 || S_ISREG(info.st_mode));
}

bool TPartialCsv::Open(const std::string& csvPath, const std::vector<std::string>& comments) {
    Keep();
    PartialPath = PathFor(csvPath);
    CommentLines = FormatSeriesCsvComments(comments);
    File = CreateFresh(PartialPath);
    if (!File) return Fail("cannot write");
    Rows = 0;
    Columns = 0;
    return true;
}

bool TPartialCsv::Update(const TSeriesResults& series) {
    if (!File) return false;
    if (Rows == 0 || series.Columns().size() != Columns) return Rewrite(series);
    const std::string rows = FormatSeriesCsvRows(series, Rows);
    if (std::fwrite(rows.data(), 1, rows.size(), File) != rows.size() || std::fflush(File) != 0)
        return Fail("cannot write");
    Rows = series.Runs().size();
    return true;
}

// A new column changes the header and every row so far: the whole table is
// written beside the file and renamed over it, so that a kill meanwhile
// still leaves the rows written before.
bool TPartialCsv::Rewrite(const TSeriesResults& series) {
    const std::string next = PartialPath + ".new";
    const std::string table = CommentLines + FormatSeriesCsvHeader(series) + FormatSeriesCsvRows(series, 0);
    std::FILE* file = CreateFresh(next);
    if (!file) return Fail("cannot write");
    const bool written = std::fwrite(table.data(), 1, table.size(), file) == table.size() && std::fflush(file) == 0;
    if (!written || std::rename(next.c_str(), PartialPath.c_str()) != 0) {
        const int error = errno;
        std::fclose(file);
        std::remove(next.c_str());
        errno = error;
        return Fail("cannot write");
    }
    // The stream just renamed goes on at its end: the name is never opened
    // again, so nothing put there meanwhile is written through.
    std::fclose(File);
    File = file;
    Rows = series.Runs().size();
    Columns = series.Columns().size();
    return true;
}

void TPartialCsv::Remove() {
    Keep();
    if (!PartialPath.empty()) std::remove(PartialPath.c_str());
}

void TPartialCsv::Keep() {
    if (File) std::fclose(File);
    File = nullptr;
}

bool TPartialCsv::Fail(const std::string& what) {
    ErrorText = what + " '" + PartialPath + "': " + std::strerror(errno);
    return false;
}

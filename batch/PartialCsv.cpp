#include "batch/PartialCsv.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stats/SeriesReport.h"

TPartialCsv::~TPartialCsv() { Keep(); }

bool TPartialCsv::Open(const std::string& csvPath, const std::vector<std::string>& comments) {
    Keep();
    PartialPath = csvPath + ".partial";
    CommentLines = FormatSeriesCsvComments(comments);
    File = std::fopen(PartialPath.c_str(), "wb");
    if (!File) return Fail("cannot write");
    Rows = 0;
    Columns = 0;
    return true;
}

bool TPartialCsv::Update(const TSeriesResults& series) {
    if (!File) return false;
    if (Rows == 0 || series.Columns().size() != Columns) {
        // A new column: the header and every row so far change.
        if (std::fseek(File, 0, SEEK_SET) != 0 || std::fflush(File) != 0) return Fail("cannot rewrite");
        if (ftruncate(fileno(File), 0) != 0) return Fail("cannot rewrite");
        const std::string header = CommentLines + FormatSeriesCsvHeader(series);
        if (std::fwrite(header.data(), 1, header.size(), File) != header.size()) return Fail("cannot write");
        Rows = 0;
        Columns = series.Columns().size();
    }
    const std::string rows = FormatSeriesCsvRows(series, Rows);
    if (std::fwrite(rows.data(), 1, rows.size(), File) != rows.size() || std::fflush(File) != 0)
        return Fail("cannot write");
    Rows = series.Runs().size();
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

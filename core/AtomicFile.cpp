// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Names that no other writer of this process picks; a name taken by
// something else on disk is skipped ("x" opens only new files).
std::string NextTemporaryName(const std::string& target, int attempt) {
    static std::atomic<unsigned> counter{0};
    return target + ".tmp" + std::to_string(counter++) + "-" + std::to_string(attempt);
}

}  // namespace

std::FILE* CreateNewFile(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
    }
    return file;
}

TAtomicFile::~TAtomicFile() { Abandon(); }

bool TAtomicFile::Fail(const std::string& what, int error) {
    ErrorText = what + " '" + Target + "'";
    if (error != 0) ErrorText += ": " + std::string(std::strerror(error));
    return false;
}

bool TAtomicFile::Open(const std::string& path) {
    Abandon();
    Target = path;
    ErrorText.clear();
    std::error_code ignored;
    const fs::file_status status = fs::status(path, ignored);
    if (fs::is_directory(status)) return Fail("cannot write", EISDIR);
    // A file replaced keeps its permissions (a report kept private stays
    // so); a new one gets the usual ones.
    struct stat info {};
    KeptMode = stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<int>(info.st_mode & 07777) : -1;
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        errno = 0;
        File = std::fopen(path.c_str(), "wb");
        return File != nullptr || Fail("cannot write", errno);
    }
    for (int attempt = 0; attempt < 100 && !File; ++attempt) {
        Temporary = NextTemporaryName(path, attempt);
        errno = 0;
        File = CreateNewFile(Temporary);
        if (!File && errno != EEXIST) break;
    }
    if (!File) {
        const int error = errno;
        Temporary.clear();
        return Fail("cannot write", error);
    }
    return true;
}

bool TAtomicFile::Write(std::string_view bytes) {
    if (!File) return Fail("cannot write", 0);
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), File) == bytes.size()) return true;
    return Fail("cannot write", errno);
}

bool TAtomicFile::Commit() {
    if (!File) return Fail("cannot write", 0);
    errno = 0;
    bool flushed = std::fflush(File) == 0 && !std::ferror(File);
    if (flushed && !Temporary.empty() && KeptMode >= 0)
        flushed = fchmod(fileno(File), static_cast<mode_t>(KeptMode)) == 0;
    int error = errno;
    errno = 0;
    const bool closed = std::fclose(File) == 0;
    if (error == 0) error = errno;
    File = nullptr;
    if (!flushed || !closed) {
        Abandon();
        return Fail("cannot write", error);
    }
    if (Temporary.empty()) return true;
    std::error_code renameError;
    fs::rename(Temporary, Target, renameError);
    if (renameError) {
        Abandon();
        return Fail("cannot write", renameError.value());
    }
    Temporary.clear();
    return true;
}

void TAtomicFile::Abandon() {
    if (File) std::fclose(File);
    File = nullptr;
    if (!Temporary.empty()) {
        std::error_code ignored;
        fs::remove(Temporary, ignored);
        Temporary.clear();
    }
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    TAtomicFile file;
    const bool written = file.Open(path) && file.Write(bytes) && file.Commit();
    if (!written && error) *error = file.Error();
    return written;
}

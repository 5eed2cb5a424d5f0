#include "batch/OutputCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "batch/Exit.h"
#include "core/Log.h"

namespace fs = std::filesystem;

namespace {
std::string Refusal(const std::string& option, const std::string& path, const std::string& why) {
    return option + ": cannot write '" + path + "': " + why;
}

// A file created and removed in the folder: the only sure test that the
// files written there later (a temporary file renamed into place) can be
// created, whatever the permissions, the file system or its free entries.
int ProbeFolder(const fs::path& folder) {
    const std::string base = (folder / ".kelmora-probe-").string() + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string probe = base + std::to_string(attempt);
        const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            unlink(probe.c_str());
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}
}  // namespace

std::string CheckOutputPath(const std::string& option, const std::string& path) {
    std::error_code ignored;
    const fs::file_status status = fs::status(path, ignored);
    if (fs::is_directory(status)) return Refusal(option, path, std::strerror(EISDIR));
    // A device or a pipe is written in place: it needs only to accept writes.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return access(path.c_str(), W_OK) == 0 ? std::string() : Refusal(option, path, std::strerror(errno));
    const fs::path folder = fs::path(path).parent_path();
    const fs::file_status folderStatus = fs::status(folder, ignored);
    if (!fs::exists(folderStatus)) return Refusal(option, path, "the folder does not exist");
    if (!fs::is_directory(folderStatus)) return Refusal(option, path, std::strerror(ENOTDIR));
    if (const int error = ProbeFolder(folder)) return Refusal(option, path, std::strerror(error));
    return {};
}

int CheckStandardOutput() {
    errno = 0;
    // The stream hands its bytes to stdout, whose flush sees the error.
    const bool streamed = std::cout.flush().good();
    int error = errno;
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (flushed && streamed) return kExitClean;
    if (error == 0) error = errno;
    return FailWrite("cannot write standard output" + (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
}

std::string CloseRunLog(const std::string& path) {
    int error = 0;
    if (CloseLog(&error)) return {};
    return "cannot write '" + path + "': " + std::strerror(error);
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/OutputCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "batch/Exit.h"
#include "batch/PartialCsv.h"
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
    // A pipe or a socket blocks the end of the series for as long as no
    // reader comes, and Ctrl-C cannot end the wait.
    if (fs::is_fifo(status) || fs::is_socket(status))
        return Refusal(option, path, "a pipe or socket cannot be an output (give a regular file)");
    // A device is written in place: it needs only to accept writes.
    if (fs::exists(status) && !fs::is_regular_file(status))
        return access(path.c_str(), W_OK) == 0 ? std::string() : Refusal(option, path, std::strerror(errno));
    const fs::path folder = fs::path(path).parent_path();
    const fs::file_status folderStatus = fs::status(folder, ignored);
    if (!fs::exists(folderStatus)) return Refusal(option, path, "the folder does not exist");
    if (!fs::is_directory(folderStatus)) return Refusal(option, path, std::strerror(ENOTDIR));
    if (const int error = ProbeFolder(folder)) return Refusal(option, path, std::strerror(error));
    return {};
}

std::string ResolveOutputLink(const std::string& path, std::string& error) {
    std::error_code failed;
    fs::path target = path;
    // As many links as the system itself follows.
    for (int hop = 0; fs::is_symlink(fs::symlink_status(target, failed)); ++hop) {
        if (hop == 40) {
            error = "cannot write '" + path + "': " + std::strerror(ELOOP);
            return path;
        }
        const fs::path next = fs::read_symlink(target, failed);
        if (failed) break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    // A device reached through a link (/dev/stdout) is written as named.
    const fs::file_status status = fs::status(target, failed);
    if (fs::exists(status) && !fs::is_regular_file(status)) return path;
    const fs::path resolved = fs::weakly_canonical(target, failed);
    return failed ? target.string() : resolved.string();
}

namespace {
struct TFileIdentity {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    std::string Path;  // resolved

    bool Same(const TFileIdentity& other) const {
        if (Exists && other.Exists) return Device == other.Device && Inode == other.Inode;
        return Path == other.Path;
    }
};

TFileIdentity IdentityOf(const std::string& path) {
    TFileIdentity identity;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        identity.Exists = true;
        identity.Device = info.st_dev;
        identity.Inode = info.st_ino;
    }
    std::error_code failed;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, failed), failed);
    identity.Path = failed ? path : resolved.string();
    return identity;
}
}  // namespace

std::vector<TNamedOutput> SideFilesOf(const std::vector<TNamedOutput>& outputs) {
    std::vector<TNamedOutput> sides;
    for (const auto& [option, path] : outputs)
        if (option == "--csv" && TPartialCsv::Wanted(path)) {
            const std::string partial = TPartialCsv::PathFor(path);
            sides.emplace_back("--csv's partial table", partial);
            sides.emplace_back("--csv's partial table", partial + ".new");
        }
    return sides;
}

std::vector<std::string> CheckOutputClashes(const std::vector<TNamedOutput>& given,
                                            const std::vector<std::string>& scenarioFiles) {
    std::vector<std::string> clashes;
    // The files written beside the outputs are outputs too: a report named
    // like the partial table would be deleted with it, an include of that
    // name overwritten while the runs read it.
    std::vector<TNamedOutput> outputs = given;
    for (const TNamedOutput& side : SideFilesOf(given)) {
        const std::string refusal = TPartialCsv::StaleRefusal(side.second);
        if (!refusal.empty()) clashes.push_back(side.first + ": " + refusal);
        outputs.push_back(side);
    }
    std::vector<TFileIdentity> seen;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto& [option, path] = outputs[i];
        const TFileIdentity identity = IdentityOf(path);
        seen.push_back(identity);
        // A device such as /dev/null takes any number of writers.
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) continue;
        for (std::size_t j = 0; j < i; ++j)
            if (identity.Same(seen[j]))
                clashes.push_back(option + " and " + outputs[j].first + " name the same file '" + path +
                                  "': only one of them would be kept");
        for (const std::string& file : scenarioFiles)
            if (identity.Same(IdentityOf(file)))
                clashes.push_back(option + ": '" + path + "' is the scenario's file '" + file +
                                  "': it would be overwritten");
    }
    return clashes;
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

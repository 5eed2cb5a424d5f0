// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// An output file that is either written completely or not at all. The bytes
// go to a temporary file in the target's folder; every write and the final
// flush and close are checked, and only a complete file is renamed over the
// target. Until then an existing file of that name stays as it was, also
// when the writing fails or is given up.
//
// A target that exists and is not a regular file (/dev/stdout, a pipe, a
// device) cannot be replaced: it is written directly, still checked.
// A new file for writing ("wb"), or null with errno set: never an existing
// file, never through a link of that name, never a pipe (which would block
// the open).
std::FILE* CreateNewFile(const std::string& path);

class TAtomicFile {
public:
    TAtomicFile() = default;
    // Gives up a file that was not committed.
    ~TAtomicFile();
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Creates the temporary file. False, with Error() saying why and nothing
    // touched, when it cannot be created.
    bool Open(const std::string& path);
    bool IsOpen() const { return File != nullptr; }
    // The open stream, for formatted writes; errors are seen by Commit.
    std::FILE* Stream() const { return File; }
    bool Write(std::string_view bytes);
    // Flushes and closes, then renames into place. False, with the
    // temporary file removed, when anything failed since Open.
    bool Commit();
    // Closes and removes the temporary file; the target is left alone.
    void Abandon();
    // Why the last Open or Commit failed, for messages: the path and the
    // system's reason.
    const std::string& Error() const { return ErrorText; }
    // The temporary file while open; empty when the target is written
    // directly or nothing is open.
    const std::string& TemporaryPath() const { return Temporary; }

private:
    bool Fail(const std::string& what, int error);

    std::FILE* File = nullptr;
    std::string Target;
    std::string Temporary;  // empty when the target is written directly
    std::string ErrorText;
    // The permissions of the file replaced, -1 when there was none.
    int KeptMode = -1;
};

// Writes the bytes as the whole content of the file, as above. False, with
// the reason in *error when given, when the file could not be written.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

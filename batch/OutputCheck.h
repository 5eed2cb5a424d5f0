// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>
#include <vector>

// Whether the tool will be able to write an output file, asked before the
// first run so that a mistyped folder does not lose a long series. The
// target itself is never opened: an existing file stays as it is.
// Empty when it can be written; otherwise a message naming the option and
// the path.
std::string CheckOutputPath(const std::string& option, const std::string& path);

// An output given as a symbolic link is written through it: the path of the
// file it names (following a chain of links, also to a file not yet there),
// so that the file is replaced in place and the link kept. Any other path
// is returned as it is. Empty error unless the chain does not end.
std::string ResolveOutputLink(const std::string& path, std::string& error);

// An option and the file it names.
using TNamedOutput = std::pair<std::string, std::string>;

// The files the tool writes beside the given outputs while it works (the
// per-run table's partial table and the temporary of its rewrite), each
// named after the option it serves.
std::vector<TNamedOutput> SideFilesOf(const std::vector<TNamedOutput>& outputs);

// The outputs, and the side files written beside them, that would
// overwrite one another or a file of the scenario, compared by the file
// itself (the same device and inode when it exists, the same resolved path
// otherwise): one message per clash, naming both. A side file whose name is
// taken by a link, a pipe or a device is refused too.
std::vector<std::string> CheckOutputClashes(const std::vector<TNamedOutput>& outputs,
                                            const std::vector<std::string>& scenarioFiles);

// Standard output on a full disk or a closed pipe fails only at the flush:
// flushes it; kExitClean, or kExitRunFailed with the message printed.
int CheckStandardOutput();
// Closes the run log (when none is open, there is nothing to lose); empty
// when every line reached the file at the path, or else the message, for
// the caller to print after the report.
std::string CloseRunLog(const std::string& path);

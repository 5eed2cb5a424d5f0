#pragma once

#include <string>

// Whether the tool will be able to write an output file, asked before the
// first run so that a mistyped folder does not lose a long series. The
// target itself is never opened: an existing file stays as it is.
// Empty when it can be written; otherwise a message naming the option and
// the path.
std::string CheckOutputPath(const std::string& option, const std::string& path);

// Standard output on a full disk or a closed pipe fails only at the flush:
// flushes it; kExitClean, or kExitRunFailed with the message printed.
int CheckStandardOutput();
// Closes the run log (when none is open, there is nothing to lose); empty
// when every line reached the file at the path, or else the message, for
// the caller to print after the report.
std::string CloseRunLog(const std::string& path);

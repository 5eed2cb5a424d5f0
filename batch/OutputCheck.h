#pragma once

#include <string>

// Whether the tool will be able to write an output file, asked before the
// first run so that a mistyped folder does not lose a long series. The
// target itself is never opened: an existing file stays as it is.
// Empty when it can be written; otherwise a message naming the option and
// the path.
std::string CheckOutputPath(const std::string& option, const std::string& path);

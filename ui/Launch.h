// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// What the program does before Qt starts: --help and --version are answered
// on the terminal, also where there is no display, and a missing display is
// told in one line instead of Qt's abort.

// The value of an environment variable, or empty.
using TEnvironment = std::function<std::string(const char* name)>;

// Whether Qt can be expected to find a screen: a platform chosen
// explicitly (offscreen, for tests and scripts) or an X11 or Wayland
// display.
bool HasDisplay(const TEnvironment& environment);

// The exit status when the command line is answered without a window
// (--help, --version, no display), written to out and err; none when the
// window should start. Qt's own options (-platform, -style) pass through.
std::optional<int> AnswerBeforeWindow(int argc, const char* const* argv, const TEnvironment& environment,
                                      std::ostream& out, std::ostream& err);

// The text of --help.
std::string LaunchHelpText();

// The one line said when there is no display.
extern const char* const kNoDisplayMessage;

// The platform plugin the user chose: the value of -platform (or
// --platform), else of QT_QPA_PLATFORM; empty when none was chosen.
std::string ChosenPlatform(int argc, const char* const* argv, const TEnvironment& environment);

// The one line said when the chosen platform plugin does not load; qtMessage
// is Qt's fatal message, whose list of the plugins there are is quoted.
std::string PlatformFailureMessage(const std::string& platform, const std::string& qtMessage);

// Turns Qt's fatal "could not connect to display" (a DISPLAY that names no
// running server) into the same line and exit status 1; when the user chose
// a platform plugin, its failure is told instead, with the plugins there are.
void InstallNoDisplayHandler(const std::string& chosenPlatform = std::string());

// The scenario folder named on the command line: the first argument after
// the program's name that is not an option, or empty. Qt's own options are
// taken out of the arguments before.
std::string FolderArgument(const std::vector<std::string>& arguments);

// Opens the folder named on the command line; when none was named, or it
// does not load (open has told the user why), the folder the program opens
// without one, if any.
void OpenStartFolder(const std::string& named, const std::string& fallback,
                     const std::function<bool(const std::string&)>& open);

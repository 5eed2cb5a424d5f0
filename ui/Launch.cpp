// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Launch.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>

const char* const kNoDisplayMessage =
    "kelmora: нет дисплея: окну программы нужен графический сеанс (пакетный прогон: kelmora-batch) / "
    "no display: the window needs a graphical session (for runs without one: kelmora-batch)";

namespace {
constexpr int kExitNoDisplay = 1;

bool Given(const TEnvironment& environment, const char* name) { return !environment(name).empty(); }
}  // namespace

bool HasDisplay(const TEnvironment& environment) {
    return Given(environment, "QT_QPA_PLATFORM") || Given(environment, "DISPLAY") ||
           Given(environment, "WAYLAND_DISPLAY");
}

std::string LaunchHelpText() {
    return "Использование: kelmora [--help] [--version] [параметры Qt] [ПАПКА]\n"
           "\n"
           "Kelmora: моделирование отражения налета средств воздушного нападения.\n"
           "Программа открывает окно, в котором сценарий запускается, показывается\n"
           "на карте и дает статистику прогонов.\n"
           "\n"
           "Сценарий (war.ini) читается из ПАПКИ, если она указана; иначе из текущей\n"
           "папки; если его там нет, из папки, открытой последней, иначе\n"
           "демонстрационный сценарий. ПАПКА, сценарий которой не загружается,\n"
           "не открывается: окно объясняет почему и открывает то, что открыло бы без нее.\n"
           "\n"
           "Параметры:\n"
           "  --help       показать эту справку и выйти\n"
           "  --version    показать версию и выйти\n"
           "  -platform P  модуль платформы Qt (например, offscreen)\n"
           "  ПАПКА        папка сценария (с файлом war.ini)\n"
           "\n"
           "Прогоны без окна (серии, перебор вариантов): kelmora-batch --help.\n"
           "Формат сценария: меню \"Справка\" окна программы (F1).\n";
}

std::optional<int> AnswerBeforeWindow(int argc, const char* const* argv, const TEnvironment& environment,
                                      std::ostream& out, std::ostream& err) {
    bool platformGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            out << LaunchHelpText();
            return 0;
        }
        if (argument == "--version") {
            out << "kelmora " << KELMORA_VERSION << '\n';
            return 0;
        }
        // A platform chosen on the command line does not need a display.
        platformGiven = platformGiven || argument == "-platform" || argument == "--platform";
    }
    if (!platformGiven && !HasDisplay(environment)) {
        err << kNoDisplayMessage << '\n';
        return kExitNoDisplay;
    }
    return std::nullopt;
}

std::string ChosenPlatform(int argc, const char* const* argv, const TEnvironment& environment) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if ((argument == "-platform" || argument == "--platform") && i + 1 < argc) return argv[i + 1];
    }
    return environment("QT_QPA_PLATFORM");
}

std::string PlatformFailureMessage(const std::string& platform, const std::string& qtMessage) {
    // Qt ends its message with "Available platform plugins are: a, b, c."
    const std::string_view marker = "Available platform plugins are: ";
    std::string available;
    if (const std::size_t at = qtMessage.find(marker); at != std::string::npos) {
        available = qtMessage.substr(at + marker.size());
        while (!available.empty() && (available.back() == '.' || available.back() == '\n' || available.back() == ' '))
            available.pop_back();
    }
    const std::string tail = available.empty() ? std::string() : "; " + available;
    return "kelmora: модуль платформы Qt \"" + platform + "\" не загружается: укажите другой в -platform или " +
           "QT_QPA_PLATFORM" + (available.empty() ? "" : " (есть: " + available + ")") +
           " / the Qt platform plugin \"" + platform + "\" does not load: choose another with -platform or " +
           "QT_QPA_PLATFORM" + tail;
}

std::string FolderArgument(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!arguments[i].empty() && arguments[i][0] != '-') return arguments[i];
    return std::string();
}

void OpenStartFolder(const std::string& named, const std::string& fallback,
                     const std::function<bool(const std::string&)>& open) {
    if (!named.empty() && open(named)) return;
    if (!fallback.empty()) open(fallback);
}

namespace {
QtMessageHandler previousHandler = nullptr;
std::string chosenPlatform;
std::string missingPlugin;

// Qt ends a program whose platform plugin cannot start with a fatal message
// and an abort; the user is told what is missing instead.
void NoDisplayHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Said before the fatal message when the plugin asked for is not there
    // at all: a wrong -platform or QT_QPA_PLATFORM, not a missing display.
    if (message.startsWith("Could not find the Qt platform plugin")) {
        const qsizetype open = message.indexOf('"');
        const qsizetype close = open < 0 ? -1 : message.indexOf('"', open + 1);
        missingPlugin = close > open ? message.mid(open + 1, close - open - 1).toStdString() : chosenPlatform;
        if (missingPlugin.empty()) missingPlugin = chosenPlatform;
        return;
    }
    if (type == QtFatalMsg && message.contains("Qt platform plugin")) {
        if (!missingPlugin.empty())
            std::fprintf(stderr, "%s\n", PlatformFailureMessage(missingPlugin, message.toStdString()).c_str());
        else
            std::fprintf(stderr, "%s\n", kNoDisplayMessage);
        std::fflush(stderr);
        std::_Exit(kExitNoDisplay);
    }
    // Said before the fatal message; the line above says it for them all.
    if (message.startsWith("could not connect to display") ||
        message.startsWith("Could not load the Qt platform plugin"))
        return;
    if (previousHandler) previousHandler(type, context, message);
}
}  // namespace

void InstallNoDisplayHandler(const std::string& platform) {
    chosenPlatform = platform;
    previousHandler = qInstallMessageHandler(NoDisplayHandler);
}

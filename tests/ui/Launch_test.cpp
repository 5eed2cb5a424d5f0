// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <map>
#include <sstream>

#include "ui/Launch.h"

namespace {

TEnvironment Environment(std::map<std::string, std::string> variables) {
    return [variables](const char* name) {
        const auto found = variables.find(name);
        return found == variables.end() ? std::string() : found->second;
    };
}

struct TAnswer {
    std::optional<int> Status;
    std::string Out;
    std::string Err;
};

TAnswer Answer(std::vector<const char*> arguments, const TEnvironment& environment) {
    arguments.insert(arguments.begin(), "kelmora");
    std::ostringstream out;
    std::ostringstream err;
    TAnswer answer;
    answer.Status = AnswerBeforeWindow(static_cast<int>(arguments.size()), arguments.data(), environment, out, err);
    answer.Out = out.str();
    answer.Err = err.str();
    return answer;
}

// Help and version are answered with or without a display; without one and
// without them the program stops with one line before Qt could abort.
TEST(Launch, AnswersHelpVersionAndAMissingDisplayBeforeQt) {
    const TEnvironment none = Environment({});
    const TEnvironment x11 = Environment({{"DISPLAY", ":0"}});
    struct Case {
        const char* Name;
        std::vector<const char*> Arguments;
        TEnvironment Where;
        std::optional<int> Status;
        const char* OutStart;
        bool Complains;
    };
    const std::vector<Case> cases = {
        {"help without a display", {"--help"}, none, 0, "Использование: kelmora", false},
        {"short help", {"-h"}, x11, 0, "Использование: kelmora", false},
        {"version without a display", {"--version"}, none, 0, "kelmora " KELMORA_VERSION "\n", false},
        {"help after a Qt option", {"-style", "Fusion", "--help"}, x11, 0, "Использование", false},
        {"no display", {}, none, 1, "", true},
        {"X11", {}, x11, std::nullopt, "", false},
        {"Wayland", {}, Environment({{"WAYLAND_DISPLAY", "wayland-0"}}), std::nullopt, "", false},
        {"offscreen platform", {}, Environment({{"QT_QPA_PLATFORM", "offscreen"}}), std::nullopt, "", false},
        {"platform option", {"-platform", "offscreen"}, none, std::nullopt, "", false},
        {"version after the platform option", {"-platform", "offscreen", "--version"}, none, 0, "kelmora ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TAnswer answer = Answer(c.Arguments, c.Where);
        EXPECT_EQ(answer.Status, c.Status);
        EXPECT_TRUE(answer.Out.starts_with(c.OutStart)) << answer.Out;
        EXPECT_EQ(answer.Err.empty(), !c.Complains) << answer.Err;
    }
}

TEST(Launch, NoDisplayMessageIsOneLineInRussianAndEnglish) {
    const std::string line = kNoDisplayMessage;
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("нет дисплея"), std::string::npos);
    EXPECT_NE(line.find("no display"), std::string::npos);
}

TEST(Launch, HelpNamesEveryOptionItAnswers) {
    const std::string help = LaunchHelpText();
    for (const char* option : {"--help", "--version", "kelmora-batch", "[ПАПКА]"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// The folder is the first argument that is not an option; Qt's options have
// been taken out before.
TEST(Launch, TheFolderIsTheFirstArgumentThatIsNoOption) {
    const struct {
        std::vector<std::string> Arguments;
        std::string Folder;
    } cases[] = {
        {{"kelmora"}, ""},
        {{"kelmora", "scenarios/large"}, "scenarios/large"},
        {{"kelmora", "--verbose", "/tmp/a b", "other"}, "/tmp/a b"},
        {{"kelmora", "-x"}, ""},
        {{"kelmora", ""}, ""},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Arguments.size());
        EXPECT_EQ(FolderArgument(one.Arguments), one.Folder);
    }
}

// A named folder that loads is the only one opened; one that does not is
// followed by the folder opened without a name, and nothing is opened twice.
TEST(Launch, ANamedFolderThatFailsFallsBackToTheUsualOne) {
    const struct {
        std::string Named, Fallback;
        bool NamedLoads;
        std::vector<std::string> Opened;
    } cases[] = {
        {"dir", "demo", true, {"dir"}},
        {"dir", "demo", false, {"dir", "demo"}},
        {"", "demo", true, {"demo"}},
        {"dir", "", false, {"dir"}},
        {"", "", true, {}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.Named + "|" + one.Fallback);
        std::vector<std::string> opened;
        OpenStartFolder(one.Named, one.Fallback, [&](const std::string& path) {
            opened.push_back(path);
            return path != one.Named || one.NamedLoads;
        });
        EXPECT_EQ(opened, one.Opened);
    }
}

TEST(Launch, TheChosenPlatformIsTheOptionsOrTheEnvironments) {
    const std::vector<const char*> withOption{"kelmora", "-platform", "bogus"};
    const std::vector<const char*> without{"kelmora", "dir"};
    EXPECT_EQ(ChosenPlatform(3, withOption.data(), Environment({{"QT_QPA_PLATFORM", "xcb"}})), "bogus");
    EXPECT_EQ(ChosenPlatform(2, without.data(), Environment({{"QT_QPA_PLATFORM", "xcb"}})), "xcb");
    EXPECT_EQ(ChosenPlatform(2, without.data(), Environment({})), "");
}

struct TRun {
    int Status = -1;
    QProcess::ExitStatus How = QProcess::CrashExit;
    QString Out;
    QString Err;
};

// The installed program as a user starts it from a terminal.
TRun RunProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(KELMORA_PROGRAM, arguments);
    TRun run;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.Status = program.exitCode();
    run.How = program.exitStatus();
    run.Out = QString::fromUtf8(program.readAllStandardOutput());
    run.Err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    return environment;
}

TEST(Launch, ProgramPrintsHelpAndVersionAndExitsWithoutADisplay) {
    const TRun help = RunProgram({"--help"}, WithoutDisplay());
    EXPECT_EQ(help.How, QProcess::NormalExit);
    EXPECT_EQ(help.Status, 0);
    EXPECT_TRUE(help.Out.startsWith("Использование: kelmora")) << help.Out.toStdString();
    EXPECT_TRUE(help.Err.isEmpty()) << help.Err.toStdString();

    const TRun version = RunProgram({"--version"}, WithoutDisplay());
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, "kelmora " KELMORA_VERSION "\n");
}

// Status 1 and the one line, never Qt's abort (134) and its several lines:
// with no display at all, and with a display that names no server.
TEST(Launch, ProgramWithoutADisplaySaysSoInOneLine) {
    QProcessEnvironment deadServer = WithoutDisplay();
    deadServer.insert("DISPLAY", ":97531");
    for (const QProcessEnvironment& environment : {WithoutDisplay(), deadServer}) {
        SCOPED_TRACE(environment.value("DISPLAY", "none").toStdString());
        const TRun run = RunProgram({}, environment);
        EXPECT_EQ(run.How, QProcess::NormalExit);
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err, QString::fromUtf8(kNoDisplayMessage) + "\n");
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

// A platform plugin that is not there is named, with the ones there are;
// the user is not told that there is no display.
TEST(Launch, AMissingPlatformPluginIsNamedNotTakenForAMissingDisplay) {
    const TRun run = RunProgram({"-platform", "bogus"}, WithoutDisplay());
    EXPECT_EQ(run.How, QProcess::NormalExit);
    EXPECT_EQ(run.Status, 1);
    EXPECT_FALSE(run.Err.contains(QString::fromUtf8(kNoDisplayMessage))) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.startsWith("kelmora: модуль платформы Qt \"bogus\" не загружается")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("offscreen")) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
}
}  // namespace

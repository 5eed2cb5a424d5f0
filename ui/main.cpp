// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "ui/Application.h"
#include "ui/Launch.h"
#include "ui/Warwindow.h"

namespace {
bool HasScenario(const QString& folder) { return QFileInfo(QDir(folder).filePath("war.ini")).isFile(); }

// Started in a folder with a scenario, the program reads that one; started
// elsewhere (from a desktop menu), the folder opened last, else the demo
// installed beside the program. Empty when none has a scenario.
QString ChooseScenarioFolder() {
    QStringList candidates{QDir::currentPath()};
    candidates << TMainWindow::RecentFolders().mid(0, 1);
    candidates << QCoreApplication::applicationDirPath() + "/../share/kelmora/scenarios/demo";
    for (const QString& folder : candidates)
        if (HasScenario(folder)) return QDir(folder).absolutePath();
    return QString();
}
}  // namespace

int main(int argc, char** argv) {
    const auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    if (const std::optional<int> answered = AnswerBeforeWindow(argc, argv, environment, std::cout, std::cerr))
        return *answered;
    InstallNoDisplayHandler(ChosenPlatform(argc, argv, environment));
    TApplication application(argc, argv);
    application.setOrganizationName("Kelmora");
    application.setApplicationName("kelmora");
    // Window titles carry it after their own; the main window's ends with it.
    application.setApplicationDisplayName("Kelmora");
    application.setApplicationVersion(KELMORA_VERSION);
    application.setDesktopFileName("org.kelmora.Kelmora");
    application.setWindowIcon(QIcon(":/icons/kelmora.svg"));
    // Qt has taken its own options out of the arguments by now.
    std::vector<std::string> arguments;
    for (const QString& argument : QCoreApplication::arguments()) arguments.push_back(argument.toStdString());
    const QString named = QString::fromStdString(FolderArgument(arguments));
    const QString folder = ChooseScenarioFolder();
    // The folder read now is the first to offer again.
    if (!folder.isEmpty()) TMainWindow::AddRecentFolder(folder);
    InstallUiCallsHook();
    int result = 0;
    {
        TMainWindow window(nullptr, folder);
        window.show();
        // The scenario started with is read and shown as any opened one is:
        // its faults at once, its objects before Play. A folder named on the
        // command line that does not load is refused with the reason, and
        // the window opens what it would have opened without it.
        QTimer::singleShot(0, &window, [&window, named, folder] {
            OpenStartFolder(named.toStdString(), folder.toStdString(), [&window](const std::string& path) {
                return window.OpenScenarioFolder(QString::fromStdString(path));
            });
        });
        result = application.exec();
    }
    TUiCalls::Uninstall();
    return result;
}

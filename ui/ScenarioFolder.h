// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>

#include "scenario/Ini.h"

class QObject;

// The window that holds the scenario folder its runs and studies read. The
// program never changes its working directory: every run is given the
// folder's war.ini by path, so that a study started from one folder is not
// moved to another by opening it meanwhile.
class IScenarioFolderOwner {
public:
    // The folder's absolute path.
    virtual QString ScenarioFolder() const = 0;

protected:
    ~IScenarioFolderOwner() = default;
};

// The scenario folder of the nearest owner among the object and its
// parents; without one (a dialog opened on its own), the folder the program
// was started in.
QString ScenarioFolderOf(const QObject* object);

// war.ini of a folder, as the model reads it (the path in the file system's
// encoding).
TScenarioFile ScenarioFileIn(const QString& folder);

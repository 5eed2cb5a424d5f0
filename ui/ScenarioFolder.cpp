// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ScenarioFolder.h"

#include <QDir>
#include <QFile>
#include <QObject>

QString ScenarioFolderOf(const QObject* object) {
    for (const QObject* up = object; up; up = up->parent())
        if (const auto* owner = dynamic_cast<const IScenarioFolderOwner*>(up)) return owner->ScenarioFolder();
    return QDir::currentPath();
}

TScenarioFile ScenarioFileIn(const QString& folder) {
    return TScenarioFile(QFile::encodeName(QDir(folder).absolutePath()).toStdString(), "war.ini");
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class QSplitter;
class QWidget;

// Keeps a window's size and place, and the positions of its splitters,
// between starts of the program under a name of its own: restored at once
// (when they were kept before), kept again each time the window is closed or
// hidden. A place kept on a screen that is gone is left to the window
// system.
void RememberWindowLayout(QWidget* window, const QString& name, const QList<QSplitter*>& splitters = {});

// The settings key of one of the window's splitters, for tests.
QString WindowLayoutKey(const QString& name, const QString& part);

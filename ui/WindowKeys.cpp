// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WindowKeys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

// The window owns the shortcut, which lives as long as it does; QWidget::close still lets
// closeEvent refuse.
void CloseOnEscape(QWidget* window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, window, &QWidget::close);
}

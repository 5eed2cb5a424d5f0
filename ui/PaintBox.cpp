// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PaintBox.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

TPaintBox::TPaintBox(QWidget* parent) : QWidget(parent) {
    // Every pixel is painted each time: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (OnPaint)
        OnPaint(painter);
    else
        painter.fillRect(rect(), Qt::black);
}

void TPaintBox::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnMouseDown) OnMouseDown(event->button(), at.x(), at.y());
}

void TPaintBox::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnMouseMove) OnMouseMove(at.x(), at.y());
}

void TPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (OnMouseUp) OnMouseUp(event->button(), at.x(), at.y());
}

void TPaintBox::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && OnDoubleClick)
        OnDoubleClick(at.x(), at.y());
    else
        QWidget::mouseDoubleClickEvent(event);
}

bool TPaintBox::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = OnToolTip ? OnToolTip(help->pos().x(), help->pos().y()) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Timeline.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <climits>

#include "ui/Warwindow.h"

TTimelineBar::TTimelineBar(QWidget* parent) : QWidget(parent) {
    Caption = new QLabel("Шкала времени:");
    Slider = new QSlider(Qt::Horizontal);
    Slider->setToolTip("Время модели, к которому перейти: прогон повторяется до него без показа");
    Slider->setRange(0, 0);
    Slider->setSingleStep(kStep);
    Slider->setPageStep(kPage);
    // One re-run per release rather than one per pixel of the drag.
    Slider->setTracking(false);
    TimeText = new QLabel(FormatModelTime(0));
    TimeText->setMinimumWidth(TimeText->fontMetrics().horizontalAdvance("000:00:00"));
    FinalButton = new QPushButton("Итоговая обстановка");
    FinalButton->setToolTip("Показать поле после последнего события прогона");
    FinalButton->setEnabled(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 2);
    layout->addWidget(Caption);
    layout->addWidget(Slider, 1);
    layout->addWidget(TimeText);
    layout->addWidget(FinalButton);

    connect(Slider, &QSlider::valueChanged, this, &TTimelineBar::SliderMoved);
    connect(Slider, &QSlider::sliderMoved, this, [this](int value) { TimeText->setText(FormatModelTime(value)); });
    connect(FinalButton, &QPushButton::clicked, this, [this] {
        if (OnFinal) OnFinal();
    });
}

void TTimelineBar::SetExtent(unsigned reached, bool ended) {
    const QSignalBlocker quiet(Slider);
    Slider->setMaximum(static_cast<int>(std::min<unsigned>(reached, INT_MAX)));
    FinalButton->setEnabled(ended);
}

void TTimelineBar::ShowTime(unsigned milliseconds) {
    const QSignalBlocker quiet(Slider);
    const int value = static_cast<int>(std::min<unsigned>(milliseconds, INT_MAX));
    if (value > Slider->maximum()) Slider->setMaximum(value);
    Slider->setValue(value);
    TimeText->setText(FormatModelTime(milliseconds));
}

unsigned TTimelineBar::Time() const { return static_cast<unsigned>(Slider->value()); }

void TTimelineBar::SliderMoved() {
    TimeText->setText(FormatModelTime(Time()));
    if (OnSeek) OnSeek(Time());
}

#pragma once

class QWidget;

// The batch modeling options: shown modally over the parent; returns when
// the user closes them.
void ShowBatchOptions(QWidget* parent);

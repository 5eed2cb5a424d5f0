// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Escape closes the window, as it closes a dialog: for the secondary windows
// that are plain widgets (object information, comparison of variants). The
// key acts while the window or any of its children has the focus.
void CloseOnEscape(QWidget* window);

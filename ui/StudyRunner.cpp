// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StudyRunner.h"

#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/Failure.h"
#include "core/Log.h"

namespace {
// Whether a study holds the ticket; read and written on the window's thread.
bool studyRunning = false;
}  // namespace

QString StudyDurationText(double seconds) {
    const long long whole = std::max(0LL, std::llround(seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    if (hours > 0) return QString("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QChar('0')).arg(rest, 2, 10, QChar('0'));
    return QString("%1:%2").arg(minutes).arg(rest, 2, 10, QChar('0'));
}

QString StudyProgressText(int done, int total, double elapsedSeconds) {
    QString text = QString("прогон %1 из %2, прошло %3").arg(done).arg(total).arg(StudyDurationText(elapsedSeconds));
    if (done > 0 && done < total) text += ", осталось " + StudyDurationText(elapsedSeconds / done * (total - done));
    return text;
}

bool TStudyTicket::Take() {
    if (held) return true;
    if (studyRunning) return false;
    studyRunning = held = true;
    return true;
}

void TStudyTicket::Release() {
    if (!held) return;
    held = studyRunning = false;
}

bool TStudyTicket::Busy() { return studyRunning; }

QString TStudyTicket::BusyText() {
    return "Уже идет исследование (серия прогонов или вариация параметра).\n"
           "Дождитесь его окончания или отмените его.";
}

TStudyThread::~TStudyThread() {
    *alive = false;
    RequestCancel();
    Join();
}

void TStudyThread::Start(std::function<void(TStudyThread&)> work, QObject* context,
                         std::function<void(const std::string& error)> onEnd) {
    if (thread.joinable()) throw std::logic_error("a study thread runs one study");
    running = true;
    thread = std::thread([this, work = std::move(work), context, onEnd = std::move(onEnd), alive = alive] {
        std::string error;
        try {
            work(*this);
        } catch (...) {
            error = CurrentFailureText();
        }
        running = false;
        // Queued, never blocking: the window's thread may be waiting in Join.
        // The context owns this object, which joins the thread before the
        // context is gone; a call still queued then is dropped with it, and
        // one that comes after this object is gone does nothing.
        QMetaObject::invokeMethod(
            context,
            [this, onEnd, error, alive] {
                if (!*alive) return;
                Join();
                onEnd(error);
            },
            Qt::QueuedConnection);
    });
}

// The study's runs end on their own threads, never through the window's
// event loop, so the window's thread may simply wait.
void TStudyThread::Join() {
    if (!thread.joinable() || thread.get_id() == std::this_thread::get_id()) return;
    thread.join();
}

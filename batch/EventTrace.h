// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "core/AtomicFile.h"
#include "core/Dispatcher.h"
#include "series/ThreadedSeries.h"

// Writes one line per executed event, "<time ms> <event name> <class name>",
// and "RUN k" before the events of run k. Written by the worker thread, one
// run at a time; BeginRun comes from the starting thread before the run.
// The file appears, complete, only when Close succeeds: a series that is
// refused or given up leaves an existing file of that name as it was.
class TEventTrace final : public IRunObserver {
public:
    TEventTrace() = default;
    TEventTrace(const TEventTrace&) = delete;
    TEventTrace& operator=(const TEventTrace&) = delete;

    // Starts the file; false, with Error() saying why, when it cannot be
    // created.
    bool Open(const std::string& path);
    void BeginRun(int run);
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override;
    // A run's lines as TRunEventText wrote them down.
    void WriteRun(const std::string& lines);
    // Completes the file; false, with Error() saying why, when some write
    // failed.
    bool Close();
    const std::string& Error() const { return File.Error(); }
    // The temporary file the trace grows in until Close; empty otherwise.
    const std::string& TemporaryPath() const { return File.TemporaryPath(); }

private:
    TAtomicFile File;
};

// One run's lines of the trace, kept in memory: a run computed beside
// others is written to the file when its turn comes.
class TRunEventText final : public IRunEventRecorder {
public:
    void BeginRun(int run) override;
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override;
    std::string Take() override { return std::move(text); }

private:
    std::string text;
};

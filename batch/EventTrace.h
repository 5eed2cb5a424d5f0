#pragma once

#include <cstdio>
#include <string>

#include "core/Dispatcher.h"

// Writes one line per executed event, "<time ms> <event name> <class name>",
// and "RUN k" before the events of run k. Written by the worker thread, one
// run at a time; BeginRun comes from the starting thread before the run.
class TEventTrace final : public IEventTracer {
public:
    TEventTrace() = default;
    ~TEventTrace();
    TEventTrace(const TEventTrace&) = delete;
    TEventTrace& operator=(const TEventTrace&) = delete;

    // Creates or empties the file; false when it cannot be opened.
    bool Open(const std::string& path);
    void BeginRun(int run);
    void EventExecuted(unsigned time, const char* name, TWarObject* object) override;
    // Closes the file; false when some write failed.
    bool Close();

private:
    std::FILE* File = nullptr;
};

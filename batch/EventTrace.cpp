#include "batch/EventTrace.h"

#include <cstdio>

bool TEventTrace::Open(const std::string& path) {
    if (!File.Open(path)) return false;
    std::setvbuf(File.Stream(), nullptr, _IOFBF, 1 << 16);
    return true;
}

void TEventTrace::BeginRun(int run) {
    if (File.IsOpen()) std::fprintf(File.Stream(), "RUN %d\n", run);
}

void TEventTrace::EventExecuted(unsigned time, const char* name, TWarObject* object) {
    if (!File.IsOpen()) return;
    std::fprintf(File.Stream(), "%u %s %s\n", time, name ? name : "-", object ? object->ClassName() : "-");
}

bool TEventTrace::Close() { return File.Commit(); }

#include "batch/EventTrace.h"

TEventTrace::~TEventTrace() { Close(); }

bool TEventTrace::Open(const std::string& path) {
    Close();
    File = std::fopen(path.c_str(), "wb");
    if (File) std::setvbuf(File, nullptr, _IOFBF, 1 << 16);
    return File != nullptr;
}

void TEventTrace::BeginRun(int run) {
    if (File) std::fprintf(File, "RUN %d\n", run);
}

void TEventTrace::EventExecuted(unsigned time, const char* name, TWarObject* object) {
    if (!File) return;
    std::fprintf(File, "%u %s %s\n", time, name ? name : "-", object ? object->ClassName() : "-");
}

bool TEventTrace::Close() {
    if (!File) return true;
    const bool failed = std::ferror(File) != 0;
    const bool closed = std::fclose(File) == 0;
    File = nullptr;
    return !failed && closed;
}

#include "core/Log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "core/Encoding.h"
#include "core/LocalTime.h"

namespace {
std::mutex LogMutex;
std::FILE* LogFile = nullptr;
// The first failed write since the log was opened; 0 while none failed.
int LogWriteError = 0;

void NoteWrite(bool written) {
    if (!written && LogWriteError == 0) LogWriteError = errno != 0 ? errno : EIO;
}

// While set, log lines go here instead of the file (a process that sends
// its runs' lines to another one).
std::string* Sink = nullptr;

void WriteLine(const char* bytes, std::size_t size) {
    std::lock_guard<std::mutex> guard(LogMutex);
    if (!LogFile && !Sink) return;
    const TLocalTime t = GetLocalTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d ", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    if (Sink) {
        Sink->append(stamp).append(bytes, size).push_back('\n');
        return;
    }
    std::fputs(stamp, LogFile);
    std::fwrite(bytes, 1, size, LogFile);
    std::fputc('\n', LogFile);
    errno = 0;
    NoteWrite(std::fflush(LogFile) == 0 && !std::ferror(LogFile));
}
}  // namespace

void OpenLog(const char* path) {
    std::lock_guard<std::mutex> guard(LogMutex);
    if (LogFile) std::fclose(LogFile);
    LogFile = path ? std::fopen(path, "w") : nullptr;
    LogWriteError = 0;
}

bool CloseLog(int* error) {
    std::lock_guard<std::mutex> guard(LogMutex);
    if (LogFile) {
        errno = 0;
        NoteWrite(std::fclose(LogFile) == 0);
    }
    LogFile = nullptr;
    const int failure = LogWriteError;
    LogWriteError = 0;
    if (error) *error = failure;
    return failure == 0;
}

bool IsLogOpen() {
    std::lock_guard<std::mutex> guard(LogMutex);
    return LogFile != nullptr || Sink != nullptr;
}

void CaptureLog(std::string* sink) {
    std::lock_guard<std::mutex> guard(LogMutex);
    Sink = sink;
}

void LogRaw(std::string_view lines) {
    std::lock_guard<std::mutex> guard(LogMutex);
    if (!LogFile || lines.empty()) return;
    errno = 0;
    NoteWrite(std::fwrite(lines.data(), 1, lines.size(), LogFile) == lines.size() && std::fflush(LogFile) == 0);
}

void LogLine(const char* text) {
    const std::string bytes(text ? text : "");
    WriteLine(bytes.data(), bytes.size());
}

void LogFormat(const char* format, ...) {
    if (!IsLogOpen()) return;
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int size = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    if (size > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    const std::string bytes = Utf8ToCp1251(text);
    WriteLine(bytes.data(), bytes.size());
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/Interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>

namespace {
// Written by the handler, hence lock-free atomics and a pipe: nothing else
// may be done inside a signal handler.
std::atomic<bool> InterruptSeen{false};
int WakeRead = -1;
int WakeWrite = -1;
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr char kInterrupt = 'i';
constexpr char kQuit = 'q';

// The files a second signal removes: names copied beforehand, published by
// the count, since the handler may not allocate or lock.
char Removed[TInterruptWatcher::kMaxRemoved][PATH_MAX];
std::atomic<int> RemovedCount{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int) {
    if (InterruptSeen.exchange(true)) {
        const int count = RemovedCount.load();
        for (int i = 0; i < count; ++i) unlink(Removed[i]);
        _exit(TInterruptWatcher::kExitStatus);
    }
    const int saved = errno;
    const char byte = kInterrupt;
    [[maybe_unused]] const ssize_t written = write(WakeWrite, &byte, 1);
    errno = saved;
}

void SetHandler(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or ssh session: the series stops and reports, as
    // it does on Ctrl-C, rather than losing its outputs.
    sigaction(SIGHUP, &action, nullptr);
}
}  // namespace

TInterruptWatcher::TInterruptWatcher(std::function<void()> action_) : action(std::move(action_)) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    WakeRead = ends[0];
    WakeWrite = ends[1];
    try {
        watching = std::thread([this] { Watch(); });
    } catch (const std::system_error&) {
        // No thread to spare: the default actions stay, as without a pipe.
        close(WakeRead);
        close(WakeWrite);
        WakeRead = WakeWrite = -1;
        return;
    }
    SetHandler(OnSignal);
}

TInterruptWatcher::~TInterruptWatcher() {
    if (!watching.joinable()) return;
    SetHandler(SIG_DFL);
    const char byte = kQuit;
    while (write(WakeWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    watching.join();
    close(WakeRead);
    close(WakeWrite);
    WakeRead = WakeWrite = -1;
}

bool TInterruptWatcher::Interrupted() { return InterruptSeen.load(); }

void TInterruptWatcher::RemoveOnQuit(const std::string& path) {
    const int count = RemovedCount.load();
    if (path.empty() || count >= kMaxRemoved || path.size() >= PATH_MAX) return;
    std::memcpy(Removed[count], path.c_str(), path.size() + 1);
    RemovedCount.store(count + 1);
}

void TInterruptWatcher::ForgetFiles() { RemovedCount.store(0); }

void TInterruptWatcher::Watch() {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(WakeRead, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kQuit) return;
        // The action only asks the runs to stop; should it fail all the
        // same, the series ends at its next run instead of the process here.
        try {
            if (action) action();
        } catch (...) {
        }
    }
}

#include "batch/Interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {
// Written by the handler, hence lock-free atomics and a pipe: nothing else
// may be done inside a signal handler.
std::atomic<bool> InterruptSeen{false};
int WakeRead = -1;
int WakeWrite = -1;
static_assert(std::atomic<bool>::is_always_lock_free);

constexpr char kInterrupt = 'i';
constexpr char kQuit = 'q';

void OnSignal(int) {
    if (InterruptSeen.exchange(true)) _exit(TInterruptWatcher::kExitStatus);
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
}
}  // namespace

TInterruptWatcher::TInterruptWatcher(std::function<void()> action_) : action(std::move(action_)) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    WakeRead = ends[0];
    WakeWrite = ends[1];
    watching = std::thread([this] { Watch(); });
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

void TInterruptWatcher::Watch() {
    for (;;) {
        char byte = 0;
        const ssize_t got = read(WakeRead, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == kQuit) return;
        if (action) action();
    }
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <thread>

// Ctrl-C, SIGTERM and SIGHUP for a tool that must report what it finished: the
// first signal calls the action on a thread of its own (the handler itself
// may do nothing but note it); a second one ends the process at once with
// status 130. One watcher per process; the default actions are restored
// when it is destroyed.
class TInterruptWatcher {
public:
    explicit TInterruptWatcher(std::function<void()> action);
    ~TInterruptWatcher();
    TInterruptWatcher(const TInterruptWatcher&) = delete;
    TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

    // False when the signals could not be caught (no pipe, no thread): the
    // tool then runs with the default actions.
    bool Active() const { return watching.joinable(); }
    // Any thread, also before the action has been called.
    static bool Interrupted();
    // A file that a second signal removes before it ends the process: a
    // temporary output that would be left behind, large and useless. The
    // name is copied now, for the handler; at most kMaxRemoved names, longer
    // ones than the system's path limit are not kept. ForgetFiles once the
    // files are renamed into place or removed.
    static void RemoveOnQuit(const std::string& path);
    static void ForgetFiles();
    static constexpr int kMaxRemoved = 4;

    static constexpr int kExitStatus = 130;

private:
    void Watch();

    std::function<void()> action;
    std::thread watching;
};

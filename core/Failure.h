// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <exception>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>

#include "core/Exceptions.h"

// What a boundary (a front end's entry, a run, a thread) says of the
// exception in flight: the system's own message, memory that ran out, a
// stream that failed (with the system's reason), another library's failure
// with its text, or one of no known kind. Never a
// placeholder: the message must let the user tell the cases apart. Call
// only inside a catch block.
inline std::string CurrentFailureText() {
    try {
        throw;
    } catch (const TException& failure) {
        return failure.GetMessage();
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::ios_base::failure& failure) {
        // Its text already ends with the system's reason.
        return std::string("Input/output failure: ") + failure.what();
    } catch (const std::exception& failure) {
        // Another library's text names what failed well enough.
        return failure.what();
    } catch (...) {
        return "Unexpected failure of an unknown kind";
    }
}

// The thread of a run could not be made (a limit of threads or of memory):
// nothing of the run has started, and another thread may still compute it.
class TNoRunThread : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "study/Study.h"

// Turns a study's state into the name a store keeps, and back. The parser compares with the
// namer's own output, so the two agree; an unknown name leaves the caller's state untouched.
const char* StudyStateName(TStudyState state) {
    switch (state) {
        case TStudyState::Running: return "running";
        case TStudyState::Complete: return "complete";
        case TStudyState::Interrupted: return "interrupted";
    }
    return "running";
}

bool ParseStudyState(const std::string& name, TStudyState& state) {
    for (const TStudyState candidate : {TStudyState::Running, TStudyState::Complete, TStudyState::Interrupted})
        if (name == StudyStateName(candidate)) {
            state = candidate;
            return true;
        }
    return false;
}

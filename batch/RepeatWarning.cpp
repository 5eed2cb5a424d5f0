#include "batch/RepeatWarning.h"

#include <iostream>

std::string TRepeatWarning::Check(const TRunRecord& record) {
    if (told || record.RepeatOf <= 0) return std::string();
    told = true;
    const int distinct = record.Run - firstRun;
    return "kelmora-batch: run " + std::to_string(record.Run) + " starts where run " +
           std::to_string(record.RepeatOf) + " did and repeats it: the series repeats a cycle of " +
           std::to_string(record.Run - record.RepeatOf) + " runs and has " + std::to_string(distinct) +
           " distinct runs of " + std::to_string(runCount) + " (--rng philox avoids this)";
}

void TRepeatWarning::Tell(const TRunRecord& record, bool progress) {
    const std::string line = Check(record);
    // The carriage return overwrites a shorter progress line.
    if (!line.empty()) std::cerr << (progress ? "\r" : "") << line << '\n';
}

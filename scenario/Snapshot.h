// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scenario/Ini.h"

// The exact bytes of a scenario as one read of it found them: war.ini and
// every file it includes, each with its SHA-256. A study reads its scenario
// once into a snapshot and builds every run from it (TScenarioFile::Snapshot),
// so that a file edited or saved while the study goes on does not make it a
// study of two scenarios, and so that a stored study can be extended or
// replayed from what it ran, not from today's files.
class TScenarioSnapshot {
public:
    struct TFile {
        // The path as the reader opened it (folder and name as written).
        std::string Opened;
        // The file's own identity, which the reader uses to see an include
        // cycle.
        std::string Identity;
        std::string Bytes;
        std::string Sha256;
    };

    // Reads the scenario, keeping every file read. Throws as the reader
    // does: a scenario that cannot be read has no snapshot, and its runs
    // fail with the reader's own message.
    static std::shared_ptr<const TScenarioSnapshot> Take(const TScenarioFile& scenario);

    // The scenario file read from this snapshot.
    static TScenarioFile Bound(const TScenarioFile& scenario, std::shared_ptr<const TScenarioSnapshot> snapshot);

    // The kept file of that opened path, or null.
    const TFile* Find(const std::string& opened) const;
    const std::vector<TFile>& Files() const { return Kept; }
    // The file kept under that path (the first one read, when the reader
    // opens a file twice).
    const TFile& Add(std::string opened, std::string identity, std::string bytes);
    // One hash of every file: the SHA-256 of the files' paths and hashes in
    // the order they were read.
    std::string Hash() const;

private:
    std::vector<TFile> Kept;
};

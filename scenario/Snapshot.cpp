// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/Snapshot.h"

#include "core/Sha256.h"

// Only the bytes kept during the read survive; the parsed data goes with the local reader.
std::shared_ptr<const TScenarioSnapshot> TScenarioSnapshot::Take(const TScenarioFile& scenario) {
    auto snapshot = std::make_shared<TScenarioSnapshot>();
    Ini::TIniFile ini;
    ini.Read(scenario, *snapshot);
    return snapshot;
}

TScenarioFile TScenarioSnapshot::Bound(const TScenarioFile& scenario,
                                       std::shared_ptr<const TScenarioSnapshot> snapshot) {
    TScenarioFile bound = scenario;
    bound.Snapshot = std::move(snapshot);
    return bound;
}

// Paths are compared as spelled. The pointer leads into the vector, so a later Add may invalidate
// it.
const TScenarioSnapshot::TFile* TScenarioSnapshot::Find(const std::string& opened) const {
    for (const TFile& file : Kept)
        if (file.Opened == opened) return &file;
    return nullptr;
}

const TScenarioSnapshot::TFile& TScenarioSnapshot::Add(std::string opened, std::string identity, std::string bytes) {
    // Bytes from a second read are dropped, so the first read's stand.
    if (const TFile* kept = Find(opened)) return *kept;
    // Hashed before the bytes are moved away.
    std::string hash = TSha256::Hex(bytes);
    Kept.push_back(TFile{std::move(opened), std::move(identity), std::move(bytes), std::move(hash)});
    return Kept.back();
}

std::string TScenarioSnapshot::Hash() const {
    TSha256 hash;
    for (const TFile& file : Kept) {
        hash.Add(file.Opened);
        // The explicit length is needed: taken as a C string, this separator would be empty and
        // path and hash would run together.
        hash.Add(std::string_view("\0", 1));
        hash.Add(file.Sha256);
        hash.Add(std::string_view("\n", 1));
    }
    return TSha256::Hex(hash.Finish());
}

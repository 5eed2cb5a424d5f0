// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "scenario/Snapshot.h"
#include "series/RunRecord.h"
#include "study/Study.h"

class TSqliteDatabase;
class TSqliteStatement;

// A store that cannot be used as asked: not a store of this program, one of
// a newer schema, a read-only file, a study it does not hold, or a failure
// of SQLite itself. The message names the file.
class TStudyStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A study as a store holds it.
struct TStoredStudy {
    std::int64_t Id = 0;
    std::string ProgramVersion;
    std::string Created;  // UTC, "YYYY-MM-DD HH:MM:SS"
    TStudyRequest Request;
    std::string ScenarioHash;
    TStudyState State = TStudyState::Running;
    int Variants = 1;
    // The runs stored, of every variant.
    long long RunsStored = 0;
    // The classic generator's state to go on from, once it has ended.
    std::optional<std::int32_t> FinalState;
    // The files the study read, as it read them (filled by Study only).
    std::shared_ptr<const TScenarioSnapshot> Snapshot;
};

// One SQLite file holding studies: what each asked for, the bytes of the
// scenario it ran, and every run's values (docs/store.md). Runs are written
// as they come and committed in batches at most about a second apart, so a
// study killed at any point keeps every run committed before, and the file
// stays whole. Several processes may read and write one store.
class TStudyStore {
public:
    enum class TAccess { Read, Write };
    static constexpr int kSchemaVersion = 1;
    // SQLite's application id of a store: "KLMS".
    static constexpr std::int32_t kApplicationId = 0x4B4C4D53;

    // Opens the store, creating it when writing to a file that does not
    // exist (or is empty). A file that is not a store, a store of a newer
    // schema, or a store that cannot be written to when writing fails
    // before anything is written, and the file is left as it was.
    TStudyStore(const std::string& path, TAccess access);
    ~TStudyStore();
    TStudyStore(const TStudyStore&) = delete;
    TStudyStore& operator=(const TStudyStore&) = delete;

    const std::string& Path() const { return FilePath; }

    // A new study, running, with the files it read (none when its scenario
    // could not be read); its id.
    std::int64_t Begin(const TStudyRequest& request, const TScenarioSnapshot* snapshot, int variants);
    // A run of a study's variant (from 1): kept at once, committed with the
    // next batch.
    void Add(std::int64_t study, int variant, const TRunRecord& record);
    // Commits the runs kept.
    void Flush();
    // Commits the runs kept and sets the study's state, with the classic
    // generator's state a series would go on from.
    void Finish(std::int64_t study, TStudyState state, std::optional<std::int32_t> finalState = std::nullopt);
    // The runs a study is asked for, as an extension makes it longer.
    void SetRunsAsked(std::int64_t study, int runs);

    std::vector<TStoredStudy> Studies();
    // The study with its snapshot; fails for an id the store does not hold.
    TStoredStudy Study(std::int64_t id);
    // A variant's runs in run order, as they were added.
    std::vector<TRunRecord> Runs(std::int64_t study, int variant);

    // How far apart batches of runs are committed.
    std::chrono::milliseconds CommitInterval{1000};

private:
    void Check(TAccess access);
    void CreateSchema();
    std::int64_t QuantityId(bool forObject, const std::string& object, const std::string& label);
    void CommitPending();
    [[noreturn]] void Fail(const std::string& what) const;

    std::string FilePath;
    std::unique_ptr<TSqliteDatabase> Db;
    std::map<std::tuple<bool, std::string, std::string>, std::int64_t> Quantities;
    struct TPending {
        std::int64_t Study;
        int Variant;
        TRunRecord Record;
    };
    std::vector<TPending> Pending;
    std::chrono::steady_clock::time_point LastCommit = std::chrono::steady_clock::now();
};

// A series' record made again from its runs (as a store gives them, in run
// order from the first), value for value as the series made it: the values
// are added in the order the runs added them. Null without runs.
std::unique_ptr<TWarStatistics> RecordOfRuns(const std::vector<TRunRecord>& runs, int firstRun);

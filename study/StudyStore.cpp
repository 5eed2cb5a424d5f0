// SPDX-License-Identifier: GPL-3.0-or-later
#include "study/StudyStore.h"

#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/SeriesResults.h"
#include "study/Sqlite.h"

namespace {

// Keeps studies in one SQLite file: what was asked, the scenario's bytes, the runs and the values
// they gave. Opening checks the file's kind and schema version, and a writer first makes the
// schema in a new file. Begin stores a study and returns its id; Add gathers runs in memory, and
// CommitPending writes them in one transaction when enough time has passed or when Flush, Finish
// or the destructor asks. The reading methods query the file, so runs still in Pending are missing
// from their answers until a commit.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS study (
    id INTEGER PRIMARY KEY,
    program_version TEXT NOT NULL,
    created TEXT NOT NULL,
    scenario_folder TEXT NOT NULL,
    scenario_name TEXT NOT NULL,
    scenario_hash TEXT NOT NULL,
    overrides TEXT NOT NULL,
    sweeps TEXT NOT NULL,
    variants INTEGER NOT NULL,
    generator TEXT NOT NULL CHECK (generator IN ('classic', 'philox')),
    seed TEXT,
    first_run INTEGER NOT NULL,
    runs_asked INTEGER NOT NULL,
    max_model_time INTEGER NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('running', 'complete', 'interrupted')),
    final_state INTEGER);
CREATE TABLE IF NOT EXISTS scenario_file (
    study INTEGER NOT NULL REFERENCES study(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    path TEXT NOT NULL,
    identity TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    bytes BLOB NOT NULL,
    PRIMARY KEY (study, position)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS run (
    study INTEGER NOT NULL REFERENCES study(id) ON DELETE CASCADE,
    variant INTEGER NOT NULL,
    run INTEGER NOT NULL,
    start_kind TEXT NOT NULL CHECK (start_kind IN ('classic', 'philox')),
    start_state INTEGER,
    start_seed TEXT,
    start_run INTEGER,
    failed INTEGER NOT NULL,
    kills REAL NOT NULL,
    breakthrough REAL NOT NULL,
    duration REAL NOT NULL,
    error TEXT,
    error_file TEXT,
    error_line INTEGER,
    error_section TEXT,
    error_key TEXT,
    error_value TEXT,
    repeat_of INTEGER NOT NULL,
    PRIMARY KEY (study, variant, run)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS quantity (
    id INTEGER PRIMARY KEY,
    for_object INTEGER NOT NULL,
    object TEXT NOT NULL,
    label TEXT NOT NULL,
    UNIQUE (for_object, object, label));
CREATE TABLE IF NOT EXISTS value (
    study INTEGER NOT NULL,
    variant INTEGER NOT NULL,
    run INTEGER NOT NULL,
    position INTEGER NOT NULL,
    quantity INTEGER NOT NULL REFERENCES quantity(id),
    value REAL NOT NULL,
    PRIMARY KEY (study, variant, run, position),
    FOREIGN KEY (study, variant, run) REFERENCES run(study, variant, run) ON DELETE CASCADE) WITHOUT ROWID;
CREATE VIEW IF NOT EXISTS object_value AS
    SELECT v.study, v.variant, v.run, q.object, q.label AS quantity, v.value
    FROM value v JOIN quantity q ON q.id = v.quantity WHERE q.for_object = 1;
)sql";

// Packs a list into one text column with a newline after each item, so an item must not hold a
// newline itself. The items A=1 and B=2 become two ended lines; an empty list becomes an empty
// text.
std::string Lines(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += item + '\n';
    return text;
}

// Undoes Lines. For "A=1" and "B=2", each ended by a newline, the text has 8 characters: the finds
// stop at 3 and 7, at moves to 4 and then 8, and the loop ends without adding an empty third item.
// A last line without its newline is still taken.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> items;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        items.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return items;
}

// Year first and fixed widths, so that these texts sort in order of time. The 19 characters and
// the ending NUL fit the buffer.
std::string NowUtc() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// These names must stay equal to those in the schema's CHECK constraints and to the "philox" that
// StudyOf and Runs compare with. A kind other than Philox is written as classic.
const char* GeneratorName(TRandomKind kind) { return kind == TRandomKind::Philox ? "philox" : "classic"; }

// Nothing is lost by storing an empty text as NULL, since Text reads NULL back as an empty string.
void BindOptionalText(TSqliteStatement& statement, int index, const std::string& text) {
    if (text.empty())
        statement.BindNull(index);
    else
        statement.Bind(index, text);
}

}  // namespace

// The checks on the file come before SQLite opens it, the checks on its contents after. Errors of
// SQLite met while opening or setting up are thrown again through Fail, so that they name the
// store.
TStudyStore::TStudyStore(const std::string& path, TAccess access) : FilePath(path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    const bool exists = !error && std::filesystem::exists(status);
    if (exists && !std::filesystem::is_regular_file(status)) Fail("not a regular file");
    // An empty file counts as new, like a missing one: a writer fills it with the schema. A reader
    // gets past the header test with it, but Check then refuses it because its user_version is 0.
    const bool fresh = !exists || std::filesystem::file_size(path, error) == 0;
    if (access == TAccess::Read && !exists) Fail("no such file");
    if (exists && !fresh) {
        // SQLite's own header first: a file of another kind is refused
        // without SQLite ever opening it.
        char header[16] = {};
        std::ifstream in(path, std::ios::binary);
        // The text has 15 characters and its ending NUL is the 16th byte compared. A file shorter
        // than 16 bytes fails the read and is refused too.
        if (!in.read(header, sizeof header) || std::memcmp(header, "SQLite format 3", 16) != 0)
            Fail("not a Kelmora study store");
    }
    if (access == TAccess::Write && exists && ::access(path.c_str(), W_OK) != 0) Fail("the store is read-only");
    try {
        Db = std::make_unique<TSqliteDatabase>(
            path, access == TAccess::Read ? TSqliteDatabase::TMode::ReadOnly : TSqliteDatabase::TMode::Create);
        // Another process may hold the store for a moment: wait for it.
        Db->Execute("PRAGMA busy_timeout = 60000");
        // Asked to open for writing, SQLite may fall back to a read-only connection without an
        // error, so the connection itself is asked as well.
        if (access == TAccess::Write && Db->ReadOnly()) Fail("the store is read-only");
        if (fresh && access == TAccess::Write) CreateSchema();
        // Comes before the journal mode is changed, because that is written into the file, and a
        // database of another program must stay as it was.
        Check(access);
        if (access == TAccess::Write) {
            // With a write-ahead log, readers can go on reading while a writer commits. The mode
            // stays with the file, so a reader need not set it.
            Db->Execute("PRAGMA journal_mode = WAL");
            // Every commit reaches the disk: a power cut keeps the runs
            // committed before it.
            Db->Execute("PRAGMA synchronous = FULL");
        }
        // SQLite keeps this setting per connection, not in the file, so each opening sets it. The
        // REFERENCES and ON DELETE CASCADE rules of the schema depend on it.
        Db->Execute("PRAGMA foreign_keys = ON");
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
}

// The last chance for runs still in Pending. An exception leaving a destructor would end the
// program, so it stops here.
TStudyStore::~TStudyStore() {
    try {
        if (Db) CommitPending();
    } catch (const std::exception&) {
        // The runs of the last batch are lost; those committed stay.
    }
}

void TStudyStore::Fail(const std::string& what) const { throw TStudyStoreError("store '" + FilePath + "': " + what); }

// The write lock is taken before the test, so two processes opening the same new file cannot both
// build it: the second waits, finds the application id set and commits without a change.
void TStudyStore::CreateSchema() {
    TSqliteTransaction transaction(*Db);
    // Another process may have made it meanwhile.
    if (Db->Integer("PRAGMA application_id") == 0 && Db->Integer("SELECT count(*) FROM sqlite_schema") == 0) {
        Db->Execute(kSchema);
        Db->Execute("PRAGMA application_id = " + std::to_string(kApplicationId));
        Db->Execute("PRAGMA user_version = " + std::to_string(kSchemaVersion));
    }
    transaction.Commit();
}

// The application id tells whose file it is, the version which schema it has. Versions from 1 to
// kSchemaVersion pass; no step here upgrades an older one.
void TStudyStore::Check(TAccess) {
    if (Db->Integer("PRAGMA application_id") != kApplicationId) Fail("not a Kelmora study store");
    const std::int64_t version = Db->Integer("PRAGMA user_version");
    if (version > kSchemaVersion)
        Fail("written by a newer Kelmora (store schema " + std::to_string(version) + "; this one knows up to " +
             std::to_string(kSchemaVersion) + ")");
    if (version < 1) Fail("not a Kelmora study store");
}

// Stores the study and its scenario files in one transaction, so a failure leaves neither. Without
// a snapshot the hash is an empty text and no files are written, which Study later gives back as a
// study without a snapshot.
std::int64_t TStudyStore::Begin(const TStudyRequest& request, const TScenarioSnapshot* snapshot, int variants) {
    try {
        TSqliteTransaction transaction(*Db);
        TSqliteStatement insert(*Db,
                                "INSERT INTO study (program_version, created, scenario_folder, scenario_name, "
                                "scenario_hash, overrides, sweeps, variants, generator, seed, first_run, runs_asked, "
                                "max_model_time, state) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,'running')");
        // The int values are widened by hand because a plain int converts equally well to the
        // int64 and double overloads of Bind, and the call would be ambiguous. Parameters go by
        // number, so the tenth can be bound after the others.
        insert.Bind(1, std::string_view(KELMORA_VERSION))
            .Bind(2, NowUtc())
            .Bind(3, request.ScenarioFolder)
            .Bind(4, request.ScenarioName)
            .Bind(5, snapshot ? snapshot->Hash() : std::string())
            .Bind(6, Lines(request.Overrides))
            .Bind(7, Lines(request.Sweeps))
            .Bind(8, std::int64_t{variants})
            .Bind(9, std::string_view(GeneratorName(request.Generator)))
            .Bind(11, std::int64_t{request.FirstRun})
            .Bind(12, std::int64_t{request.Runs})
            .Bind(13, std::int64_t{request.MaxModelTime});
        // Kept as text because a seed can be larger than SQLite's signed 64-bit integer:
        // 18446744073709551615 would not fit. NULL means that no seed was given, which is not the
        // same as seed 0.
        if (request.Seed)
            insert.Bind(10, std::to_string(*request.Seed));
        else
            insert.BindNull(10);
        insert.Step();
        // Read straight after the insert, since a later insert into another table with row ids
        // would replace it.
        const std::int64_t id = Db->LastInsertId();
        if (snapshot) {
            TSqliteStatement file(*Db,
                                  "INSERT INTO scenario_file (study, position, path, identity, sha256, bytes) "
                                  "VALUES (?,?,?,?,?,?)");
            std::int64_t position = 0;
            // Positions count from 1 in the snapshot's order, and Study reads the files back by
            // them. Reset clears the bindings, so the study's id is bound again for each file.
            for (const TScenarioSnapshot::TFile& kept : snapshot->Files()) {
                file.Reset();
                file.Bind(1, id).Bind(2, ++position).Bind(3, kept.Opened).Bind(4, kept.Identity);
                file.Bind(5, kept.Sha256).BindBlob(6, kept.Bytes);
                file.Step();
            }
        }
        transaction.Commit();
        // The interval that Add measures starts here, so the study's first run is not committed
        // merely because the store was opened long ago.
        LastCommit = std::chrono::steady_clock::now();
        return id;
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
}

// Each commit waits for the disk, so runs are written in batches. The time is looked at only when
// a run is added: after the last one, the batch waits for Flush, Finish or the destructor. If the
// commit throws, the run is already in Pending and stays there.
void TStudyStore::Add(std::int64_t study, int variant, const TRunRecord& record) {
    Pending.push_back(TPending{study, variant, record});
    if (std::chrono::steady_clock::now() - LastCommit >= CommitInterval) CommitPending();
}

void TStudyStore::Flush() { CommitPending(); }

// Gives the id of a quantity, adding it when it is new, so that a value row holds a number instead
// of repeating the names. The map saves the two statements for a quantity already met in this
// batch.
std::int64_t TStudyStore::QuantityId(bool forObject, const std::string& object, const std::string& label) {
    const auto key = std::make_tuple(forObject, object, label);
    if (const auto found = Quantities.find(key); found != Quantities.end()) return found->second;
    TSqliteStatement insert(*Db, "INSERT OR IGNORE INTO quantity (for_object, object, label) VALUES (?,?,?)");
    insert.Bind(1, std::int64_t{forObject}).Bind(2, object).Bind(3, label);
    insert.Step();
    // The id is selected and not taken from LastInsertId, because an insert that was ignored
    // leaves that at an earlier row.
    TSqliteStatement select(*Db, "SELECT id FROM quantity WHERE for_object = ? AND object = ? AND label = ?");
    select.Bind(1, std::int64_t{forObject}).Bind(2, object).Bind(3, label);
    if (!select.Step()) Fail("a quantity could not be kept");
    return Quantities[key] = select.Integer(0);
}

// Writes the whole batch or nothing. A run whose study, variant and number are already stored
// breaks the primary key, and the other runs of the batch are rolled back with it.
void TStudyStore::CommitPending() {
    if (Pending.empty()) return;
    try {
        TSqliteTransaction transaction(*Db);
        // Ids of quantities another process added are read afresh.
        Quantities.clear();
        TSqliteStatement run(*Db,
                             "INSERT INTO run (study, variant, run, start_kind, start_state, start_seed, start_run, "
                             "failed, kills, breakthrough, duration, error, error_file, error_line, error_section, "
                             "error_key, error_value, repeat_of) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        TSqliteStatement value(*Db,
                               "INSERT INTO value (study, variant, run, position, quantity, value) "
                               "VALUES (?,?,?,?,?,?)");
        for (const TPending& pending : Pending) {
            const TRunRecord& record = pending.Record;
            // Both statements are prepared once and reused, so each row starts with a Reset, which
            // also keeps values of the row before from showing through.
            run.Reset();
            run.Bind(1, pending.Study).Bind(2, std::int64_t{pending.Variant}).Bind(3, std::int64_t{record.Run});
            const bool philox = record.Start.Kind == TRandomKind::Philox;
            run.Bind(4, std::string_view(GeneratorName(record.Start.Kind)));
            // The two generators fill different columns: a Philox start has a seed, as text for
            // its full unsigned range, and a run; a classic start has only a state. Runs chooses
            // by start_kind which of them to read.
            if (philox) {
                run.BindNull(5).Bind(6, std::to_string(record.Start.Seed));
                run.Bind(7, static_cast<std::int64_t>(record.Start.Run));
            } else {
                run.Bind(5, std::int64_t{record.Start.State}).BindNull(6).BindNull(7);
            }
            run.Bind(8, std::int64_t{record.Failed});
            // These three are worked out from the record for whoever queries the table; Runs does
            // not read them back.
            run.Bind(9, double{record.RunValue(kDestroyedTargetsLabel)});
            run.Bind(10, double{record.RunValue(kBreakthroughLabel)});
            run.Bind(11, double{record.RunValue(kDurationLabel)});
            // Error is NULL for a run that did not fail, while a failed run without a message
            // keeps an empty text. The columns of the place are NULL whenever they are empty,
            // failed or not.
            if (record.Failed)
                run.Bind(12, record.Error);
            else
                run.BindNull(12);
            BindOptionalText(run, 13, record.Place.File);
            if (record.Place.Line != 0)
                run.Bind(14, std::int64_t{record.Place.Line});
            else
                run.BindNull(14);
            BindOptionalText(run, 15, record.Place.Section);
            BindOptionalText(run, 16, record.Place.Key);
            BindOptionalText(run, 17, record.Place.Value);
            run.Bind(18, std::int64_t{record.RepeatOf});
            // The run goes in before its values, because their foreign key is checked as each one
            // is inserted.
            run.Step();
            std::int64_t position = 0;
            for (const TAddedValue& added : record.Values) {
                value.Reset();
                value.Bind(1, pending.Study).Bind(2, std::int64_t{pending.Variant}).Bind(3, std::int64_t{record.Run});
                // Positions count from 1 within the run and keep the order of the values, in which
                // Runs returns them.
                value.Bind(4, ++position).Bind(5, QuantityId(added.ForObject, added.Object, added.Label));
                value.Bind(6, double{added.Value});
                value.Step();
            }
        }
        transaction.Commit();
    } catch (const TSqliteError& failure) {
        // The transaction has already rolled back on the way here, so ids of quantities added in
        // this batch may no longer exist.
        Quantities.clear();
        Fail(failure.what());
    }
    // Reached only after a successful commit. On a failure the runs stay in Pending, and the next
    // call tries them again.
    Pending.clear();
    LastCommit = std::chrono::steady_clock::now();
}

// The waiting runs are committed first, so the file never calls a study complete while its last
// runs are only in memory; if that commit throws, the state is left as it was.
void TStudyStore::Finish(std::int64_t study, TStudyState state, std::optional<std::int32_t> finalState) {
    CommitPending();
    try {
        TSqliteStatement update(*Db, "UPDATE study SET state = ?, final_state = ? WHERE id = ?");
        update.Bind(1, std::string_view(StudyStateName(state))).Bind(3, study);
        if (finalState)
            update.Bind(2, std::int64_t{*finalState});
        else
            update.BindNull(2);
        update.Step();
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
}

// Puts a study back to running with a new number of runs, whatever state it was in. Its
// final_state keeps the earlier value until Finish writes it again.
void TStudyStore::SetRunsAsked(std::int64_t study, int runs) {
    try {
        TSqliteStatement update(*Db, "UPDATE study SET runs_asked = ?, state = 'running' WHERE id = ?");
        update.Bind(1, std::int64_t{runs}).Bind(2, study);
        update.Step();
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
}

namespace {
// StudyOf reads these columns by number, 0 to 16, so a change of their order must be made in both.
// The last one counts stored runs over all variants, failed ones included: 3 variants with 10 runs
// each give 30.
const char* const kStudyColumns =
    "SELECT id, program_version, created, scenario_folder, scenario_name, scenario_hash, overrides, sweeps, "
    "variants, generator, seed, first_run, runs_asked, max_model_time, state, final_state, "
    "(SELECT count(*) FROM run WHERE run.study = study.id) FROM study";

// Reads the row the statement stands on, so Step must have returned true. The number of jobs is
// not stored and keeps its default, and the snapshot is left for Study to fill.
TStoredStudy StudyOf(const TSqliteStatement& row) {
    TStoredStudy study;
    study.Id = row.Integer(0);
    study.ProgramVersion = row.Text(1);
    study.Created = row.Text(2);
    study.Request.ScenarioFolder = row.Text(3);
    study.Request.ScenarioName = row.Text(4);
    study.ScenarioHash = row.Text(5);
    study.Request.Overrides = SplitLines(row.Text(6));
    study.Request.Sweeps = SplitLines(row.Text(7));
    study.Variants = static_cast<int>(row.Integer(8));
    study.Request.Generator = row.Text(9) == "philox" ? TRandomKind::Philox : TRandomKind::Classic;
    if (!row.IsNull(10)) study.Request.Seed = std::stoull(row.Text(10));
    study.Request.FirstRun = static_cast<int>(row.Integer(11));
    study.Request.Runs = static_cast<int>(row.Integer(12));
    study.Request.MaxModelTime = static_cast<unsigned>(row.Integer(13));
    ParseStudyState(row.Text(14), study.State);
    if (!row.IsNull(15)) study.FinalState = static_cast<std::int32_t>(row.Integer(15));
    study.RunsStored = row.Integer(16);
    return study;
}
}  // namespace

// Lists the studies by id without loading scenario files, so each Snapshot stays unset and no hash
// is checked; Study does both.
std::vector<TStoredStudy> TStudyStore::Studies() {
    std::vector<TStoredStudy> studies;
    try {
        TSqliteStatement select(*Db, std::string(kStudyColumns) + " ORDER BY id");
        while (select.Step()) studies.push_back(StudyOf(select));
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
    return studies;
}

// Loads one study with its scenario files put back in their stored order. An unknown id is an
// error, not an empty result.
TStoredStudy TStudyStore::Study(std::int64_t id) {
    try {
        TSqliteStatement select(*Db, std::string(kStudyColumns) + " WHERE id = ?");
        select.Bind(1, id);
        if (!select.Step()) Fail("holds no study " + std::to_string(id));
        TStoredStudy study = StudyOf(select);
        TSqliteStatement files(*Db,
                               "SELECT path, identity, bytes FROM scenario_file WHERE study = ? ORDER BY position");
        files.Bind(1, id);
        auto snapshot = std::make_shared<TScenarioSnapshot>();
        bool any = false;
        while (files.Step()) {
            snapshot->Add(files.Text(0), files.Text(1), files.Text(2));
            any = true;
        }
        // A study stored without files keeps an unset Snapshot. Otherwise the hash is worked out
        // again from the files read and must equal the one Begin stored, so changed bytes are not
        // handed on as the scenario of these runs.
        if (any) {
            if (snapshot->Hash() != study.ScenarioHash)
                Fail("study " + std::to_string(id) + ": its scenario's bytes do not match their hash");
            study.Snapshot = std::move(snapshot);
        }
        return study;
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
}

// Rebuilds one variant's records with two queries, first the runs and then all their values,
// instead of one query for each run. An unknown study or variant gives an empty list.
std::vector<TRunRecord> TStudyStore::Runs(std::int64_t study, int variant) {
    std::vector<TRunRecord> records;
    try {
        TSqliteStatement runs(*Db,
                              "SELECT run, start_kind, start_state, start_seed, start_run, failed, error, error_file, "
                              "error_line, error_section, error_key, error_value, repeat_of FROM run "
                              "WHERE study = ? AND variant = ? ORDER BY run");
        runs.Bind(1, study).Bind(2, std::int64_t{variant});
        // Maps a run's number to its place in records, since numbers need not start at 0 or be
        // without gaps: runs 1, 2 and 5 are at 0, 1 and 2, so a value of run 5 goes to records[2].
        std::map<int, std::size_t> index;
        while (runs.Step()) {
            TRunRecord record;
            record.Run = static_cast<int>(runs.Integer(0));
            if (runs.Text(1) == "philox") {
                record.Start.Kind = TRandomKind::Philox;
                record.Start.Seed = std::stoull(runs.Text(3));
                record.Start.Run = static_cast<std::uint64_t>(runs.Integer(4));
            } else {
                record.Start.Kind = TRandomKind::Classic;
                record.Start.State = static_cast<std::int32_t>(runs.Integer(2));
            }
            record.Failed = runs.Integer(5) != 0;
            record.Error = runs.Text(6);
            record.Place.File = runs.Text(7);
            record.Place.Line = static_cast<int>(runs.Integer(8));
            record.Place.Section = runs.Text(9);
            record.Place.Key = runs.Text(10);
            record.Place.Value = runs.Text(11);
            record.RepeatOf = static_cast<int>(runs.Integer(12));
            index[record.Run] = records.size();
            records.push_back(std::move(record));
        }
        TSqliteStatement values(*Db,
                                "SELECT v.run, q.for_object, q.object, q.label, v.value FROM value v "
                                "JOIN quantity q ON q.id = v.quantity WHERE v.study = ? AND v.variant = ? "
                                "ORDER BY v.run, v.position");
        values.Bind(1, study).Bind(2, std::int64_t{variant});
        while (values.Step()) {
            const auto found = index.find(static_cast<int>(values.Integer(0)));
            // The two queries share no transaction, so another process may commit a run between
            // them. Values of a run the first query did not see are passed over.
            if (found == index.end()) continue;
            records[found->second].Values.push_back(TAddedValue{values.Integer(1) != 0, values.Text(2), values.Text(3),
                                                                static_cast<float>(values.Real(4))});
        }
    } catch (const TSqliteError& failure) {
        Fail(failure.what());
    }
    return records;
}

// Builds the statistics of a series from stored runs, added in the order given. Without runs there
// is no record, so a caller must expect a null pointer.
std::unique_ptr<TWarStatistics> RecordOfRuns(const std::vector<TRunRecord>& runs, int firstRun) {
    if (runs.empty()) return nullptr;
    auto record = std::make_unique<TWarStatistics>();
    TRunAccumulator accumulator(*record, firstRun);
    for (const TRunRecord& run : runs) accumulator.Add(run);
    // Comes after the last Add, because the number of completed runs is taken from the series
    // those calls have filled.
    record->Finish(CompletedRuns(record->Series()));
    return record;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/SeriesResults.h"
#include "series/ThreadedSeries.h"
#include "stats/Report.h"
#include "stats/SeriesReport.h"
#include "study/Sqlite.h"
#include "study/StudyStore.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TRunRecord Record(int run, bool failed) {
    TRunRecord record;
    record.Run = run;
    record.Start.Kind = TRandomKind::Philox;
    record.Start.Seed = 18446744073709551615ull;  // beyond SQLite's signed integers
    record.Start.Run = static_cast<std::uint64_t>(run);
    record.Values = {{false, "", kDestroyedTargetsLabel, 1.5f + static_cast<float>(run)},
                     {true, "ЗРК 1", "Пуски", 0.1f},
                     {true, "ЗРК 1", "Пуски", 0.2f},  // two objects of one name: both kept, in order
                     {false, "", kBreakthroughLabel, 0.25f},
                     {true, "", "empty name", 3.0f}};
    if (failed) {
        record.Failed = true;
        record.Error = "Cannot open file \"inc.ini\"";
        record.Place.File = "war.ini";
        record.Place.Line = 3;
        record.Place.Section = "s";
    }
    return record;
}

void ExpectSameRecord(const TRunRecord& stored, const TRunRecord& original) {
    EXPECT_EQ(stored.Run, original.Run);
    EXPECT_EQ(stored.Start, original.Start);
    EXPECT_EQ(stored.Failed, original.Failed);
    EXPECT_EQ(stored.Error, original.Error);
    EXPECT_EQ(PlaceText(stored.Place), PlaceText(original.Place));
    EXPECT_EQ(stored.RepeatOf, original.RepeatOf);
    ASSERT_EQ(stored.Values.size(), original.Values.size());
    for (std::size_t i = 0; i < stored.Values.size(); ++i) {
        EXPECT_EQ(stored.Values[i].ForObject, original.Values[i].ForObject);
        EXPECT_EQ(stored.Values[i].Object, original.Values[i].Object);
        EXPECT_EQ(stored.Values[i].Label, original.Values[i].Label);
        // Bit for bit: the report's sums are made again from these.
        EXPECT_EQ(stored.Values[i].Value, original.Values[i].Value);
    }
}

TEST(StudyStore, KeepsAStudyItsScenarioAndItsRunsAsTheyWere) {
    TempDir dir;
    WriteFile("war.ini", "[a]\n{inc.ini}\n");
    WriteFile("inc.ini", "x = 1\n");
    const auto snapshot = TScenarioSnapshot::Take("war.ini");
    TStudyRequest request;
    request.Overrides = {"a.x=2", "a.y=3"};
    request.Generator = TRandomKind::Philox;
    request.Seed = 18446744073709551615ull;
    request.Runs = 3;
    request.MaxModelTime = 60000;
    std::int64_t id = 0;
    {
        TStudyStore store("s.kstore", TStudyStore::TAccess::Write);
        id = store.Begin(request, snapshot.get(), 1);
        store.Add(id, 1, Record(1, false));
        store.Add(id, 1, Record(2, true));
        store.Finish(id, TStudyState::Interrupted);
    }
    WriteFile("inc.ini", "x = 2\n");
    TStudyStore store("s.kstore", TStudyStore::TAccess::Read);
    const std::vector<TStoredStudy> studies = store.Studies();
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_EQ(studies[0].Id, id);
    EXPECT_EQ(studies[0].RunsStored, 2);
    EXPECT_EQ(studies[0].State, TStudyState::Interrupted);
    const TStoredStudy study = store.Study(id);
    EXPECT_EQ(study.Request.Overrides, request.Overrides);
    EXPECT_TRUE(study.Request.Sweeps.empty());
    EXPECT_EQ(study.Request.Seed, request.Seed);
    EXPECT_EQ(study.Request.Generator, TRandomKind::Philox);
    EXPECT_EQ(study.Request.MaxModelTime, 60000u);
    ASSERT_TRUE(study.Snapshot);
    EXPECT_EQ(study.Snapshot->Hash(), snapshot->Hash());
    EXPECT_EQ(study.Snapshot->Files()[1].Bytes, "x = 1\n");
    const std::vector<TRunRecord> runs = store.Runs(id, 1);
    ASSERT_EQ(runs.size(), 2u);
    ExpectSameRecord(runs[0], Record(1, false));
    ExpectSameRecord(runs[1], Record(2, true));
    EXPECT_THROW(store.Study(id + 1), TStudyStoreError);
}

// A reader sees the runs committed while the writer still holds the store
// open, and two writers of one file both finish.
TEST(StudyStore, ReadersAndWritersShareAStore) {
    TempDir dir;
    TStudyStore first("s.kstore", TStudyStore::TAccess::Write);
    TStudyStore second("s.kstore", TStudyStore::TAccess::Write);
    first.CommitInterval = second.CommitInterval = std::chrono::milliseconds(0);
    const std::int64_t a = first.Begin(TStudyRequest{}, nullptr, 1);
    const std::int64_t b = second.Begin(TStudyRequest{}, nullptr, 1);
    for (int run = 1; run <= 20; ++run) {
        first.Add(a, 1, Record(run, false));
        second.Add(b, 1, Record(run, run % 7 == 0));
    }
    TStudyStore reader("s.kstore", TStudyStore::TAccess::Read);
    EXPECT_EQ(reader.Runs(a, 1).size(), 20u);
    EXPECT_EQ(reader.Runs(b, 1).size(), 20u);
    ExpectSameRecord(reader.Runs(b, 1)[6], Record(7, true));
}

// The runs of the batch not yet committed are lost with the process; those
// committed are there.
TEST(StudyStore, CommitsInBatches) {
    TempDir dir;
    TStudyStore writer("s.kstore", TStudyStore::TAccess::Write);
    writer.CommitInterval = std::chrono::hours(1);
    const std::int64_t id = writer.Begin(TStudyRequest{}, nullptr, 1);
    writer.Add(id, 1, Record(1, false));
    TStudyStore reader("s.kstore", TStudyStore::TAccess::Read);
    EXPECT_EQ(reader.Runs(id, 1).size(), 0u);
    writer.Flush();
    EXPECT_EQ(reader.Runs(id, 1).size(), 1u);
}

struct TRefusedFile {
    const char* Name;
    // Makes the file at the path.
    void (*Make)(const std::string& path);
    const char* Expected;
};

void PrintTo(const TRefusedFile& c, std::ostream* out) { *out << c.Name; }

const TRefusedFile kRefusedFiles[] = {
    {"Text", [](const std::string& path) { WriteFile(path, "[run]\nmaxtime = 5\n"); }, "not a Kelmora study store"},
    {"ShortFile", [](const std::string& path) { WriteFile(path, "SQLite"); }, "not a Kelmora study store"},
    {"OtherDatabase",
     [](const std::string& path) {
         TSqliteDatabase db(path, TSqliteDatabase::TMode::Create);
         db.Execute("CREATE TABLE study (id INTEGER); INSERT INTO study VALUES (1)");
     },
     "not a Kelmora study store"},
    {"NewerSchema",
     [](const std::string& path) {
         { TStudyStore store(path, TStudyStore::TAccess::Write); }
         TSqliteDatabase db(path, TSqliteDatabase::TMode::ReadWrite);
         db.Execute("PRAGMA journal_mode = DELETE; PRAGMA user_version = 2");
     },
     "written by a newer Kelmora (store schema 2; this one knows up to 1)"},
    {"Folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "not a regular file"},
};

class RefusedStores : public ::testing::TestWithParam<TRefusedFile> {};

TEST_P(RefusedStores, FailBeforeWritingAndLeaveTheFileAsItWas) {
    TempDir dir;
    GetParam().Make("f");
    const std::string before = std::filesystem::is_regular_file("f") ? Contents("f") : "";
    for (const auto access : {TStudyStore::TAccess::Write, TStudyStore::TAccess::Read}) {
        try {
            TStudyStore store("f", access);
            ADD_FAILURE() << "opened";
        } catch (const TStudyStoreError& error) {
            EXPECT_EQ(std::string(error.what()), std::string("store 'f': ") + GetParam().Expected);
        }
    }
    if (std::filesystem::is_regular_file("f")) {
        EXPECT_EQ(Contents("f"), before);
    }
    EXPECT_FALSE(std::filesystem::exists("f-wal"));
    EXPECT_FALSE(std::filesystem::exists("f-journal"));
}

INSTANTIATE_TEST_SUITE_P(StudyStore, RefusedStores, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StudyStore, ReadOnlyStoreIsRefusedForWritingAndStillRead) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes any file";
    TempDir dir;
    {
        TStudyStore store("s.kstore", TStudyStore::TAccess::Write);
        store.Begin(TStudyRequest{}, nullptr, 1);
    }
    std::filesystem::permissions("s.kstore", std::filesystem::perms::owner_read);
    const std::string before = Contents("s.kstore");
    EXPECT_THROW(TStudyStore("s.kstore", TStudyStore::TAccess::Write), TStudyStoreError);
    EXPECT_EQ(Contents("s.kstore"), before);
    EXPECT_EQ(TStudyStore("s.kstore", TStudyStore::TAccess::Read).Studies().size(), 1u);
}

// A series kept in a store and made again from it gives the series' report
// and table to the byte: the sums are made again in the order the runs
// added their values. Failed runs (a limit of model time too short for some
// runs) keep their rows and stay out of the means.
TEST(StudyStore, ASeriesMadeAgainFromItsRunsIsTheSeries) {
    for (const unsigned maxModelTime : {0u, 900000u}) {
        TempDir dir;
        TSeriesSettings settings;
        settings.FirstRun = 4;
        settings.RunCount = 12;
        settings.Run.Scenario = TScenarioFile(KELMORA_SOURCE_DIR "/tests/golden/escorted_raid", "war.ini");
        settings.Run.MaxModelTime = maxModelTime;
        settings.Run.Watched = false;
        TThreadedSeries series;
        series.Settings = settings;
        series.MakeGenerator = [] { return std::make_unique<TCounterGenerator>(17); };
        TStudyStore store("s.kstore", TStudyStore::TAccess::Write);
        const std::int64_t id = store.Begin(TStudyRequest{}, nullptr, 1);
        series.OnRunAdded = [&](const TComputedRun& run, const TWarStatistics&) { store.Add(id, 1, run.Record); };
        TRunningThreads running;
        const TThreadedOutcome outcome = RunSeriesOnThreads(series, 2, running);
        ASSERT_TRUE(outcome.Record);
        store.Finish(id, TStudyState::Complete);
        const auto again = RecordOfRuns(store.Runs(id, 1), settings.FirstRun);
        ASSERT_TRUE(again);
        EXPECT_EQ(FormatReport(*again), FormatReport(*outcome.Record)) << maxModelTime;
        EXPECT_EQ(FormatSeriesCsv(again->Series()), FormatSeriesCsv(outcome.Record->Series())) << maxModelTime;
    }
    EXPECT_EQ(RecordOfRuns({}, 1), nullptr);
}

TEST(StudyStore, ReadingAMissingStoreMakesNoFile) {
    TempDir dir;
    EXPECT_THROW(TStudyStore("absent", TStudyStore::TAccess::Read), TStudyStoreError);
    EXPECT_FALSE(std::filesystem::exists("absent"));
}

}  // namespace

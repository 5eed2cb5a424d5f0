// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/PlaceableObject.h"
#include "scenario/Loader.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

std::string TthSection(const std::string& section, const std::string& name, const std::string& classId) {
    return "[" + section + "]\nsection_type = \"tth\"\nname = \"" + name + "\"\nclassid = \"" + classId + "\"\n";
}

// An object section; extra holds further "key = value" lines.
std::string ObjectSection(const std::string& section, const std::string& name, const std::string& set,
                          const std::string& extra = "") {
    return "[" + section + "]\nsection_type = \"object\"\nname = \"" + name + "\"\ntth = \"" + set +
           "\"\nX = 1000\nY = -2000\nZ = 30\n" + extra;
}

const std::string kSets =
    TthSection("t_zrk", "SAM", "ZRK") + TthSection("t_radar", "RADAR", "Radar") +
    TthSection("t_bomber_af", "BAF", "bomber airfield") + TthSection("t_def_af", "DAF", "defending airfield") +
    TthSection("t_plant", "PLANT", "protected object") + TthSection("t_accomp", "ACC", "accomp airfield") +
    "[t_bomber]\nsection_type = \"tth\"\nname = \"B\"\n";

const std::string kBomberAirfieldKeys = "fighters = 2\nfighter_type = \"F\"\naircrafts = 4.9\naircraft_type = \"B\"\n";
const std::string kDefendingAirfieldKeys = "aircrafts = 3\naircraft_type = \"I\"\n";

// Loads the text as war.ini on a fresh dispatcher; the failure's message,
// or empty. A handler of any std::exception gets the same message.
std::string LoadError(const std::string& text) {
    TempDir dir;
    WriteFile("war.ini", text);
    DispatcherScope dispatcher;
    try {
        LoadScenario(*dispatcher, "war.ini");
    } catch (const TException& failure) {
        const std::exception& general = failure;
        EXPECT_EQ(general.what(), failure.GetMessage());
        return failure.GetMessage();
    }
    return "";
}

std::string Without(std::string text, const std::string& line) {
    const std::size_t at = text.find(line);
    if (at != std::string::npos) text.erase(at, line.size());
    return text;
}

struct FailureCase {
    const char* Name;
    std::string Text;
    std::string Message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }

class LoaderFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(LoaderFailures, EndTheLoadWithTheirMessage) { EXPECT_EQ(LoadError(GetParam().Text), GetParam().Message); }

const std::string kPlant = ObjectSection("o", "Plant 1", "PLANT");

const FailureCase kFailureCases[] = {
    {"SectionWithoutType", kSets + "[x]\nname = \"n\"\n", "Wrong type"},
    {"NumericSectionType", kSets + "[x]\nsection_type = 1\n", "Wrong type"},
    {"SetWithoutName", "[s]\nsection_type = \"tth\"\nclassid = \"Radar\"\n", "Wrong type"},
    {"SetWithNumericName", "[s]\nsection_type = \"tth\"\nname = 5\n", "Wrong type"},
    {"SetWithEmptyName", "[s]\nsection_type = \"tth\"\nname = \"\"\n", "No TTH name is specified"},
    {"DuplicateSetName", kSets + TthSection("t_radar2", "RADAR", "Radar"), "Duplicate TTH name"},
    {"ObjectWithoutSet", kSets + Without(kPlant, "tth = \"PLANT\"\n"), "No THH tag found"},
    {"ObjectWithoutName", kSets + Without(kPlant, "name = \"Plant 1\"\n"), "No name tag found"},
    {"ObjectWithoutSetAndName", kSets + "[o]\nsection_type = \"object\"\nX = 1\nY = 1\nZ = 1\n", "No THH tag found"},
    {"ObjectWithoutZ", kSets + Without(kPlant, "Z = 30\n"), "Wrong type"},
    {"ObjectWithTextX", kSets + Without(kPlant, "X = 1000\n") + "X = \"1000\"\n", "Wrong type"},
    {"ObjectWithNumericName", kSets + Without(kPlant, "name = \"Plant 1\"\n") + "name = 7\n", "Wrong type"},
    {"ObjectWithNumericSet", kSets + Without(kPlant, "tth = \"PLANT\"\n") + "tth = 7\n", "Wrong type"},
    {"SetNotRegistered", kSets + ObjectSection("o", "X", "NOPE"), "Unknown class id"},
    {"SetWithoutClassId", kSets + ObjectSection("o", "X", "B"), "Unknown class id"},
    {"UnlistedClassId", kSets + TthSection("t_x", "ODD", "tank") + ObjectSection("o", "X", "ODD"), "Unknown class id"},
    {"AccompAirfield", kSets + ObjectSection("o", "X", "ACC"), "Unknown class id"},
    {"BomberAirfieldWithoutFighters",
     kSets + ObjectSection("o", "A", "BAF", Without(kBomberAirfieldKeys, "fighters = 2\n")), "Wrong type"},
    {"BomberAirfieldWithoutFighterType",
     kSets + ObjectSection("o", "A", "BAF", Without(kBomberAirfieldKeys, "fighter_type = \"F\"\n")), "Wrong type"},
    {"BomberAirfieldWithoutAircrafts",
     kSets + ObjectSection("o", "A", "BAF", Without(kBomberAirfieldKeys, "aircrafts = 4.9\n")), "Wrong type"},
    {"BomberAirfieldWithoutAircraftType",
     kSets + ObjectSection("o", "A", "BAF", Without(kBomberAirfieldKeys, "aircraft_type = \"B\"\n")), "Wrong type"},
    {"BomberAirfieldWithTextCount",
     kSets + ObjectSection("o", "A", "BAF", Without(kBomberAirfieldKeys, "fighters = 2\n") + "fighters = \"2\"\n"),
     "Wrong type"},
    {"DefendingAirfieldWithoutAircrafts",
     kSets + ObjectSection("o", "D", "DAF", Without(kDefendingAirfieldKeys, "aircrafts = 3\n")), "Wrong type"},
    {"DefendingAirfieldWithoutAircraftType",
     kSets + ObjectSection("o", "D", "DAF", Without(kDefendingAirfieldKeys, "aircraft_type = \"I\"\n")), "Wrong type"},
    {"CountNoIntegerHolds", kSets + ObjectSection("o", "D", "DAF", "aircrafts = 3000000000\naircraft_type = \"I\"\n"),
     "Bad value of \"aircrafts\" in set \"D\": not a count of aircraft"},
    {"SyntaxError", kSets + "[o] x = 1\n", "Syntax error"},
};

INSTANTIATE_TEST_SUITE_P(Loader, LoaderFailures, ::testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A failure of the load names the section and, where one is missing or
// mistyped, the key, and the value and its line where the file has one. A
// set whose class id names no class is blamed in its own section, not in
// the object that uses it. The message stays as the run log has it.
TEST(Loader, FailureNotesTheSectionKeyAndValue) {
    struct Case {
        const char* Name;
        std::string Text;
        std::string Section;
        std::string Key;
        std::string Value;
        std::string LineHolds;  // what the noted line of war.ini holds; empty: no file and line
    };
    const std::string odd = TthSection("t_x", "ODD", "tank");
    const std::vector<Case> cases = {
        {"object without Z", kSets + Without(kPlant, "Z = 30\n"), "o", "Z", "", ""},
        {"object with text X", kSets + Without(kPlant, "X = 1000\n") + "X = \"1000\"\n", "o", "X", "\"1000\"",
         "X = \"1000\""},
        {"number for a text", kSets + Without(kPlant, "tth = \"PLANT\"\n") + "tth = 5\n", "o", "tth", "5", ""},
        {"section without type", kSets + "[x]\nname = \"n\"\n", "x", "section_type", "", ""},
        {"set without name", "[s]\nsection_type = \"tth\"\nclassid = \"Radar\"\n", "s", "name", "", ""},
        {"airfield without its fighters' type",
         kSets + ObjectSection("o", "A", "BAF", Without(kBomberAirfieldKeys, "fighter_type = \"F\"\n")), "o",
         "fighter_type", "", ""},
        {"duplicate set name", kSets + TthSection("t_radar2", "RADAR", "Radar"), "t_radar2", "", "", ""},
        {"set of an unknown class", kSets + odd + ObjectSection("o", "X", "ODD"), "t_x", "classid", "\"tank\"",
         "classid = \"tank\""},
        {"set of a class no object is made of", kSets + ObjectSection("o", "X", "ACC"), "t_accomp", "classid",
         "\"accomp airfield\"", "classid = \"accomp airfield\""},
        {"set without a class id", kSets + ObjectSection("o", "X", "B"), "t_bomber", "", "", "name = \"B\""},
        {"set that does not exist", kSets + ObjectSection("o", "X", "NOPE"), "o", "tth", "\"NOPE\"", "tth = \"NOPE\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        WriteFile("war.ini", c.Text);
        DispatcherScope dispatcher;
        try {
            LoadScenario(*dispatcher, "war.ini");
            ADD_FAILURE() << "loaded without a failure";
        } catch (const TException& failure) {
            EXPECT_EQ(failure.GetPlace().Section, c.Section);
            EXPECT_EQ(failure.GetPlace().Key, c.Key);
            EXPECT_EQ(failure.GetPlace().Value, c.Value);
            EXPECT_EQ(failure.GetPlace().File, c.LineHolds.empty() ? "" : "war.ini");
            // The last such line: the one the failing section holds.
            int line = 0;
            for (std::size_t at = c.Text.find(c.LineHolds); !c.LineHolds.empty() && at != std::string::npos;
                 at = c.Text.find(c.LineHolds, at + 1))
                line = 1 + static_cast<int>(std::count(c.Text.begin(), c.Text.begin() + at, '\n'));
            EXPECT_EQ(failure.GetPlace().Line, line);
        }
    }
}

TEST(Loader, MissingScenarioFileNamesIt) {
    TempDir dir;
    DispatcherScope dispatcher;
    try {
        LoadScenario(*dispatcher, "war.ini");
        FAIL() << "loaded a missing file";
    } catch (const TException& failure) {
        EXPECT_EQ(failure.GetMessage(), "Cannot open file \"war.ini\"");
    }
}

// The placeable objects in registry order, as "class name set x y z".
std::vector<std::string> Placed() {
    std::vector<std::string> out;
    for (TWarObject* object : TWarObject::Objects) {
        TPlaceableObject* placed = object->AsPlaceable();
        // Aircraft are the airfields' own, not scenario objects.
        if (!placed || object->GetName().empty()) continue;
        const Vector3D& p = placed->position;
        out.push_back(std::string(object->ClassName()) + " " + object->GetName() + " " + placed->GetTTH()->Name + " " +
                      std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) + " " +
                      std::to_string(static_cast<int>(p.z)));
    }
    return out;
}

TEST(Loader, CreatesEveryClassInSectionNameOrder) {
    TempDir dir;
    // Object sections sort before the sets they use; sets are built first.
    WriteFile("war.ini", ObjectSection("a5", "Base", "BAF", kBomberAirfieldKeys) +
                             ObjectSection("a4", "Field", "daf", kDefendingAirfieldKeys) +
                             ObjectSection("a3", "Plant", "PLANT") + ObjectSection("a2", "Eye", "RADAR") +
                             ObjectSection("a1", "S-1", "SAM") + "[zz]\nsection_type = \"other\"\nname = 5\n" + kSets +
                             TthSection("t_daf_lower", "daf", "DEFENDING AIRFIELD"));
    DispatcherScope dispatcher;
    LoadScenario(*dispatcher, "war.ini");
    EXPECT_EQ(Placed(), (std::vector<std::string>{
                            "TZRK S-1 SAM 1000 -2000 30",
                            "TRadar Eye RADAR 1000 -2000 30",
                            "TProtectedObject Plant PLANT 1000 -2000 30",
                            "TDefendingAirfield Field daf 1000 -2000 30",
                            "TBomberAirfield Base BAF 1000 -2000 30",
                        }));
}

TEST(Loader, CreateObjectReturnsTheNamedObject) {
    DispatcherScope dispatcher;
    MakeTTH("PLANT", "Protected Object", {{"protection", 5}});
    Ini::TIniSection section;
    TWarObject* object = CreateObject("PLANT", "Depot", Vector3D(1, 2, 3), section);
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->ClassName(), "TProtectedObject");
    EXPECT_EQ(object->GetName(), "Depot");
    EXPECT_EQ(object->AsPlaceable()->position, Vector3D(1, 2, 3));
    EXPECT_THROW(CreateObject("NOPE", "X", Vector3D(), section), TUnknownClassId);
}

// How big a run may be. Each limit is tried at the largest size it lets
// through and one beyond; the refusal names the section and key that went
// over, the count, and the limit, and for the aircraft-hours what the
// model time limit would have to be.
struct RunSizeCase {
    const char* Name;
    std::string Text;
    unsigned FrontEndLimitMs;  // 0: the file's
    std::string Message;       // empty: the scenario loads
    std::string Section;       // where a refusal is noted
};

void PrintTo(const RunSizeCase& c, std::ostream* out) { *out << c.Name; }

std::string Plants(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += ObjectSection("p" + std::to_string(100000 + i), "Plant", "PLANT");
    return text;
}

std::string BomberBase(const std::string& section, int bombers, int escorts) {
    return ObjectSection(section, "Base " + section, "BAF",
                         "aircrafts = " + std::to_string(bombers) + "\naircraft_type = \"B\"\nfighters = " +
                             std::to_string(escorts) + "\nfighter_type = \"F\"\n");
}

std::string FighterBase(const std::string& section, int interceptors) {
    return ObjectSection(section, "Fighters " + section, "DAF",
                         "aircrafts = " + std::to_string(interceptors) + "\naircraft_type = \"I\"\n");
}

std::string ModelTimeLimit(const std::string& seconds) {
    return "[run]\nsection_type = \"run\"\nmax_model_time = " + seconds + "\n";
}

const std::string kOverAircraft = "more than the 20000 one run may hold";

std::string TooLong(const std::string& aircraft, const std::string& limit, const std::string& longest) {
    return aircraft + " aircraft in a run that may last " + limit +
           " s (max_model_time) are more than the 15000 aircraft-hours one run may take; lower max_model_time to " +
           longest + " s or less, or take fewer aircraft";
}

const RunSizeCase kRunSizeCases[] = {
    {"AsManyObjectsAsMayBe", kSets + Plants(2000), 0, "", ""},
    {"OneObjectTooMany", kSets + Plants(2001), 0,
     "Too many objects in the scenario: war.ini has 2001, one run may hold 2000", ""},
    // Half an hour of the most aircraft.
    {"AsManyAircraftAsMayBe",
     kSets + ModelTimeLimit("1800") + BomberBase("a1", 10000, 5000) + BomberBase("a2", 0, 4000) +
         FighterBase("d", 1000),
     0, "", ""},
    // The interceptors count, and so do the escorts of every airfield.
    {"OneInterceptorTooMany",
     kSets + ModelTimeLimit("1") + BomberBase("a1", 10000, 5000) + BomberBase("a2", 0, 4000) + FighterBase("d", 1001),
     0,
     "Bad value of \"aircrafts\" in set \"Fighters d\": brings the aircraft of the scenario to 20001, " + kOverAircraft,
     "d"},
    // 312 aircraft for the default 48 hours are 14976 aircraft-hours.
    {"MostAircraftForTheDefaultLimit", kSets + BomberBase("a", 212, 100), 0, "", ""},
    {"OneBomberTooManyForTheDefaultLimit", kSets + BomberBase("a", 213, 100), 0,
     "Bad value of \"aircrafts\" in set \"Base a\": " + TooLong("313", "172800", "172523"), "a"},
    {"FileLimitMakesRoom", kSets + ModelTimeLimit("3600") + BomberBase("a", 10000, 5000), 0, "", ""},
    {"FileLimitOneSecondTooLong", kSets + ModelTimeLimit("3601") + BomberBase("a", 10000, 5000), 0,
     "Bad value of \"aircrafts\" in set \"Base a\": " + TooLong("15000", "3601", "3600"), "a"},
    // A front end's limit replaces the file's before the aircraft are
    // counted: it may make room for them, or take it away.
    {"FrontEndLimitMakesRoom", kSets + BomberBase("a", 5000, 5000), 3600000, "", ""},
    {"FrontEndLimitTooLong", kSets + ModelTimeLimit("3600") + BomberBase("a", 5000, 5000), 7200000,
     "Bad value of \"aircrafts\" in set \"Base a\": " + TooLong("10000", "7200", "5400"), "a"},
};

class RunSizeLimits : public ::testing::TestWithParam<RunSizeCase> {};

TEST_P(RunSizeLimits, AreHeldByTheLoad) {
    const RunSizeCase& c = GetParam();
    TempDir dir;
    WriteFile("war.ini", c.Text);
    DispatcherScope dispatcher;
    try {
        LoadScenario(*dispatcher, "war.ini", nullptr, c.FrontEndLimitMs);
        EXPECT_EQ(c.Message, "") << "loaded";
    } catch (const TException& failure) {
        EXPECT_EQ(failure.GetMessage(), c.Message);
        EXPECT_EQ(failure.GetPlace().Section, c.Section);
    }
}

INSTANTIATE_TEST_SUITE_P(Loader, RunSizeLimits, ::testing::ValuesIn(kRunSizeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An empty file once ran and was counted as a run without losses.
TEST(Loader, ScenarioWithoutObjectsIsRefused) {
    TempDir dir;
    WriteFile("war.ini", "");
    DispatcherScope dispatcher;
    try {
        LoadScenario(*dispatcher, "war.ini");
        ADD_FAILURE() << "loaded";
    } catch (const TException& failure) {
        EXPECT_EQ(failure.GetMessage(), "No objects in the scenario: war.ini");
    }
    EXPECT_EQ(TWarObject::Objects.size(), 1u);
}

// Objects that share a name are loaded; each shared name is one warning,
// in the run log and for the front ends.
TEST(Loader, SharedObjectNamesAreWarnedAbout) {
    TempDir dir;
    const std::string plant = "section_type = \"object\"\nname = \"Plant\"\ntth = \"P\"\nX = 0\nY = 0\nZ = 0\n";
    WriteFile("war.ini", TthSection("p", "P", "protected object") + "[o_a]\n" + plant + "[o_b]\n" + plant + "[o_c]\n" +
                             "section_type = \"object\"\nname = \"Depot\"\ntth = \"P\"\nX = 0\nY = 0\nZ = 0\n");
    const std::string warning =
        "Objects share the name \"Plant\" (sections [o_a], [o_b]): their statistics are added together";
    EXPECT_EQ(ScenarioWarnings("war.ini"), std::vector<std::string>{warning});
    OpenLog("run.log");
    {
        DispatcherScope dispatcher;
        LoadScenario(*dispatcher, "war.ini");
    }
    CloseLog();
    const std::vector<std::string> log = LogMessages("run.log");
    EXPECT_NE(std::find(log.begin(), log.end(), warning), log.end());
}

// One name in UTF-8 and in Windows-1251 reads the same everywhere it is
// shown: warned about as a shared name is, naming every section.
TEST(Loader, NamesEqualOnceDecodedAreWarnedAbout) {
    TempDir dir;
    const auto object = [](const std::string& section, const std::string& name) {
        return "[" + section + "]\nsection_type = \"object\"\nname = \"" + name +
               "\"\ntth = \"P\"\nX = 0\nY = 0\nZ = 0\n";
    };
    const std::string utf8 = "\xd0\xa1\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4";  // "Склад"
    const std::string cp1251 = "\xd1\xea\xeb\xe0\xe4";
    WriteFile("war.ini", TthSection("p", "P", "protected object") + object("o_a", utf8) + object("o_b", cp1251) +
                             object("o_c", cp1251) + object("o_d", "Depot"));
    EXPECT_EQ(ScenarioWarnings("war.ini"),
              (std::vector<std::string>{
                  "Objects share the name \"" + cp1251 +
                      "\" (sections [o_b], [o_c]): their statistics are added "
                      "together",
                  "Objects share the name \"" + utf8 +
                      "\" once it is decoded (sections [o_a], [o_b], [o_c]), written "
                      "in UTF-8 in some and in Windows-1251 in others: the windows, the tables and the Python module "
                      "cannot tell them apart"}));
}

TEST(Loader, LogsEverySetNameLiterallyInSectionOrder) {
    TempDir dir;
    WriteFile("war.ini", TthSection("b", "second 100%s", "Radar") + TthSection("a", "\xcf\xe5\xf0\xe2\xfb\xe9", "") +
                             "[c]\nsection_type = \"object\"\n");
    OpenLog("run.log");
    std::string error;
    {
        DispatcherScope dispatcher;
        try {
            LoadScenario(*dispatcher, "war.ini");
        } catch (const TException& failure) {
            error = failure.GetMessage();
        }
    }
    CloseLog();
    EXPECT_EQ(error, "No THH tag found");
    EXPECT_EQ(LogMessages("run.log"), (std::vector<std::string>{"\xcf\xe5\xf0\xe2\xfb\xe9", "second 100%s"}));
}

TEST(Loader, ObjectsCreatedBeforeAFailureAreLeftToTheTeardown) {
    TempDir dir;
    WriteFile("war.ini", kSets + ObjectSection("o1", "Plant", "PLANT") + ObjectSection("o2", "Bad", "NOPE"));
    DispatcherScope dispatcher;
    EXPECT_THROW(LoadScenario(*dispatcher, "war.ini"), TUnknownClassId);
    EXPECT_EQ(Placed(), (std::vector<std::string>{"TProtectedObject Plant PLANT 1000 -2000 30"}));
    EXPECT_NE(TTH::Find("PLANT"), TTH::Empty);
    dispatcher.Destroy();
    EXPECT_TRUE(TWarObject::Objects.empty());
    EXPECT_TRUE(TTH::Registry.empty());
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
// Scenario files that are wrong in ways a person easily writes: each must
// end its run quickly with a message naming what is wrong, never hang,
// exhaust the memory or end as if nothing happened.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "scenario/Warthread.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

std::string Set(const std::string& section, const std::string& name, const std::string& classId,
                const std::string& keys = "") {
    return "[" + section + "]\nsection_type = \"tth\"\nname = \"" + name + "\"\n" +
           (classId.empty() ? "" : "classid = \"" + classId + "\"\n") + keys;
}

std::string Object(const std::string& section, const std::string& name, const std::string& set,
                   const std::string& keys = "") {
    return "[" + section + "]\nsection_type = \"object\"\nname = \"" + name + "\"\ntth = \"" + set +
           "\"\nX = 0\nY = 0\nZ = 0\n" + keys;
}

// A radar, a plant and a SAM site: a defence with nothing to do, which never
// ends by itself.
std::string Defence(const std::string& radarKeys = "", const std::string& samKeys = "") {
    return Set("s_radar", "R", "Radar", radarKeys) + Set("s_plant", "P", "protected object") +
           Set("s_sam", "Z", "ZRK", samKeys) + Object("o_radar", "Radar", "R") + Object("o_plant", "Plant", "P") +
           Object("o_sam", "Sam", "Z");
}

// A bomber airfield 100 km away (the last X wins), with the given bomber and
// escort keys.
std::string Raid(const std::string& counts, const std::string& bomberKeys = "minV = 200\nmaxV = 250\n",
                 const std::string& escortKeys = "") {
    return Set("s_base", "BA", "bomber airfield") + Set("s_bomber", "Bomber", "", bomberKeys) +
           Set("s_escort", "Escort", "", escortKeys) +
           Object("o_base", "Base", "BA",
                  "X = 100000\naircraft_type = \"Bomber\"\nfighter_type = \"Escort\"\n" + counts);
}

std::string RunLimit(const std::string& value) {
    return "[run]\nsection_type = \"run\"\nmax_model_time = " + value + "\n";
}

// A plant and a SAM site: nothing is scheduled, the run ends at once.
const std::string kQuiet = Set("s_plant", "P", "protected object") + Set("s_sam", "Z", "ZRK") +
                           Object("o_plant", "Plant", "P") + Object("o_sam", "Sam", "Z");

const std::string kLimit48h = "Model time limit reached: the run did not end within max_model_time = 172800 s";

std::string Bad(const std::string& key, const std::string& owner, const std::string& why) {
    return "Bad value of \"" + key + "\" in set \"" + owner + "\": " + why;
}

const std::string kBadLimit = Bad("max_model_time", "run", "must be a time from 0.001 to 1800000 s");

// 41 digits: the reader makes it an infinite float.
const std::string kBeyondFloat = "1" + std::string(40, '0');

// A plant whose set has the keys, beside a SAM site.
std::string Plant(const std::string& keys) {
    return Set("s_plant", "P", "protected object", keys) + Set("s_sam", "Z", "ZRK") + Object("o_plant", "Plant", "P") +
           Object("o_sam", "Sam", "Z");
}

// war.ini -> f1 -> ... -> f<depth>.
std::vector<std::pair<std::string, std::string>> IncludeChain(int depth) {
    std::vector<std::pair<std::string, std::string>> files{{"war.ini", "{f1}\n"}};
    for (int i = 1; i <= depth; ++i) files.push_back({"f" + std::to_string(i), "{f" + std::to_string(i + 1) + "}\n"});
    return files;
}

std::string ChainText(int depth) {
    std::string text = "war.ini";
    for (int i = 1; i <= depth; ++i) text += " -> f" + std::to_string(i);
    return text;
}

struct HostileCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // war.ini first
    std::string Error;                                       // empty: the run ends cleanly
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.Name; }

const HostileCase kCases[] = {
    // Runs that could never end.
    {"RadarsAndNoRaid", {{"war.ini", Defence()}}, kLimit48h},
    {"BombersThatNeverMove", {{"war.ini", Defence() + Raid("aircrafts = 3\nfighters = 2\n", "maxV = 0\n")}}, kLimit48h},
    {"RunSectionSetsTheLimit",
     {{"war.ini", Defence() + RunLimit("90.5")}},
     "Model time limit reached: the run did not end within max_model_time = 90.5 s"},
    {"LimitOfNothing", {{"war.ini", Defence() + RunLimit("0.0009")}}, kBadLimit},
    {"LimitBeyondTheClock", {{"war.ini", Defence() + RunLimit("2000000")}}, kBadLimit},
    {"LimitNoIntHolds", {{"war.ini", Defence() + RunLimit("99999999999")}}, kBadLimit},
    {"LimitOneMillisecondBeyondTheInt", {{"war.ini", Defence() + RunLimit("2147483.648")}}, kBadLimit},
    {"LimitBeyondTheFloat", {{"war.ini", Defence() + RunLimit(kBeyondFloat)}}, kBadLimit},

    // A sector so wide (or so negative) that folding its bounds into the
    // circle once never ended.
    {"NegativeSectorWidth",
     {{"war.ini", Defence("", "gamma = -1" + std::string(30, '0') + "\n")}},
     Bad("gamma", "Z", "must be at least 0")},
    {"SectorWidthBeyondTheFloat",
     {{"war.ini", Defence("", "gamma = " + kBeyondFloat + "\n")}},
     Bad("gamma", "Z", "must be a finite number")},

    // Numbers too long for a float, and probabilities beyond 0 to 1.
    {"PositionBeyondTheFloat",
     {{"war.ini", kQuiet + Object("o_depot", "Depot", "P", "X = " + kBeyondFloat + "\n")}},
     Bad("X", "Depot", "must be a finite number")},
    {"RadarRangeBeyondTheFloat",
     {{"war.ini", Defence("maxR = " + kBeyondFloat + "\n")}},
     Bad("maxR", "R", "must be a finite number")},
    {"MeasurementErrorBeyondTheFloat",
     {{"war.ini", Defence("sigma_i_x = " + kBeyondFloat + "\n")}},
     Bad("sigma_i_x", "R", "must be a finite number")},
    {"NegativeMeasurementError",
     {{"war.ini", Defence("sigma_v_z = -1\n")}},
     Bad("sigma_v_z", "R", "must be at least 0")},
    {"ImportanceBeyondTheFloat",
     {{"war.ini", Plant("importance = " + kBeyondFloat + "\n")}},
     Bad("importance", "P", "must be a finite number")},
    {"ProtectionBeyondTheFloat",
     {{"war.ini", Plant("protection = " + kBeyondFloat + "\n")}},
     Bad("protection", "P", "must be a finite number")},
    {"NoProtection", {{"war.ini", Plant("protection = 0\n")}}, Bad("protection", "P", "must be positive")},
    {"BombRadiusBeyondTheFloat",
     {{"war.ini", Plant("R = " + kBeyondFloat + "\n")}},
     Bad("R", "P", "must be a finite number")},
    {"SymbolBeyondTheFloat",
     {{"war.ini", Plant("screenSize = " + kBeyondFloat + "\n")}},
     Bad("screenSize", "P", "must be a finite number")},
    {"KillProbabilityOfFive",
     {{"war.ini", Defence("", "destroyP = 5\n")}},
     Bad("destroyP", "Z", "must be from 0 to 1")},
    {"EscortKillProbabilityBelowZero",
     {{"war.ini", Defence() + Raid("aircrafts = 1\nfighters = 1\n", "minV = 200\nmaxV = 250\n", "rocketProb = -3\n")}},
     Bad("rocketProb", "Escort", "must be from 0 to 1")},
    {"InterceptorKillProbabilityAboveOne",
     {{"war.ini", Defence() + Set("s_fb", "FB", "defending airfield") +
                      Set("s_int", "Interceptor", "", "rocketProb = 1.5\n") +
                      Object("o_fb", "Fighter base", "FB", "aircraft_type = \"Interceptor\"\naircrafts = 1\n")}},
     Bad("rocketProb", "Interceptor", "must be from 0 to 1")},

    // Nothing to model.
    {"EmptyScenario", {{"war.ini", ""}}, "No objects in the scenario: war.ini"},
    {"SetsButNoObject", {{"war.ini", Set("s_plant", "P", "protected object")}}, "No objects in the scenario: war.ini"},
    {"LimitAsText", {{"war.ini", Defence() + "[run]\nsection_type = \"run\"\nmax_model_time = \"1\"\n"}}, "Wrong type"},

    // Counts that would exhaust the memory, and numbers no int holds.
    {"TwoBillionBombers",
     {{"war.ini", Defence() + Raid("aircrafts = 2000000000\nfighters = 0\n")}},
     Bad("aircrafts", "Base", "not a count of aircraft (0 to 10000)")},
    {"TooManyEscorts",
     {{"war.ini", Defence() + Raid("aircrafts = 1\nfighters = 10001\n")}},
     Bad("fighters", "Base", "not a count of aircraft (0 to 10000)")},
    {"NegativeBombers",
     {{"war.ini", Defence() + Raid("aircrafts = -3\nfighters = 0\n")}},
     Bad("aircrafts", "Base", "not a count of aircraft (0 to 10000)")},
    {"BillionFireChannels",
     {{"war.ini", Defence("", "num_channels = 1000000000\n")}},
     Bad("num_channels", "Z", "not a count of fire channels (-1000 to 1000)")},
    {"InfiniteFireChannels",
     {{"war.ini", Defence("", "num_channels = 1" + std::string(60, '0') + "\n")}},
     Bad("num_channels", "Z", "not a count of fire channels")},
    {"MissileStockNoIntHolds",
     {{"war.ini", Defence("", "max_rockets = 3000000000\n")}},
     Bad("max_rockets", "Z", "not a count of missiles")},
    {"FireTransferNoIntHolds",
     {{"war.ini", Defence("", "perenos_ognya = 99999999999\n")}},
     Bad("perenos_ognya", "Z", "not a whole number")},
    {"ViewPeriodNoIntHolds",
     {{"war.ini", Defence("view_period = 99999999999\n")}},
     Bad("view_period", "R", "must be a period between looks")},
    {"BillionTrackChannels",
     {{"war.ini", Defence("channel_count = 1000000000\n")}},
     Bad("channel_count", "R", "not a count of tracks (-1000000 to 1000000)")},
    {"LooksNoIntHolds",
     {{"war.ini", Defence("view_min = 1000000000000\n")}},
     Bad("view_min", "R", "not a count of looks")},
    {"EscortMissilesNoIntHolds",
     {{"war.ini", Defence() + Raid("aircrafts = 1\nfighters = 1\n", "minV = 200\nmaxV = 250\n",
                                   "rocketsMax = 10000000000\nViewTime = 1\n")}},
     Bad("rocketsMax", "Escort", "not a count of missiles")},
    {"InterceptorMissilesNoIntHolds",
     {{"war.ini", Defence() + Set("s_fb", "FB", "defending airfield") +
                      Set("s_int", "Interceptor", "", "rocketsMax = 5000000\n") +
                      Object("o_fb", "Fighter base", "FB", "aircraft_type = \"Interceptor\"\naircrafts = 1\n")}},
     Bad("rocketsMax", "Interceptor", "not a count of missiles (-1000000 to 1000000)")},

    // Accepted once, and wrong: a quoted characteristic was dropped for its
    // default; positions far out lose their metres; a radar looking every
    // millisecond for 48 hours kept a run busy for over a minute.
    {"QuotedCharacteristic",
     {{"war.ini", Defence("maxR = \"5000\"\n")}},
     "Wrong type\na characteristic is a number: write it without quotes"},
    {"BillionMetresOut",
     {{"war.ini", kQuiet + Object("o_far", "Far", "P", "X = 1000000000\n")}},
     Bad("X", "Far",
         "must be within 10000 km of the map's origin (-10000000 to 10000000 m), where positions still keep a "
         "metre")},
    {"HeightFarOut",
     {{"war.ini", kQuiet + Object("o_far", "Far", "P", "Z = -10000001\n")}},
     Bad("Z", "Far",
         "must be within 10000 km of the map's origin (-10000000 to 10000000 m), where positions still keep a "
         "metre")},
    {"AtTheEdgeOfTheMap", {{"war.ini", kQuiet + Object("o_edge", "Edge", "P", "X = -10000000\nY = 10000000\n")}}, ""},
    {"MillisecondRadar",
     {{"war.ini", Defence("view_period = 0.001\n")}},
     Bad("view_period", "R",
         "brings the radar looks of a run that may last 172800 s (max_model_time) to 172800000, more than the "
         "50000000 one run may take; lengthen view_period to 0.004 s or more, lower max_model_time, or take fewer "
         "radars")},
    {"RadarsLookingTogether",
     {{"war.ini", Defence("view_period = 0.01\n") + Object("o_r2", "Radar 2", "R") + Object("o_r3", "Radar 3", "R")}},
     Bad("view_period", "R",
         "brings the radar looks of a run that may last 172800 s (max_model_time) to 51840000, more than the "
         "50000000 one run may take; lengthen view_period to 0.011 s or more, lower max_model_time, or take fewer "
         "radars")},
    {"MillisecondRadarInAShortRun",
     {{"war.ini", Defence("view_period = 0.001\n") + RunLimit("600")}},
     "Model time limit reached: the run did not end within max_model_time = 600 s"},

    // Input a person's editor writes.
    {"ByteOrderMark", {{"war.ini", "\xEF\xBB\xBF" + kQuiet}}, ""},
    {"ByteOrderMarkInIncludedFile",
     {{"war.ini", "\xEF\xBB\xBF{objects.ini}\n"}, {"objects.ini", "\xEF\xBB\xBF" + kQuiet}},
     ""},
    {"PartOfAByteOrderMark", {{"war.ini", "\xEF\xBB" + kQuiet}}, "Parse error"},
    {"IncludeCycle",
     {{"war.ini", "{a.ini}\n"}, {"a.ini", "{b.ini}\n"}, {"b.ini", "{a.ini}\n"}},
     "Parse error\ninclude cycle: war.ini -> a.ini -> b.ini -> a.ini"},
    {"IncludeCycleSpelledAnotherWay",
     {{"war.ini", kQuiet + "{./war.ini}\n"}},
     "Parse error\ninclude cycle: war.ini -> ./war.ini"},
    {"IncludesNestedTooDeep", IncludeChain(32), "Parse error\nincludes nested deeper than 32 files: " + ChainText(32)},
    {"NulInASetName",
     {{"war.ini", Set("s_plant", std::string("P\0lant", 6), "protected object")}},
     "Bad value of \"name\" in section \"s_plant\" (war.ini, line 3): a name may not hold control characters"},
    {"EscapeInAnObjectNameOfAnIncludedFile",
     {{"war.ini", kQuiet + "\n{more.ini}\n"}, {"more.ini", "\n" + Object("o_more", "Depot \x1b[2J", "P")}},
     "Bad value of \"name\" in section \"o_more\" (more.ini, line 4): a name may not hold control characters"},
};

class HostileScenarios : public ::testing::TestWithParam<HostileCase> {};

// The run ends with the message, which is also what the run log holds (the
// message on one line, an explanation on the next).
TEST_P(HostileScenarios, EndTheRunWithAMessageNamingTheFault) {
    TempDir dir;
    for (const auto& [path, text] : GetParam().Files) WriteFile(path, text);
    TWarStatistics record;
    OpenLog("run.log");
    TWarThread thread;
    thread.Resume();
    thread.WaitFor();
    CloseLog();
    EXPECT_EQ(thread.GetError(), GetParam().Error);
    const std::vector<std::string> log = LogMessages("run.log");
    ASSERT_FALSE(log.empty());
    if (GetParam().Error.empty()) {
        EXPECT_EQ(log.back(), "End of modeling");
    } else {
        const std::string& error = GetParam().Error;
        const std::size_t lineBreak = error.find('\n');
        const std::vector<std::string> expected =
            lineBreak == std::string::npos
                ? std::vector<std::string>{error}
                : std::vector<std::string>{error.substr(0, lineBreak), error.substr(lineBreak + 1)};
        ASSERT_GE(log.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(log.end() - expected.size(), log.end()), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, HostileScenarios, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The front end's limit wins over the scenario's.
// The run section is read before the sets, but a section without a type is
// still reported after the names of the sets that sort before it.
TEST(HostileScenarioLimit, RunSectionLeavesTheOrderOfOtherFailures) {
    TempDir dir;
    WriteFile("war.ini", Set("a_set", "A", "Radar") + "[b]\nname = \"untyped\"\n" + RunLimit("10"));
    OpenLog("run.log");
    TWarThread thread;
    thread.Resume();
    thread.WaitFor();
    CloseLog();
    EXPECT_EQ(LogMessages("run.log"), (std::vector<std::string>{"A", "Wrong type"}));
}

TEST(HostileScenarioLimit, SetOnTheThreadOverridesTheScenario) {
    TempDir dir;
    WriteFile("war.ini", Defence() + RunLimit("100000"));
    TWarThread thread;
    thread.SetMaxModelTime(30000);
    thread.Resume();
    thread.WaitFor();
    EXPECT_EQ(thread.GetError(), "Model time limit reached: the run did not end within max_model_time = 30 s");
}

}  // namespace

// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "core/TTH.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

// Sets registered by a test are destroyed when it ends.
class TTHTest : public ::testing::Test {
protected:
    void TearDown() override { TTH::DestroyAll(); }
};

struct KindCase {
    const char* ClassId;
    int Kind;  // 0: Unknown class id
};

TEST_F(TTHTest, ClassKindIgnoresCaseOfTheWholeId) {
    const KindCase cases[] = {
        {"ZRK", ckZRK},
        {"zrk", ckZRK},
        {"Radar", ckRadar},
        {"RADAR", ckRadar},
        {"bomber airfield", ckBomberAirfield},
        {"Bomber AIRFIELD", ckBomberAirfield},
        {"accomp airfield", ckAccompAirfield},
        {"defending airfield", ckDefendingAirfield},
        {"protected object", ckProtectedObject},
        {"Protected Object", ckProtectedObject},
        {"", 0},
        {"radar ", 0},
        {"rada", 0},
        {"radars", 0},
        {"bomber_airfield", 0},
        {"\xd0\xa0"
         "adar",
         0},
    };
    int serial = 0;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.ClassId);
        Ini::TIniSection section = MakeSection({{"name", Text("set" + std::to_string(serial++))}});
        if (*c.ClassId) section["classid"] = Text(c.ClassId);
        TTH* set = ReadTTH(section);
        if (c.Kind == 0)
            EXPECT_THROW(set->GetClassKind(), TUnknownClassId);
        else
            EXPECT_EQ(set->GetClassKind(), c.Kind);
    }
}

TEST_F(TTHTest, BuildsFromNumbersAndTheTwoNamedStrings) {
    TTH* set = ReadTTH(MakeSection({{"section_type", Text("tth")},
                                    {"name", Text("N")},
                                    {"classid", Text("radar")},
                                    {"maxR", Number(300)},
                                    {"absent", Ini::TIniValue()}}));
    EXPECT_EQ(set->Name, "N");
    EXPECT_EQ(set->ClassId, "radar");
    EXPECT_EQ(set->GetClassKind(), ckRadar);
    EXPECT_EQ(set->Values.size(), 1u);
    EXPECT_EQ(set->Get("maxR", 100), 300.0f);
    EXPECT_EQ(set->Get("minR", 1), 1.0f);
    EXPECT_EQ(set->Get("MaxR", 100), 100.0f);
    EXPECT_EQ(TTH::Find("N"), set);
}

// A characteristic written in quotes used to be dropped, the default then
// used without a word; it is refused as --set refuses it, with its place.
TEST_F(TTHTest, QuotedCharacteristicIsAWrongType) {
    const char* const keys[] = {"maxR", "Name", "note"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        Ini::TIniValue quoted = Text("5000");
        quoted.File = std::make_shared<const std::string>("sets.ini");
        quoted.Line = 7;
        try {
            ReadTTH(MakeSection({{"section_type", Text("tth")}, {"name", Text("N")}, {key, quoted}}));
            FAIL() << "took a quoted characteristic";
        } catch (const TException& failure) {
            EXPECT_EQ(failure.GetMessage(), "Wrong type");
            EXPECT_EQ(failure.GetPlace().Key, key);
            EXPECT_EQ(failure.GetPlace().Value, "\"5000\"");
            EXPECT_EQ(failure.GetPlace().File, "sets.ini");
            EXPECT_EQ(failure.GetPlace().Line, 7);
        }
        EXPECT_TRUE(TTH::Registry.empty());
    }
}

TEST_F(TTHTest, NumberUnderNameIsAValueAndLeavesTheNameEmpty) {
    try {
        ReadTTH(MakeSection({{"name", Number(5)}}));
        FAIL() << "built a set without a name";
    } catch (const TException& failure) {
        EXPECT_EQ(failure.GetMessage(), "No TTH name is specified");
    }
    EXPECT_TRUE(TTH::Registry.empty());
}

TEST_F(TTHTest, DuplicateNameFailsAndTheFirstSetStays) {
    TTH* first = MakeTTH("R", "Radar", {{"maxR", 1}});
    try {
        MakeTTH("R", "ZRK");
        FAIL() << "registered a second set R";
    } catch (const TException& failure) {
        EXPECT_EQ(failure.GetMessage(), "Duplicate TTH name");
    }
    EXPECT_EQ(TTH::Find("R"), first);
    EXPECT_EQ(TTH::Registry.size(), 1u);
}

TEST_F(TTHTest, UnknownNameFindsTheEmptySet) {
    MakeTTH("R", "Radar");
    TTH* empty = TTH::Find("r");
    EXPECT_EQ(empty, TTH::Empty);
    EXPECT_EQ(empty->Name, "");
    EXPECT_EQ(empty->Get("screenSize", 1.0f), 1.0f);
    EXPECT_THROW(empty->GetClassKind(), TUnknownClassId);
}

TEST_F(TTHTest, DestroyAllEmptiesTheRegistryForANewRun) {
    MakeTTH("A", "Radar");
    MakeTTH("B", "ZRK");
    MakeTTH("C", "");
    TTH::DestroyAll();
    EXPECT_TRUE(TTH::Registry.empty());
    EXPECT_EQ(TTH::Find("B"), TTH::Empty);
    TTH* again = MakeTTH("B", "Radar");
    EXPECT_EQ(TTH::Find("B"), again);
}

}  // namespace

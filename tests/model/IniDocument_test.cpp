// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/FuzzScenario.h"
#include "scenario/IniDocument.h"
#include "scenario/Overrides.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using Ini::TIniDocument;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Checks that a scenario read into TIniDocument is written back with nothing changed but what was
// edited. ExpectRoundTrip and SameData set the document against TIniFile, the plain reader, over
// the repository's scenarios, the fuzz corpus and some awkward spellings. Each edit case changes a
// document through its methods and saves it to a temporary folder; the test then compares lines
// with the source and, where overrides express the same edit, the data and bytes with those. The
// remaining tests settle the layout of added keys, number formatting, saving in place and
// refusals.
const std::string kSource = KELMORA_SOURCE_DIR;

// Values as the loader sees them; where a string was written only when
// asked (an added line moves the strings below it).
bool SameData(const Ini::TIniData& a, const Ini::TIniData& b, bool places, std::string& why) {
    // The sizes are compared before the walk because the loops below test only a's end; with b
    // shorter, sb would run past its own end.
    if (a.size() != b.size()) {
        why = "section count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
        return false;
    }
    for (auto sa = a.begin(), sb = b.begin(); sa != a.end(); ++sa, ++sb) {
        if (sa->first != sb->first || sa->second.size() != sb->second.size()) {
            why = "section [" + sa->first + "] vs [" + sb->first + "]";
            return false;
        }
        for (auto ka = sa->second.begin(), kb = sb->second.begin(); ka != sa->second.end(); ++ka, ++kb) {
            const Ini::TIniValue& va = ka->second;
            const Ini::TIniValue& vb = kb->second;
            // The number is compared by its bits, not with ==, so 0 and -0 count as different.
            // Text and Number are both compared whatever the Type, so a field the type leaves
            // unused has to match too.
            bool same = ka->first == kb->first && va.Type == vb.Type && va.Text == vb.Text &&
                        std::memcmp(&va.Number, &vb.Number, sizeof(float)) == 0;
            // A string's place is its line and file. File is a pointer, so the names behind it are
            // compared, and a string without a file on either side counts as a difference instead
            // of being dereferenced.
            if (same && places && va.Type == Ini::vtString)
                same = va.Line == vb.Line && va.File && vb.File && *va.File == *vb.File;
            if (!same) {
                why = "[" + sa->first + "] " + ka->first + " vs " + kb->first;
                return false;
            }
        }
    }
    return true;
}

// Reads with the plain reader, the reference the document is measured against. A TException from
// Read passes through, which is how FuzzCorpus learns that an input is refused.
Ini::TIniData ReadData(const TScenarioFile& scenario) {
    Ini::TIniFile file;
    file.Read(scenario);
    return file.Data();
}

// Reads the scenario into a document and checks that it gives the reader's
// data, and that writing it unedited into another folder copies every file
// byte for byte.
void ExpectRoundTrip(const TScenarioFile& scenario, const std::string& label) {
    SCOPED_TRACE(label);
    TIniDocument document;
    document.Read(scenario);
    std::string why;
    EXPECT_TRUE(SameData(document.Data(), ReadData(scenario), true, why)) << why;
    EXPECT_FALSE(document.Modified());
    // The source bytes are taken before SaveAs, so the comparison would still show a save that
    // changed the source or the document's list of files.
    std::vector<std::pair<std::string, std::string>> sources;
    for (const TIniDocument::TFile& file : document.Files()) sources.emplace_back(file.Spelled, ReadFile(file.Path));
    TempDir out;
    const std::string folder = out.Path() + "/copy";
    document.SaveAs(folder);
    for (const auto& [spelled, bytes] : sources) EXPECT_EQ(ReadFile(folder + "/" + spelled), bytes) << spelled;
    // The copy reads as the source does.
    EXPECT_TRUE(SameData(ReadData(TScenarioFile(folder, "war.ini")), ReadData(scenario), true, why)) << why;
}

TEST(IniDocumentRoundTrip, EveryScenarioOfTheRepositoryIsWrittenByteForByte) {
    std::vector<std::string> folders = {kSource + "/scenarios/demo", kSource + "/scenarios/large"};
    for (const auto& entry : fs::directory_iterator(kSource + "/tests/golden"))
        if (fs::exists(entry.path() / "war.ini")) folders.push_back(entry.path().string());
    // Two folders are named above, so at least five must come from tests/golden. A golden folder
    // that has lost its scenarios fails here instead of passing with little checked.
    ASSERT_GE(folders.size(), 7u);
    for (const std::string& folder : folders) ExpectRoundTrip(TScenarioFile(folder, "war.ini"), folder);
}

// The fuzz corpus holds war.ini and its includes in one file; those the
// reader accepts must come back unchanged, those it refuses are refused
// with the reader's message.
TEST(IniDocumentRoundTrip, FuzzCorpus) {
    // Counts the inputs that reach the round trip, so that a corpus the reader refuses throughout
    // does not pass unnoticed.
    int accepted = 0;
    for (const char* target : {"scenario_fuzz", "scenario_run_fuzz"}) {
        for (const auto& entry : fs::directory_iterator(kSource + "/fuzz/corpus/" + target)) {
            const std::string input = ReadFile(entry.path().string());
            TempDir scratch;
            const auto files = fuzz_scenario::SplitFiles(input);
            // The first part becomes war.ini and part i is named by its number: three parts give
            // war.ini, 1 and 2, so the directive {1} includes the second part.
            for (std::size_t i = 0; i < files.size(); ++i)
                WriteFile(scratch.Path() + "/" + (i == 0 ? std::string("war.ini") : std::to_string(i)),
                          std::string(files[i]));
            const TScenarioFile scenario(scratch.Path(), "war.ini");
            std::string refusal;
            try {
                ReadData(scenario);
            } catch (const TException& failure) {
                refusal = WithPlace(failure.GetMessage(), failure.GetPlace());
            }
            if (!refusal.empty()) {
                TIniDocument document;
                // The document has to refuse what the reader refused, with the same message and
                // place. ADD_FAILURE does not throw, so the handler below does not catch it.
                try {
                    document.Read(scenario);
                    ADD_FAILURE() << entry.path() << " read, the reader refused it: " << refusal;
                } catch (const TException& failure) {
                    EXPECT_EQ(WithPlace(failure.GetMessage(), failure.GetPlace()), refusal) << entry.path();
                }
                continue;
            }
            ++accepted;
            ExpectRoundTrip(scenario, entry.path().string());
        }
    }
    EXPECT_GT(accepted, 10);
}

// Texts that a writer going through the values, not the bytes, would spoil.
TEST(IniDocumentRoundTrip, SpellingsKeptAsWritten) {
    struct TCase {
        const char* Name;
        std::string WarIni;
        std::string Included;
    };
    // The data does not tell how these texts were written. In the include case it holds a.x=1,
    // a.z=3, b.y=2 and b.z=3, though inc.ini has a single z line. In the last case it holds just
    // x=2, yet both lines have to come back.
    const TCase cases[] = {
        {"CR LF line ends, no line end at the end", "[a]\r\nx = 1\r\ny=2.50\r\n\r\n[b]\r\nname = \"b\"", ""},
        {"byte-order mark, UTF-8 names", "\xEF\xBB\xBF[a]\nname = \"\xD0\x97\xD0\xA0\xD0\x9A\"\n", ""},
        {"Windows-1251 names", "[a]\nname = \"\xC7\xD0\xCA-1\" ; \xEA\xEE\xEC\xEC\xE5\xED\xF2\xE0\xF0\xE8\xE9\n", ""},
        {"escapes and a string over two lines", "[a]\nname = \"say \\\"hi\\\" \\\\ there\nand on\"\n", ""},
        {"tabs, odd spacing, comments of both kinds", "# head\n\t[ a ]\t; c\n  x\t=\t-0.5   # c\n;\n", ""},
        {"a section continued in an include, the include twice", "[a]\nx = 1\n{inc.ini}\n[b]\ny = 2\n{inc.ini}\n",
         "z = 3 ; in whichever section is open\n"},
        {"a key given twice, the later holds", "[a]\nx = 1\nx = 2\n", ""},
    };
    for (const TCase& item : cases) {
        TempDir folder;
        WriteFile(folder.Path() + "/war.ini", item.WarIni);
        if (!item.Included.empty()) WriteFile(folder.Path() + "/inc.ini", item.Included);
        ExpectRoundTrip(TScenarioFile(folder.Path(), "war.ini"), item.Name);
    }
}

// The lines of a file that an edit changed: what went and what came, the
// lines the two texts share at the start and the end left out.
struct TLineChange {
    std::vector<std::string> Removed;
    std::vector<std::string> Added;
    bool operator==(const TLineChange&) const = default;
};

// Splits after each line break and keeps it in the line, so a change from CR LF to LF shows as a
// changed line, and a lost line end at the end of the file does too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

// Finds one changed stretch by trimming equal lines from both ends. Two edits apart from each
// other would come out as a single stretch, with the unchanged lines between them in both lists.
TLineChange ChangedLines(const std::string& before, const std::string& after) {
    const std::vector<std::string> a = Lines(before);
    const std::vector<std::string> b = Lines(after);
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // tail + head stays within the shorter list, so no line is counted at both ends. With {x, x}
    // against {x}, head takes the one pair, tail stays 0, and Removed holds one x.
    std::size_t tail = 0;
    while (tail + head < a.size() && tail + head < b.size() && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    return {{a.begin() + static_cast<std::ptrdiff_t>(head), a.end() - static_cast<std::ptrdiff_t>(tail)},
            {b.begin() + static_cast<std::ptrdiff_t>(head), b.end() - static_cast<std::ptrdiff_t>(tail)}};
}

// Google Test prints a TLineChange through this operator when a comparison fails. The lines bring
// their own line ends, so none are added.
std::ostream& operator<<(std::ostream& out, const TLineChange& change) {
    for (const std::string& line : change.Removed) out << "-" << line;
    for (const std::string& line : change.Added) out << "+" << line;
    return out;
}

// One edit with its effect stated twice: as the changed lines of one file and, where possible, as
// override texts.
struct TEditCase {
    const char* Name;
    const char* Scenario;  // a folder under the sources
    std::function<void(TIniDocument&)> Edit;
    // The file the edit changes, and how; every other file stays as it was.
    const char* File;
    TLineChange Change;
    // The same change as overrides, where one says it; empty otherwise.
    std::vector<std::string> Overrides;
};

std::vector<TEditCase> EditCases() {
    return {
        {"move an object (X and Y)",
         "scenarios/demo",
         [](TIniDocument& d) {
             d.SetNumber("obj_sam_1", "X", TIniDocument::FormatNumber(101234.5f));
             d.SetNumber("obj_sam_1", "Y", "-29000");
         },
         "war.ini",
         {{"X = 100000\n", "Y = -30000\n"}, {"X = 101234.5\n", "Y = -29000\n"}},
         {"obj_sam_1.X=101234.5", "obj_sam_1.Y=-29000"}},
        {"a key of a set shared by three SAM sites, with its comment",
         "scenarios/demo",
         [](TIniDocument& d) { d.SetNumber("set_sam", "maxR", "42000"); },
         "war.ini",
         {{"maxR = 45000            ; outer range of the fire sector\n"},
          {"maxR = 42000            ; outer range of the fire sector\n"}},
         {"set_sam.maxR=42000"}},
        {"a key of a set in an included file",
         "scenarios/large",
         [](TIniDocument& d) { d.SetNumber("set_radar", "maxR", "0.9"); },
         "sets.ini",
         {{"maxR = 160000           ; horizontal range of the zone\n"},
          {"maxR = 0.9           ; horizontal range of the zone\n"}},
         {"set_radar.maxR=0.9"}},
        {"a string, in quotes",
         "tests/golden/radar_raid",
         [](TIniDocument& d) { d.SetString("obj_sam", "name", "SAM \"north\""); },
         "war.ini",
         {{"name = \"SAM\"\n"}, {"name = \"SAM \\\"north\\\"\"\n"}},
         {"obj_sam.name=\"SAM \"north\"\""}},
        {"a key the set lacks goes after its last key, in its file",
         "tests/golden/radar_raid",
         [](TIniDocument& d) { d.SetNumber("set_depot", "krivR", "7"); },
         "sets.ini",
         {{}, {"krivR = 7\n"}},
         {"set_depot.krivR=7"}},
        {"add an object",
         "tests/golden/radar_raid",
         [](TIniDocument& d) {
             // Values are given as they stand in the file, the quotes of strings included, and the
             // keys come out in this order. The expected change also has a blank line before the
             // header.
             d.AddSection("obj_sam_2", {{"section_type", "\"object\""},
                                        {"name", "\"SAM 2\""},
                                        {"tth", "\"SAM\""},
                                        {"X", "-3000"},
                                        {"Y", "1000"},
                                        {"Z", "0"}});
         },
         "war.ini",
         {{},
          {"\n", "[obj_sam_2]\n", "section_type = \"object\"\n", "name = \"SAM 2\"\n", "tth = \"SAM\"\n", "X = -3000\n",
           "Y = 1000\n", "Z = 0\n"}},
         {}},
        {"delete an object, its blank line with it",
         "tests/golden/radar_raid",
         [](TIniDocument& d) { d.RemoveSection("obj_sam"); },
         "war.ini",
         {{"[obj_sam]\n", "section_type = \"object\"\n", "name = \"SAM\"\n", "tth = \"SAM\"\n", "X = 2000\n",
           "Y = -2000\n", "Z = 0\n", "\n"},
          {}},
         {}},
        {"rename a section",
         "tests/golden/radar_raid",
         [](TIniDocument& d) { d.RenameSection("obj_depot", "obj_store"); },
         "war.ini",
         {{"[obj_depot]\n"}, {"[obj_store]\n"}},
         {}},
    };
}

class IniDocumentEdit : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IniDocumentEdit, ChangesOnlyItsLinesAndReadsAsTheOverrides) {
    // A copy, not a reference: the vector that EditCases() returns is gone at the end of this
    // statement.
    const TEditCase item = EditCases()[GetParam()];
    SCOPED_TRACE(item.Name);
    TempDir out;
    const std::string source = kSource + "/" + item.Scenario;
    const TScenarioFile original(source, "war.ini");
    TIniDocument document;
    document.Read(original);
    item.Edit(document);
    EXPECT_TRUE(document.Modified());
    const std::string folder = out.Path() + "/edited";
    document.SaveAs(folder);
    for (const TIniDocument::TFile& file : document.Files()) {
        const std::string before = ReadFile(source + "/" + file.Spelled);
        const std::string after = ReadFile(folder + "/" + file.Spelled);
        if (file.Spelled == item.File)
            EXPECT_EQ(ChangedLines(before, after), item.Change) << file.Spelled;
        else
            EXPECT_EQ(before, after) << file.Spelled;
    }
    // The written scenario loads (the loader's own checks) ...
    testing_support::DispatcherScope dispatcher;
    EXPECT_NO_THROW(LoadScenario(*dispatcher, TScenarioFile(folder, "war.ini")));
    // ... and gives the loader what the overrides give it.
    if (item.Overrides.empty()) return;
    TScenarioOverrides overrides;
    for (const std::string& text : item.Overrides) {
        TScenarioOverride parsed;
        std::string error;
        ASSERT_TRUE(ParseOverride(text, parsed, error)) << error;
        overrides.Add(parsed);
    }
    // Starts from the unedited source and applies the overrides to the data alone. In the case
    // with the quoted name the override has its inner quotes bare and the file has them escaped;
    // both must give the text SAM "north".
    Ini::TIniData expected = ReadData(original);
    overrides.ApplyTo(expected);
    std::string why;
    EXPECT_TRUE(SameData(ReadData(TScenarioFile(folder, "war.ini")), expected, false, why)) << why;
    // The same overrides written by the document give the same bytes.
    TIniDocument overridden;
    overridden.Read(original);
    ApplyOverrides(overridden, overrides);
    for (std::size_t i = 0; i < document.Files().size(); ++i)
        EXPECT_EQ(overridden.Files()[i].Bytes, document.Files()[i].Bytes) << document.Files()[i].Spelled;
}

// The range follows the length of EditCases(), so a new entry becomes a test by itself. The tests
// are named case0, case1 and so on; inserting an entry renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Edits, IniDocumentEdit, ::testing::Range<std::size_t>(0, EditCases().size()),
                         [](const auto& info) { return "case" + std::to_string(info.param); });

TEST(IniDocument, AddedKeysFollowTheFileSpacingAndLineEnds) {
    TempDir folder;
    WriteFile(folder.Path() + "/war.ini", "[a]\r\n\tx=1 ; one\r\n[b]\r\ny = 2");
    TIniDocument document;
    document.Read(TScenarioFile(folder.Path(), "war.ini"));
    // The new key takes its layout from x=1: the tab in front and no blanks around the equals
    // sign, but not the comment.
    document.SetNumber("a", "w", "3");
    // The last line, y = 2, has no line end. A CR LF has to be put there first, or z would land on
    // the same line.
    document.SetNumber("b", "z", "4");
    // Section c has no key of its own to copy from. It comes after a blank line, with blanks
    // around the equals sign and the file's CR LF line ends.
    document.AddSection("c", {{"name", "\"c\""}});
    EXPECT_EQ(document.Files()[0].Bytes,
              "[a]\r\n\tx=1 ; one\r\n\tw=3\r\n[b]\r\ny = 2\r\nz = 4\r\n\r\n[c]\r\nname = \"c\"\r\n");
}

TEST(IniDocument, NumbersAreWrittenAsTheFileWouldWriteThem) {
    const struct {
        float Value;
        const char* Written;
    } cases[] = {{0.9f, "0.9"},
                 {-29000.0f, "-29000"},
                 {101234.5f, "101234.5"},
                 {0.0f, "0"},
                 {1e-7f, "0.0000001"},
                 {16777216.0f, "16777216"},
                 {3.4028235e38f, "340282350000000000000000000000000000000"}};
    for (const auto& item : cases) {
        // The text expected is a short one without an exponent that reads back to the very same
        // float. 0.9f is stored as about 0.899999976 yet written 0.9; 1e-7f has its zeros written
        // out.
        const std::string written = TIniDocument::FormatNumber(item.Value);
        EXPECT_EQ(written, item.Written);
        float back = 0;
        ASSERT_TRUE(Ini::ParseNumber(written, back)) << written;
        EXPECT_EQ(back, item.Value) << written;
    }
}

TEST(IniDocument, SavingInPlaceWritesOnlyTheEditedFileAndKeepsItsMode) {
    TempDir folder;
    WriteFile(folder.Path() + "/war.ini", "{sets.ini}\n[o]\nx = 1\n");
    WriteFile(folder.Path() + "/sets.ini", "[s]\ny = 2\n");
    // 0640 differs from the 0644 a new file gets under the common umask 022, so a save that
    // replaced the file without carrying its mode over would show.
    ASSERT_EQ(::chmod((folder.Path() + "/sets.ini").c_str(), 0640), 0);
    // Taken before the save; if war.ini keeps this time, it was not rewritten, not even with equal
    // bytes.
    const auto untouched = fs::last_write_time(folder.Path() + "/war.ini");
    TIniDocument document;
    document.Read(TScenarioFile(folder.Path(), "war.ini"));
    document.SetNumber("s", "y", "5");
    document.Save();
    EXPECT_FALSE(document.Modified());
    EXPECT_EQ(ReadFile(folder.Path() + "/sets.ini"), "[s]\ny = 5\n");
    EXPECT_EQ(fs::last_write_time(folder.Path() + "/war.ini"), untouched);
    struct stat status {};
    ASSERT_EQ(::stat((folder.Path() + "/sets.ini").c_str(), &status), 0);
    // The mask drops the file-type bits that st_mode also holds, leaving the permission, setuid,
    // setgid and sticky bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names.size(), 2u) << "no temporary file is left";
}

TEST(IniDocument, RefusesWhatItCannotWrite) {
    TempDir temporary;
    // The scenario lies one level below the temporary folder, so ../outside.ini is outside the
    // scenario but still within the temporary folder.
    const std::string folder = temporary.Path() + "/scenario";
    fs::create_directories(folder);
    WriteFile(folder + "/war.ini", "[o]\nx = 1\n{../outside.ini}\n");
    WriteFile(temporary.Path() + "/outside.ini", "[p]\ny = 1\n");
    TIniDocument document;
    document.Read(TScenarioFile(folder, "war.ini"));
    // Gives the text of a TDocumentError, or "no failure" when the action returns. An exception of
    // another type is not caught and fails the test.
    const auto message = [&](const std::function<void()>& action) {
        try {
            action();
        } catch (const Ini::TDocumentError& failure) {
            return std::string(failure.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(message([&] { document.SetNumber("o", "x", "1e5"); }),
              "o.x: '1e5' is not a number of the scenario (digits with at most one '.')");
    EXPECT_EQ(message([&] { document.SetNumber("none", "x", "1"); }), "the scenario has no section [none]");
    EXPECT_EQ(message([&] { document.AddSection("o", {}); }), "the scenario already has a section [o]");
    // The value lacks its closing quote; written as it is, the string would run on into the lines
    // after it.
    EXPECT_EQ(message([&] { document.AddSection("n", {{"x", "\"open"}}); }), "n.x: cannot be written as '\"open'");
    // Section p is defined in the included file, so the check for a taken name has to look beyond
    // war.ini.
    EXPECT_EQ(message([&] { document.RenameSection("o", "p"); }), "the scenario already has a section [p]");
    EXPECT_NE(message([&] { document.SaveAs(folder); }).find("is the scenario's own folder"), std::string::npos);
    // Seen from copy, ../outside.ini would land in the scenario folder itself, beside the source
    // war.ini. The refusal has to come before war.ini is written, so that no half-made copy is
    // left.
    EXPECT_NE(message([&] { document.SaveAs(folder + "/copy"); }).find("is outside the scenario's folder"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/copy/war.ini"));
}

}  // namespace

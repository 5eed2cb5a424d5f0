// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "scenario/Ini.h"
#include "scenario/Snapshot.h"
#include "support/TestSupport.h"

using namespace testing_support;

namespace {

// The data as one line, sections and keys in iteration order:
// "a.x=1 a.y='text'".
std::string Render(const Ini::TIniData& data) {
    std::string out;
    for (const auto& [sectionName, section] : data) {
        for (const auto& [key, value] : section) {
            if (!out.empty()) out += ' ';
            out += sectionName + "." + key + "=";
            if (value.Type == Ini::vtString) {
                out += "'" + value.Text + "'";
            } else if (value.Type == Ini::vtNumber) {
                char number[64];
                // Nine significant digits tell any two floats apart, so a value rounded
                // differently shows: 0.1 comes out as 0.100000001. Infinity is printed as inf and
                // negative zero as -0.
                std::snprintf(number, sizeof number, "%.9g", value.Number);
                out += number;
            } else {
                // A value of type vtNone, such as the subscript of an absent key inserts.
                out += "none";
            }
        }
    }
    return out;
}

// Reads a file and returns its rendered data, or "error: <message>".
std::string ReadRendered(const std::string& path) {
    Ini::TIniFile file;
    try {
        file.Read(path);
    } catch (const TException& failure) {
        // Just the message is returned. The place, the detail and the values read before the
        // failure are left to the tests further down that look at the exception or at Data()
        // themselves.
        return "error: " + failure.GetMessage();
    }
    return Render(file.Data());
}

// The same, read once into a snapshot and then from the snapshot alone,
// after every file on the disk was overwritten: a study's runs must read
// exactly what its first read saw, failures and their messages included.
std::string ReadThroughSnapshot(const std::vector<std::string>& files) {
    auto snapshot = std::make_shared<TScenarioSnapshot>();
    {
        Ini::TIniFile file;
        try {
            // This read fills the snapshot as it goes. Its failure is swallowed: the snapshot then
            // holds what was seen up to that point, and the second read has to fail in its turn.
            file.Read("war.ini", *snapshot);
        } catch (const TException&) {
        }
    }
    // If the second read went to the disk for war.ini, the result would be changed.x=99 instead of
    // what the first read saw.
    for (const std::string& path : files) WriteFile(path, "[changed]\nx = 99\n");
    TScenarioFile scenario("war.ini");
    scenario.Snapshot = snapshot;
    Ini::TIniFile file;
    try {
        file.Read(scenario);
    } catch (const TException& failure) {
        return "error: " + failure.GetMessage();
    }
    return Render(file.Data());
}

// A whole war.ini and what both ways of reading must give for it: the data in Render's form, or
// "error: " and the message.
struct ReaderCase {
    const char* Name;
    std::string Text;
    std::string Expected;
};

// Google Test finds this by argument-dependent lookup and shows the case's name when a test fails;
// without it the struct would be printed as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.Name; }

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, ReadsOrFailsAsExpected) {
    TempDir dir;
    WriteFile("war.ini", GetParam().Text);
    EXPECT_EQ(ReadRendered("war.ini"), GetParam().Expected);
    // Has to come second, since it overwrites war.ini on the disk.
    EXPECT_EQ(ReadThroughSnapshot({"war.ini"}), GetParam().Expected);
}

// Three messages are kept apart in these cases. Syntax error is a token in the wrong place, which
// includes a value missing at the end of the file; Parse error is a character or number that
// cannot be read; Unexpected end of file is a string or include left open. In SinglePrecision,
// 16777217 is 2^24 + 1, halfway between two floats, and goes to the even one, 16777216.
const ReaderCase kReaderCases[] = {
    {"Empty", "", ""},
    {"CommentsAndBlankLines", "; one\n\n# two\r\n   \t\n", ""},
    {"SectionsMergeLastAssignmentWins", "[a]\nx = 1\n[b]\ny = 2\n[a]\nx = 3\n", "a.x=3 b.y=2"},
    {"KeysIterateInByteOrder", "[s]\nb = 1\nB = 2\na_1 = 3\n_z9 = 4\n", "s.B=2 s._z9=4 s.a_1=3 s.b=1"},
    {"SectionsIterateInByteOrder", "[b]\nk = 1\n[a]\nk = 2\n[A]\nk = 3\n", "A.k=3 a.k=2 b.k=1"},
    {"HeaderWithoutKeysCreatesNoSection", "[empty]\n[a]\nk = 1\n", "a.k=1"},
    {"CommentsAfterStatements", "[a] ; header\nx = 1 ; note\ny = 2 # note\n", "a.x=1 a.y=2"},
    {"CrLfLineEnds", "[a]\r\nx = \"v\"\r\n", "a.x='v'"},
    {"NoLineBreakAtEnd", "[a]\nx = 1", "a.x=1"},
    {"BlanksBeforeFirstStatement", "  \t[a]\n x=1\n", "a.x=1"},
    {"LeadingPointAndTrailingPoint", "[a]\nx = .5\ny = 5.\nz = -2.25\n", "a.x=0.5 a.y=5 a.z=-2.25"},
    {"LeadingZerosAndNegativeZero", "[a]\nx = 007\ny = -0\n", "a.x=7 a.y=-0"},
    {"SinglePrecision", "[a]\nx = 16777217\ny = 0.1\n", "a.x=16777216 a.y=0.100000001"},
    // Converted to double first, then rounded to single precision: from
    // 2^128 - 2^103, the midpoint between FLT_MAX and 2^128, upwards the
    // number is infinite.
    {"LargeFiniteNumber", "[a]\nx = 340282350000000000000000000000000000000\n", "a.x=3.40282347e+38"},
    {"OverflowIsInfinite", "[a]\nx = 340282356779733661637539395458142568448\ny = -" + std::string(400, '9') + "\n",
     "a.x=inf a.y=-inf"},
    {"UnderflowIsZero", "[a]\nx = 0." + std::string(400, '0') + "1\n", "a.x=0"},
    {"QuotedString", "[a]\nx = \"tth\"\n", "a.x='tth'"},
    {"EscapedQuoteAndBackslash", "[a]\nx = \"a\\\"b\"\ny = \"c\\\\d\"\nz = \"\\e\"\n", "a.x='a\"b' a.y='c\\d' a.z='e'"},
    {"StringSpansLinesAndKeepsCommentCharacters", "[a]\nx = \"1;\n#2\"\n", "a.x='1;\n#2'"},
    {"NonAsciiBytesKeptInStrings", "[a]\nx = \"\xcf\xe2\xce-1\"\n", "a.x='\xcf\xe2\xce-1'"},
    {"EmptyString", "[a]\nx = \"\"\n", "a.x=''"},
    {"LoneTokensAreSkipped", "[a]\n]\n5\n\"s\"\nx = 1\n", "a.x=1"},
    {"KeyBeforeAnySection", "x = 1\n", "error: Syntax error"},
    {"KeyOnHeaderLine", "[a] x = 1\n", "error: Syntax error"},
    {"TwoStatementsOnOneLine", "[a]\nx = 1 y = 2\n", "error: Syntax error"},
    {"UnquotedWord", "[a]\nx = tth\n", "error: Syntax error"},
    {"KeyWithoutEquals", "[a]\nx 1\n", "error: Syntax error"},
    {"KeyCutOffByEnd", "[a]\nx", "error: Syntax error"},
    {"ValueCutOffByEnd", "[a]\nx =\n", "error: Syntax error"},
    {"BracketAsValue", "[a]\nx = [\n", "error: Syntax error"},
    {"HeaderWithoutName", "[\n", "error: Syntax error"},
    {"HeaderWithNumber", "[1]\n", "error: Syntax error"},
    {"HeaderWithoutClose", "[a\nx = 1\n", "error: Syntax error"},
    {"HeaderWithTwoWords", "[a b]\n", "error: Syntax error"},
    // The skipped "=" leaves "1" on the same line: not a new statement.
    {"StatementStartingWithEquals", "[a]\n= 1\n", "error: Syntax error"},
    {"TwoPoints", "[a]\nx = 1.2.3\n", "error: Parse error"},
    {"MinusAlone", "[a]\nx = -\n", "error: Parse error"},
    {"PointAlone", "[a]\nx = .\n", "error: Parse error"},
    {"MinusPoint", "[a]\nx = -.\n", "error: Parse error"},
    {"PlusSign", "[a]\nx = +1\n", "error: Parse error"},
    {"CyrillicKey", "[a]\n\xd0\xba = 1\n", "error: Parse error"},
    {"StrayCharacter", "[a]\nx = 1\n@\n", "error: Parse error"},
    {"UnterminatedString", "[a]\nx = \"open\n", "error: Unexpected end of file"},
    {"BackslashAtEndOfString", "[a]\nx = \"open\\", "error: Unexpected end of file"},
    {"UnterminatedInclude", "[a]\n{inc", "error: Unexpected end of file"},
};

// The names go to Google Test as they are, so each must be unique in its list and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ini, ReaderCases, ::testing::ValuesIn(kReaderCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct IncludeCase {
    // The test looks for the name DirectoryIsNotAFile to choose another message for the snapshot
    // read, so renaming that case needs a change there too.
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // war.ini first
    std::string Expected;
};

void PrintTo(const IncludeCase& c, std::ostream* out) { *out << c.Name; }

class IncludeCases : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeCases, ReadsOrFailsAsExpected) {
    TempDir dir;
    std::vector<std::string> written;
    for (const auto& [path, text] : GetParam().Files) {
        WriteFile(path, text);
        written.push_back(path);
    }
    EXPECT_EQ(ReadRendered("war.ini"), GetParam().Expected);
    // A snapshot holds no file that could not be opened: its runs fail
    // without the disk's reason.
    const std::string expected =
        std::string(GetParam().Name) == "DirectoryIsNotAFile" ? "error: Cannot open file \".\"" : GetParam().Expected;
    EXPECT_EQ(ReadThroughSnapshot(written), expected);
}

TEST(Snapshot, KeepsEachFileWithItsHashAndOneHashOfAll) {
    TempDir dir;
    WriteFile("war.ini", "[a]\n{inc.ini}\n{inc.ini}\n");
    WriteFile("inc.ini", "x = 1\n");
    const auto snapshot = TScenarioSnapshot::Take("war.ini");
    // inc.ini is included twice but kept once, giving two files rather than three, in the order
    // they were first opened. ASSERT guards the subscripts below.
    ASSERT_EQ(snapshot->Files().size(), 2u);
    EXPECT_EQ(snapshot->Files()[0].Opened, "war.ini");
    EXPECT_EQ(snapshot->Files()[1].Opened, "inc.ini");
    EXPECT_EQ(snapshot->Files()[1].Bytes, "x = 1\n");
    EXPECT_EQ(snapshot->Files()[1].Sha256, "9e26bf369911c45c243c684147b23fc9e1dcfcf257d299a1c632016a6fcd33f4");
    const std::string hash = snapshot->Hash();
    WriteFile("inc.ini", "x = 2\n");
    // war.ini is the same as before, so the difference comes from the included file's bytes alone.
    EXPECT_NE(TScenarioSnapshot::Take("war.ini")->Hash(), hash);
    WriteFile("inc.ini", "x = 1\n");
    // The file was written again with its first contents: the hash follows the bytes, not the time
    // of writing.
    EXPECT_EQ(TScenarioSnapshot::Take("war.ini")->Hash(), hash);
}

// A file of another folder is looked up as the reader opens it, folder
// included; the snapshot does not care where the working directory is.
TEST(Snapshot, ReadsTheFolderItWasTakenIn) {
    TempDir dir;
    std::filesystem::create_directory("s");
    WriteFile("s/war.ini", "[a]\n{inc.ini}\n");
    WriteFile("s/inc.ini", "x = 1\n");
    TScenarioFile scenario("s", "war.ini");
    scenario.Snapshot = TScenarioSnapshot::Take(scenario);
    // With the folder gone, the read below can succeed only from the snapshot, for the included
    // file as well as for war.ini.
    std::filesystem::remove_all("s");
    Ini::TIniFile file;
    file.Read(scenario);
    EXPECT_EQ(Render(file.Data()), "a.x=1");
}

// An included file is read as though its tokens stood in place of the directive, even as a value:
// x = {five.ini} gives 5. Two limits show in the failures. The directive does not end its line, so
// a key right after it is refused, even when the included file is empty. A string must close in
// the file that opened it: the quote in war.ini does not end the one from inc.ini.
const IncludeCase kIncludeCases[] = {
    {"StatementsReadInBetween",
     {{"war.ini", "[a]\nx = 1\n{inc.ini}\nz = 3\n"}, {"inc.ini", "y = 2\n[b]\nw = 4\n"}},
     // The included file switched the section: z lands in b.
     "a.x=1 a.y=2 b.w=4 b.z=3"},
    {"Nested",
     {{"war.ini", "[a]\n{one.ini}\nk3 = 3\n"}, {"one.ini", "k1 = 1\n{two.ini}\n"}, {"two.ini", "k2 = 2"}},
     "a.k1=1 a.k2=2 a.k3=3"},
    {"LaterAssignmentInIncludedFileWins", {{"war.ini", "[a]\nx = 1\n{inc.ini}\n"}, {"inc.ini", "x = 2\n"}}, "a.x=2"},
    {"StatementAfterDirectiveOnSameLine",
     {{"war.ini", "[a]\n{inc.ini} x = 1\n"}, {"inc.ini", "y = 2\n"}},
     "error: Syntax error"},
    // Line breaks at the end of the included file do not count in war.ini.
    {"StatementRightAfterDirective",
     {{"war.ini", "[a]\n{inc.ini}x = 1\n"}, {"inc.ini", "y = 2\n\n"}},
     "error: Syntax error"},
    {"EmptyIncludedFile", {{"war.ini", "[a]\n{empty.ini}\nx = 1\n"}, {"empty.ini", ""}}, "a.x=1"},
    {"EmptyIncludedFileThenSameLine",
     {{"war.ini", "[a]\n{empty.ini} x = 1\n"}, {"empty.ini", ""}},
     "error: Syntax error"},
    {"DirectiveInPlaceOfValue", {{"war.ini", "[a]\nx = {five.ini}\n"}, {"five.ini", "5"}}, "a.x=5"},
    {"EscapedBraceInPath", {{"war.ini", "[a]\n{in\\}c.ini}\n"}, {"in}c.ini", "x = 1\n"}}, "a.x=1"},
    {"StringMayNotSpanFiles",
     {{"war.ini", "[a]\n{inc.ini}\n\"\n"}, {"inc.ini", "x = \"open"}},
     "error: Unexpected end of file"},
    {"MissingIncludedFile", {{"war.ini", "[a]\n{absent.ini}\n"}}, "error: Cannot open file \"absent.ini\""},
    {"DirectoryIsNotAFile", {{"war.ini", "[a]\n{.}\n"}}, "error: Cannot open file \".\": not a regular file"},
    {"EmptyPath", {{"war.ini", "[a]\n{}\n"}}, "error: Cannot open file \"\""},
    {"IncludesItself", {{"war.ini", "[a]\nx = 1\n{war.ini}\n"}}, "error: Parse error"},
};

INSTANTIATE_TEST_SUITE_P(Ini, IncludeCases, ::testing::ValuesIn(kIncludeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A chain war.ini -> f1 -> ... -> f<includes>, the last one holding x = 1.
std::string ReadChain(int includes) {
    // With one include, f1 holds x = 1 at once; with two, f1 holds {f2} and f2 holds x = 1. A file
    // stays open while what it includes is read, so at the far end of the chain includes + 1 files
    // are open.
    WriteFile("war.ini", "[a]\n{f1}\n");
    for (int i = 1; i <= includes; ++i)
        WriteFile("f" + std::to_string(i), i == includes ? "x = 1\n" : "{f" + std::to_string(i + 1) + "}\n");
    return ReadRendered("war.ini");
}

TEST(IniIncludes, AtMostMaxDepthFilesAreOpenAtOnce) {
    TempDir dir;
    // war.ini is itself one of the open files, so kMaxDepth - 1 includes just fill the limit and
    // one more goes over it. The second chain overwrites the files of the first.
    EXPECT_EQ(ReadChain(Ini::TIniStream::kMaxDepth - 1), "a.x=1");
    EXPECT_EQ(ReadChain(Ini::TIniStream::kMaxDepth), "error: Parse error");
}

TEST(IniRead, MissingMainFileNamesIt) {
    TempDir dir;
    EXPECT_EQ(ReadRendered("war.ini"), "error: Cannot open file \"war.ini\"");
}

// A FIFO, an included one or war.ini itself, once waited for a writer for
// ever; a device is no scenario either. Each is refused without being
// opened, a link to a regular file is read.
TEST(IniRead, OnlyRegularFilesAreRead) {
    TempDir dir;
    ASSERT_EQ(mkfifo("pipe.ini", 0600), 0);
    WriteFile("real.ini", "x = 1\n");
    std::filesystem::create_symlink("real.ini", "link.ini");
    const struct {
        const char* War;
        const char* Expected;
    } cases[] = {
        {"[a]\n{pipe.ini}\n", "error: Cannot open file \"pipe.ini\": not a regular file"},
        {"[a]\n{/dev/zero}\n", "error: Cannot open file \"/dev/zero\": not a regular file"},
        {"[a]\n{link.ini}\n", "a.x=1"},
    };
    for (const auto& c : cases) {
        WriteFile("war.ini", c.War);
        EXPECT_EQ(ReadRendered("war.ini"), c.Expected) << c.War;
    }
    EXPECT_EQ(ReadRendered("pipe.ini"), "error: Cannot open file \"pipe.ini\": not a regular file");
}

// The reader stops at the first byte, line or file it cannot take, and
// never reads a huge file whole to find out: a file of NUL bytes once ended
// in bad_alloc, a file whose read fails in terminate.
TEST(IniRead, StopsAtWhatItCannotTake) {
    TempDir dir;
    WriteFile("nul.ini", std::string(1 << 20, '\0'));
    // Sparse: a gigabyte on the disk's account only.
    {
        std::FILE* big = std::fopen("big.ini", "wb");
        ASSERT_NE(big, nullptr);
        // ftruncate grows the empty file to 2^30 = 1073741824 bytes, the size the message below
        // has to name.
        ASSERT_EQ(ftruncate(fileno(big), 1LL << 30), 0);
        std::fclose(big);
    }
    const int line = Ini::TIniStream::kMaxLineBytes;
    // "x = \"" and the closing quote around the text.
    const std::string longest = "x = \"" + std::string(static_cast<std::size_t>(line) - 6, 'a') + "\"";
    WriteFile("longest.ini", longest + "\n");
    WriteFile("longer.ini", "\n" + longest + "a\n");
    // The place tells when a file was refused. big.ini is turned down for its size before its text
    // is read, so the place is the directive in war.ini; the other failures are met inside the
    // included file and name that file. The text for an I/O error is asked of the standard
    // library, since its wording differs between systems.
    const struct {
        const char* Include;
        std::string Expected;
    } cases[] = {
        {"nul.ini", "Parse error (nul.ini, line 1)"},
        {"big.ini",
         "Cannot read file \"big.ini\": 1073741824 bytes, more than the 16777216 a scenario file may hold (war.ini, "
         "line 2)"},
        {"longest.ini", "read"},
        {"longer.ini", "Parse error: line 2 is longer than the 65536 bytes a line may hold (longer.ini, line 2)"},
        // A regular file whose read fails with an I/O error.
        {"/proc/self/mem", "Cannot read file \"/proc/self/mem\": " +
                               std::make_error_code(std::errc::io_error).message() + " (/proc/self/mem, line 1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Include);
        WriteFile("war.ini", std::string("[a]\n{") + c.Include + "}\n");
        Ini::TIniFile file;
        std::string outcome = "read";
        try {
            file.Read("war.ini");
        } catch (const TException& failure) {
            outcome = failure.GetMessage() + (failure.GetDetail().empty() ? "" : ": " + failure.GetDetail()) + " (" +
                      failure.GetPlace().File + ", line " + std::to_string(failure.GetPlace().Line) + ")";
        }
        EXPECT_EQ(outcome, c.Expected);
    }
}

TEST(IniRead, FailureLeavesWhatWasReadBefore) {
    TempDir dir;
    WriteFile("war.ini", "[a]\nx = 1\ny = @\n");
    Ini::TIniFile file;
    // y has its key and equals sign but no readable value. x was stored when its statement was
    // read, so it stays, and y does not appear, not even as none.
    EXPECT_THROW(file.Read("war.ini"), Ini::TParseError);
    EXPECT_EQ(Render(file.Data()), "a.x=1");
}

// A failure notes the file and line it was met at (in an included file
// that file's own line), the section being read and, within a statement,
// its key and the text refused; the message stays as it was.
TEST(IniRead, FailureNotesWhereItWasMet) {
    // The expected place of one failure; an empty Section, Key or Value means that none was noted.
    struct Case {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files;  // war.ini first
        std::string File;
        int Line;
        std::string Section;
        std::string Key;
        std::string Value;
    };
    const std::vector<Case> cases = {
        {"bad character", {{"war.ini", "# sets\n\n[a]\nx = 1\ny = @\n"}}, "war.ini", 5, "a", "y", "@"},
        {"word for a number",
         {{"war.ini", "[set_sam]\nalpha = 1\ngamma = abc\n"}},
         "war.ini",
         3,
         "set_sam",
         "gamma",
         "abc"},
        {"letters after a number", {{"war.ini", "[a]\nx = 12abc\ny = 1\n"}}, "war.ini", 2, "a", "x", "abc"},
        {"before any section", {{"war.ini", "\nx = 1\n"}}, "war.ini", 2, "", "", ""},
        {"CR LF line ends", {{"war.ini", "[a]\r\nx = 1\r\n[b]\r\ny = = 2\r\n"}}, "war.ini", 4, "b", "y", ""},
        {"in an included file",
         {{"war.ini", "[a]\nx = 1\n{inc.ini}\n"}, {"inc.ini", "[b]\ny = 2\nz = 1..2\n"}},
         "inc.ini",
         3,
         "b",
         "z",
         "1..2"},
        {"missing included file", {{"war.ini", "[a]\n\n{absent.ini}\n"}}, "war.ini", 3, "a", "", ""},
        {"includes itself", {{"war.ini", "[a]\nx = 1\n{war.ini}\n"}}, "war.ini", 3, "a", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case keeps the inc.ini of an earlier case out of the next one.
        TempDir dir;
        for (const auto& [path, text] : c.Files) WriteFile(path, text);
        Ini::TIniFile file;
        try {
            file.Read("war.ini");
            // The checks are in the handler, so without this a read that succeeds would pass with
            // nothing compared.
            ADD_FAILURE() << "read without a failure";
        } catch (const TException& failure) {
            EXPECT_EQ(failure.GetPlace().File, c.File);
            EXPECT_EQ(failure.GetPlace().Line, c.Line);
            EXPECT_EQ(failure.GetPlace().Section, c.Section);
            EXPECT_EQ(failure.GetPlace().Key, c.Key);
            EXPECT_EQ(failure.GetPlace().Value, c.Value);
        }
    }
}

TEST(IniRead, LongFileIsReadWhole) {
    TempDir dir;
    std::string text = "[big]\n";
    // A line is at most 17 bytes, as k19999 = 19999.5 is with its line break, so the file stays at
    // about 340 KB, far from the 16777216 bytes a file may hold.
    for (int i = 0; i < 20000; ++i) text += "k" + std::to_string(i) + " = " + std::to_string(i) + ".5\n";
    WriteFile("war.ini", text);
    Ini::TIniFile file;
    file.Read("war.ini");
    const Ini::TIniSection& section = file.Data().at("big");
    EXPECT_EQ(section.size(), 20000u);
    // 19999.5 is exact in single precision, so plain equality is enough; being the last key, it
    // shows that reading got to the end.
    EXPECT_EQ(section.at("k19999").Number, 19999.5f);
}

TEST(IniValue, SubscriptOfAbsentKeyInsertsNoneThatIsTheWrongType) {
    Ini::TIniSection section = MakeSection({{"n", Number(2)}, {"s", Text("t")}});
    // The subscript inserts the key with type vtNone before AsFloat throws, so the key is still
    // there after the exception.
    EXPECT_THROW(section["absent"].AsFloat(), Ini::TWrongType);
    ASSERT_EQ(section.count("absent"), 1u);
    EXPECT_EQ(section["absent"].Type, Ini::vtNone);
    EXPECT_THROW(section["absent"].AsString(), Ini::TWrongType);
    EXPECT_THROW(section["n"].AsString(), Ini::TWrongType);
    EXPECT_THROW(section["s"].AsFloat(), Ini::TWrongType);
    EXPECT_EQ(section["n"].AsFloat(), 2.0f);
    EXPECT_EQ(section["s"].AsString(), "t");
    // find looks without inserting, so the size stays at three: n, s and the key that the first
    // subscript added.
    EXPECT_EQ(section.find("other"), section.end());
    EXPECT_EQ(section.size(), 3u);
}

TEST(IniValue, WrongTypeMessage) {
    try {
        // A value made without arguments is not a number, so AsFloat has to throw. FAIL ends the
        // test if it returns instead.
        Ini::TIniValue().AsFloat();
        FAIL();
    } catch (const TException& failure) {
        EXPECT_EQ(failure.GetMessage(), "Wrong type");
    }
}

}  // namespace

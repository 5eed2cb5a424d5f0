#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"

// The reader of the scenario dialect: [sections], key = number or "string",
// one statement per line, '#' and ';' comments, {path} includes. Sections and
// keys are kept in plain byte order, not in file order.
namespace Ini {

enum TValueType : std::uint8_t { vtString = 0, vtNumber = 1, vtNone = 2 };

struct TIniValue {
    std::string Text;
    float Number = 0.0f;
    TValueType Type = vtNone;

    const std::string& AsString() const;
    float AsFloat() const;
};

using TIniSection = std::map<std::string, TIniValue>;
using TIniData = std::map<std::string, TIniSection>;

// A stack of open input files; the top one is being read.
class TIniStream {
public:
    // Opens a file (relative to the working directory), reads its first
    // character and pushes it. A file that cannot be opened fails with
    // TFileNotFound; a push beyond kMaxDepth open files (the main file
    // included) with TParseError, which ends includes that include
    // themselves.
    void Include(const std::string& path);
    bool AtEnd() const;
    char Current() const;
    void Advance();
    // Pops the top file; tells whether any file is left.
    bool Close();
    bool Empty() const { return Files.empty(); }
    // The path and the line (from 1) of the position in the top file.
    const std::string& Path() const { return Files.back().Path; }
    int Line() const { return Files.back().Line; }

    static constexpr std::size_t kMaxDepth = 32;

private:
    struct TEntry {
        std::unique_ptr<std::ifstream> File;
        int Current;
        std::string Path;
        int Line = 1;
    };
    std::vector<TEntry> Files;
};

class TIniFile {
public:
    enum TTokenKind {
        tkNone = -1,
        tkIdentifier = 1,
        tkEquals = 2,
        tkString = 3,
        tkOpen = 4,
        tkClose = 5,
        tkNumber = 6,
    };
    struct TToken {
        int Kind = tkNone;
        bool NewLine = false;
        std::string Text;
    };

    TIniFile() = default;
    // A failure notes the file and line it was met at, and the section
    // being read.
    void Read(const std::string& path);

    TIniData& Data() { return IniData; }
    const TIniData& Data() const { return IniData; }

private:
    bool NextToken();
    void SkipBlanksAndComments();
    std::string ReadDelimited(char closing);
    void ReadNumber();
    void ReadIdentifier();
    void Expect(int kind);
    void ReadAssignment(const std::string& section);
    void ReadStatements(const std::string& path);

    TIniData IniData;
    std::string Section;
    bool PendingNewLine = false;
    TToken Token;
    TIniStream Stream;
};

}  // namespace Ini

// A scenario file (the main one or an included one) that cannot be opened.
class TFileNotFound : public TException {
public:
    explicit TFileNotFound(const std::string& path) : TException("Cannot open file \"" + path + "\"") {}
};

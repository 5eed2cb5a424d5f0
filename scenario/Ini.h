// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Exceptions.h"

class TScenarioSnapshot;

// The reader of the scenario dialect: [sections], key = number or "string",
// one statement per line, '#' and ';' comments, {path} includes. Sections and
// keys are kept in plain byte order, not in file order.
// A scenario file and the folder it is read from. The file and every file
// it includes are named relative to that folder, never to the working
// directory, so that runs of different scenarios can share a process;
// messages name the files as they were written. An empty folder is the
// working directory (tests, and tools started in the scenario's folder).
struct TScenarioFile {
    TScenarioFile(std::string name) : Name(std::move(name)) {}
    TScenarioFile(const char* name) : Name(name) {}
    TScenarioFile(std::string folder, std::string name) : Folder(std::move(folder)), Name(std::move(name)) {}

    // The path of a file named in the scenario, as it is opened.
    std::string Resolve(const std::string& written) const;

    std::string Folder;
    std::string Name;
    // When set, the scenario's files are read from these bytes, not from the
    // disk: every run of a study reads what the study read at its start.
    std::shared_ptr<const TScenarioSnapshot> Snapshot;
};

namespace Ini {

enum TValueType : std::uint8_t { vtString = 0, vtNumber = 1, vtNone = 2 };

struct TIniValue {
    std::string Text;
    float Number = 0.0f;
    TValueType Type = vtNone;
    // Where a string was written, for messages: the file as its include
    // directive spells it, and the line (from 1) of its opening quote.
    // Numbers do not record it.
    std::shared_ptr<const std::string> File;
    int Line = 0;

    const std::string& AsString() const;
    float AsFloat() const;
};

using TIniSection = std::map<std::string, TIniValue>;

inline bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
// The text with control characters replaced by '?', for messages that name
// what the file spells (paths of included files).
std::string Printable(std::string text);
using TIniData = std::map<std::string, TIniSection>;

// A number as the dialect writes it (optional '-', digits with at most one
// '.', no exponent), converted as the reader converts the numbers of a file.
// False for any other text.
bool ParseNumber(const std::string& text, float& value);

// A stack of open input files; the top one is being read.
class TIniStream {
public:
    explicit TIniStream(std::string folder = {}) : Folder(std::move(folder)) {}
    // Files come from the snapshot instead of the disk; a file it does not
    // hold cannot be opened.
    void ReadFrom(const TScenarioSnapshot* snapshot) { Source = snapshot; }
    // Every file opened from the disk is read whole first and its bytes
    // kept in the snapshot.
    void CaptureTo(TScenarioSnapshot* snapshot) { Capture = snapshot; }
    // Opens a file (relative to the scenario's folder), skips a UTF-8
    // byte-order mark, reads its first character and pushes it. A file that
    // cannot be opened fails with TFileNotFound; a file that is already open
    // (an include cycle), or a push beyond kMaxDepth open files (the main
    // file included), with TParseError explaining the chain of includes.
    void Include(const std::string& path);
    bool AtEnd() const;
    char Current() const;
    void Advance();
    // Pops the top file; tells whether any file is left.
    bool Close();
    bool Empty() const { return Files.empty(); }
    // The top file as spelled, and the line of its current character.
    const std::shared_ptr<const std::string>& Path() const { return Files.back().Path; }
    int Line() const { return Files.back().Line; }
    // Every file opened so far, as spelled, the main file first.
    const std::vector<std::string>& Opened() const { return OpenedPaths; }

    static constexpr std::size_t kMaxDepth = 32;
    // A scenario is a few kilobytes of text: a file larger than this, or a
    // line longer, is not one (a device's image, a file of NUL bytes), and
    // is refused at once rather than read whole. The size is checked before
    // the first byte is read, and again as the bytes come (a file may grow,
    // and some report no size).
    static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
    static constexpr int kMaxLineBytes = 65536;

private:
    // The next byte of the top file; a read that fails (an I/O error, a file
    // gone unreadable) is a TFileNotFound naming the file and the system's
    // reason, never the end of the file.
    int NextByte();

    struct TEntry {
        std::unique_ptr<std::istream> File;
        int Current;
        std::shared_ptr<const std::string> Path;
        // The file's own identity, so that another spelling of an open file
        // is still seen as a cycle.
        std::string Identity;
        int Line = 1;
        // Bytes read so far, and of the current line.
        std::uintmax_t BytesRead = 0;
        int Column = 0;
    };
    // "war.ini -> a.ini -> <path>".
    std::string Chain(const std::string& path) const;
    std::string Folder;
    const TScenarioSnapshot* Source = nullptr;
    TScenarioSnapshot* Capture = nullptr;
    std::vector<TEntry> Files;
    std::vector<std::string> OpenedPaths;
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
        // Where the token starts.
        int Line = 0;
    };

    TIniFile() = default;
    // A failure notes the file and line it was met at, and the section
    // being read.
    void Read(const TScenarioFile& file);
    // The same, keeping the bytes of every file read in the snapshot.
    void Read(const TScenarioFile& file, TScenarioSnapshot& capture);

    TIniData& Data() { return IniData; }
    const TIniData& Data() const { return IniData; }
    // The files read, the main one and its includes, also after a failure
    // (up to the file it was met in): a front end keeps its outputs off them.
    const std::vector<std::string>& FilesRead() const { return Stream.Opened(); }

private:
    bool NextToken();
    void SkipBlanksAndComments();
    std::string ReadDelimited(char closing);
    void ReadNumber();
    void ReadIdentifier();
    void Expect(int kind);
    void ReadAssignment(const std::string& section);
    void ReadStatements(const std::string& name);
    [[noreturn]] void ThrowBadToken();

    TIniData IniData;
    std::string Section;
    // The key of the statement just read, for a failure met after its value.
    std::string LastKey;
    bool PendingNewLine = false;
    TToken Token;
    TIniStream Stream;
    TScenarioSnapshot* Capturing = nullptr;
};

}  // namespace Ini

// A scenario file (the main one or an included one) that cannot be opened,
// or that is not a regular file: the reason follows the path.
class TFileNotFound : public TException {
public:
    explicit TFileNotFound(const std::string& path) : TException("Cannot open file \"" + path + "\"") {}
    TFileNotFound(const std::string& path, const std::string& reason)
        : TException("Cannot open file \"" + path + "\": " + reason) {}
};

// A scenario file that was opened but could not be read to its end: the
// system's reason, or the limit it broke, follows the path.
class TFileUnreadable : public TException {
public:
    TFileUnreadable(const std::string& path, const std::string& reason)
        : TException("Cannot read file \"" + path + "\": " + reason) {}
};

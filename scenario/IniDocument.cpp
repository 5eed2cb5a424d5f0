// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/IniDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Encoding.h"
#include "scenario/Overrides.h"

namespace fs = std::filesystem;

namespace Ini {

namespace {

// Keeps a scenario as the raw bytes of its files plus an index of where each statement stands, so
// that an edit changes a few bytes and leaves comments and layout around them alone. Read loads
// the files after the ordinary reader has accepted them, and Scan runs TScanner over the bytes to
// fill Values, Places and Statements. An edit finds its byte offsets in that index, changes the
// bytes in memory and calls Scan again, because the old offsets no longer fit. Nothing reaches the
// disk until Save or SaveAs, which go through WriteChecked.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsIdentifier(const std::string& text) {
    if (text.empty() || !(IsLetter(text[0]) || text[0] == '_')) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; });
}

// Checks the size first, so that an empty or very short file is simply one without a mark.
bool HasBom(const std::string& bytes) { return bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0; }

bool IsAscii(const std::string& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Binary mode matters: the offsets noted by the scanner index these bytes, so "\r\n" must arrive
// untranslated. For an empty file the insertion sets the fail bit of the string stream, not of the
// file, and the result is an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file.is_open()) throw TFileNotFound(path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) throw TFileNotFound(path, "read failed");
    return bytes.str();
}

// Links and ".." are resolved, so two spellings of one file compare equal. The weak form also
// accepts a path whose last parts do not exist yet, which SaveAs needs for its targets. When
// resolving fails, the path stands for itself as spelled.
std::string Identity(const std::string& path) {
    std::error_code unresolved;
    std::string identity = fs::weakly_canonical(path, unresolved).string();
    return unresolved ? path : identity;
}

// The start of the line holding the byte.
std::size_t LineBegin(const std::string& bytes, std::size_t at) {
    // The search starts one byte before, so a '\n' belongs to the line it ends. In "ab\ncd", byte
    // 2 (the '\n') gives 0 and byte 4 gives 3.
    const std::size_t previous = at == 0 ? std::string::npos : bytes.rfind('\n', at - 1);
    return previous == std::string::npos ? 0 : previous + 1;
}

// Past the line end of the line holding the byte (the end of the file for
// its last line).
std::size_t LineEnd(const std::string& bytes, std::size_t at) {
    // The search includes the byte itself: in "ab\ncd", byte 2 gives 3, and byte 3 gives 5, the
    // end of the file. Callers may therefore pass the end of a value that stands right before its
    // line end.
    const std::size_t end = bytes.find('\n', at);
    return end == std::string::npos ? bytes.size() : end + 1;
}

// An empty range counts as blank.
bool IsBlankLine(const std::string& bytes, std::size_t begin, std::size_t end) {
    return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                       bytes.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char c) { return IsBlank(c) || c == '\r' || c == '\n'; });
}

// Only blanks, and a comment, between the two bytes.
bool OnlyBlanksOrComment(const std::string& bytes, std::size_t begin, std::size_t end) {
    // The first '#' or ';' settles the answer, since a comment runs to the end of its line. The
    // callers pass ranges that stop at or before a line end.
    for (std::size_t at = begin; at < end; ++at) {
        const char c = bytes[at];
        if (c == '#' || c == ';') return true;
        if (!IsBlank(c) && c != '\r' && c != '\n') return false;
    }
    return true;
}

// A value as the caller wrote it: a number the dialect reads, or a string in
// quotes whose closing quote is its last character.
bool IsWrittenValue(const std::string& text) {
    float number = 0;
    if (ParseNumber(text, number)) return true;
    if (text.size() < 2 || text.front() != '"') return false;
    for (std::size_t at = 1; at < text.size(); ++at) {
        // The character after a backslash is skipped, so an escaped quote does not close the
        // string. The text "a\" (four characters) runs off its end and is refused, and "a"b" is
        // refused because its second quote is not its last character.
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1 == text.size();
    }
    return false;
}

// Reads the bytes of the document's files as the scenario reader does,
// noting where every statement stands.
class TScanner {
public:
    enum TKind { kNone, kOpen, kClose, kIdentifier, kEquals, kNumber, kString };
    // Begin and End are byte offsets into the file, End being one past the token. For a string
    // they take in both quotes, while Text holds the content without quotes and escaping
    // backslashes.
    struct TToken {
        TKind Kind = kNone;
        int File = 0;
        std::size_t Begin = 0;
        std::size_t End = 0;
        int Line = 0;
        std::string Text;
        std::shared_ptr<const std::string> Spelled;
    };
    using TOpen = std::function<int(const std::string& spelled)>;

    // Files is held by reference and the Open callback may append to that same vector, so bytes
    // are looked up again by file index and not kept across a call of Open.
    TScanner(const std::vector<TIniDocument::TFile>& files, TOpen open) : Files(files), Open(std::move(open)) {}

    void Push(int file, const std::string& spelled) {
        const std::string& bytes = Files[static_cast<std::size_t>(file)].Bytes;
        // Reading starts after the byte-order mark, if there is one, but offsets still count from
        // the first byte of the file, so they can be used on Bytes directly.
        Stack.push_back(TFrame{file, HasBom(bytes) ? 3u : 0u, 1, std::make_shared<const std::string>(spelled)});
    }

    // The next token; include directives are followed on the way and noted.
    bool Next(TToken& token) {
        for (;;) {
            if (Stack.empty()) return false;
            TFrame& frame = Stack.back();
            const std::string& bytes = Files[static_cast<std::size_t>(frame.File)].Bytes;
            SkipBlanksAndComments(frame, bytes);
            // At the end of an included file its frame goes and the loop carries on in the
            // including file, just after the directive. A file boundary yields no token, so a key
            // and its value may stand in different files.
            if (frame.At >= bytes.size()) {
                Stack.pop_back();
                continue;
            }
            token = TToken();
            token.File = frame.File;
            token.Begin = frame.At;
            token.Line = frame.Line;
            token.Spelled = frame.Spelled;
            const char c = bytes[frame.At];
            if (c == '{') {
                const std::string path = Delimited(frame, bytes, '}');
                // Delimited has already moved the frame past the '}', so this range covers the
                // whole directive, and reading resumes behind it once the included file is done.
                Includes.push_back({frame.File, token.Begin, frame.At});
                // Open may grow the file list and Push grows the stack, so frame and bytes may
                // dangle from here on. The loop restarts at once and fetches both anew.
                const int included = Open(path);
                Push(included, path);
                continue;
            }
            if (c == '[' || c == ']') {
                token.Kind = c == '[' ? kOpen : kClose;
                ++frame.At;
            } else if (IsDigit(c) || c == '.' || c == '-') {
                token.Kind = kNumber;
                // A '-' is taken in the first place only; a later one starts a new token.
                if (c == '-') ++frame.At;
                while (frame.At < bytes.size() && (IsDigit(bytes[frame.At]) || bytes[frame.At] == '.')) ++frame.At;
                token.Text = bytes.substr(token.Begin, frame.At - token.Begin);
            } else if (IsLetter(c) || c == '_') {
                token.Kind = kIdentifier;
                while (frame.At < bytes.size() &&
                       (IsLetter(bytes[frame.At]) || IsDigit(bytes[frame.At]) || bytes[frame.At] == '_'))
                    ++frame.At;
                token.Text = bytes.substr(token.Begin, frame.At - token.Begin);
            } else if (c == '"') {
                token.Kind = kString;
                token.Text = Delimited(frame, bytes, '"');
            } else if (c == '=') {
                token.Kind = kEquals;
                ++frame.At;
            } else {
                throw TDocumentError("unexpected character in " + Printable(*frame.Spelled) + ", line " +
                                     std::to_string(frame.Line));
            }
            token.End = frame.At;
            return true;
        }
    }

    // The ordinary reader has already accepted these files, so a token of another kind here means
    // that the text differs from what that reader saw, for instance a file rewritten between the
    // two readings.
    TToken Expect(TKind kind) {
        TToken token;
        if (!Next(token) || token.Kind != kind) throw TDocumentError("the scenario's text changed under its reading");
        return token;
    }

    struct TInclude {
        int File;
        std::size_t Begin;
        std::size_t End;
    };
    std::vector<TInclude> Includes;

private:
    struct TFrame {
        int File;
        std::size_t At;
        int Line;
        std::shared_ptr<const std::string> Spelled;
    };

    // Lines are counted by '\n' alone, so "\r\n" counts once. The caller makes sure that the frame
    // is not at the end of the bytes.
    static void Step(TFrame& frame, const std::string& bytes) {
        if (bytes[frame.At] == '\n') ++frame.Line;
        ++frame.At;
    }

    static void SkipBlanksAndComments(TFrame& frame, const std::string& bytes) {
        while (frame.At < bytes.size()) {
            const char c = bytes[frame.At];
            // The comment stops before its line end, which the next round passes through Step, so
            // that the line is counted.
            if (c == '#' || c == ';') {
                while (frame.At < bytes.size() && bytes[frame.At] != '\n' && bytes[frame.At] != '\r') ++frame.At;
            } else if (IsBlank(c) || c == '\r' || c == '\n') {
                Step(frame, bytes);
            } else {
                return;
            }
        }
    }

    // Text up to the closing delimiter, a backslash taking the next
    // character literally.
    static std::string Delimited(TFrame& frame, const std::string& bytes, char closing) {
        std::string text;
        ++frame.At;
        while (frame.At < bytes.size() && bytes[frame.At] != closing) {
            // The backslash is stepped over and the next byte is taken as it is, even the closing
            // delimiter: "a\"b" gives a"b. Step is used for both because a line end inside the
            // text must still be counted.
            if (bytes[frame.At] == '\\') Step(frame, bytes);
            // A backslash as the last byte of the file leaves nothing to take; the check below
            // then reports the unclosed text.
            if (frame.At >= bytes.size()) break;
            text += bytes[frame.At];
            Step(frame, bytes);
        }
        if (frame.At >= bytes.size()) throw TDocumentError("unclosed text at the end of " + Printable(*frame.Spelled));
        ++frame.At;
        return text;
    }

    const std::vector<TIniDocument::TFile>& Files;
    TOpen Open;
    std::vector<TFrame> Stack;
};

// Written to a temporary name, read back and compared, then renamed over
// the target; the target's mode (or the source's, for a copy) is kept.
void WriteChecked(const std::string& path, const std::string& bytes, const std::string& modeOf) {
    struct stat status {};
    // When the status cannot be read, the mode is left as the new file got it.
    const bool hasMode = ::stat(modeOf.c_str(), &status) == 0;
    TAtomicFile file;
    if (!file.Open(path)) throw TDocumentError(file.Error());
    // The mask drops the file type from st_mode and keeps the permission bits. The mode is set
    // before the rename, so the target does not appear under its name with other permissions
    // first.
    if (hasMode && !file.TemporaryPath().empty()) ::chmod(file.TemporaryPath().c_str(), status.st_mode & 07777);
    // The flush is needed before the file is read back: bytes still in the stream's buffer would
    // be missing from what ReadBytes sees.
    if (!file.Write(bytes) || std::fflush(file.Stream()) != 0) {
        file.Abandon();
        throw TDocumentError("cannot write '" + path + "'");
    }
    if (!file.TemporaryPath().empty()) {
        std::string written;
        // A failed read leaves the string empty, so it differs from any non-empty bytes and ends
        // in the mismatch below.
        try {
            written = ReadBytes(file.TemporaryPath());
        } catch (const TException&) {
        }
        if (written != bytes) {
            file.Abandon();
            throw TDocumentError("cannot write '" + path + "': the file written does not read back as written");
        }
    }
    if (!file.Commit()) throw TDocumentError(file.Error());
}

}  // namespace

const TIniDocument::TAssignment* TIniDocument::TSectionPlace::Find(const std::string& key) const {
    // Searched from the back because the last assignment of a key is the one in effect, just as
    // Scan lets a later value overwrite an earlier one. The pointer lasts until the next Scan
    // clears the places.
    for (auto it = Assignments.rbegin(); it != Assignments.rend(); ++it)
        if (it->Key == key) return &*it;
    return nullptr;
}

void TIniDocument::Read(const TScenarioFile& scenario) {
    // The reader's own pass gives the failures their usual messages and
    // places; what it accepts is then scanned for places.
    TIniFile reader;
    reader.Read(scenario);
    FolderPath = scenario.Folder;
    FileList.clear();
    const std::string mainPath = scenario.Resolve(scenario.Name);
    // Only the main file is loaded here, at index 0. Scan appends the included files as it meets
    // their directives.
    FileList.push_back(TFile{scenario.Name, mainPath, ReadBytes(mainPath), {}});
    Scan();
    // This must follow Scan, which adds the included files to the list.
    for (TFile& file : FileList) file.Original = file.Bytes;
    // Text in a file of plain ASCII goes in the encoding of war.ini when
    // it has one, else in Windows-1251, the encoding of the report and the
    // run log, where the names are copied as they stand.
    const TFile& main = FileList.front();
    // The reference to the main file is taken after Scan for the same reason: a list that grows
    // could move its elements.
    const bool mainCp1251 = IsAscii(main.Bytes) ? !HasBom(main.Bytes) : !IsValidUtf8(main.Bytes);
    for (TFile& file : FileList) {
        if (HasBom(file.Bytes))
            file.Cp1251 = false;
        else if (IsAscii(file.Bytes))
            file.Cp1251 = mainCp1251;
        else
            file.Cp1251 = !IsValidUtf8(file.Bytes);
        // The first line end decides for the whole file. A file without one takes that of the main
        // file, which stands first in the list and so is settled by then.
        const std::size_t newline = file.Bytes.find('\n');
        if (newline != std::string::npos)
            file.LineEnd = newline > 0 && file.Bytes[newline - 1] == '\r' ? "\r\n" : "\n";
        else
            file.LineEnd = main.LineEnd;
    }
}

// Rebuilds the whole index from the bytes in memory. Files already in the list are not read from
// disk again, so unsaved edits survive.
void TIniDocument::Scan() {
    Values.clear();
    Places.clear();
    Statements.assign(FileList.size(), {});
    std::map<std::string, int> identities;
    // Known files are entered by identity, so an include directive leads back to the bytes held
    // here however it spells the path.
    for (std::size_t i = 0; i < FileList.size(); ++i) identities[Identity(FileList[i].Path)] = static_cast<int>(i);
    const auto open = [this, &identities](const std::string& spelled) {
        const std::string path = TScenarioFile(FolderPath, spelled).Resolve(spelled);
        const std::string identity = Identity(path);
        const auto known = identities.find(identity);
        // A file included twice, or under two spellings, has one entry and one set of bytes.
        if (known != identities.end()) return known->second;
        FileList.push_back(TFile{spelled, path, ReadBytes(path), {}});
        // Statements is kept as long as the file list; the loop below indexes it by the file of
        // each token.
        Statements.emplace_back();
        const int index = static_cast<int>(FileList.size() - 1);
        identities[identity] = index;
        return index;
    };
    TScanner scanner(FileList, open);
    scanner.Push(0, FileList.front().Spelled);
    // The section carries over file boundaries: a header in an included file still holds after the
    // return to the including one. Assignments before any header go under the empty name.
    std::string section;
    TScanner::TToken token;
    while (scanner.Next(token)) {
        if (token.Kind == TScanner::kOpen) {
            const TScanner::TToken name = scanner.Expect(TScanner::kIdentifier);
            const TScanner::TToken close = scanner.Expect(TScanner::kClose);
            section = name.Text;
            // A section may be opened several times, so its headers are collected; RenameSection
            // needs each of them.
            Places[section].Headers.push_back(THeader{token.File, token.Begin, close.End, name.Begin, name.End});
            Statements[static_cast<std::size_t>(token.File)].push_back(
                TStatement{token.Begin, close.End, section, false});
        } else if (token.Kind == TScanner::kIdentifier) {
            scanner.Expect(TScanner::kEquals);
            TScanner::TToken value;
            if (!scanner.Next(value) || (value.Kind != TScanner::kNumber && value.Kind != TScanner::kString))
                throw TDocumentError("the scenario's text changed under its reading");
            TIniValue read;
            if (value.Kind == TScanner::kNumber) {
                ParseNumber(value.Text, read.Number);
                read.Type = vtNumber;
            } else {
                read.Text = value.Text;
                read.Type = vtString;
                read.File = value.Spelled;
                read.Line = value.Line;
            }
            // A key written again replaces the earlier value here, while the list of assignments
            // below keeps both places.
            Values[section][token.Text] = std::move(read);
            Places[section].Assignments.push_back(TAssignment{token.Text, token.File, token.Begin, value.File,
                                                              value.Begin, value.End,
                                                              value.Kind == TScanner::kNumber ? vtNumber : vtString});
            // When the value stands in another file, its offset means nothing in this one, so the
            // statement ends with the key.
            Statements[static_cast<std::size_t>(token.File)].push_back(
                TStatement{token.Begin, value.File == token.File ? value.End : token.End, section, false});
        }
    }
    for (const TScanner::TInclude& include : scanner.Includes)
        Statements[static_cast<std::size_t>(include.File)].push_back(TStatement{include.Begin, include.End, {}, true});
    // The includes were added after all other statements, so each list is put back in file order.
    // RemoveSection relies on neighbours in the list being neighbours in the text.
    for (auto& list : Statements)
        std::sort(list.begin(), list.end(), [](const TStatement& a, const TStatement& b) { return a.Begin < b.Begin; });
}

// The reference lasts until the next Scan, so the edits finish with it before they rescan.
const TIniDocument::TSectionPlace& TIniDocument::Place(const std::string& section) const {
    const auto place = Places.find(section);
    if (place == Places.end()) throw TDocumentError("the scenario has no section [" + section + "]");
    return place->second;
}

bool TIniDocument::Modified() const {
    return std::any_of(FileList.begin(), FileList.end(), [](const TFile& file) { return file.Modified(); });
}

// Changes the bytes alone. Offsets noted behind this point in the file are stale until the caller
// runs Scan.
void TIniDocument::Replace(int file, std::size_t begin, std::size_t end, const std::string& text) {
    FileList[static_cast<std::size_t>(file)].Bytes.replace(begin, end - begin, text);
}

std::string TIniDocument::LineEndFor(int file) const { return FileList[static_cast<std::size_t>(file)].LineEnd; }

// The inverse of the scanner's reading of a string: a"b becomes "a\"b". Backslashes are escaped
// too, or they would swallow the character after them.
std::string TIniDocument::Quote(const std::string& bytes) {
    std::string quoted = "\"";
    for (char c : bytes) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {
// The shortest digits that give the value back, and where the decimal point
// goes among them, spelled without an exponent, which the dialect lacks.
std::string FixedFromShortest(float value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    const std::string scientific(text, result.ptr);
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (std::size_t at = 0; at < e; ++at)
        if (IsDigit(scientific[at])) digits += scientific[at];
    // For 1500 the text is 1.5e+03: digits 15, exponent 3, so the point stands after 4 digits and
    // two zeros are added. For 12.5 the digits are 125 and the point stands after 2. For 0.025 the
    // digits are 25 and point is -1, which puts one zero after "0.".
    const int exponent = std::stoi(scientific.substr(e + 1));
    // The point stands after this many digits.
    const int point = exponent + 1;
    std::string fixed;
    if (point <= 0)
        fixed = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    else if (static_cast<std::size_t>(point) >= digits.size())
        fixed = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
    else
        fixed =
            digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
    // The sign was dropped when the digits were picked out, so it is put back here.
    return (value < 0 ? "-" : "") + fixed;
}
}  // namespace

std::string TIniDocument::FormatNumber(float value) {
    if (!std::isfinite(value)) throw TDocumentError("a number that is not finite cannot be written");
    // Negative zero compares equal to zero and is also written "0". Zero has no leading digit for
    // the conversion below to place.
    if (value == 0.0f) return "0";
    // The reader goes through double: should that rounding part the
    // shortest form from the value, more digits are written.
    std::string written = FixedFromShortest(value);
    float back = 0;
    char text[400];
    // Each round adds one decimal and stops as soon as the text reads back as the same float. The
    // limit bounds the loop at 59 decimals, and the buffer holds the longest float with that many.
    for (int precision = 1; !(ParseNumber(written, back) && back == value) && precision < 60; ++precision) {
        std::snprintf(text, sizeof text, "%.*f", precision, static_cast<double>(value));
        written = text;
    }
    return written;
}

void TIniDocument::SetNumber(const std::string& section, const std::string& key, const std::string& number) {
    float value = 0;
    if (!ParseNumber(number, value))
        throw TDocumentError(section + "." + key + ": '" + number +
                             "' is not a number of the scenario (digits with at most one '.')");
    // The number is written as the caller spelled it, not reformatted: "1.50" stays "1.50".
    SetValue(section, key, number);
}

// The bytes go in as they are; text in UTF-8 is to pass through EncodeFor first, or it may not
// match the encoding of the file.
void TIniDocument::SetString(const std::string& section, const std::string& key, const std::string& bytes) {
    SetValue(section, key, Quote(bytes));
}

void TIniDocument::SetValue(const std::string& section, const std::string& key, const std::string& written) {
    if (!IsIdentifier(key)) throw TDocumentError(section + "." + key + ": not a key of the scenario");
    const TSectionPlace& place = Place(section);
    // With a repeated key this is the last assignment, so the change lands on the one in effect.
    if (const TAssignment* existing = place.Find(key)) {
        Replace(existing->ValueFile, existing->ValueBegin, existing->ValueEnd, written);
        Scan();
        return;
    }
    int file = 0;
    std::size_t after = 0;
    std::string indent;
    std::string separator = " = ";
    // A new key goes below the last assignment of the section and copies its style: after "
    // Speed=5", a key Mass with the value 3 is written "  Mass=3".
    if (!place.Assignments.empty()) {
        const TAssignment& last = place.Assignments.back();
        file = last.ValueFile;
        after = last.ValueEnd;
        if (last.KeyFile == last.ValueFile) {
            const std::string& bytes = FileList[static_cast<std::size_t>(file)].Bytes;
            const std::size_t lineBegin = LineBegin(bytes, last.KeyBegin);
            const std::string before = bytes.substr(lineBegin, last.KeyBegin - lineBegin);
            // The indent is copied only when nothing but blanks precedes the key; otherwise a
            // header or another statement on that line would be repeated.
            if (std::all_of(before.begin(), before.end(), IsBlank)) indent = before;
            const std::size_t keyEnd = last.KeyBegin + last.Key.size();
            const std::string between = bytes.substr(keyEnd, last.ValueBegin - keyEnd);
            // A line end or a comment between key and value is not copied; the plain " = " is used
            // then.
            if (std::all_of(between.begin(), between.end(), [](char c) { return IsBlank(c) || c == '='; }))
                separator = between;
        }
    } else {
        const THeader& header = place.Headers.back();
        // A section without assignments gets its first key under its last header.
        file = header.File;
        after = header.End;
    }
    std::string& bytes = FileList[static_cast<std::size_t>(file)].Bytes;
    std::size_t at = LineEnd(bytes, after);
    std::string line = indent + key + separator + written + LineEndFor(file);
    // The last line of the file has no line end of its own, so one is put in front: "x=1" becomes
    // "x=1\ny=2\n" and not "x=1y=2\n".
    if (at == bytes.size() && (bytes.empty() || bytes.back() != '\n')) line = LineEndFor(file) + line;
    bytes.insert(at, line);
    Scan();
}

void TIniDocument::RemoveLines(int file, std::vector<std::pair<std::size_t, std::size_t>> ranges) {
    std::string& bytes = FileList[static_cast<std::size_t>(file)].Bytes;
    std::sort(ranges.begin(), ranges.end());
    // Removal goes from the back, so the offsets of the ranges still to come stay right. The
    // ranges must not overlap.
    for (auto range = ranges.rbegin(); range != ranges.rend(); ++range) {
        auto [begin, end] = *range;
        bytes.erase(begin, end - begin);
        // A blank line before the removed lines and one after them: one of
        // them goes, so that the sections around stay one blank line apart.
        const bool blankBefore = begin == 0 || IsBlankLine(bytes, LineBegin(bytes, begin - 1), begin);
        const std::size_t nextEnd = LineEnd(bytes, begin);
        // With a blank line on both sides of the gap, the one after it goes. The start of the file
        // counts as blank, so removing its first section leaves no empty line at the top.
        if (blankBefore && begin < bytes.size() && IsBlankLine(bytes, begin, nextEnd))
            bytes.erase(begin, nextEnd - begin);
    }
}

// Every assignment of the key goes, not just the one in effect, or an earlier value would come
// back to life. A key that the section lacks changes nothing.
void TIniDocument::RemoveKey(const std::string& section, const std::string& key) {
    const TSectionPlace& place = Place(section);
    std::map<int, std::vector<std::pair<std::size_t, std::size_t>>> ranges;
    for (const TAssignment& assignment : place.Assignments) {
        if (assignment.Key != key) continue;
        // All ranges are collected before any byte is changed, so this failure leaves the document
        // as it was.
        if (assignment.KeyFile != assignment.ValueFile)
            throw TDocumentError(section + "." + key + ": the assignment spans two files and is not removed");
        const std::string& bytes = FileList[static_cast<std::size_t>(assignment.KeyFile)].Bytes;
        const std::size_t begin = LineBegin(bytes, assignment.KeyBegin);
        const std::size_t end = LineEnd(bytes, assignment.ValueEnd);
        // A key alone on its line takes the whole line and its trailing comment with it. If the
        // line holds something else, as in "[a] x = 1", just the assignment is cut out.
        if (OnlyBlanksOrComment(bytes, begin, assignment.KeyBegin) &&
            OnlyBlanksOrComment(bytes, assignment.ValueEnd, end))
            ranges[assignment.KeyFile].emplace_back(begin, end);
        else
            ranges[assignment.KeyFile].emplace_back(assignment.KeyBegin, assignment.ValueEnd);
    }
    for (auto& [file, list] : ranges) RemoveLines(file, std::move(list));
    Scan();
}

void TIniDocument::AddSection(const std::string& name, const std::vector<TNewKey>& keys, int file) {
    if (!IsIdentifier(name)) throw TDocumentError("'" + name + "' is not a section name of the scenario");
    if (HasSection(name)) throw TDocumentError("the scenario already has a section [" + name + "]");
    if (file < 0 || static_cast<std::size_t>(file) >= FileList.size())
        throw TDocumentError("no file " + std::to_string(file) + " in the scenario");
    // Names and values are checked before anything is appended, since the text below is written
    // without quoting or escaping.
    for (const TNewKey& key : keys)
        if (!IsIdentifier(key.Key) || !IsWrittenValue(key.Value))
            throw TDocumentError(name + "." + key.Key + ": cannot be written as '" + key.Value + "'");
    const std::string& lineEnd = LineEndFor(file);
    std::string& bytes = FileList[static_cast<std::size_t>(file)].Bytes;
    std::string text;
    if (!bytes.empty() && bytes.back() != '\n') text += lineEnd;
    // Keeps one blank line before the new header. After "x = 1" without a line end, both lines add
    // one: the first ends the line, the second makes the blank. After "x = 1\n\n" neither does.
    if (!bytes.empty() && !IsBlankLine(bytes, LineBegin(bytes, bytes.size() - 1), bytes.size())) text += lineEnd;
    text += "[" + name + "]" + lineEnd;
    for (const TNewKey& key : keys) text += key.Key + " = " + key.Value + lineEnd;
    bytes += text;
    Scan();
}

void TIniDocument::RemoveSection(const std::string& name) {
    const TSectionPlace& place = Place(name);
    std::map<int, std::vector<std::pair<std::size_t, std::size_t>>> ranges;
    for (std::size_t file = 0; file < Statements.size(); ++file) {
        const std::vector<TStatement>& list = Statements[file];
        const std::string& bytes = FileList[file].Bytes;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Headers are listed as statements of their own section, so they go together with its
            // keys.
            if (list[i].Include || list[i].Section != name) continue;
            // A run of the section's statements, with the comments between
            // them, goes as whole lines when nothing else shares them.
            std::size_t last = i;
            while (last + 1 < list.size() && !list[last + 1].Include && list[last + 1].Section == name) ++last;
            const std::size_t begin = LineBegin(bytes, list[i].Begin);
            const std::size_t end = LineEnd(bytes, list[last].End);
            // Whole lines go when the run starts its line and no neighbour reaches into it. In
            // "[a] x = 1 [b]" the header of b begins before the line end, so removing a cuts out
            // its two statements one by one.
            const bool ownLines = OnlyBlanksOrComment(bytes, begin, list[i].Begin) &&
                                  (i == 0 || list[i - 1].End <= begin) &&
                                  (last + 1 == list.size() || list[last + 1].Begin >= end);
            if (ownLines)
                ranges[static_cast<int>(file)].emplace_back(begin, end);
            else
                for (std::size_t k = i; k <= last; ++k)
                    ranges[static_cast<int>(file)].emplace_back(list[k].Begin, list[k].End);
            // Continues after the run, whose statements would otherwise be collected a second
            // time.
            i = last;
        }
    }
    // Checked before the first removal, so a refusal leaves the bytes untouched.
    for (const TAssignment& assignment : place.Assignments)
        if (assignment.KeyFile != assignment.ValueFile)
            throw TDocumentError("[" + name + "]: an assignment spans two files; the section is not removed");
    for (auto& [file, list] : ranges) RemoveLines(file, std::move(list));
    Scan();
}

void TIniDocument::RenameSection(const std::string& from, const std::string& to) {
    if (!IsIdentifier(to)) throw TDocumentError("'" + to + "' is not a section name of the scenario");
    if (HasSection(to)) throw TDocumentError("the scenario already has a section [" + to + "]");
    std::vector<THeader> headers = Place(from).Headers;
    // Within a file the last header comes first: a new name of another length shifts what follows
    // it, and the offsets of the headers before it stay right.
    std::sort(headers.begin(), headers.end(), [](const THeader& a, const THeader& b) {
        return a.File != b.File ? a.File < b.File : a.NameBegin > b.NameBegin;
    });
    for (const THeader& header : headers) Replace(header.File, header.NameBegin, header.NameEnd, to);
    Scan();
}

// The file of the section's first header decides. A section without a header, or an unknown one,
// takes the encoding of the main file.
std::string TIniDocument::EncodeFor(const std::string& section, std::string_view utf8) const {
    int file = 0;
    const auto place = Places.find(section);
    if (place != Places.end() && !place->second.Headers.empty()) file = place->second.Headers.front().File;
    return FileList[static_cast<std::size_t>(file)].Cp1251 ? Utf8ToCp1251(utf8) : std::string(utf8);
}

std::vector<std::string> TIniDocument::Texts() const {
    std::vector<std::string> texts;
    for (const TFile& file : FileList) texts.push_back(file.Bytes);
    return texts;
}

void TIniDocument::Restore(const std::vector<std::string>& texts) {
    // Texts are matched to files by position, so they must come from Texts of this same document.
    if (texts.size() != FileList.size())
        throw TDocumentError("the texts restored are not those of the scenario's files");
    for (std::size_t i = 0; i < texts.size(); ++i) FileList[i].Bytes = texts[i];
    Scan();
}

void TIniDocument::Save() {
    for (TFile& file : FileList) {
        if (!file.Modified()) continue;
        WriteChecked(file.Path, file.Bytes, file.Path);
        // Updated after each successful write: if a later file fails, those already saved count as
        // saved and the rest can be tried again.
        file.Original = file.Bytes;
    }
}

// Writes all files, changed or not, into another folder and then moves the document there. Every
// target is checked before the first one is written.
void TIniDocument::SaveAs(const std::string& folder) {
    if (folder.empty()) throw TDocumentError("no folder to save the scenario in");
    const fs::path target(folder);
    std::vector<std::string> sources;
    for (const TFile& file : FileList) sources.push_back(Identity(file.Path));
    const std::string source = Identity(FolderPath.empty() ? fs::current_path().string() : FolderPath);
    // Compared by identity, so another spelling of the folder, or a link to it, is recognised too.
    if (Identity(target.string()) == source)
        throw TDocumentError("'" + folder + "' is the scenario's own folder: save it there, or choose another");
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < FileList.size(); ++i) {
        const fs::path spelled(FileList[i].Spelled);
        fs::path name = spelled;
        // A main file given by an absolute path keeps just its file name. Included files keep
        // their relative subfolders, since the directives naming them are saved unchanged.
        if (i == 0 && spelled.is_absolute()) name = spelled.filename();
        const bool outside = name.is_absolute() ||
                             std::any_of(name.begin(), name.end(), [](const fs::path& part) { return part == ".."; });
        if (outside)
            throw TDocumentError("'" + Printable(FileList[i].Spelled) +
                                 "' is outside the scenario's folder: it cannot be saved into '" + folder + "'");
        const std::string path = (target / name).string();
        // Catches a target that leads back to one of the source files, for example through a link
        // inside the new folder.
        if (std::find(sources.begin(), sources.end(), Identity(path)) != sources.end())
            throw TDocumentError("'" + path + "' is a file of the scenario itself: choose another folder");
        paths.push_back(path);
    }
    for (std::size_t i = 0; i < FileList.size(); ++i) {
        std::error_code error;
        fs::create_directories(fs::path(paths[i]).parent_path(), error);
        if (error) throw TDocumentError("cannot make the folder of '" + paths[i] + "': " + error.message());
        // The mode comes from the file's present path, which still names the source because the
        // paths change only after this loop.
        WriteChecked(paths[i], FileList[i].Bytes, FileList[i].Path);
    }
    // The document moves only after every write has succeeded; a failure above leaves it tied to
    // its old folder. Scan needs the folder and the paths changed together: it resolves include
    // directives against the folder and would take files under other paths for new ones.
    FolderPath = folder;
    for (std::size_t i = 0; i < FileList.size(); ++i) {
        FileList[i].Path = paths[i];
        FileList[i].Original = FileList[i].Bytes;
        // The main file is renamed relative to the new folder: "out/war.ini" saved into "out"
        // becomes "war.ini".
        if (i == 0) FileList[i].Spelled = fs::path(paths[i]).lexically_relative(target).string();
    }
    Scan();
}

void ApplyOverrides(TIniDocument& document, const TScenarioOverrides& overrides) {
    for (const TScenarioOverride& item : overrides.Items()) {
        // Looked up anew for each item, because the setters end in a Scan that rebuilds the parsed
        // values. Items apply in order, so a later one for the same key replaces an earlier one.
        const auto section = document.Data().find(item.Section);
        if (section == document.Data().end())
            throw TBadOverride(item, "the scenario has no section [" + item.Section + "]");
        const TIniValue value = OverrideValue(item, section->second);
        if (value.Type == vtNumber)
            document.SetNumber(item.Section, item.Key, item.Value);
        else
            document.SetString(item.Section, item.Key, value.Text);
    }
}

}  // namespace Ini

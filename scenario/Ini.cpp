// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/Ini.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <sstream>
#include <system_error>

#include "scenario/Snapshot.h"

std::string TScenarioFile::Resolve(const std::string& written) const {
    if (Folder.empty()) return written;
    const std::filesystem::path path(written);
    return path.is_absolute() ? written : (std::filesystem::path(Folder) / path).string();
}

namespace Ini {

const std::string& TIniValue::AsString() const {
    if (Type != vtString) throw TWrongType();
    return Text;
}

float TIniValue::AsFloat() const {
    if (Type != vtNumber) throw TWrongType();
    return Number;
}

// Files are read in binary mode so that the bytes of names reach the model
// unchanged; carriage returns are blanks to the grammar.
namespace {

// The whole file for a snapshot, read in pieces so that a failing read and a
// file that grows past the limit while it is read are named as a read by
// the parser names them.
std::string ReadWhole(std::ifstream& file, const std::string& path) {
    std::string bytes;
    char piece[65536];
    for (;;) {
        errno = 0;
        std::streamsize got = 0;
        try {
            got = file.rdbuf()->sgetn(piece, sizeof piece);
        } catch (const std::ios_base::failure&) {
            const int error = errno;
            throw TFileUnreadable(Printable(path), error != 0 ? std::strerror(error) : "read error");
        }
        if (got <= 0) return bytes;
        bytes.append(piece, static_cast<std::size_t>(got));
        if (bytes.size() > TIniStream::kMaxFileBytes)
            throw TFileUnreadable(Printable(path), "more than the " + std::to_string(TIniStream::kMaxFileBytes) +
                                                       " bytes a scenario file may hold");
    }
}

}  // namespace

void TIniStream::Include(const std::string& path) {
    if (Files.size() >= kMaxDepth)
        throw TParseError("includes nested deeper than " + std::to_string(kMaxDepth) + " files: " + Chain(path));
    const std::string opened = TScenarioFile(Folder, path).Resolve(path);
    std::unique_ptr<std::istream> file;
    std::string identity;
    if (Source) {
        const TScenarioSnapshot::TFile* kept = Source->Find(opened);
        if (!kept) throw TFileNotFound(path);
        file = std::make_unique<std::istringstream>(kept->Bytes, std::ios::in | std::ios::binary);
        identity = kept->Identity;
    } else {
        // Opening a FIFO would wait for a writer for ever, and a device or a
        // folder holds no scenario: only a regular file (a link to one
        // included) is read.
        std::error_code error;
        const auto status = std::filesystem::status(opened, error);
        if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            throw TFileNotFound(path, "not a regular file");
        // Refused before a byte is read: a file of gigabytes would otherwise
        // be read to its end to find the first token that cannot be taken.
        std::error_code sizeError;
        const std::uintmax_t size = std::filesystem::file_size(opened, sizeError);
        if (!sizeError && size > kMaxFileBytes)
            throw TFileUnreadable(Printable(path), std::to_string(size) + " bytes, more than the " +
                                                       std::to_string(kMaxFileBytes) + " a scenario file may hold");
        auto disk = std::make_unique<std::ifstream>(opened, std::ios::in | std::ios::binary);
        if (!disk->is_open()) throw TFileNotFound(path);
        std::error_code unresolved;
        identity = std::filesystem::weakly_canonical(opened, unresolved).string();
        if (unresolved) identity = opened;
        if (Capture) {
            // Parsed from the bytes kept, so that the snapshot is exactly
            // what this read saw even if the file changes meanwhile.
            std::string bytes = ReadWhole(*disk, path);
            const TScenarioSnapshot::TFile& kept = Capture->Add(opened, identity, std::move(bytes));
            file = std::make_unique<std::istringstream>(kept.Bytes, std::ios::in | std::ios::binary);
        } else {
            file = std::move(disk);
        }
    }
    for (const TEntry& open : Files)
        if (open.Identity == identity) throw TParseError("include cycle: " + Chain(path));
    // A byte-order mark is not text. Its first byte alone starts no token,
    // so a file that begins with only part of one still fails as before.
    Files.push_back(TEntry{std::move(file), 0, std::make_shared<const std::string>(path), std::move(identity)});
    OpenedPaths.push_back(opened);
    TEntry& top = Files.back();
    int first = NextByte();
    if (first == 0xEF && top.File->rdbuf()->sgetc() == 0xBB) {
        NextByte();
        if (top.File->rdbuf()->sgetc() == 0xBF) {
            NextByte();
            first = NextByte();
        }
    }
    top.Current = first;
}

int TIniStream::NextByte() {
    TEntry& top = Files.back();
    int byte = std::char_traits<char>::eof();
    errno = 0;
    try {
        byte = top.File->rdbuf()->sbumpc();
    } catch (const std::ios_base::failure&) {
        // The buffer's own text ("error reading the file") says less than
        // the system's reason, which is still in errno.
        const int error = errno;
        throw TFileUnreadable(Printable(*top.Path), error != 0 ? std::strerror(error) : "read error");
    }
    if (byte == std::char_traits<char>::eof()) return byte;
    if (++top.BytesRead > kMaxFileBytes)
        throw TFileUnreadable(Printable(*top.Path),
                              "more than the " + std::to_string(kMaxFileBytes) + " bytes a scenario file may hold");
    top.Column = byte == '\n' ? 0 : top.Column + 1;
    if (top.Column > kMaxLineBytes) {
        TParseError failure("line " + std::to_string(top.Line) + " is longer than the " +
                            std::to_string(kMaxLineBytes) + " bytes a line may hold");
        throw failure;
    }
    return byte;
}

std::string Printable(std::string text) {
    for (char& c : text)
        if (IsControl(c)) c = '?';
    return text;
}

std::string TIniStream::Chain(const std::string& path) const {
    std::string chain;
    for (const TEntry& open : Files) chain += *open.Path + " -> ";
    return Printable(chain + path);
}

bool TIniStream::AtEnd() const { return Files.empty() || Files.back().Current == std::char_traits<char>::eof(); }

char TIniStream::Current() const {
    if (AtEnd()) throw TEndOfFile();
    return std::char_traits<char>::to_char_type(Files.back().Current);
}

void TIniStream::Advance() {
    if (AtEnd()) return;
    TEntry& top = Files.back();
    if (top.Current == '\n') ++top.Line;
    top.Current = NextByte();
}

bool TIniStream::Close() {
    if (!Files.empty()) Files.pop_back();
    return !Files.empty();
}

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }
bool IsBlankOrComment(char c) { return c == ' ' || c == '\t' || IsLineBreak(c) || c == '#' || c == ';'; }

// The decimal conversion of the C library in the "C" locale (a user
// interface may have switched the process to a locale with a decimal comma),
// rounded once more to single precision as IEEE arithmetic does: magnitudes
// from FLT_MAX plus half its last place upwards become infinite.
float ToSingle(const std::string& text) {
    double value = 0.0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
        // Only digits and a point reach here: overflow when some digit before
        // the point is not zero, otherwise an underflow towards zero.
        bool large = false;
        for (const char* p = first; p != last && *p != '.'; ++p) large = large || (IsDigit(*p) && *p != '0');
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
        if (text[0] == '-') value = -value;
    }
    static const double kOverflow = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    if (std::fabs(value) >= kOverflow) return std::copysign(std::numeric_limits<float>::infinity(), value);
    return static_cast<float>(value);
}
}  // namespace

bool ParseNumber(const std::string& text, float& value) {
    std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
    bool point = false;
    bool digit = false;
    for (; at < text.size(); ++at) {
        if (text[at] == '.' && !point)
            point = true;
        else if (IsDigit(text[at]))
            digit = true;
        else
            return false;
    }
    if (!digit) return false;
    value = ToSingle(text);
    return true;
}

void TIniFile::SkipBlanksAndComments() {
    while (!Stream.AtEnd() && IsBlankOrComment(Stream.Current())) {
        const char c = Stream.Current();
        if (IsLineBreak(c)) Token.NewLine = true;
        if (c == '#' || c == ';') {
            while (!Stream.AtEnd() && !IsLineBreak(Stream.Current())) Stream.Advance();
            Token.NewLine = true;
        }
        Stream.Advance();
    }
}

// Text up to the closing delimiter; a backslash takes the next character
// literally. The end of the file inside fails with TEndOfFile.
std::string TIniFile::ReadDelimited(char closing) {
    std::string text;
    Stream.Advance();
    while (Stream.Current() != closing) {
        if (Stream.Current() == '\\') Stream.Advance();
        text += Stream.Current();
        Stream.Advance();
    }
    Stream.Advance();
    return text;
}

void TIniFile::ReadNumber() {
    Token.Kind = tkNumber;
    if (Stream.Current() == '-') {
        Token.Text += '-';
        Stream.Advance();
    }
    bool point = false;
    bool digit = false;
    while (!Stream.AtEnd()) {
        const char c = Stream.Current();
        if (c == '.') {
            if (point) ThrowBadToken();
            point = true;
        } else if (IsDigit(c)) {
            digit = true;
        } else {
            break;
        }
        Token.Text += c;
        Stream.Advance();
    }
    if (!digit) ThrowBadToken();
}

// The failure shows the whole of the word it was met in ("1..2", "@x").
void TIniFile::ThrowBadToken() {
    // A byte that no token starts with (NUL, a control character) ends the
    // reading at once; a word is shown up to a length that fits a message.
    constexpr std::size_t kShown = 64;
    while (!Stream.AtEnd() && !IsBlankOrComment(Stream.Current()) && !IsControl(Stream.Current()) &&
           Token.Text.size() < kShown) {
        Token.Text += Stream.Current();
        Stream.Advance();
    }
    throw TParseError();
}

void TIniFile::ReadIdentifier() {
    Token.Kind = tkIdentifier;
    while (!Stream.AtEnd()) {
        const char c = Stream.Current();
        if (!IsLetter(c) && !IsDigit(c) && c != '_') break;
        Token.Text += c;
        Stream.Advance();
    }
}

bool TIniFile::NextToken() {
    for (;;) {
        Token = TToken();
        Token.NewLine = PendingNewLine;
        PendingNewLine = false;
        SkipBlanksAndComments();
        if (Stream.AtEnd()) {
            // Line breaks gathered at the end of an included file do not
            // count in the file that included it.
            if (Stream.Close()) continue;
            return false;
        }
        Token.Line = Stream.Line();
        const char c = Stream.Current();
        if (c == '{') {
            const std::string path = ReadDelimited('}');
            Stream.Include(path);
            PendingNewLine = true;
            continue;
        }
        if (c == '[' || c == ']') {
            Token.Kind = c == '[' ? tkOpen : tkClose;
            Token.Text = c;
            Stream.Advance();
        } else if (IsDigit(c) || c == '.' || c == '-') {
            ReadNumber();
        } else if (IsLetter(c) || c == '_') {
            ReadIdentifier();
        } else if (c == '"') {
            Token.Kind = tkString;
            Token.Text = ReadDelimited('"');
        } else if (c == '=') {
            Token.Kind = tkEquals;
            Stream.Advance();
        } else {
            ThrowBadToken();
        }
        return true;
    }
}

void TIniFile::Expect(int kind) {
    if (!NextToken() || Token.Kind != kind) throw TSyntaxError();
}

void TIniFile::ReadAssignment(const std::string& section) {
    const std::string key = Token.Text;
    LastKey.clear();
    TIniValue value;
    try {
        Expect(tkEquals);
        if (!NextToken()) throw TSyntaxError();
        if (Token.Kind == tkNumber) {
            value.Number = ToSingle(Token.Text);
            value.Type = vtNumber;
        } else if (Token.Kind == tkString) {
            value.Text = std::move(Token.Text);
            value.Type = vtString;
            value.File = Stream.Path();
            value.Line = Token.Line;
        } else {
            throw TSyntaxError();
        }
    } catch (TException& failure) {
        failure.NoteKey(key);
        failure.NoteValue(Printable(Token.Text));
        throw;
    }
    IniData[section][key] = std::move(value);
    LastKey = key;
}

void TIniFile::Read(const TScenarioFile& file, TScenarioSnapshot& capture) {
    TScenarioFile fromDisk = file;
    fromDisk.Snapshot.reset();
    Capturing = &capture;
    try {
        Read(fromDisk);
    } catch (...) {
        Capturing = nullptr;
        throw;
    }
    Capturing = nullptr;
}

void TIniFile::Read(const TScenarioFile& file) {
    Stream = TIniStream(file.Folder);
    Stream.ReadFrom(file.Snapshot.get());
    Stream.CaptureTo(Capturing);
    try {
        ReadStatements(file.Name);
    } catch (TException& failure) {
        if (!Stream.Empty()) failure.NoteFile(*Stream.Path(), Stream.Line());
        failure.NoteSection(Section);
        throw;
    }
}

void TIniFile::ReadStatements(const std::string& path) {
    Stream.Include(path);
    PendingNewLine = true;
    Section.clear();
    bool sectionOpened = false;
    while (NextToken()) {
        if (!Token.NewLine) {
            // Something after a value on its line ("x = 12abc"): the key
            // whose value it follows is the one to look at.
            TSyntaxError failure;
            failure.NoteKey(LastKey);
            failure.NoteValue(Printable(Token.Text));
            throw failure;
        }
        LastKey.clear();
        if (Token.Kind == tkOpen) {
            Expect(tkIdentifier);
            Section = Token.Text;
            sectionOpened = true;
            Expect(tkClose);
        } else if (Token.Kind == tkIdentifier) {
            if (!sectionOpened) throw TSyntaxError();
            ReadAssignment(Section);
        }
        // Any other token at the start of a statement is skipped.
    }
}

}  // namespace Ini

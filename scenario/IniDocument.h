// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Exceptions.h"
#include "scenario/Ini.h"

class TScenarioOverrides;

namespace Ini {

// A scenario as its files spell it, for editing: war.ini and every file it
// includes kept as their exact bytes, with the place of every section
// header and every assignment. An edit changes only the bytes it must (the
// value of one key, the lines of one section), so that comments, the order
// of sections and keys, blank lines, spacing, quoting, include lines, keys
// the program does not know, the encoding and the line ends stay as the
// author wrote them; a file with no edit is written back byte for byte.
//
// The values are those the reader gives (Data() equals TIniFile's data of
// the same bytes): after every edit the text is read again, so that what
// is saved is what a run will load.
class TIniDocument {
public:
    struct TFile {
        // As the include directive spells it (the main file: as named).
        std::string Spelled;
        // As opened, for saving in place.
        std::string Path;
        std::string Bytes;
        // As read, to tell whether it changed.
        std::string Original;
        // Text of this file that is not valid UTF-8 is Windows-1251; new
        // text goes into the file in the same encoding.
        bool Cp1251 = false;
        // The file's first line end ("\n" or "\r\n"), for added lines.
        std::string LineEnd = "\n";

        bool Modified() const { return Bytes != Original; }
    };
    // Where an assignment stands: the file and byte range of its value, and
    // of the key that starts the statement.
    struct TAssignment {
        std::string Key;
        int KeyFile = 0;
        std::size_t KeyBegin = 0;
        int ValueFile = 0;
        std::size_t ValueBegin = 0;
        std::size_t ValueEnd = 0;
        TValueType Type = vtNone;
    };
    struct THeader {
        int File = 0;
        std::size_t Begin = 0;  // the '['
        std::size_t End = 0;    // past the ']'
        std::size_t NameBegin = 0;
        std::size_t NameEnd = 0;
    };
    struct TSectionPlace {
        std::vector<THeader> Headers;
        // In reading order; of two assignments of one key the later holds.
        std::vector<TAssignment> Assignments;
        const TAssignment* Find(const std::string& key) const;
    };

    // Reads the scenario and every file it includes. Fails as TIniFile::Read
    // does, with the same messages, on a scenario the reader refuses.
    void Read(const TScenarioFile& scenario);

    const std::vector<TFile>& Files() const { return FileList; }
    const TIniData& Data() const { return Values; }
    bool HasSection(const std::string& name) const { return Places.count(name) != 0; }
    const TSectionPlace& Place(const std::string& section) const;
    bool Modified() const;

    // Sets a key of a section to a number, written as given (digits with
    // at most one '.', an optional '-'), or to a string, written in quotes
    // with '"' and '\' escaped. The assignment that holds is changed where
    // it stands, in whichever file; a key the section lacks is added on a
    // line of its own after the section's last assignment, spaced like it.
    // Fails with TDocumentError for an absent section or a number that the
    // dialect cannot write.
    void SetNumber(const std::string& section, const std::string& key, const std::string& number);
    void SetString(const std::string& section, const std::string& key, const std::string& bytes);
    // A number of the model as the file would write it: the shortest
    // decimal that reads back to the same single-precision value.
    static std::string FormatNumber(float value);
    // Removes the key's assignments; nothing when it has none.
    void RemoveKey(const std::string& section, const std::string& key);

    struct TNewKey {
        std::string Key;
        std::string Value;  // as written: a number, or a string in quotes
    };
    // Adds a section at the end of a file (war.ini unless told), after a
    // blank line. Fails for a name already used or not an identifier.
    void AddSection(const std::string& name, const std::vector<TNewKey>& keys, int file = 0);
    // Removes the section's header and assignment lines, with the comment
    // lines between them; a blank line left doubled is taken out once.
    void RemoveSection(const std::string& name);
    // Renames every header of the section.
    void RenameSection(const std::string& from, const std::string& to);

    // A string of the scenario ("name" = ...) in the file's encoding, from
    // UTF-8; the file that holds the section's first header decides.
    std::string EncodeFor(const std::string& section, std::string_view utf8) const;
    // A string as quoted in the file.
    static std::string Quote(const std::string& bytes);

    // The bytes of every file, and those bytes put back (an undo): the set
    // of files stays the one read.
    std::vector<std::string> Texts() const;
    void Restore(const std::vector<std::string>& texts);

    // Writes every changed file in place, each atomically with its mode
    // kept. Fails with TDocumentError naming the file; files written
    // before the failure stay written.
    void Save();
    // Writes every file into the folder (made when missing) under the name
    // its include directive spells, changed or not; the document then names
    // those files. Fails with TDocumentError for a file spelled outside the
    // scenario's folder (an absolute path, or one through "..") or one that
    // would be written over a file of the scenario itself.
    void SaveAs(const std::string& folder);
    const std::string& Folder() const { return FolderPath; }
    const std::string& MainName() const { return FileList.front().Spelled; }

private:
    void Scan();
    void Replace(int file, std::size_t begin, std::size_t end, const std::string& text);
    void SetValue(const std::string& section, const std::string& key, const std::string& written);
    std::string LineEndFor(int file) const;

    // A statement of a file in the order of its bytes: a header or an
    // assignment of a section, or an include directive (no section).
    struct TStatement {
        std::size_t Begin = 0;
        std::size_t End = 0;
        std::string Section;
        bool Include = false;
    };
    void RemoveLines(int file, std::vector<std::pair<std::size_t, std::size_t>> ranges);

    std::string FolderPath;
    std::vector<TFile> FileList;
    std::vector<std::vector<TStatement>> Statements;
    TIniData Values;
    std::map<std::string, TSectionPlace> Places;
};

class TDocumentError : public TException {
public:
    explicit TDocumentError(const std::string& message) : TException(message) {}
};

// Writes the overrides into the document as --set applies them to a run:
// the key keeps the kind the file gives it (a number stays a number), an
// absent one is added as ApplyTo adds it. A number is written as given.
// Fails with TBadOverride as ApplyTo does.
void ApplyOverrides(TIniDocument& document, const TScenarioOverrides& overrides);

}  // namespace Ini

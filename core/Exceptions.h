#pragma once

#include <string>

// Where in the scenario a failure was met, as far as the readers it passed
// through knew: an empty field or line 0 is unknown.
struct TErrorPlace {
    std::string File;
    int Line = 0;
    std::string Section;
    std::string Key;

    bool Empty() const { return File.empty() && Line == 0 && Section.empty() && Key.empty(); }
};

// The root of the system's own failures: a fixed message, and beside it the
// place it was met. The place never enters the message, which the run log
// records as it stands. Thrown by value; only the worker thread catches them
// (as TException&). A reader may catch one on its way out, note what it
// knows of the place and rethrow it; the innermost reader's note stands.
class TException {
public:
    explicit TException(const char* message) : Message(message) {}
    explicit TException(std::string message) : Message(std::move(message)) {}
    virtual ~TException() = default;
    const std::string& GetMessage() const { return Message; }
    const TErrorPlace& GetPlace() const { return Place; }

    void NoteFile(const std::string& file, int line) {
        if (Place.File.empty()) {
            Place.File = file;
            Place.Line = line;
        }
    }
    void NoteSection(const std::string& section) {
        if (Place.Section.empty()) Place.Section = section;
    }
    void NoteKey(const std::string& key) {
        if (Place.Key.empty()) Place.Key = key;
    }

private:
    std::string Message;
    TErrorPlace Place;
};

#define KELMORA_FIXED_EXCEPTION(Name, Text) \
    class Name : public TException {        \
    public:                                 \
        Name() : TException(Text) {}        \
    }

KELMORA_FIXED_EXCEPTION(TDispatcherExists, "Dispatcher instance already exists");
KELMORA_FIXED_EXCEPTION(TUnknownClassId, "Unknown class id");
KELMORA_FIXED_EXCEPTION(TNoObjectTTH, "No THH tag found");
KELMORA_FIXED_EXCEPTION(TNoObjectName, "No name tag found");
KELMORA_FIXED_EXCEPTION(TNoName, "No TTH name is specified");
KELMORA_FIXED_EXCEPTION(TTHExists, "Duplicate TTH name");

namespace Ini {
KELMORA_FIXED_EXCEPTION(TWrongType, "Wrong type");
KELMORA_FIXED_EXCEPTION(TSyntaxError, "Syntax error");
KELMORA_FIXED_EXCEPTION(TParseError, "Parse error");
KELMORA_FIXED_EXCEPTION(TEndOfFile, "Unexpected end of file");
}  // namespace Ini

#undef KELMORA_FIXED_EXCEPTION

// A scenario value that the model cannot work with (a key out of its range).
// The message names the characteristic set and the key.
class TBadValue : public TException {
public:
    TBadValue(const std::string& setName, const std::string& key, const std::string& why)
        : TException("Bad value of \"" + key + "\" in set \"" + setName + "\": " + why) {}
};

#pragma once

#include <string>

// The root of the system's own failures: a fixed message and nothing else.
// Thrown by value; only the worker thread catches them (as TException&).
class TException {
public:
    explicit TException(const char* message) : Message(message) {}
    explicit TException(std::string message) : Message(std::move(message)) {}
    virtual ~TException() = default;
    const std::string& GetMessage() const { return Message; }

private:
    std::string Message;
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

// Placeholder until the reader lands: reads nothing.
#include "scenario/Ini.h"

namespace Ini {
const std::string& TIniValue::AsString() const {
    if (Type != vtString) throw TWrongType();
    return Text;
}
float TIniValue::AsFloat() const {
    if (Type != vtNumber) throw TWrongType();
    return Number;
}
void TIniStream::Include(const std::string&) {}
bool TIniStream::AtEnd() const { return true; }
char TIniStream::Current() const { throw TEndOfFile(); }
void TIniStream::Advance() {}
bool TIniStream::Close() { return false; }
void TIniFile::Read(const std::string&) {}
bool TIniFile::NextToken() { return false; }
}  // namespace Ini

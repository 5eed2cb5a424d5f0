// Placeholder until scenario loading lands.
#include "core/Dispatcher.h"
#include "scenario/Ini.h"

void TWarDispatcher::LoadScenario(const std::string& path) {
    std::lock_guard<std::recursive_mutex> guard(Mutex());
    Ini::TIniFile file;
    file.Read(path);
}

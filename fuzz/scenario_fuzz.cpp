// Feeds arbitrary bytes as war.ini to the INI reader and the scenario
// loader. Every outcome must be a clean load or one of the system's own
// exceptions: no crash, leak, hang or undefined behaviour.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Dispatcher.h"
#include "core/Exceptions.h"
#include "scenario/Ini.h"

namespace {
namespace fs = std::filesystem;

// A folder of this process's own, so that parallel fuzzing jobs never share
// a scenario file; removed when the process exits.
class TScratchDir {
public:
    TScratchDir() : Dir(fs::temp_directory_path() / ("kelmora-fuzz-" + std::to_string(::getpid()))) {
        fs::create_directories(Dir);
    }
    ~TScratchDir() {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    std::string File(const char* name) const { return (Dir / name).string(); }

private:
    fs::path Dir;
};

const std::string& ScenarioPath() {
    static const TScratchDir dir;
    static const std::string path = dir.File("war.ini");
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // An include directive could open any file of the machine; the include
    // machinery is exercised by the unit tests instead.
    if (text.find('{') != std::string::npos) return -1;
    {
        std::ofstream file(ScenarioPath(), std::ios::binary | std::ios::trunc);
        file << text;
    }
    try {
        Ini::TIniFile ini;
        ini.Read(ScenarioPath());
    } catch (const TException&) {
    }
    try {
        TWarDispatcher dispatcher;
        dispatcher.LoadScenario(ScenarioPath());
    } catch (const TException&) {
    }
    return 0;
}

// INI reader: any text is read without crashing, every entry handed to a handler is trimmed and split
// at its first "=", and the recent-file handler keeps to its limit and never records an empty path.

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/ini_parser.h"
#include "fuzz_check.h"

namespace {

bool IsTrimmed(const std::string& text) {
    constexpr const char* kBlank = " \t\r\n";
    return text.empty() || (text.find_first_of(kBlank) != 0 && text.find_last_of(kBlank) != text.size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets the recent-file limit, the rest is the file.
    const std::size_t maxRecent = data[0] % 16;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

    std::vector<std::string> recent;
    std::size_t otherEntries = 0;
    std::map<std::string, vivozezaz::IniHandler> handlers;
    handlers["recent"] = vivozezaz::makeRecentFilesParser(recent, maxRecent);
    handlers["Window"] = [&otherEntries](const std::string& key, const std::string& value) {
        FUZZ_CHECK(key.find('=') == std::string::npos, "a key holds an equals sign");
        FUZZ_CHECK(IsTrimmed(key) && IsTrimmed(value), "a key or value was handed over untrimmed");
        ++otherEntries;
    };
    vivozezaz::parseIniStream(in, handlers);

    FUZZ_CHECK(recent.size() <= maxRecent, "the recent-file list grew past its limit");
    for (const std::string& path : recent) {
        FUZZ_CHECK(!path.empty(), "an empty recent path was recorded");
        FUZZ_CHECK(IsTrimmed(path), "a recent path was recorded untrimmed");
    }
    return 0;
}

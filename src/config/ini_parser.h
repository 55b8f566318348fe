#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

namespace vivozezaz {

// Called with the trimmed key and value of each "key=value" line of its section.
using IniHandler = std::function<void(const std::string& key, const std::string& value)>;

// Reads INI text and hands each entry to the handler of its section. Section names match handler keys
// without regard to ASCII case; lines outside a handled section, comments ("#", ";") and lines without
// "=" are skipped.
void parseIniStream(std::istream& in, const std::map<std::string, IniHandler>& handlers);

// The same for a file; a file that cannot be opened calls nothing.
void parseIniFile(const std::filesystem::path& file, const std::map<std::string, IniHandler>& handlers);

// A handler that appends each non-empty FILE value (key in any case) to `out` until it holds `max`.
IniHandler makeRecentFilesParser(std::vector<std::string>& out, std::size_t max);

}  // namespace vivozezaz

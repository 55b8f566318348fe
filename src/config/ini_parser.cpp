/*
 * A small line-based INI reader. Each line is trimmed. A section header selects the current
 * handler, and every key=value line after it goes to that handler until the next header. A header
 * with no matching handler sets the current handler to null, which silences the lines below it.
 * makeRecentFilesParser builds a handler that appends to a caller's vector.
 */
#include "config/ini_parser.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace vivozezaz {

namespace {

constexpr const char* kIniBlanks = " \t\r\n";

std::string Trim(const std::string& text) {
    const std::size_t begin = text.find_first_not_of(kIniBlanks);
    // A line of blanks only comes back empty, so the caller skips it as an empty line.
    if (begin == std::string::npos) return {};
    const std::size_t end = text.find_last_not_of(kIniBlanks);
    return text.substr(begin, end - begin + 1);
}

char AsciiLower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

// A linear scan instead of map::find, because the map's own ordering compares case-sensitively.
const IniHandler* FindHandler(const std::map<std::string, IniHandler>& handlers, const std::string& section) {
    for (const auto& [name, handler] : handlers) {
        if (EqualsIgnoringCase(name, section)) return &handler;
    }
    return nullptr;
}

}  // namespace

void parseIniStream(std::istream& in, const std::map<std::string, IniHandler>& handlers) {
    const IniHandler* current = nullptr;
    std::string raw;
    while (std::getline(in, raw)) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            // A header without ']' takes the rest of the line as its name: "[recent" gives
            // "recent", and "[ Recent ]" gives "Recent".
            const std::string name =
                Trim(close == std::string::npos ? line.substr(1) : line.substr(1, close - 1));
            current = FindHandler(handlers, name);
            continue;
        }
        if (current == nullptr) continue;
        const std::size_t equals = line.find('=');
        // Only the first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
        if (equals == std::string::npos) continue;
        (*current)(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
}

void parseIniFile(const std::filesystem::path& file, const std::map<std::string, IniHandler>& handlers) {
    std::ifstream in(file);
    if (!in) return;
    parseIniStream(in, handlers);
}

IniHandler makeRecentFilesParser(std::vector<std::string>& out, std::size_t max) {
    // The vector is captured by reference, so it must outlive every call of the returned handler.
    return [&out, max](const std::string& key, const std::string& value) {
        std::string upper = key;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (upper != "FILE") return;
        // Once `max` entries are held, later FILE lines are dropped, so the first `max` lines in
        // the file win.
        if (out.size() >= max || value.empty()) return;
        out.push_back(value);
    };
}

}  // namespace vivozezaz

/*
 * Drives parseIniStream and parseIniFile with the recent-files handler. Section names are matched
 * to handlers regardless of case, key=value lines in a matched section are passed on, and
 * makeRecentFilesParser keeps FILE values in order up to a limit. A missing file calls no handler.
 */
#include "config/ini_parser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

std::vector<std::string> ReadRecent(const std::string& text, std::size_t max = 10) {
    std::vector<std::string> out;
    std::istringstream in(text);
    parseIniStream(in, {{"recent", makeRecentFilesParser(out, max)}});
    return out;
}

TEST(IniParser, RecentFileCases) {
    struct Row {
        const char* name;
        const char* text;
        std::vector<std::string> expected;
    };
    // Rows show that CR is stripped, blanks around the value are trimmed, only the first = splits,
    // and ; or # start a comment even when indented. A header needs no closing ], and any text
    // after ] is ignored.
    const Row rows[] = {
        {"section and key in any case, blanks trimmed", "[Recent]\r\nfile = C:\\a.xml \r\n", {"C:\\a.xml"}},
        {"empty value ignored, later = belong to the value", "[recent]\nFILE=\nFILE=x=y\n", {"x=y"}},
        {"comments", "[recent]\n; FILE=a\n  # FILE=b\nFILE=c\n", {"c"}},
        {"entries before any section ignored", "FILE=a\n[recent]\nFILE=b\n", {"b"}},
        {"other sections ignored", "[other]\nFILE=a\n[recent]\nFILE=b\n[more]\nFILE=c\n", {"b"}},
        {"header without ] and text after ]", "[recent\nFILE=a\n[ recent ] tail\nFILE=b\n", {"a", "b"}},
        {"lines without = and other keys skipped", "[recent]\nFILE\nPATH=a\nFILE=b\n", {"b"}},
        {"duplicates kept", "[recent]\nFILE=a\nFILE=a\n", {"a", "a"}},
        {"no final line end", "[recent]\nFILE=a", {"a"}},
    };
    for (const Row& row : rows) EXPECT_EQ(ReadRecent(row.text), row.expected) << row.name;
}

TEST(IniParser, StopsAtTheLimit) {
    std::string text = "[recent]\n";
    // Twelve entries against the limit of 10: f0 to f9 are kept, and f10 and f11 are dropped.
    for (int i = 0; i < 12; ++i) text += "FILE=f" + std::to_string(i) + "\n";
    const auto files = ReadRecent(text);
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.front(), "f0");
    EXPECT_EQ(files.back(), "f9");
}

TEST(IniParser, SectionGoesToTheFirstMatchingHandlerInKeyOrder) {
    std::vector<std::string> seen;
    std::istringstream in("[Alpha]\nk=v\n");
    // "ALPHA" sorts before "alpha" in byte order, so it takes the section; the second handler also
    // matches but is never called.
    parseIniStream(
        in, {{"ALPHA", [&](const std::string& k, const std::string& v) { seen.push_back("A" + k + v); }},
             {"alpha", [&](const std::string& k, const std::string& v) { seen.push_back("a" + k + v); }}});
    EXPECT_EQ(seen, std::vector<std::string>{"Akv"});
}

TEST(IniParser, MissingFileCallsNothing) {
    test::TempDir dir;
    bool called = false;
    parseIniFile(dir / "absent.ini",
                 {{"recent", [&](const std::string&, const std::string&) { called = true; }}});
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace vivozezaz

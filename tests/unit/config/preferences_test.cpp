/*
 * Tests for Preferences, which keeps a recent-files list in an INI file inside a per-user folder.
 * The fixture sets LOCALAPPDATA to a fresh temporary folder before any Preferences is built, so
 * every instance in a test reads and writes the same qda_config.ini. The tests cover how the
 * folder is picked from environment variables, that loading writes nothing, and how putRecentFile
 * and setMaxRecentFiles reorder, trim and save the list. They also check that a folder that cannot
 * be created fails silently, and that concurrent updates leave one whole file that matches the
 * final list.
 */
#include "config/preferences.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

using test::ReadFileBytes;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFileBytes;

// Points the preferences folder into a temporary folder through LOCALAPPDATA.
class PreferencesTest : public ::testing::Test {
protected:
    TempDir dir_;
    // Declared after dir_ so it is built once the temporary folder exists; members are constructed
    // in declaration order.
    ScopedEnv local_{"LOCALAPPDATA", dir_.path().string()};

    std::filesystem::path File() const { return dir_ / "vivozezaz" / "qda_config.ini"; }
    void WriteIni(const std::string& text) {
        // Creates the folder so a test can write an INI file before any Preferences instance
        // exists.
        std::filesystem::create_directories(File().parent_path());
        WriteFileBytes(File(), text);
    }
};

// Each row sets or clears the five variables; the first variable that is set and non-empty picks
// the folder. For example, LOCALAPPDATA "" and APPDATA "/a" give "/a/vivozezaz". USERPROFILE gets
// AppData/Local appended and HOME gets .config appended.
TEST(PreferencesLocation, FirstSetVariableWins) {
    struct Row {
        std::optional<std::string> local, appData, profile, xdg, home;
        std::string expected;
    };
    const Row rows[] = {
        {"/l", "/a", "/p", "/x", "/h", "/l/vivozezaz"},
        {"", "/a", "/p", "/x", "/h", "/a/vivozezaz"},
        {std::nullopt, std::nullopt, "/p", "/x", "/h", "/p/AppData/Local/vivozezaz"},
        {std::nullopt, "", "", "/x", "/h", "/x/vivozezaz"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "/h", "/h/.config/vivozezaz"},
    };
    for (const Row& row : rows) {
        ScopedEnv a("LOCALAPPDATA", row.local), b("APPDATA", row.appData), c("USERPROFILE", row.profile),
            d("XDG_CONFIG_HOME", row.xdg), e("HOME", row.home);
        Preferences prefs;
        EXPECT_EQ(prefs.GetConfigDir(), row.expected);
        EXPECT_EQ(prefs.GetPreferencesPath(), std::filesystem::path(row.expected) / "qda_config.ini");
    }
    // With all five variables unset, the folder falls back to the current working directory.
    ScopedEnv a("LOCALAPPDATA", std::nullopt), b("APPDATA", std::nullopt), c("USERPROFILE", std::nullopt),
        d("XDG_CONFIG_HOME", std::nullopt), e("HOME", std::nullopt);
    EXPECT_EQ(Preferences().GetConfigDir(), std::filesystem::current_path() / "vivozezaz");
}

TEST_F(PreferencesTest, LoadsTheFileAndKeepsTheLimit) {
    std::string text = "[recent]\n";
    // Twelve entries against the default limit of ten. Because "/f0" stays first, the file is read
    // in order and only the tail is dropped.
    for (int i = 0; i < 12; ++i) text += "FILE=/f" + std::to_string(i) + "\n";
    WriteIni(text);
    Preferences prefs;
    const auto files = prefs.getRecentFiles();
    ASSERT_EQ(files.size(), 10u);
    EXPECT_EQ(files.front(), "/f0");
    EXPECT_EQ(ReadFileBytes(File()), text);  // loading writes nothing
}

TEST_F(PreferencesTest, PutRecentFileMovesToFrontAndTrims) {
    Preferences prefs;
    prefs.setMaxRecentFiles(3);
    prefs.putRecentFile("c:\\a.xml");
    prefs.putRecentFile("/b");
    prefs.putRecentFile("/c");
    prefs.putRecentFile("/b");  // second in the list: moves up, list does not grow
    EXPECT_EQ(prefs.getRecentFiles(), (std::vector<std::string>{"/b", "/c", "c:\\a.xml"}));
    prefs.putRecentFile("C:\\A.xml");  // case matters: a new entry, the oldest goes
    EXPECT_EQ(prefs.getRecentFiles(), (std::vector<std::string>{"C:\\A.xml", "/b", "/c"}));
    // The saved form is the section header, one FILE= line per entry with the newest first, and
    // then a blank line.
    EXPECT_EQ(ReadFileBytes(File()), "[recent]\nFILE=C:\\A.xml\nFILE=/b\nFILE=/c\n\n");

    const std::string before = ReadFileBytes(File());
    // An empty path is ignored: the list does not change and the file is not rewritten.
    prefs.putRecentFile("");
    EXPECT_EQ(prefs.getRecentFiles().size(), 3u);
    EXPECT_EQ(ReadFileBytes(File()), before);

    // A fresh instance reads back what was saved.
    Preferences again;
    // A new instance loads the file from disk and returns the same order.
    EXPECT_EQ(again.getRecentFiles(), prefs.getRecentFiles());
}

TEST_F(PreferencesTest, SetMaxRecentFilesCutsAndSavesOnlyWhenShorter) {
    std::string text = "[recent]\n";
    for (int i = 0; i < 7; ++i) text += "FILE=/f" + std::to_string(i) + "\n";
    WriteIni(text);
    Preferences prefs;
    // Cutting seven loaded entries down to five keeps the first five and saves them at once.
    prefs.setMaxRecentFiles(5);
    EXPECT_EQ(prefs.getRecentFiles().size(), 5u);
    EXPECT_EQ(ReadFileBytes(File()), "[recent]\nFILE=/f0\nFILE=/f1\nFILE=/f2\nFILE=/f3\nFILE=/f4\n\n");

    WriteIni("[recent]\nFILE=/x\n");
    // Reloads from disk and replaces the in-memory list with the one entry now in the file.
    prefs.LoadPreferences();
    // One entry is already within a limit of two, so nothing is cut and no save happens; the file
    // keeps its form without the trailing blank line.
    prefs.setMaxRecentFiles(2);
    EXPECT_EQ(prefs.maxRecentFiles(), 2u);
    EXPECT_EQ(ReadFileBytes(File()), "[recent]\nFILE=/x\n");  // not rewritten
}

TEST_F(PreferencesTest, EmptyListSavesAnEmptyFile) {
    WriteIni("[recent]\nFILE=/x\n");
    Preferences prefs;
    // A limit of zero empties the list, and saving an empty list writes a zero-byte file with no
    // header.
    prefs.setMaxRecentFiles(0);
    EXPECT_TRUE(prefs.getRecentFiles().empty());
    EXPECT_EQ(ReadFileBytes(File()), "");
}

TEST_F(PreferencesTest, UnwritableFolderIsSilentAndKeepsTheList) {
    // The folder's place is taken by a file, so it cannot be created.
    WriteFileBytes(dir_ / "vivozezaz", "not a folder");
    // A file sits where the folder should go, so the save fails. The in-memory list is still
    // updated and no error is raised.
    Preferences prefs;
    prefs.putRecentFile("/a");
    EXPECT_EQ(prefs.getRecentFiles(), std::vector<std::string>{"/a"});
    EXPECT_EQ(ReadFileBytes(dir_ / "vivozezaz"), "not a folder");
}

// Four threads each make fifty puts over seven names of their own, so 28 distinct names compete
// for five places. The file must match the final list exactly, which requires saves that do not
// interleave.
TEST_F(PreferencesTest, ConcurrentUpdatesLeaveAWholeFile) {
    Preferences prefs;
    prefs.setMaxRecentFiles(5);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&prefs, t] {
            for (int i = 0; i < 50; ++i)
                prefs.putRecentFile("/t" + std::to_string(t) + "/" + std::to_string(i % 7));
        });
    }
    for (auto& thread : threads) thread.join();
    const auto files = prefs.getRecentFiles();
    EXPECT_EQ(files.size(), 5u);
    std::string expected = "[recent]\n";
    for (const auto& f : files) expected += "FILE=" + f + "\n";
    EXPECT_EQ(ReadFileBytes(File()), expected + "\n");
    // No temporary files are left behind.
    std::size_t entries = 0;
    // Only qda_config.ini may remain in the folder.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(File().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace vivozezaz

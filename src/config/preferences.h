#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vivozezaz {

// The per-user list of recently loaded or saved layout files, most recent first, kept in
// "qda_config.ini" in the user's "vivozezaz" folder. Every public operation is serialised by one mutex;
// updates write the file before the mutex is released, so two writes never interleave.
class Preferences {
public:
    static constexpr std::size_t kDefaultMaxRecentFiles = 10;

    // The process-wide instance, loaded from the file on first use.
    static Preferences& GetInstance();

    // Loads the file at once. The program uses GetInstance(); separate instances serve tests.
    Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    // Empties the list and reads it from the file; a missing or unreadable file gives an empty list.
    void LoadPreferences();
    // Writes the file; every failure is silent and leaves the old file in place.
    void SavePreferences() const;

    // The first of: $LOCALAPPDATA, $APPDATA, $USERPROFILE/AppData/Local, $XDG_CONFIG_HOME, $HOME/.config,
    // the working directory; then "vivozezaz".
    std::filesystem::path GetConfigDir() const;
    std::filesystem::path GetPreferencesPath() const;

    // Lowers or raises the limit; a longer list is cut to its first `n` entries and saved.
    void setMaxRecentFiles(std::size_t n);
    std::size_t maxRecentFiles() const;
    // Moves or inserts `path` at the front, drops the oldest beyond the limit and saves. Empty paths are
    // ignored.
    void putRecentFile(const std::string& path);
    std::vector<std::string> getRecentFiles() const;

private:
    void SaveLocked() const;

    mutable std::mutex mutex_;
    std::vector<std::string> recentFiles_;
    std::size_t maxRecentFiles_ = kDefaultMaxRecentFiles;
};

}  // namespace vivozezaz

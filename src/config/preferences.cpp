/*
 * Keeps the recent-files list in memory and mirrors it to an INI file with one [recent] section of
 * FILE= lines. The file's folder is worked out from environment variables every time a path is
 * asked for. Every member that touches the list takes mutex_. Members that save call SaveLocked
 * while still holding it. SaveLocked takes no lock itself, so it must only run with mutex_ already
 * held.
 */
#include "config/preferences.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <system_error>

#include "config/ini_parser.h"
#include "platform/atomic_file.h"

namespace vivozezaz {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "vivozezaz";
constexpr const char* kFileName = "qda_config.ini";

// The variable's value, or an empty string when it is unset.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

fs::path BaseFolder() {
    // Windows variables are checked first, then XDG_CONFIG_HOME and HOME. Each `v` is scoped to
    // its own if-statement.
    if (std::string v = Env("LOCALAPPDATA"); !v.empty()) return v;
    if (std::string v = Env("APPDATA"); !v.empty()) return v;
    if (std::string v = Env("USERPROFILE"); !v.empty()) return fs::path(v) / "AppData" / "Local";
    if (std::string v = Env("XDG_CONFIG_HOME"); !v.empty()) return v;
    if (std::string v = Env("HOME"); !v.empty()) return fs::path(v) / ".config";
    std::error_code ec;
    // The last resort. If current_path fails, it returns an empty path, so the folder becomes a
    // relative "vivozezaz".
    return fs::current_path(ec);
}

}  // namespace

Preferences& Preferences::GetInstance() {
    // A function-local static: it is built, and so reads the file, on the first call, and C++
    // makes that first construction thread-safe.
    static Preferences instance;
    return instance;
}

Preferences::Preferences() { LoadPreferences(); }

fs::path Preferences::GetConfigDir() const { return BaseFolder() / kFolderName; }

fs::path Preferences::GetPreferencesPath() const { return GetConfigDir() / kFileName; }

void Preferences::LoadPreferences() {
    std::lock_guard<std::mutex> lock(mutex_);
    recentFiles_.clear();
    // The parser already stops at maxRecentFiles_; the resize below enforces the limit again.
    parseIniFile(GetPreferencesPath(), {{"recent", makeRecentFilesParser(recentFiles_, maxRecentFiles_)}});
    if (recentFiles_.size() > maxRecentFiles_) recentFiles_.resize(maxRecentFiles_);
}

void Preferences::SavePreferences() const {
    std::lock_guard<std::mutex> lock(mutex_);
    SaveLocked();
}

void Preferences::SaveLocked() const {
    std::error_code ec;
    const fs::path folder = GetConfigDir();
    fs::create_directories(folder, ec);
    // If the folder cannot be created, the write is skipped and the old file stays.
    if (ec) return;
    std::string text;
    // An empty list writes an empty file rather than deleting the old one.
    if (!recentFiles_.empty()) {
        text += "[recent]\n";
        for (const std::string& file : recentFiles_) text += "FILE=" + file + "\n";
        text += "\n";
    }
    platform::WriteFileAtomically(folder / kFileName, text);
}

void Preferences::setMaxRecentFiles(std::size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    maxRecentFiles_ = n;
    if (recentFiles_.size() > n) {
        recentFiles_.resize(n);
        // The list is saved only when something was cut, so raising the limit leaves the file as
        // it is.
        SaveLocked();
    }
}

std::size_t Preferences::maxRecentFiles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return maxRecentFiles_;
}

void Preferences::putRecentFile(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Removing any existing copy first keeps each path once: putting B into [A, B, C] gives [B, A,
    // C].
    recentFiles_.erase(std::remove(recentFiles_.begin(), recentFiles_.end(), path), recentFiles_.end());
    recentFiles_.insert(recentFiles_.begin(), path);
    if (recentFiles_.size() > maxRecentFiles_) recentFiles_.resize(maxRecentFiles_);
    SaveLocked();
}

std::vector<std::string> Preferences::getRecentFiles() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return recentFiles_;
}

}  // namespace vivozezaz

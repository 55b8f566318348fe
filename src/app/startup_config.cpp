/*
 * Picks the layout loaded at start-up and holds the editing state's exclusive lock for the whole
 * choice. In controller mode with a known executable path, only the display program's own file is
 * tried, and a failure there returns false with no fallback. Otherwise the first recent file is
 * tried, then template 0. A load from a file records its path and marks the state clean. The
 * template load clears the path and marks the state dirty, so the layout counts as unsaved.
 */
#include "app/startup_config.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <mutex>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "config/templates.h"
#include "controller/qda_controller.h"

namespace vivozezaz {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDisplayAppConfigName = "QDA_config.xml";

bool LoadDisplayAppConfig(VIVOzezazState& state, const std::string& executablePath) {
    // The file sits beside the executable: an executable at "/opt/x/QDA" gives
    // "/opt/x/QDA_config.xml".
    const fs::path path = fs::path(executablePath).parent_path() / kDisplayAppConfigName;
    std::error_code ec;
    // An error while checking is treated the same as a missing file.
    if (!fs::exists(path, ec)) {
        spdlog::warn("QDA config file not found: {}", path.string());
        return false;
    }
    spdlog::info("Controller mode: Loading config from QDA directory: {}", path.string());
    if (!state.config().loadFromXmlFile(path.string())) {
        spdlog::warn("Failed to load QDA config file: {}", path.string());
        return false;
    }
    state.setConfigPath(path.string());
    state.setDirty(false);
    return true;
}

}  // namespace

bool LoadStartupConfig(VIVOzezazState& state, const QDAController& controller) {
    // The recent list is fetched before the state lock is taken, so this function never holds both
    // locks at once.
    const std::vector<std::string> recent = Preferences::GetInstance().getRecentFiles();
    std::unique_lock lock(state.mutex());

    if (state.operationMode() == VIVOzezazState::OperationMode::CONTROLLER &&
        !controller.executablePath().empty()) {
        return LoadDisplayAppConfig(state, controller.executablePath());
    }

    // Only the most recent file is tried; older entries are left for the user to pick.
    if (!recent.empty() && !recent.front().empty()) {
        const std::string& path = recent.front();
        spdlog::info("Attempting to load recent file: {}", path);
        if (state.config().loadFromXmlFile(path)) {
            state.setConfigPath(path);
            state.setDirty(false);
            return true;
        }
        spdlog::warn("Failed to load recent file: {}", path);
    }

    // Reached when there is no recent file or it failed to load.
    const TemplateMetadata& fallback = kTemplateMetadata[0];
    spdlog::info("Attempting to load template: {}", fallback.name);
    if (!state.config().loadFromXmlData(fallback.data, fallback.size)) {
        spdlog::error("Failed to load template: {}", fallback.name);
        return false;
    }
    state.setConfigPath("");
    state.setDirty(true);
    return true;
}

}  // namespace vivozezaz

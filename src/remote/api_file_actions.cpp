// File and runtime actions of the page's menus, and the directory listing behind its file dialog.
// Files are read without holding the state lock and swapped in under the write side; saves write under
// the read side, so readers go on while no writer can change the layout halfway through.

#include <spdlog/spdlog.h>
#include <boost/json/serialize.hpp>

#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "config/templates.h"
#include "remote/json_fields.h"
#include "remote/websocket_api_handler.h"

namespace vivozezaz {

namespace fs = std::filesystem;
namespace json = boost::json;
using Origin = VIVOzezazState::StateChangeOrigin;

namespace {

// Upper bound of the port check in HandleActionSetRuntimeOption; with the lower bound of 0 it
// admits the full 16-bit range, so "65535" is accepted and "65536" is rejected.
constexpr int kHighestUdpPort = 65535;

// Paths and names made only of blanks and line ends count as not given.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// std::stoi's reading of the value text, without exceptions.
std::optional<int> ParseStoi(const std::string& text) {
    // The text is wrapped in a one-member object so that GetJsonInt, which reads members of an
    // object, can parse it; an empty optional from it is what marks a port value as unreadable.
    json::object holder{{"v", text}};
    return GetJsonInt(holder, "v");
}

// Replaces the shared layout as a whole with one that was read without the lock.
void SwapInLayout(VIVOzezaz&& layout, const std::string& path, bool dirty) {
    // Only the layout, its path and the dirty flag are replaced; the selected index is left as it
    // was, and the callers send the change notification after this lock is released.
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    std::unique_lock lock(state.mutex());
    state.config() = std::move(layout);
    state.setConfigPath(path);
    state.setDirty(dirty);
}

}  // namespace

// Takes the sessions lock, so it must not be called while that lock is held; FinishSave calls it
// with no lock taken.
std::size_t WebSocketApiHandler::SessionCount() const {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    return sessions_.size();
}

// Chooses the handler from the "action" member; an unrecognised or missing action ends in
// HandleUnknownCommand, which only logs. The path, template and option members are passed on
// unchecked, and each handler does its own blank check.
void WebSocketApiHandler::HandleAction(SessionKey session, const json::object& message) {
    const std::string action = GetJsonString(message, "action");
    if (action == "new") {
        HandleActionNew(session);
    } else if (action == "load") {
        HandleActionLoad(session, GetJsonString(message, "path"));
    } else if (action == "save") {
        HandleActionSave(session);
    } else if (action == "saveAs") {
        HandleActionSaveAs(session, GetJsonString(message, "path"));
    } else if (action == "openRecent") {
        HandleActionOpenRecent(session, GetJsonString(message, "path"));
    } else if (action == "newFromTemplate") {
        HandleActionNewFromTemplate(session, GetJsonString(message, "template"));
    } else if (action == "quitNow") {
        HandleActionQuitNow(session);
    } else if (action == "quitSave") {
        HandleActionQuitSave(session);
    } else if (action == "quitSaveAs") {
        HandleActionQuitSaveAs(session, GetJsonString(message, "path"));
    } else if (action == "setRuntimeOption") {
        HandleActionSetRuntimeOption(session, GetJsonString(message, "option"),
                                     GetJsonValue(message, "value"));
    } else {
        HandleUnknownCommand(session, message);
    }
}

// Clears every window and the selection and marks the layout dirty, but keeps the config path, so
// a later plain save writes the empty layout to the file last loaded or saved.
void WebSocketApiHandler::HandleActionNew(SessionKey session) {
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    {
        std::unique_lock lock(state.mutex());
        state.config().windowSpecs().clear();
        state.setSelectedIndex(-1);
        state.setDirty(true);
    }
    // STRUCTURE rather than REMOTE because the set of windows changed; the requesting session also
    // gets a fresh types message.
    state.NotifyStateChange(Origin::STRUCTURE);
    SendJson(session, BuildTypesMessage());
    spdlog::info("Action requested: new \u2014 cleared all windows");
}

// A blank path or a failed read leaves the shared layout, its path and the recent-file list
// untouched. After a successful read, the path becomes the config path with the dirty flag
// cleared, and only then is it recorded as a recent file.
void WebSocketApiHandler::HandleActionLoad(SessionKey session, const std::string& path) {
    if (IsBlank(path)) {
        spdlog::warn("Action requested: load with empty path");
        return;
    }
    VIVOzezaz loaded;
    if (!loaded.loadFromXmlFile(path)) {
        spdlog::error("Action requested: load failed for {}", path);
        return;
    }
    SwapInLayout(std::move(loaded), path, false);
    Preferences::GetInstance().putRecentFile(path);
    VIVOzezazState::GetInstance().NotifyStateChange(Origin::STRUCTURE);
    SendJson(session, BuildTypesMessage());
    spdlog::info("Action requested: load succeeded for {}", path);
}

// Differs from load only in its extra log line; the path goes through the same blank check and
// read.
void WebSocketApiHandler::HandleActionOpenRecent(SessionKey session, const std::string& path) {
    spdlog::info("Action requested: openRecent {}", path);
    HandleActionLoad(session, path);
}

// Shared tail of save and saveAs, run with no state lock held. It records the path as recent,
// notifies with REMOTE because the window set is unchanged, and reports CONFIG_SAVED with the
// current number of sessions.
void WebSocketApiHandler::FinishSave(const std::string& path) {
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    Preferences::GetInstance().putRecentFile(path);
    state.NotifyStateChange(Origin::REMOTE);
    state.NotifyWebSocketConnectionChange(VIVOzezazState::WebSocketConnectionEvent::CONFIG_SAVED,
                                          SessionCount());
}

// The path is read and the file written under one shared lock, so the layout cannot change between
// choosing the path and writing it. The dirty flag is cleared afterwards under the write lock, and
// only after a successful write.
void WebSocketApiHandler::HandleActionSave(SessionKey /*session*/) {
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    std::string path;
    bool saved = false;
    {
        std::shared_lock lock(state.mutex());
        path = state.configPath();
        // With no config path, as after newFromTemplate, nothing is written and no notification
        // goes out.
        if (path.empty()) {
            lock.unlock();
            spdlog::warn("Action requested: save with no config path set");
            return;
        }
        saved = state.config().saveToXmlFile(path);
    }
    if (!saved) {
        spdlog::error("Action requested: save failed for {}", path);
        return;
    }
    {
        std::unique_lock lock(state.mutex());
        state.setDirty(false);
    }
    FinishSave(path);
    spdlog::info("Action requested: save succeeded for {}", path);
}

// Unlike save, the config path changes only after the write succeeded, so a failed saveAs leaves
// the previous path and dirty flag in place.
void WebSocketApiHandler::HandleActionSaveAs(SessionKey /*session*/, const std::string& path) {
    if (IsBlank(path)) {
        spdlog::warn("Action requested: saveAs with empty path");
        return;
    }
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    bool saved = false;
    {
        std::shared_lock lock(state.mutex());
        saved = state.config().saveToXmlFile(path);
    }
    if (!saved) {
        spdlog::error("Action requested: saveAs failed for {}", path);
        return;
    }
    {
        std::unique_lock lock(state.mutex());
        state.setConfigPath(path);
        state.setDirty(false);
    }
    FinishSave(path);
    spdlog::info("Action requested: saveAs succeeded for {}", path);
}

// The named template's data and size are parsed into a fresh layout, which is swapped in with an
// empty config path and the dirty flag set. The result counts as unsaved, is not recorded as a
// recent file, and a plain save writes nothing until saveAs gives it a path.
void WebSocketApiHandler::HandleActionNewFromTemplate(SessionKey session, const std::string& name) {
    if (IsBlank(name)) {
        spdlog::warn("Action requested: newFromTemplate with empty template name");
        return;
    }
    const TemplateMetadata* entry = FindTemplate(name);
    if (entry == nullptr) {
        spdlog::error("Action requested: newFromTemplate failed because template was not found: {}", name);
        return;
    }
    VIVOzezaz loaded;
    if (!loaded.loadFromXmlData(entry->data, entry->size)) {
        spdlog::error("Action requested: newFromTemplate failed to load template: {}", name);
        return;
    }
    SwapInLayout(std::move(loaded), "", true);
    VIVOzezazState::GetInstance().NotifyStateChange(Origin::STRUCTURE);
    SendJson(session, BuildTypesMessage());
    spdlog::info("Action requested: newFromTemplate succeeded for {}", name);
}

// In controller mode every client gets the quit message with the flag set and all sessions are
// closed, but no quit is requested of the state. Otherwise clients get the message with the flag
// cleared, and the state is asked to quit.
void WebSocketApiHandler::HandleActionQuitNow(SessionKey /*session*/) {
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    const bool controllerMode = state.operationMode() == VIVOzezazState::OperationMode::CONTROLLER;
    if (controllerMode) {
        spdlog::info("Action requested: quitNow in controller mode - closing all WebSocket connections");
        BroadcastQuitMessage(true);
        CloseAllSessions();
    } else {
        BroadcastQuitMessage(false);
        state.requestQuit(true);
    }
    spdlog::info("Action requested: quitNow (controller mode: {})", controllerMode);
}

// The quit follows whether or not the save went through, since HandleActionSave returns no result;
// with no config path set, this quits without writing.
void WebSocketApiHandler::HandleActionQuitSave(SessionKey session) {
    HandleActionSave(session);
    HandleActionQuitNow(session);
    spdlog::info("Action requested: quitSave");
}

// Same order for saveAs: a blank path or a failed write is only logged, and then the quit goes
// ahead.
void WebSocketApiHandler::HandleActionQuitSaveAs(SessionKey session, const std::string& path) {
    HandleActionSaveAs(session, path);
    HandleActionQuitNow(session);
    spdlog::info("Action requested: quitSaveAs {}", path);
}

// Only three option names are recognised. Each branch returns without notifying when the value is
// unchanged or invalid, so only a real change marks the layout dirty and reaches
// NotifyStateChange.
void WebSocketApiHandler::HandleActionSetRuntimeOption(SessionKey /*session*/, const std::string& option,
                                                       const std::string& value) {
    spdlog::info("Action requested: setRuntimeOption {} = {}", option, value);
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    if (option == "allowPositionTuning" || option == "noStartupTexts") {
        // Only the exact text "true" enables; "True", "1" or an empty value all disable.
        const bool enabled = value == "true";
        std::unique_lock lock(state.mutex());
        VIVOzezaz& config = state.config();
        const bool current =
            option == "allowPositionTuning" ? config.positionTuning() : config.noStartupTexts();
        // Returning here releases the lock and skips both the dirty flag and the notification, so
        // sending the current value again has no effect.
        if (current == enabled) return;
        if (option == "allowPositionTuning") {
            config.setPositionTuning(enabled);
        } else {
            config.setNoStartupTexts(enabled);
        }
        state.setDirty(true);
    } else if (option == "port") {
        const std::optional<int> port = ParseStoi(value);
        // A missing or unreadable value, or anything outside 0 to 65535, is rejected before the
        // lock is taken.
        if (!port || *port < 0 || *port > kHighestUdpPort) {
            spdlog::warn("Invalid runtime port value: {}", value);
            return;
        }
        std::unique_lock lock(state.mutex());
        if (state.config().udpPort() == *port) return;
        state.config().setUdpPort(*port);
        state.setDirty(true);
    } else {
        spdlog::warn("Unknown runtime option requested: {}", option);
        return;
    }
    state.NotifyStateChange(Origin::REMOTE);
}

// An empty path lists the process's current directory. The reply always carries ok true; a path
// that is not a directory, or one that fails to open, gives an empty entries list rather than an
// error.
void WebSocketApiHandler::HandleFsList(SessionKey session, const json::object& message) {
    const std::string requested = GetJsonString(message, "path");
    std::error_code ec;
    const fs::path directory = requested.empty() ? fs::current_path(ec) : fs::path(requested);
    const fs::path parent = directory.parent_path();

    json::array entries;
    if (fs::is_directory(directory, ec)) {
        fs::directory_iterator it(directory, ec);
        // Any error while iterating, or while reading an entry's type, stops the listing and keeps
        // the entries gathered so far.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const bool isDirectory = it->is_directory(ec);
            if (ec) break;
            entries.push_back(json::object{{"name", it->path().filename().string()},
                                           {"path", (directory / it->path().filename()).string()},
                                           {"directory", isDirectory}});
        }
    }
    json::object reply;
    reply["type"] = "fileList";
    reply["ok"] = true;
    reply["cwd"] = directory.string();
    // The parent is sent empty when there is nothing to go up to. For a relative name such as
    // "docs", parent_path is empty; for a root such as "/", it equals the directory itself.
    reply["parent"] = parent.empty() || parent == directory ? std::string() : parent.string();
    reply["entries"] = std::move(entries);
    SendJson(session, json::serialize(reply));
}

}  // namespace vivozezaz

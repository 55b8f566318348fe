// Commands that edit the layout window by window: select, geometry, key, add, remove. Each validates
// its fields, changes the shared state under the write lock, releases it and then notifies; the state
// broadcast that follows is the answer.

#include <spdlog/spdlog.h>
#include <boost/json/value.hpp>

#include <mutex>
#include <optional>

#include "config/keyboard_mapping.h"
#include "config/qda_config_state.h"
#include "remote/json_fields.h"
#include "remote/websocket_api_handler.h"

namespace vivozezaz {

namespace json = boost::json;
using Origin = VIVOzezazState::StateChangeOrigin;

namespace {

// Width and height of a new window placed at 0,0 when no monitors are known.
constexpr int kFallbackSize = 256;

// A flag counts only when the member is a JSON boolean.
bool GetJsonFlag(const json::object& message, const char* key) {
    // A "true" string or the number 1 counts as not set, as does an absent member.
    const auto it = message.find(key);
    return it != message.end() && it->value().is_bool() && it->value().get_bool();
}

// The keyboard mapping shared with the desktop panes; Tab and unknown keys map to nothing.
std::optional<KeyboardEdit> MapKey(const std::string& key, bool ctrl, bool shift) {
    // Arrow keys pass Ctrl and Shift on to ArrowKeyEdit, while a single character goes to
    // BorderKeyEdit without them. Any other name, "Tab" included, yields nothing, and HandleKey
    // deals with Tab separately.
    if (key == "ArrowUp") return ArrowKeyEdit(ArrowKey::UP, ctrl, shift);
    if (key == "ArrowDown") return ArrowKeyEdit(ArrowKey::DOWN, ctrl, shift);
    if (key == "ArrowLeft") return ArrowKeyEdit(ArrowKey::LEFT, ctrl, shift);
    if (key == "ArrowRight") return ArrowKeyEdit(ArrowKey::RIGHT, ctrl, shift);
    if (key.size() == 1) return BorderKeyEdit(key[0]);
    return std::nullopt;
}

// Negative ids fail the first test, so the cast to size_t never wraps; an empty list rejects every
// id.
bool IsValidId(int id, std::size_t count) { return id >= 0 && static_cast<std::size_t>(id) < count; }

}  // namespace

// A new window is a quarter of the primary monitor's width, centred on it.
WindowSpec DefaultPlacement(const std::vector<MonitorInfo>& monitors, const ScreenType& type,
                            std::optional<ScreenType::SdPage> page, bool screenOnly) {
    if (monitors.empty()) {
        return WindowSpec(&type, 0, 0, kFallbackSize, kFallbackSize, 0, page, screenOnly);
    }
    // Falls back to the first monitor when none reports itself as primary.
    const MonitorInfo* monitor = &monitors.front();
    for (const MonitorInfo& candidate : monitors) {
        if (candidate.isPrimary()) {
            monitor = &candidate;
            break;
        }
    }
    // Worked example on a 1920 x 1080 primary at 0,0 with an aspect ratio of 2: width 480, height
    // 240, x = (1920 - 480) / 2 = 720, y = (1080 - 240) / 2 = 420. A mode width of 0 or 1 gives a
    // width of 1.
    const int width = monitor->modeWidth() > 1 ? monitor->modeWidth() / 4 : 1;
    const int height = static_cast<int>(static_cast<float>(width) / type.aspectRatio());
    const int x = monitor->x() + (monitor->modeWidth() - width) / 2;
    const int y = monitor->y() + (monitor->modeHeight() - height) / 2;
    return WindowSpec(&type, x, y, width, height, 0, page, screenOnly);
}

// Any negative id, not just -1, clears the selection, while a non-negative id must name an
// existing window. Selecting what is already selected returns without a notification.
void WebSocketApiHandler::HandleSelect(SessionKey /*session*/, const json::object& message) {
    const std::optional<int> id = GetJsonInt(message, "id");
    if (!id) {
        spdlog::warn("Select message missing required id");
        return;
    }
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    int target = -1;
    {
        std::unique_lock lock(state.mutex());
        if (*id >= 0) {
            if (!IsValidId(*id, state.config().windowSpecs().size())) {
                spdlog::warn("Select message rejected invalid id {}", *id);
                return;
            }
            target = *id;
        }
        if (target == state.selectedIndex()) return;
        state.setSelectedIndex(target);
    }
    state.NotifyStateChange(Origin::REMOTE);
    if (target < 0) {
        spdlog::info("Selection cleared via select message");
    } else {
        spdlog::info("Selection updated to window id {}", *id);
    }
}

// All five fields must be present. Only the id is checked; the position and size are stored as
// given.
void WebSocketApiHandler::HandleGeometry(SessionKey /*session*/, const json::object& message) {
    const auto id = GetJsonInt(message, "id");
    const auto left = GetJsonInt(message, "left");
    const auto top = GetJsonInt(message, "top");
    const auto width = GetJsonInt(message, "width");
    const auto height = GetJsonInt(message, "height");
    if (!id || !left || !top || !width || !height) {
        spdlog::warn("Geometry update missing required fields");
        return;
    }
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    {
        std::unique_lock lock(state.mutex());
        auto& specs = state.config().windowSpecs();
        if (!IsValidId(*id, specs.size())) {
            spdlog::warn("Geometry update for invalid display id {}", *id);
            return;
        }
        WindowSpec& spec = specs[static_cast<std::size_t>(*id)];
        spec.setX(*left);
        spec.setY(*top);
        spec.setWidth(*width);
        spec.setHeight(*height);
        state.setDirty(true);
    }
    state.NotifyStateChange(Origin::REMOTE);
    spdlog::info("Geometry updated for display {}: left={}, top={}, width={}, height={}", *id, *left, *top,
                 *width, *height);
}

// The flags are read before the key is examined; Alt appears only in the log line.
void WebSocketApiHandler::HandleKey(SessionKey /*session*/, const json::object& message) {
    const std::string key = GetJsonString(message, "key");
    const bool ctrl = GetJsonFlag(message, "ctrl");
    const bool shift = GetJsonFlag(message, "shift");
    const bool alt = GetJsonFlag(message, "alt");
    if (key.empty()) return;
    const std::optional<KeyboardEdit> edit = MapKey(key, ctrl, shift);

    VIVOzezazState& state = VIVOzezazState::GetInstance();
    // Tab cycles the selection even when nothing is selected, passing Shift on to CycledSelection;
    // with no windows it does nothing.
    if (key == "Tab") {
        int next = 0;
        {
            std::unique_lock lock(state.mutex());
            const int count = static_cast<int>(state.config().windowSpecs().size());
            if (count == 0) return;
            next = CycledSelection(state.selectedIndex(), count, shift);
            state.setSelectedIndex(next);
        }
        state.NotifyStateChange(Origin::REMOTE);
        spdlog::info("Window selection cycled via Tab to index {}", next);
        return;
    }
    // A key with no mapping changes nothing and is only logged with its modifiers, for example
    // "Ctrl+Shift+F5".
    if (!edit) {
        spdlog::info("Key pressed: {}{}",
                     std::string(ctrl ? "Ctrl+" : "") + (shift ? "Shift+" : "") + (alt ? "Alt+" : ""), key);
        return;
    }
    int selected = -1;
    {
        std::unique_lock lock(state.mutex());
        selected = state.selectedIndex();
        auto& specs = state.config().windowSpecs();
        // With no valid selection, including -1, the edit is dropped silently and no notification
        // goes out.
        if (!IsValidId(selected, specs.size())) return;
        specs[static_cast<std::size_t>(selected)].applyKeyboardAction(edit->action, edit->delta);
        state.setDirty(true);
    }
    state.NotifyStateChange(Origin::REMOTE);
    spdlog::info("Window geometry modified for display {} via arrow key", selected);
}

// The type index must name a known ScreenType. The SD page is read only for types that support
// one, and a missing or unknown page index falls back to the type's default.
void WebSocketApiHandler::HandleAdd(SessionKey session, const json::object& message) {
    const std::optional<int> displayType = GetJsonInt(message, "displayType");
    if (!displayType) {
        spdlog::warn("Add message missing required displayType");
        return;
    }
    const ScreenType* type = ScreenType::ForIndex(*displayType);
    if (type == nullptr) {
        spdlog::warn("Add message specified unknown display type {}", *displayType);
        return;
    }
    std::optional<ScreenType::SdPage> page;
    if (type->supportsSdPage()) {
        const std::optional<int> requested = GetJsonInt(message, "sdPage");
        page = requested ? ScreenType::ForSdPageIndex(*requested) : std::nullopt;
        if (!page) page = type->defaultSdPage();
    }
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    // The placement is worked out before the write lock is taken, so the monitor list is read
    // outside it.
    const WindowSpec spec =
        DefaultPlacement(state.monitors(), *type, page, GetJsonFlag(message, "screenOnly"));
    {
        std::unique_lock lock(state.mutex());
        auto& specs = state.config().windowSpecs();
        // For a type that allows only one window, any existing window with the same ScreenType,
        // compared by pointer, blocks the add.
        if (!type->multipleInstancesAllowed()) {
            for (const WindowSpec& existing : specs) {
                if (existing.screenType() == type) {
                    spdlog::warn("Add message rejected duplicate display type {}", type->index());
                    return;
                }
            }
        }
        state.config().addWindowSpec(spec);
        state.setDirty(true);
        // Selects the last index of the list after the add, so the new window becomes the
        // selection. The requester also gets a fresh types message after the STRUCTURE
        // notification.
        state.setSelectedIndex(static_cast<int>(specs.size()) - 1);
    }
    state.NotifyStateChange(Origin::STRUCTURE);
    SendJson(session, BuildTypesMessage());
    spdlog::info("Action requested: add display type {}", type->index());
}

void WebSocketApiHandler::HandleRemove(SessionKey session, const json::object& message) {
    const std::optional<int> id = GetJsonInt(message, "id");
    if (!id) {
        spdlog::warn("Remove message missing required id");
        return;
    }
    VIVOzezazState& state = VIVOzezazState::GetInstance();
    {
        std::unique_lock lock(state.mutex());
        if (!IsValidId(*id, state.config().windowSpecs().size())) {
            spdlog::warn("Remove message rejected invalid id {}", *id);
            return;
        }
        // The selection keeps pointing at the same window: removing id 2 clears a selection of 2,
        // turns 4 into 3 and leaves 1 alone.
        state.config().removeWindowSpec(static_cast<std::size_t>(*id));
        const int selected = state.selectedIndex();
        if (selected == *id) {
            state.setSelectedIndex(-1);
        } else if (selected > *id) {
            state.setSelectedIndex(selected - 1);
        }
        state.setDirty(true);
    }
    state.NotifyStateChange(Origin::STRUCTURE);
    SendJson(session, BuildTypesMessage());
    spdlog::info("Window removed at id {}", *id);
}

}  // namespace vivozezaz

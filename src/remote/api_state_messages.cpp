// The two snapshots browsers hold: the state message and the types message.

#include <fmt/format.h>
#include <boost/json/serialize.hpp>

#include <filesystem>
#include <mutex>
#include <shared_mutex>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "config/screen_type.h"
#include "config/templates.h"
#include "remote/websocket_api_handler.h"

namespace vivozezaz {

namespace json = boost::json;

namespace {

std::string ColorText(RgbaColor color) {
    // Alpha is left out. For example, red 255, green 128, blue 0 gives "#FF8000".
    return fmt::format("#{:02X}{:02X}{:02X}", color.red, color.green, color.blue);
}

// id is the spec's position in the config's window list. A spec without a screen type reports type
// -1, colour "#000000" and an empty name.
json::object DisplayObject(std::size_t id, const WindowSpec& spec) {
    const ScreenType* type = spec.screenType();
    json::object display;
    display["id"] = static_cast<std::int64_t>(id);
    display["type"] = type != nullptr ? type->index() : -1;
    display["color"] = type != nullptr ? ColorText(type->indicatorColor()) : "#000000";
    display["name"] = type != nullptr ? std::string(type->displayName()) : "";
    display["left"] = spec.x();
    display["top"] = spec.y();
    display["width"] = spec.width();
    display["height"] = spec.height();
    display["border"] = spec.border();
    // Every display reports borderless as true, whatever the spec holds. The spec's border value
    // goes separately in "border".
    display["borderless"] = true;
    display["screenOnly"] = spec.screenOnly();
    // When the spec has no page, sdPage is sent as JSON null and the page name as an empty string,
    // so the member is always present.
    if (spec.sdpage()) {
        display["sdPage"] = static_cast<int>(*spec.sdpage());
        display["sdPageName"] = ScreenType::DisplayName(*spec.sdpage());
    } else {
        display["sdPage"] = nullptr;
        display["sdPageName"] = "";
    }
    return display;
}

// The error_code overload does not throw. A path whose existence cannot be checked reads as not
// existing.
bool PathExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

}  // namespace

std::string WebSocketApiHandler::BuildStateMessage() const {
    const VIVOzezazState& state = VIVOzezazState::GetInstance();
    // The shared lock is held until the message is serialized, so every field comes from one
    // state, not a mix of before and after a change.
    std::shared_lock lock(state.mutex());
    const VIVOzezaz& config = state.config();

    json::object message;
    message["type"] = "state";
    message["appVersion"] = kAppVersion;
    message["port"] = config.udpPort();
    message["configPath"] = state.configPath();
    message["dirty"] = state.dirty();
    message["selectedIndex"] = state.selectedIndex();
    message["allowPositionTuning"] = config.positionTuning();
    message["noStartupTexts"] = config.noStartupTexts();

    json::array targets;
    for (const auto& target : state.networkInterfaces()) {
        targets.push_back(json::object{{"interfaceName", target.interfaceName},
                                       {"address", target.address},
                                       {"broadcast", target.broadcast}});
    }
    message["networkTargets"] = std::move(targets);

    json::array monitors;
    for (const MonitorInfo& monitor : state.monitors()) {
        monitors.push_back(json::object{{"id", monitor.id()},
                                        {"x", monitor.x()},
                                        {"y", monitor.y()},
                                        {"width", monitor.modeWidth()},
                                        {"height", monitor.modeHeight()}});
    }
    message["monitors"] = std::move(monitors);

    json::array displays;
    const auto& specs = config.windowSpecs();
    // Ids are list positions, so removing an earlier window renumbers the ones after it.
    for (std::size_t i = 0; i < specs.size(); ++i) displays.push_back(DisplayObject(i, specs[i]));
    message["displays"] = std::move(displays);
    return json::serialize(message);
}

std::string WebSocketApiHandler::BuildTypesMessage() const {
    std::vector<WindowSpec> specs;
    {
        const VIVOzezazState& state = VIVOzezazState::GetInstance();
        std::shared_lock lock(state.mutex());
        // Only the window list is copied under the lock. The rest reads static type tables,
        // template data and preferences, which need no lock on the state.
        specs = state.config().windowSpecs();
    }

    json::array types;
    for (const ScreenType& type : ScreenType::All()) {
        // A type counts as present by pointer identity: some spec's screenType() points to this
        // very entry of ScreenType::All().
        const bool present = std::any_of(specs.begin(), specs.end(), [&type](const WindowSpec& spec) {
            return spec.screenType() == &type;
        });
        types.push_back(json::object{{"index", type.index()},
                                     {"name", std::string(type.displayName())},
                                     {"disabled", !type.multipleInstancesAllowed() && present},
                                     {"supportsSdPage", type.supportsSdPage()},
                                     {"screenOnlyAvailable", type.screenOnlyAvailable()},
                                     {"multipleInstancesAllowed", type.multipleInstancesAllowed()}});
    }

    json::array pages;
    for (ScreenType::SdPage page : ScreenType::AllSdPages()) {
        pages.push_back(
            json::object{{"index", static_cast<int>(page)}, {"name", ScreenType::DisplayName(page)}});
    }

    json::array templates;
    for (const TemplateMetadata& entry : kTemplateMetadata) {
        templates.push_back(json::object{{"name", entry.name}, {"description", entry.description}});
    }

    json::array recent;
    for (const std::string& path : Preferences::GetInstance().getRecentFiles()) {
        // Existence is checked again each time the message is built, so a recent file deleted
        // since last time shows as missing.
        recent.push_back(json::object{{"path", path}, {"exists", PathExists(path)}});
    }

    json::object message;
    message["type"] = "types";
    message["types"] = std::move(types);
    message["sdPages"] = std::move(pages);
    message["templates"] = std::move(templates);
    message["recentFiles"] = std::move(recent);
    return json::serialize(message);
}

}  // namespace vivozezaz

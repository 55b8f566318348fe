// The state and types messages, built from a layout the tests set into the shared editing state. The
// monitors and network interfaces are this machine's, so they are compared with what the state lists.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <filesystem>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "config/screen_type.h"
#include "config/templates.h"
#include "remote/websocket_api_handler.h"
#include "support/temp_dir.h"

namespace vivozezaz {
namespace {

namespace json = boost::json;
using SdPage = ScreenType::SdPage;

// Registering the environment here runs the call during static initialization, before any test
// starts; the pointer is kept only so that the call is made.
const auto* const kPreferencesEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesInTempFolder);

// Returns the member keys in the object's own order, so tests can check the order in which the
// message writes its fields.
std::vector<std::string> Keys(const json::object& object) {
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// Writes the text as a JSON string literal, with the quotes and escapes Boost.JSON produces, so
// expected texts can hold any path or name.
std::string Quoted(const std::string& text) { return json::serialize(json::value(text)); }

// A JSON array of the given element texts.
std::string List(const std::vector<std::string>& elements) {
    std::string text = "[";
    for (const std::string& element : elements) {
        // A comma goes before every element except the first; the first is recognized because the
        // text is still just "[".
        if (text.size() > 1) text += ',';
        text += element;
    }
    return text + "]";
}

// Sets a known layout into the shared state and puts the previous one back afterwards.
class StateMessagesTest : public ::testing::Test {
protected:
    // The state is one instance for the whole process. SetUp saves its layout, path, dirty flag
    // and selection under its lock before replacing them, and TearDown puts them back.
    void SetUp() override {
        std::unique_lock lock(state_.mutex());
        saved_.config = state_.config();
        saved_.path = state_.configPath();
        saved_.dirty = state_.dirty();
        saved_.selected = state_.selectedIndex();

        // The four windows are type 1, type 5 with a page, type 6 marked screen-only, and a window
        // with no type. Arguments run type, left, top, width, height, border, page and
        // screen-only, matching the fields in kDisplays.
        VIVOzezaz layout;
        layout.setUdpPort(49003);
        layout.setPositionTuning(true);
        layout.setNoStartupTexts(false);
        layout.addWindowSpec(WindowSpec(ScreenType::ForIndex(1), 10, 20, 300, 400, 5, std::nullopt, false));
        layout.addWindowSpec(
            WindowSpec(ScreenType::ForIndex(5), -1920, 0, 800, 600, 0, SdPage::AS_IN_XPLANE, false));
        layout.addWindowSpec(WindowSpec(ScreenType::ForIndex(6), 0, 0, 640, 480, 2, std::nullopt, true));
        layout.addWindowSpec(WindowSpec(nullptr, 1, 2, 3, 4, 0, SdPage::ELECTRICAL_DC, false));
        state_.config() = layout;
        // The quote, space and non-ASCII bytes in the path check that the state message escapes
        // the path as JSON.
        state_.setConfigPath("/tmp/lay \"outs\"/\xC3\xA9.xml");
        state_.setDirty(true);
        state_.setSelectedIndex(7);  // reported as stored, even though no window has that id
    }
    void TearDown() override {
        std::unique_lock lock(state_.mutex());
        state_.config() = saved_.config;
        state_.setConfigPath(saved_.path);
        state_.setDirty(saved_.dirty);
        state_.setSelectedIndex(saved_.selected);
    }

    // Runs the edit with the state's lock held, the same way SetUp and TearDown change the state.
    template <typename Edit>
    void EditLayout(Edit edit) {
        std::unique_lock lock(state_.mutex());
        edit(state_.config());
    }

    VIVOzezazState& state_ = VIVOzezazState::GetInstance();
    // The handler gets 8080, but the expected "port" in the state message is the layout's UDP
    // port, 49003, not this value.
    WebSocketApiHandler handler_{8080};

private:
    struct {
        VIVOzezaz config;
        std::string path;
        bool dirty = false;
        int selected = -1;
    } saved_;
};

// This is the display list expected for the SetUp layout. Ids follow window order from 0 and
// borderless is true for every window. sdPage is null where no page is set, and the untyped window
// has type -1, colour "#000000" and an empty name. The j delimiter on the last line lets its text
// hold ")" followed by a quote.
constexpr char kDisplays[] =
    R"([{"id":0,"type":1,"color":"#6BCB77","name":"Left ND","left":10,"top":20,"width":300,"height":400,)"
    R"("border":5,"borderless":true,"screenOnly":false,"sdPage":null,"sdPageName":""},)"
    R"({"id":1,"type":5,"color":"#FF9F1C","name":"SD","left":-1920,"top":0,"width":800,"height":600,)"
    R"("border":0,"borderless":true,"screenOnly":false,"sdPage":-1,"sdPageName":"As in X-Plane"},)"
    R"({"id":2,"type":6,"color":"#00B4D8","name":"MCDU 1","left":0,"top":0,"width":640,"height":480,)"
    R"("border":2,"borderless":true,"screenOnly":true,"sdPage":null,"sdPageName":""},)"
    R"({"id":3,"type":-1,"color":"#000000","name":"","left":1,"top":2,"width":3,"height":4,)"
    R"j("border":0,"borderless":true,"screenOnly":false,"sdPage":14,"sdPageName":"Electrical (DC)"}])j";

TEST_F(StateMessagesTest, StateMessageIsExactlyTheLayoutAndTheMachine) {
    std::vector<std::string> targets;
    // Network targets and monitors depend on the machine, so the expected text is built from what
    // the state lists rather than written out.
    for (const auto& target : state_.networkInterfaces()) {
        targets.push_back(R"({"interfaceName":)" + Quoted(target.interfaceName) + R"(,"address":)" +
                          Quoted(target.address) + R"(,"broadcast":)" + Quoted(target.broadcast) + "}");
    }
    std::vector<std::string> monitors;
    for (const MonitorInfo& monitor : state_.monitors()) {
        // Doubled braces are literal braces in fmt; the monitor size in the message comes from
        // modeWidth and modeHeight, not width and height.
        monitors.push_back(fmt::format(R"({{"id":{},"x":{},"y":{},"width":{},"height":{}}})", monitor.id(),
                                       monitor.x(), monitor.y(), monitor.modeWidth(), monitor.modeHeight()));
    }
    // The whole message is compared as text, so key order, number formatting and escaping must all
    // match exactly.
    const std::string expected =
        std::string(R"({"type":"state","appVersion":"1.0.2","port":49003,)") +
        R"("configPath":"/tmp/lay \"outs\"/)" + "\xC3\xA9" + R"(.xml","dirty":true,)" +
        R"("selectedIndex":7,"allowPositionTuning":true,"noStartupTexts":false,)" + R"("networkTargets":)" +
        List(targets) + R"(,"monitors":)" + List(monitors) + R"(,"displays":)" + kDisplays + "}";

    const std::string message = handler_.BuildStateMessage();
    EXPECT_EQ(message, expected);
    // Built again without a change, it is the same text.
    EXPECT_EQ(handler_.BuildStateMessage(), message);
}

TEST_F(StateMessagesTest, StateMessageFollowsEdits) {
    EditLayout([](VIVOzezaz& layout) {
        layout.setUdpPort(0);
        layout.setPositionTuning(false);
        layout.setNoStartupTexts(true);
        // Clearing windowSpecs through the reference leaves the display list empty.
        layout.windowSpecs().clear();
    });
    {
        // The setters run under the state's lock, as in SetUp.
        std::unique_lock lock(state_.mutex());
        state_.setSelectedIndex(-1);
        state_.setDirty(false);
        state_.setConfigPath("");
    }
    // Here the message is parsed and read by key, so the machine-dependent lists need not be
    // spelled out, while Keys still fixes the field order.
    const json::object message = json::parse(handler_.BuildStateMessage()).as_object();
    EXPECT_EQ(Keys(message),
              (std::vector<std::string>{"type", "appVersion", "port", "configPath", "dirty", "selectedIndex",
                                        "allowPositionTuning", "noStartupTexts", "networkTargets", "monitors",
                                        "displays"}));
    EXPECT_EQ(message.at("port"), 0);
    EXPECT_EQ(message.at("configPath"), "");
    EXPECT_EQ(message.at("dirty"), false);
    EXPECT_EQ(message.at("selectedIndex"), -1);
    EXPECT_EQ(message.at("allowPositionTuning"), false);
    EXPECT_EQ(message.at("noStartupTexts"), true);
    EXPECT_EQ(json::serialize(message.at("displays")), "[]");
}

TEST_F(StateMessagesTest, TypesMessageDisablesSingleInstanceTypesInTheLayout) {
    // Builds and parses a fresh types message on each call, so the second check sees the edited
    // layout.
    const auto typesOf = [this] { return json::parse(handler_.BuildTypesMessage()).as_object(); };
    const auto disabledIndexes = [](const json::object& message) {
        std::vector<std::int64_t> indexes;
        // Collects the index of every type entry marked disabled.
        for (const json::value& entry : message.at("types").as_array()) {
            if (entry.at("disabled").as_bool()) indexes.push_back(entry.at("index").as_int64());
        }
        return indexes;
    };

    const json::object message = typesOf();
    EXPECT_EQ(Keys(message),
              (std::vector<std::string>{"type", "types", "sdPages", "templates", "recentFiles"}));
    EXPECT_EQ(message.at("type"), "types");
    const json::array& types = message.at("types").as_array();
    // There is one entry per screen type in ScreenType::All order, so entry i is checked against
    // type i.
    ASSERT_EQ(types.size(), ScreenType::All().size());
    EXPECT_EQ(
        json::serialize(types.at(1)),
        R"({"index":1,"name":"Left ND","disabled":true,"supportsSdPage":false,"screenOnlyAvailable":false,)"
        R"("multipleInstancesAllowed":false})");
    for (std::size_t i = 0; i < types.size(); ++i) {
        const ScreenType& type = ScreenType::All()[i];
        const json::object& entry = types[i].as_object();
        SCOPED_TRACE(type.displayName());
        EXPECT_EQ(entry.at("index"), type.index());
        EXPECT_EQ(entry.at("name"), json::value(std::string(type.displayName())));
        EXPECT_EQ(entry.at("supportsSdPage"), type.supportsSdPage());
        EXPECT_EQ(entry.at("screenOnlyAvailable"), type.screenOnlyAvailable());
        EXPECT_EQ(entry.at("multipleInstancesAllowed"), type.multipleInstancesAllowed());
    }
    // The layout holds Left ND, SD and MCDU 1; only Left ND is limited to one window.
    EXPECT_EQ(disabledIndexes(message), std::vector<std::int64_t>{1});

    EditLayout([](VIVOzezaz& layout) {
        // Removing window 0 (type 1) and adding a type 3 window enables type 1 again; type 3 then
        // becomes the only disabled type, as checked below.
        layout.removeWindowSpec(0);
        layout.addWindowSpec(WindowSpec(ScreenType::ForIndex(3), 0, 0, 100, 100, 0, std::nullopt, false));
    });
    EXPECT_EQ(disabledIndexes(typesOf()), std::vector<std::int64_t>{3});
}

TEST_F(StateMessagesTest, TypesMessageListsPagesTemplatesAndRecentFiles) {
    const json::object message = json::parse(handler_.BuildTypesMessage()).as_object();
    // The page list starts at index -1 and skips 13, going from 12 straight to 14.
    EXPECT_EQ(
        json::serialize(message.at("sdPages")),
        R"([{"index":-1,"name":"As in X-Plane"},{"index":0,"name":"Engine"},{"index":1,"name":"Bleed"},)"
        R"j({"index":2,"name":"Pressurization"},{"index":3,"name":"Electrical (AC)"},)j"
        R"({"index":4,"name":"Hydraulic"},{"index":5,"name":"Fuel"},{"index":6,"name":"APU"},)"
        R"({"index":7,"name":"Air Conditioning"},{"index":8,"name":"Door / Oxygen"},)"
        R"({"index":9,"name":"Wheel"},{"index":10,"name":"Flight Controls"},{"index":11,"name":"Cruise"},)"
        R"j({"index":12,"name":"Status"},{"index":14,"name":"Electrical (DC)"},)j"
        R"({"index":15,"name":"Circuit Breakers"}])");

    std::vector<std::string> templates;
    // The templates appear in kTemplateMetadata order with only a name and a description each.
    for (const TemplateMetadata& entry : kTemplateMetadata) {
        templates.push_back(R"({"name":)" + Quoted(entry.name) + R"(,"description":)" +
                            Quoted(entry.description) + "}");
    }
    EXPECT_EQ(json::serialize(message.at("templates")), List(templates));
    EXPECT_EQ(message.at("templates").as_array().at(0).at("name"), "minimal.xml");
}

TEST_F(StateMessagesTest, RecentFilesReportWhetherTheyStillExist) {
    test::TempDir dir;
    const std::string kept = (dir / "kept.xml").string();
    const std::string deleted = (dir / "deleted.xml").string();
    const std::string folder = (dir / "folder").string();
    test::WriteFileBytes(kept, "<x/>");
    test::WriteFileBytes(deleted, "<x/>");
    std::filesystem::create_directory(folder);

    Preferences& preferences = Preferences::GetInstance();
    preferences.setMaxRecentFiles(0);  // empties the list
    // Restoring the default limit after emptying gives an empty list, which then holds all four
    // paths below.
    preferences.setMaxRecentFiles(Preferences::kDefaultMaxRecentFiles);
    for (const std::string& path : {kept, deleted, folder, std::string("relative/never-there.xml")}) {
        preferences.putRecentFile(path);
    }
    // The file is removed after being added, so it stays listed but is reported as not existing.
    std::filesystem::remove(deleted);

    const json::object message = json::parse(handler_.BuildTypesMessage()).as_object();
    // The newest entry comes first, the reverse of the putRecentFile calls; the folder counts as
    // existing, and the relative path is not found.
    EXPECT_EQ(json::serialize(message.at("recentFiles")),
              R"([{"path":"relative/never-there.xml","exists":false},{"path":)" + Quoted(folder) +
                  R"(,"exists":true},{"path":)" + Quoted(deleted) + R"(,"exists":false},{"path":)" +
                  Quoted(kept) + R"(,"exists":true}])");

    // The list is emptied again so that later tests do not see these temporary paths.
    preferences.setMaxRecentFiles(0);
    preferences.setMaxRecentFiles(Preferences::kDefaultMaxRecentFiles);
}

}  // namespace
}  // namespace vivozezaz

// The real qdaconfig on a virtual X display, edited as a person would: real X input through xdotool,
// results read from the state messages a connected browser session receives and from screenshots of
// the display.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <boost/json.hpp>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>

#include "config/screen_type.h"
#include "fixtures/fixture_programs.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

namespace json = boost::json;
using test::RunningProgram;
using Rgb = std::array<int, 3>;

constexpr const char* kPsk = "desktop-editing-test-key";
constexpr Rgb kBackgroundRed{255, 0, 0};
constexpr Rgb kBareScreen{0, 0, 0};

// Two overlapping windows: 0 (Left PFD) at (100,100) 400x300 and 1 (Left ND) at (300,250) 400x300.
constexpr const char* kLayout =
    "<screen>\n<index>0</index>\n<left>100</left>\n<top>100</top>\n<width>400</width>\n<height>300</height>\n"
    "<border>0</border>\n</screen>\n"
    "<screen>\n<index>1</index>\n<left>300</left>\n<top>250</top>\n<width>400</width>\n<height>300</height>\n"
    "<border>0</border>\n</screen>\n";

// A port nobody listens on right now.
unsigned short FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The colour a pane of this display type shows at the given intensity.
Rgb PaneColor(int typeIndex, float intensity) {
    const RgbaColor c = ScreenType::ForIndex(typeIndex)->indicatorColor();
    return {static_cast<int>(c.red * intensity + 0.5f), static_cast<int>(c.green * intensity + 0.5f),
            static_cast<int>(c.blue * intensity + 0.5f)};
}

// Border edges are drawn opaque: blue when the edge is more than 10 pixels from its monitor's edge,
// yellow within 10 and green when flush, at the pane's intensity.
Rgb Blue(float k) { return {0, 0, static_cast<int>(255 * k + 0.5f)}; }
Rgb Yellow(float k) { return {static_cast<int>(255 * k + 0.5f), static_cast<int>(255 * k + 0.5f), 0}; }
Rgb Green(float k) { return {0, static_cast<int>(255 * k + 0.5f), 0}; }
// A pixel on the left border edge of each pane of kLayout, halfway down where nothing covers it.
constexpr int kPane0LeftEdge = 101;
constexpr int kPane1LeftEdge = 301;

bool Near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 2) return false;
    }
    return true;
}

class DesktopEditing : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display_ = new test::VirtualDisplay(); }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    std::unique_ptr<RunningProgram> Start(std::vector<std::string> args) {
        args.insert(args.begin(), {VIVOZEZAZ_QDACONFIG, "-r", "-p", std::to_string(port_)});
        const std::map<std::string, std::string> env{{"LOCALAPPDATA", dir_.path().string()},
                                                     {"DISPLAY", display_->display()},
                                                     {"SDL_VIDEODRIVER", "x11"},
                                                     {"VIVOZEZAZ_PSK", kPsk}};
        return std::make_unique<RunningProgram>(args, env, dir_ / "qdaconfig.log");
    }
    // Makes `layout` the most recently used file, so an interactive editor starts with it.
    void UseLayout(const std::string& layout) {
        test::WriteFileBytes(dir_ / "layout.xml", layout);
        std::filesystem::create_directories(dir_ / "vivozezaz");
        test::WriteFileBytes(dir_ / "vivozezaz" / "qda_config.ini",
                             "[recent]\nFILE=" + (dir_ / "layout.xml").string() + "\n");
    }

    static void Xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + display_->display() + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // One pixel of the whole screen, as a person would see it.
    static Rgb ScreenPixel(int x, int y) {
        const std::string command = "import -display " + display_->display() + " -window root -crop 1x1+" +
                                    std::to_string(x) + "+" + std::to_string(y) + " -depth 8 rgb:-";
        FILE* pipe = ::popen(command.c_str(), "r");
        unsigned char rgb[3] = {};
        const std::size_t got = pipe != nullptr ? std::fread(rgb, 1, 3, pipe) : 0;
        if (pipe != nullptr) ::pclose(pipe);
        if (got != 3) return {-1, -1, -1};
        return {rgb[0], rgb[1], rgb[2]};
    }
    static bool ScreenShows(int x, int y, const Rgb& expected) {
        return test::WaitUntil([&] { return Near(ScreenPixel(x, y), expected); }, std::chrono::seconds(10));
    }

    // The next state message that satisfies `condition`, skipping others.
    static std::optional<json::object> WaitForState(
        test::WsTestClient& client, const std::function<bool(const json::object&)>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            auto message = client.Read(std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()));
            if (!message) return std::nullopt;
            json::object state = json::parse(client.OpenEncrypted(*message)).as_object();
            if (state.at("type") == "state" && condition(state)) return state;
        }
        return std::nullopt;
    }
    static json::object Display(const json::object& state, std::size_t id) {
        return state.at("displays").as_array().at(id).as_object();
    }
    static std::array<std::int64_t, 5> Geometry(const json::object& display) {
        return {display.at("left").as_int64(), display.at("top").as_int64(), display.at("width").as_int64(),
                display.at("height").as_int64(), display.at("border").as_int64()};
    }
    static std::function<bool(const json::object&)> DisplayCountIs(std::size_t count) {
        return [=](const json::object& state) { return state.at("displays").as_array().size() == count; };
    }
    static std::function<bool(const json::object&)> DisplayIs(std::size_t id,
                                                              std::array<std::int64_t, 5> geometry) {
        return [=](const json::object& state) { return Geometry(Display(state, id)) == geometry; };
    }

    static test::VirtualDisplay* display_;
    test::TempDir dir_;
    unsigned short port_ = FreePort();
};

test::VirtualDisplay* DesktopEditing::display_ = nullptr;

TEST_F(DesktopEditing, MouseAndKeyboardEditTheLayout) {
    UseLayout(kLayout);
    auto program = Start({});
    ASSERT_TRUE(program->WaitForOutput("Virtual pane created: Left ND at (300, 250) size 400x300"))
        << program->Output();
    EXPECT_TRUE(program->OutputContains("OpenGL ES Configuration (actual context):"));
    // Both panes are shown dimmed, the later one over the earlier where they overlap: the left edge of
    // the second pane's border runs through the first pane.
    EXPECT_TRUE(ScreenShows(kPane0LeftEdge, 250, Blue(0.45f)));
    EXPECT_TRUE(ScreenShows(kPane1LeftEdge, 400, Blue(0.45f)));
    EXPECT_TRUE(ScreenShows(1500, 900, kBackgroundRed));

    test::WsTestClient client(port_);
    const auto startup = client.Authenticate(kPsk);
    EXPECT_EQ(json::parse(startup.state).at("selectedIndex"), -1);

    // A click where the panes overlap selects the one on top, which then shows at full intensity.
    Xdotool("mousemove 400 350 click 1");
    ASSERT_TRUE(WaitForState(client, [](const json::object& s) { return s.at("selectedIndex") == 1; }));
    EXPECT_TRUE(ScreenShows(kPane1LeftEdge, 400, Blue(1.0f)));

    // A drag from the interior moves it; the pane below stays.
    Xdotool("mousemove 500 400 mousedown 1 mousemove 560 430 mouseup 1");
    const auto dragged = WaitForState(client, DisplayIs(1, {360, 280, 400, 300, 0}));
    ASSERT_TRUE(dragged) << program->Output();
    EXPECT_EQ(Geometry(Display(*dragged, 0)), (std::array<std::int64_t, 5>{100, 100, 400, 300, 0}));
    EXPECT_EQ(dragged->at("dirty"), true);
    EXPECT_TRUE(ScreenShows(361, 430, Blue(1.0f)));
    EXPECT_TRUE(ScreenShows(kPane0LeftEdge, 250, Blue(0.45f)));

    // Keys go to the selected pane: Shift+Right widens it by 10, Ctrl+Left moves it 1 to the left,
    // and "+" (typed, so it arrives as text) widens its border.
    Xdotool("key shift+Right");
    ASSERT_TRUE(WaitForState(client, DisplayIs(1, {360, 280, 410, 300, 0}))) << program->Output();
    Xdotool("key ctrl+Left");
    ASSERT_TRUE(WaitForState(client, DisplayIs(1, {359, 280, 410, 300, 0})));
    Xdotool("key plus plus minus");
    ASSERT_TRUE(WaitForState(client, DisplayIs(1, {359, 280, 410, 300, 1})));

    // Tab moves the selection on, and the first pane lights up.
    Xdotool("key Tab");
    ASSERT_TRUE(WaitForState(client, [](const json::object& s) { return s.at("selectedIndex") == 0; }));
    EXPECT_TRUE(ScreenShows(kPane0LeftEdge, 250, Blue(1.0f)));

    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0) << program->Output();
}

TEST_F(DesktopEditing, RemoteGeometryMovesThePaneOnScreen) {
    UseLayout(kLayout);
    auto program = Start({});
    ASSERT_TRUE(program->WaitForOutput("Virtual pane created: Left ND")) << program->Output();
    test::WsTestClient client(port_);
    client.Authenticate(kPsk);
    ASSERT_TRUE(ScreenShows(kPane0LeftEdge, 250, Blue(0.45f)));

    client.SendEncrypted(R"({"type":"geometry","id":0,"left":1200,"top":700,"width":200,"height":150})");
    EXPECT_TRUE(ScreenShows(1201, 775, Blue(0.45f)));
    EXPECT_TRUE(ScreenShows(kPane0LeftEdge, 250, kBackgroundRed));
    // The other pane was updated in place, not lost.
    EXPECT_TRUE(ScreenShows(kPane1LeftEdge, 400, Blue(0.45f)));

    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0) << program->Output();
}

TEST_F(DesktopEditing, ControllerModeShowsThePanesOnlyWhileABrowserIsConnected) {
    const auto appDir = dir_ / "qda app";
    test::CopyFixtureProgram("child_runs_until_stopped", appDir / "qda");
    test::WriteFileBytes(appDir / "QDA_config.xml", kLayout);
    auto program = Start({"-e", (appDir / "qda").string()});
    ASSERT_TRUE(program->WaitForOutput(
        "Controller mode: UI will be shown only when WebSocket connections are active"))
        << program->Output();
    EXPECT_TRUE(ScreenShows(1500, 900, kBareScreen));

    for (int round = 1; round <= 2; ++round) {
        {
            test::WsTestClient client(port_);
            // The layout is read afresh from the display program's folder on the first connection; the
            // session learns of it at authentication or in the broadcast that follows the reload.
            const auto startup = client.Authenticate(kPsk);
            const auto hasLayout = DisplayCountIs(2);
            if (!hasLayout(json::parse(startup.state).as_object())) {
                ASSERT_TRUE(WaitForState(client, hasLayout)) << program->Output();
            }
            EXPECT_TRUE(ScreenShows(1500, 900, kBackgroundRed)) << "round " << round;
            EXPECT_TRUE(ScreenShows(kPane0LeftEdge, 250, Blue(0.45f))) << "round " << round;
            // An edit that is not saved is lost when the interface goes away.
            client.SendEncrypted(
                R"({"type":"geometry","id":0,"left":1200,"top":700,"width":200,"height":150})");
            EXPECT_TRUE(ScreenShows(1201, 775, Blue(0.45f)));
            client.Close();
        }
        EXPECT_TRUE(ScreenShows(1500, 900, kBareScreen)) << "round " << round;
        EXPECT_TRUE(test::WaitUntil([&] {
            return program->Output().find("Hiding UI - destroying panes until next connection") !=
                   std::string::npos;
        }));
    }
    EXPECT_EQ(test::ReadStarts(appDir).size(), 1u);
    const std::string out = program->Output();
    std::size_t shown = 0;
    for (auto at = out.find("Controller mode background and renderer initialized"); at != std::string::npos;
         at = out.find("Controller mode background and renderer initialized", at + 1)) {
        ++shown;
    }
    EXPECT_EQ(shown, 2u);

    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(std::chrono::seconds(30)), 0) << program->Output();
}

// A wide PFD with a 20-pixel inset, so its backdrop leaves plain tint at the sides, and a window whose
// display type the catalogue does not know.
constexpr const char* kPaintingLayout =
    "<screen>\n<index>0</index>\n<left>100</left>\n<top>100</top>\n<width>1200</width>\n<height>500</"
    "height>\n"
    "<border>20</border>\n</screen>\n"
    "<screen>\n<index>99</index>\n<left>100</left>\n<top>700</top>\n<width>400</width>\n<height>300</"
    "height>\n"
    "<border>0</border>\n</screen>\n";

TEST_F(DesktopEditing, PanesArePaintedWithFrameTintAndHelpBox) {
    UseLayout(kPaintingLayout);
    auto program = Start({});
    ASSERT_TRUE(program->WaitForOutput("Virtual pane created: Unnamed at (100, 700)")) << program->Output();
    test::WsTestClient client(port_);
    client.Authenticate(kPsk);

    const auto scaled = [](const Rgb& c, float f) {
        return Rgb{static_cast<int>(static_cast<float>(c[0]) * f + 0.5f),
                   static_cast<int>(static_cast<float>(c[1]) * f + 0.5f),
                   static_cast<int>(static_cast<float>(c[2]) * f + 0.5f)};
    };
    // Probes on the PFD: inside the inset, on the tint left of the texts and the backdrop, and inside
    // the help box between its outline and its text.
    constexpr int kFrameX = 110, kTintX = 140, kTintY = 350, kHelpX = 136, kHelpY = 495;
    constexpr int kUntypedX = 300, kUntypedY = 850;

    EXPECT_TRUE(ScreenShows(1700, 50, kBackgroundRed));
    EXPECT_TRUE(ScreenShows(kFrameX, kTintY, kBareScreen)) << "the inset shows the black frame";
    EXPECT_TRUE(ScreenShows(kTintX, kTintY, PaneColor(0, 0.45f)));
    EXPECT_TRUE(ScreenShows(kHelpX, kHelpY, PaneColor(0, 0.45f))) << "no help box while unselected";
    EXPECT_TRUE(ScreenShows(kUntypedX, kUntypedY, scaled({5, 5, 5}, 0.45f)));

    // Selecting the PFD brightens it and shows the help box, a black box at 75 % over the tint.
    client.SendEncrypted(R"({"type":"select","id":0})");
    EXPECT_TRUE(ScreenShows(kTintX, kTintY, PaneColor(0, 1.0f)));
    EXPECT_TRUE(ScreenShows(kHelpX, kHelpY, scaled(PaneColor(0, 1.0f), 0.25f)));
    EXPECT_TRUE(ScreenShows(kFrameX, kTintY, kBareScreen));

    // Selecting the other one moves intensity and help box with it.
    client.SendEncrypted(R"({"type":"select","id":1})");
    EXPECT_TRUE(ScreenShows(kUntypedX, kUntypedY, Rgb{5, 5, 5}));
    EXPECT_TRUE(ScreenShows(kTintX, kTintY, PaneColor(0, 0.45f)));
    EXPECT_TRUE(ScreenShows(kHelpX, kHelpY, PaneColor(0, 0.45f)));

    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0) << program->Output();
}

TEST_F(DesktopEditing, BorderEdgesShowHowThePaneLinesUpWithTheScreen) {
    UseLayout(
        "<screen>\n<index>1</index>\n<left>0</left>\n<top>0</top>\n<width>1920</width>\n<height>1080</"
        "height>\n"
        "<border>0</border>\n</screen>\n");
    auto program = Start({});
    ASSERT_TRUE(program->WaitForOutput("Virtual pane created: Left ND")) << program->Output();
    test::WsTestClient client(port_);
    client.Authenticate(kPsk);

    // Flush with every edge of the screen; the border is 10 pixels thick at this size.
    EXPECT_TRUE(ScreenShows(960, 4, Green(0.45f)));
    EXPECT_TRUE(ScreenShows(960, 1075, Green(0.45f)));
    EXPECT_TRUE(ScreenShows(4, 540, Green(0.45f)));
    EXPECT_TRUE(ScreenShows(1915, 540, Green(0.45f)));

    client.SendEncrypted(R"({"type":"geometry","id":0,"left":5,"top":0,"width":1920,"height":1080})");
    EXPECT_TRUE(ScreenShows(9, 540, Yellow(0.45f)));
    EXPECT_TRUE(ScreenShows(1917, 540, Yellow(0.45f)));
    EXPECT_TRUE(ScreenShows(2, 540, kBackgroundRed));
    EXPECT_TRUE(ScreenShows(960, 4, Green(0.45f)));

    client.SendEncrypted(R"({"type":"geometry","id":0,"left":20,"top":0,"width":1920,"height":1080})");
    EXPECT_TRUE(ScreenShows(24, 540, Blue(0.45f)));
    EXPECT_TRUE(ScreenShows(960, 4, Green(0.45f)));

    program->Signal(SIGTERM);
    EXPECT_EQ(program->WaitForExit(), 0) << program->Output();
}

}  // namespace
}  // namespace vivozezaz

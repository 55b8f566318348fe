// The layout editing commands and the file and runtime actions, sent by a browser-like client over an
// authenticated WebSocket session to a real server on the loopback interface, with real files in a
// temporary folder. Every command is followed by a ping: the messages that arrive before the pong are
// exactly the ones the command caused for its sender.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/preferences.h"
#include "config/qda_config_state.h"
#include "config/screen_type.h"
#include "remote/remote_web_server.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/ws_test_client.h"

namespace vivozezaz::test {

// Readable failure output for log comparisons.
inline void PrintTo(const LogLine& line, std::ostream* out) {
    *out << spdlog::level::to_string_view(line.level).data() << ": " << line.text;
}

}  // namespace vivozezaz::test

namespace vivozezaz {
namespace {

using test::WaitUntil;

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = boost::json;
using Event = VIVOzezazState::WebSocketConnectionEvent;
using Origin = VIVOzezazState::StateChangeOrigin;
using test::LogLine;
using test::WsTestClient;
using Logs = std::vector<LogLine>;

// Each expected LogLine pairs one of these levels with its text, so a comparison fails when only
// the level differs and a warning is told apart from an error with the same words.
constexpr auto kInfo = spdlog::level::info;
constexpr auto kWarn = spdlog::level::warn;
constexpr auto kError = spdlog::level::err;

// The server gets this key through WebSocketSecurity::Initialize in SetUp and every client passes
// it to Authenticate; if the two differed, Connect would never get past authentication.
constexpr char kPsk[] = "commands-test-key";
// Run stops reading at the first decrypted message equal to this text, compared byte for byte, so
// the server's pong must be serialised exactly this way or Run keeps reading.
constexpr char kPong[] = R"({"type":"pong"})";

// Type indexes of the catalogue used below.
constexpr int kLeftPfd = 0;
// A single-instance type in these tests: a second add of type 1 is refused, and the types message
// marks it disabled while one is in the layout.
constexpr int kLeftNd = 1;
// The right-side types only fill out the four-window pool in Layout and the second window of the
// key tests.
constexpr int kRightPfd = 2;
constexpr int kRightNd = 3;
// The only type that keeps a page in the add tests; a page sent with any other type is dropped.
constexpr int kSd = 5;
// Used in the placement table as the 4/3 aspect row and in the add table as a type that takes the
// screen-only flag.
constexpr int kMcdu1 = 6;

// A layout file in exactly the form the writer produces: port, one option, a left ND and an SD on
// page 3. Loading it and saving the result gives these bytes back.
constexpr char kLayoutFile[] =
    "<network>\n"
    "  <port>4242</port>\n"
    "</network>\n"
    "<position_tuning/>\n"
    "<screen>\n"
    "  <index>1</index>\n"
    "  <left>10</left>\n"
    "  <top>20</top>\n"
    "  <width>300</width>\n"
    "  <height>200</height>\n"
    "  <border>3</border>\n"
    "  <borderless/>\n"
    "</screen>\n"
    "<screen>\n"
    "  <index>5</index>\n"
    "  <left>400</left>\n"
    "  <top>20</top>\n"
    "  <width>250</width>\n"
    "  <height>250</height>\n"
    "  <border>0</border>\n"
    "  <sdpage>3</sdpage>\n"
    "  <borderless/>\n"
    "</screen>\n";

// Registering at namespace scope happens before the tests run, so the preferences, and the
// recent-files list that RecentFiles reads, live in a temporary folder for every test; gtest owns
// and deletes the environment object.
const auto* const kPreferencesEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesInTempFolder);

// Connection threads may outlive the test that started them, so the I/O context is never destroyed.
boost::asio::io_context& SharedIoContext() {
    // Built on the first call under C++'s thread-safe initialisation of function-local statics,
    // then shared by the server of every test.
    static auto* ioc = new boost::asio::io_context();
    return *ioc;
}

// The same process-wide singleton backs the server's handler and the test's reads and edits, so it
// carries over between tests; SetUp and TearDown both call ResetState for that reason.
VIVOzezazState& State() { return VIVOzezazState::GetInstance(); }

// A window's geometry and border, as the state message reports them.
struct Box {
    // Fields follow the order of the braced initialisers in the tables: left, top, width, height,
    // border.
    int left;
    int top;
    int width;
    int height;
    int border;
    // The defaulted comparison lets EXPECT_EQ compare Box values, and vectors of them, field by
    // field.
    bool operator==(const Box&) const = default;
};
// gtest finds this overload through argument-dependent lookup, so a failing comparison prints the
// five numbers instead of raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
    *out << "{" << box.left << ", " << box.top << ", " << box.width << ", " << box.height << ", border "
         << box.border << "}";
}

// Reads the model's accessors in Box order so a stored WindowSpec can be compared with a display
// from the state message.
Box BoxOf(const WindowSpec& spec) { return {spec.x(), spec.y(), spec.width(), spec.height(), spec.border()}; }

// Builds a window of catalogue type `type`; the page defaults to none, and the last constructor
// argument is false for every window made here.
WindowSpec Window(int type, const Box& box, std::optional<ScreenType::SdPage> page = std::nullopt) {
    return WindowSpec(ScreenType::ForIndex(type), box.left, box.top, box.width, box.height, box.border, page,
                      false);
}

// The first `count` windows of a pool of four with different single- and multi-instance types.
std::vector<WindowSpec> Layout(std::size_t count) {
    const std::vector<WindowSpec> pool = {
        Window(kLeftPfd, {0, 0, 400, 400, 1}),
        Window(kLeftNd, {410, 0, 400, 400, 2}),
        Window(kRightPfd, {820, 0, 400, 400, 3}),
        Window(kRightNd, {1230, 0, 400, 400, 4}),
    };
    // Precondition: count is at most four, the pool's size; the cast gives the signed difference
    // iterator arithmetic needs. For example Layout(3) is a left PFD, a left ND and a right PFD
    // with borders 1, 2 and 3.
    return std::vector<WindowSpec>(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(count));
}

// ---- JSON views of the messages ----

json::object Parse(const std::string& text) { return json::parse(text).as_object(); }
// as_object and as_string throw when the text is not a JSON object or its "type" member is not a
// string, which fails the calling test.
std::string KindOf(const std::string& text) { return std::string(Parse(text).at("type").as_string()); }
std::vector<std::string> KindsOf(const std::vector<std::string>& messages) {
    std::vector<std::string> kinds;
    for (const std::string& message : messages) kinds.push_back(KindOf(message));
    return kinds;
}
// as_int64 accepts only a value stored as a signed integer, so a reported coordinate that arrived
// as a double would throw rather than be rounded.
int IntOf(const json::object& object, const char* key) { return static_cast<int>(object.at(key).as_int64()); }

// One Box per entry of the state's "displays" array, in array order, which the tests compare
// against the model's window order.
std::vector<Box> BoxesOf(const json::object& state) {
    std::vector<Box> boxes;
    for (const json::value& value : state.at("displays").as_array()) {
        const json::object& display = value.as_object();
        boxes.push_back({IntOf(display, "left"), IntOf(display, "top"), IntOf(display, "width"),
                         IntOf(display, "height"), IntOf(display, "border")});
    }
    return boxes;
}
// The catalogue index of each displayed window, in order, for comparison with the k constants
// above.
std::vector<int> TypeIndexesOf(const json::object& state) {
    std::vector<int> types;
    for (const json::value& display : state.at("displays").as_array())
        types.push_back(IntOf(display.as_object(), "type"));
    return types;
}
// The types message lists one entry per catalogue index, so `index` picks a type directly; at()
// throws when the index is past the list.
bool DisabledIn(const std::string& typesMessage, int index) {
    const json::object types = Parse(typesMessage);
    return types.at("types").as_array().at(static_cast<std::size_t>(index)).at("disabled").as_bool();
}
// Boost.JSON objects keep insertion order, so the keys come out in the order the server wrote them
// and the listing test can demand that exact order.
std::vector<std::string> KeysOf(const json::object& object) {
    std::vector<std::string> keys;
    for (const auto& member : object) keys.emplace_back(member.key());
    return keys;
}

// The member is added only when `field` is non-empty, and always as a string: Action("load") has
// no path at all while Action("load", "path", "") has an empty one, and both rows expect the same
// warning.
std::string Action(const std::string& action, const std::string& field = "", const std::string& value = "") {
    json::object message{{"type", "action"}, {"action", action}};
    if (!field.empty()) message[field] = value;
    return json::serialize(message);
}

// ---- Fixture ----

class RemoteCommandsTest : public ::testing::Test {
protected:
    // What one command caused: the decrypted messages its sender received before the pong that
    // follows it, every log line, and the origins of the state changes announced.
    struct Outcome {
        std::vector<std::string> messages;
        Logs logs;
        std::vector<Origin> origins;
    };

    // The order matters: the state is reset and the key installed before the server exists, the
    // port is read right after construction (port 0 lets the system pick one), the listeners are
    // in place before any client can cause a change, and Run starts last on its own thread.
    void SetUp() override {
        ResetState();
        WebSocketSecurity::Initialize(kPsk);
        handler_ = std::make_shared<WebSocketApiHandler>(0);
        server_ = std::make_shared<RemoteWebServer>(SharedIoContext(),
                                                    boost::asio::ip::make_address("127.0.0.1"), 0, handler_);
        port_ = server_->port();
        // Every announced change is recorded with its origin and with whether the state lock was
        // free at the moment of the call; Run later checks that flag for each notification.
        stateListener_ = State().RegisterStateChangeListener([this](Origin origin) {
            // Listeners build messages under the state lock, so a change must never be announced while
            // the notifying thread still holds it, not even the read side.
            const bool lockFree = State().mutex().try_lock();
            if (lockFree) State().mutex().unlock();
            // Listeners run on server threads while the test thread takes the same vectors, so
            // every access goes through recordMutex_.
            std::lock_guard<std::mutex> lock(recordMutex_);
            notifications_.push_back({origin, lockFree});
        });
        connectionListener_ =
            State().RegisterWebSocketConnectionListener([this](Event event, std::uint64_t count) {
                std::lock_guard<std::mutex> lock(recordMutex_);
                events_.emplace_back(event, count);
            });
        // The server's Run blocks until Stop, so it gets a thread of its own; the captured `this`
        // stays valid because TearDown joins that thread before the fixture goes away.
        runThread_ = std::thread([this] { server_->Run(); });
    }

    // Stop comes first and then the join, so no new session can begin while the test waits for the
    // running ones to end; the listeners, which capture `this`, are removed only after the
    // connection threads are gone.
    void TearDown() override {
        server_->Stop();
        runThread_.join();
        // Connection threads log until they end; the log capture must outlive them.
        EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 0; }));
        State().UnregisterStateChangeListener(stateListener_);
        State().UnregisterWebSocketConnectionListener(connectionListener_);
        ResetState();
    }

    // Puts the singleton back to an empty layout with no selection, not dirty, no path,
    // interactive mode and no quit pending; the quit tests would otherwise leave the quit flag set
    // for the next test.
    static void ResetState() {
        Edit([](VIVOzezazState& state) {
            state.config() = VIVOzezaz();
            state.setSelectedIndex(-1);
            state.setDirty(false);
            state.setConfigPath("");
            state.setOperationMode(VIVOzezazState::OperationMode::INTERACTIVE);
            state.requestQuit(false);
        });
    }

    // Changes the shared state the way the program does: under the write side of its lock.
    static void Edit(const std::function<void(VIVOzezazState&)>& change) {
        // State().mutex() is a shared mutex: unique_lock takes the write side, so server threads
        // that read the state wait until `change` returns.
        std::unique_lock lock(State().mutex());
        change(State());
    }
    // The whole configuration is replaced first, so options such as the port go back to
    // VIVOzezaz's defaults; `selected` is stored as given even when it points past the windows,
    // which lets rows set up a stale selection.
    static void SetLayout(std::vector<WindowSpec> windows, int selected, bool dirty = false,
                          const std::string& path = "") {
        Edit([&](VIVOzezazState& state) {
            state.config() = VIVOzezaz();
            state.config().windowSpecs() = std::move(windows);
            state.setSelectedIndex(selected);
            state.setDirty(dirty);
            state.setConfigPath(path);
        });
    }
    // Takes the read side and hands the reader a const view, so only const accessors are
    // reachable; the reader's result is built while the lock is held and returned by value.
    template <typename Reader>
    static auto Read(Reader reader) {
        std::shared_lock lock(State().mutex());
        return reader(static_cast<const VIVOzezazState&>(State()));
    }
    static int Selected() {
        return Read([](const VIVOzezazState& s) { return s.selectedIndex(); });
    }
    static bool Dirty() {
        return Read([](const VIVOzezazState& s) { return s.dirty(); });
    }
    static std::string ConfigPath() {
        return Read([](const VIVOzezazState& s) { return s.configPath(); });
    }
    static std::vector<Box> Boxes() {
        return Read([](const VIVOzezazState& s) {
            std::vector<Box> boxes;
            for (const WindowSpec& spec : s.config().windowSpecs()) boxes.push_back(BoxOf(spec));
            return boxes;
        });
    }
    // Read from the preferences singleton, which the global environment above keeps in a temporary
    // folder.
    static std::vector<std::string> RecentFiles() { return Preferences::GetInstance().getRecentFiles(); }

    // Throws rather than using ASSERT, which cannot be used in a function that returns a value;
    // the exception still fails the test that called Connect.
    std::unique_ptr<WsTestClient> Connect() {
        auto client = std::make_unique<WsTestClient>(port_);
        client->Authenticate(kPsk);
        // The server logs the authentication after sending the start-up messages; one round trip makes
        // sure that line is written before a test starts collecting its own.
        if (!client->PingPong()) throw std::runtime_error("no pong after authentication");
        return client;
    }

    // Draining the logs, notifications and events first leaves only what this command causes; the
    // ping goes out right after the command so that the messages read before the pong belong to
    // it.
    Outcome Run(WsTestClient& client, const std::string& command) {
        logs_.Clear();
        TakeNotifications();
        TakeEvents();
        client.SendEncrypted(command);
        client.SendEncrypted(R"({"type":"ping"})");
        Outcome outcome;
        // Messages are kept in arrival order, including those other sessions also received; the
        // pong itself is not stored.
        for (std::string message = client.ReadEncrypted(); message != kPong;
             message = client.ReadEncrypted()) {
            outcome.messages.push_back(message);
        }
        // The log lines are copied after the pong has arrived, so the handler's lines for the
        // command are already written.
        outcome.logs = logs_.Lines();
        // Each notification raised since the command must have come with the lock free; the
        // origins are kept in order for the tests to compare.
        for (const Notification& notification : TakeNotifications()) {
            EXPECT_TRUE(notification.lockFree) << "a change was announced with the state lock held";
            outcome.origins.push_back(notification.origin);
        }
        return outcome;
    }

    // The sender received the state as it is now, then the types message when `types` is set.
    void ExpectStateBroadcast(const Outcome& outcome, bool types) {
        // The expected messages are built now, after the command, so they match only if the
        // broadcast carried the final state; messages[1] is checked only once the kinds matched,
        // because ASSERT_EQ returns early otherwise.
        const std::vector<std::string> expected =
            types ? std::vector<std::string>{"state", "types"} : std::vector<std::string>{"state"};
        ASSERT_EQ(KindsOf(outcome.messages), expected);
        EXPECT_EQ(outcome.messages[0], handler_->BuildStateMessage());
        if (types) {
            EXPECT_EQ(outcome.messages[1], handler_->BuildTypesMessage());
        }
    }

    // The state-change notifications since the last call, oldest first.
    struct Notification {
        // The origin passed to the listener, and lockFree is the result of the probe taken on the
        // notifying thread.
        Origin origin;
        bool lockFree;
    };
    std::vector<Notification> TakeNotifications() {
        std::lock_guard<std::mutex> lock(recordMutex_);
        // std::exchange returns the collected notifications and leaves an empty vector under the
        // same lock, so none recorded in between is lost or seen twice.
        return std::exchange(notifications_, {});
    }
    std::vector<std::pair<Event, std::uint64_t>> TakeEvents() {
        std::lock_guard<std::mutex> lock(recordMutex_);
        return std::exchange(events_, {});
    }
    // Keeps only CONFIG_SAVED, dropping the connect and close events of the test's own clients; in
    // these tests the count paired with a save equals the number of sessions open, one or two.
    std::vector<std::pair<Event, std::uint64_t>> TakeSaveEvents() {
        std::vector<std::pair<Event, std::uint64_t>> saves;
        for (const auto& event : TakeEvents()) {
            if (event.first == Event::CONFIG_SAVED) saves.push_back(event);
        }
        return saves;
    }

    // Declared first, so it is destroyed last, after the server and handler members whose threads
    // may still log.
    test::LogCapture logs_;
    // A folder per test for the files it loads and writes; the listing and failed-save tests
    // inspect its full contents.
    test::TempDir dir_;
    std::shared_ptr<WebSocketApiHandler> handler_;
    std::shared_ptr<RemoteWebServer> server_;
    // Set in SetUp from the server, which bound a port the system chose.
    unsigned short port_ = 0;
    std::thread runThread_;
    // Ids returned at registration, needed to unregister the listeners in TearDown.
    std::uint64_t stateListener_ = 0;
    std::uint64_t connectionListener_ = 0;
    // Guards notifications_ and events_, which server threads append to while the test thread
    // takes them.
    std::mutex recordMutex_;
    std::vector<Notification> notifications_;
    std::vector<std::pair<Event, std::uint64_t>> events_;
};

using SaveEvents = std::vector<std::pair<Event, std::uint64_t>>;

// ---- Default placement of added windows ----

MonitorInfo Monitor(int x, int y, int modeWidth, int modeHeight, bool primary) {
    // Bounds and mode get the same size, at 60 Hz; the "mode size unknown" row passes zero for
    // both.
    MonitorInfo monitor;
    monitor.setBounds(x, y, modeWidth, modeHeight);
    monitor.setMode(modeWidth, modeHeight, 60);
    monitor.setPrimary(primary);
    return monitor;
}

TEST(DefaultPlacementTest, CentresAQuarterOfThePrimaryMonitorsWidth) {
    const MonitorInfo fullHd = Monitor(0, 0, 1920, 1080, true);
    struct Row {
        const char* name;
        std::vector<MonitorInfo> monitors;
        int type;
        Box expected;
    };
    // Traced: a 1920-wide primary gives width 1920 / 4 = 480; aspect 1 keeps height 480, so left
    // (1920 - 480) / 2 = 720 and top (1080 - 480) / 2 = 300. Aspect 4/3 gives height 360 and top
    // 360; aspect 1.75 gives 480 / 1.75 = 274 truncated and top (1080 - 274) / 2 = 403; aspect 0.8
    // gives 600 and top 240. Offsets add the monitor's origin: the primary at x 1280 gives 1280 +
    // 720 = 2000.
    const std::vector<Row> rows = {
        {"aspect 1", {fullHd}, kLeftPfd, {720, 300, 480, 480, 0}},
        {"aspect 4/3", {fullHd}, kMcdu1, {720, 360, 480, 360, 0}},
        {"aspect 1.75", {fullHd}, 12, {720, 403, 480, 274, 0}},
        {"aspect 0.8", {fullHd}, 18, {720, 240, 480, 600, 0}},
        {"the first primary, wherever it is listed",
         {Monitor(0, 0, 1280, 1024, false), Monitor(1280, 0, 1920, 1080, true),
          Monitor(3200, 0, 800, 600, true)},
         kLeftPfd,
         {2000, 300, 480, 480, 0}},
        {"no primary: the first monitor",
         {Monitor(-1280, -200, 1280, 1024, false), Monitor(0, 0, 1920, 1080, false)},
         kLeftPfd,
         {-800, 152, 320, 320, 0}},
        {"taller than the monitor: halves truncate toward zero",
         {Monitor(0, 0, 1000, 101, true)},
         kLeftPfd,
         {375, -74, 250, 250, 0}},
        {"mode size unknown", {Monitor(100, 50, 0, 0, true)}, kLeftPfd, {100, 50, 1, 1, 0}},
        {"no monitor", {}, kMcdu1, {0, 0, 256, 256, 0}},
    };
    // More traces: with no primary the first monitor is used, width 1280 / 4 = 320, left -1280 +
    // (1280 - 320) / 2 = -800, top -200 + (1024 - 320) / 2 = 152. On a monitor 101 high the top is
    // (101 - 250) / 2 = -74.5, truncated to -74. A zero mode size gives a 1 by 1 window at the
    // monitor's origin, and no monitor a 256 by 256 window at 0, 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenType& type = *ScreenType::ForIndex(row.type);
        // The type's address is compared, so the spec must point at the catalogue's own
        // ScreenType, not at an equal copy.
        const WindowSpec spec = DefaultPlacement(row.monitors, type, std::nullopt, false);
        EXPECT_EQ(BoxOf(spec), row.expected);
        EXPECT_EQ(spec.screenType(), &type);
        EXPECT_EQ(spec.sdpage(), std::nullopt);
        EXPECT_FALSE(spec.screenOnly());
    }

    // The page and screen-only flag pass through into the spec; the SD's box is not checked here.
    const WindowSpec sd =
        DefaultPlacement({fullHd}, *ScreenType::ForIndex(kSd), ScreenType::SdPage::FUEL, true);
    EXPECT_EQ(sd.sdpage(), ScreenType::SdPage::FUEL);
    EXPECT_TRUE(sd.screenOnly());
}

// ---- Layout editing commands ----

TEST_F(RemoteCommandsTest, SelectSetsOrClearsTheSelection) {
    // One session serves every row, and each row resets the layout to three windows so rows do not
    // depend on each other.
    auto client = Connect();
    struct Row {
        const char* name;
        int before;
        std::string command;
        int after;
        std::string log;
    };
    // " 2px" shows a string id is read as its leading number, with the spaces and trailing text
    // ignored; any negative id clears the selection, even a stale 7 among three windows.
    const std::vector<Row> rows = {
        {"a window", -1, R"({"type":"select","id":2})", 2, "Selection updated to window id 2"},
        {"the first window", 2, R"({"type":"select","id":0})", 0, "Selection updated to window id 0"},
        {"id as a numeric string", 0, R"({"type":"select","id":" 2px"})", 2,
         "Selection updated to window id 2"},
        {"negative id", 1, R"({"type":"select","id":-5})", -1, "Selection cleared via select message"},
        {"negative id over a stale selection", 7, R"({"type":"select","id":-1})", -1,
         "Selection cleared via select message"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLayout(Layout(3), row.before);
        const Outcome outcome = Run(*client, row.command);
        ExpectStateBroadcast(outcome, false);
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::REMOTE});
        EXPECT_EQ(outcome.logs, (Logs{{kInfo, row.log}}));
        EXPECT_EQ(Selected(), row.after);
        // Selecting is not an edit: the dirty flag stays false, while geometry and key edits set
        // it.
        EXPECT_FALSE(Dirty());
    }
}

TEST_F(RemoteCommandsTest, GeometryStoresTheValuesAsGiven) {
    auto client = Connect();
    struct Row {
        const char* name;
        std::string command;
        std::size_t id;
        Box expected;
        std::string log;
    };
    // Borders are not part of the command, so each expected box keeps the border Layout gave: 2
    // for window 1 and 1 for window 0. Strings such as "12px", " -3" and "+640" are read as their
    // leading numbers, and zero or negative sizes are stored without clamping.
    const std::vector<Row> rows = {
        {"numbers, zero and negative ones included",
         R"({"type":"geometry","id":1,"left":-5,"top":7,"width":0,"height":-40})",
         1,
         {-5, 7, 0, -40, 2},
         "Geometry updated for display 1: left=-5, top=7, width=0, height=-40"},
        {"numeric strings",
         R"({"type":"geometry","id":"0","left":"12px","top":" -3","width":"+640","height":"480"})",
         0,
         {12, -3, 640, 480, 1},
         "Geometry updated for display 0: left=12, top=-3, width=640, height=480"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetLayout(Layout(2), 1);
        std::vector<Box> expected = Boxes();
        expected[row.id] = row.expected;

        const Outcome outcome = Run(*client, row.command);
        ExpectStateBroadcast(outcome, false);
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::REMOTE});
        EXPECT_EQ(outcome.logs, (Logs{{kInfo, row.log}}));
        EXPECT_EQ(Boxes(), expected);
        EXPECT_TRUE(Dirty());
        // Window 1 stays selected even when the command changed window 0.
        EXPECT_EQ(Selected(), 1);
    }
}

TEST_F(RemoteCommandsTest, KeysMoveResizeAndFrameTheSelectedWindow) {
    auto client = Connect();
    const Box start{100, 100, 35, 35, 0};
    struct Row {
        std::string command;
        Box expected;
    };
    // From 100, 100, 35, 35: a plain arrow moves 10 pixels and Ctrl makes it 1, while Alt with
    // ArrowUp still moves 10. Shift resizes instead: ArrowLeft gives width 30, ArrowRight 45,
    // ArrowUp height 30, and with Ctrl the step is one pixel. Shift+Ctrl+"+" raises the border
    // from 0 to 1.
    const std::vector<Row> rows = {
        {R"({"type":"key","key":"ArrowLeft"})", {90, 100, 35, 35, 0}},
        {R"({"type":"key","key":"ArrowRight","ctrl":true})", {101, 100, 35, 35, 0}},
        {R"({"type":"key","key":"ArrowUp","alt":true})", {100, 90, 35, 35, 0}},
        {R"({"type":"key","key":"ArrowDown","ctrl":true})", {100, 101, 35, 35, 0}},
        {R"({"type":"key","key":"ArrowLeft","shift":true,"ctrl":true})", {100, 100, 34, 35, 0}},
        {R"({"type":"key","key":"ArrowLeft","shift":true})", {100, 100, 30, 35, 0}},
        {R"({"type":"key","key":"ArrowRight","shift":true})", {100, 100, 45, 35, 0}},
        {R"({"type":"key","key":"ArrowUp","shift":true})", {100, 100, 35, 30, 0}},
        {R"({"type":"key","key":"ArrowDown","shift":true,"ctrl":true})", {100, 100, 35, 36, 0}},
        {R"({"type":"key","key":"+","shift":true,"ctrl":true})", {100, 100, 35, 35, 1}},
        // At the border's floor nothing changes, yet the edit still counts.
        {R"({"type":"key","key":"-"})", {100, 100, 35, 35, 0}},
        // Flags count only as JSON booleans.
        {R"({"type":"key","key":"ArrowRight","ctrl":1,"shift":"true"})", {110, 100, 35, 35, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // Window 0 sits elsewhere with border 2, so comparing both boxes shows that only the
        // selected window 1 changes.
        SetLayout({Window(kLeftPfd, {500, 500, 300, 300, 2}), Window(kRightPfd, start)}, 1);

        const Outcome outcome = Run(*client, row.command);
        ExpectStateBroadcast(outcome, false);
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::REMOTE});
        EXPECT_EQ(outcome.logs, (Logs{{kInfo, "Window geometry modified for display 1 via arrow key"}}));
        EXPECT_EQ(Boxes(), (std::vector<Box>{{500, 500, 300, 300, 2}, row.expected}));
        EXPECT_TRUE(Dirty());
        EXPECT_EQ(Selected(), 1);
    }
}

TEST_F(RemoteCommandsTest, TabCyclesTheSelection) {
    auto client = Connect();
    struct Row {
        std::size_t windows;
        int before;
        bool shift;
        int after;
    };
    // Each result is before plus or minus one, wrapped into 0..n-1: four windows from -1 backwards
    // give -2, wrapped to 2; from 3 forwards 4 wraps to 0; with one window -2 wraps to 0; a stale
    // 4 among three goes forwards to 5, wrapped to 2, and backwards to 3, wrapped to 0.
    const std::vector<Row> rows = {
        {4, -1, false, 0}, {4, -1, true, 2},  // from no selection backwards: n - 2
        {4, 3, false, 0},  {4, 0, true, 3},  {4, 2, true, 1},
        {1, -1, true, 0},  {1, 0, false, 0},  // a single window is announced again
        {3, 4, false, 2},  {3, 4, true, 0},   // a stale selection wraps like any other
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.windows) + " windows, from " + std::to_string(row.before) +
                     (row.shift ? " with shift" : ""));
        SetLayout(Layout(row.windows), row.before);
        const Outcome outcome = Run(*client, std::string(R"({"type":"key","key":"Tab","shift":)") +
                                                 (row.shift ? "true" : "false") + "}");
        ExpectStateBroadcast(outcome, false);
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::REMOTE});
        // The log names the index actually chosen, and a line is written even when a single window
        // stays selected.
        EXPECT_EQ(outcome.logs,
                  (Logs{{kInfo, "Window selection cycled via Tab to index " + std::to_string(row.after)}}));
        EXPECT_EQ(Selected(), row.after);
        // Cycling the selection is not an edit, so the layout stays clean.
        EXPECT_FALSE(Dirty());
    }
}

TEST_F(RemoteCommandsTest, AddAppendsAndSelectsTheWindowAndSendsTheSenderNewTypes) {
    // One session sends the commands and the other only watches, to tell which messages reach
    // whom.
    auto sender = Connect();
    auto observer = Connect();
    SetLayout(Layout(1), -1);
    // The expected box comes from the same DefaultPlacement with the state's own monitor list, so
    // the check does not depend on this machine's screens.
    const auto placed = [](int type, bool screenOnly) {
        return BoxOf(
            DefaultPlacement(State().monitors(), *ScreenType::ForIndex(type), std::nullopt, screenOnly));
    };

    const Outcome added = Run(*sender, R"({"type":"add","displayType":1,"screenOnly":true})");
    ExpectStateBroadcast(added, true);
    const json::object state = Parse(added.messages[0]);
    EXPECT_EQ(TypeIndexesOf(state), (std::vector<int>{kLeftPfd, kLeftNd}));
    // The new window goes to the end with the default placement of a screen-only left ND and
    // becomes the selection at index 1.
    EXPECT_EQ(BoxesOf(state).back(), placed(kLeftNd, true));
    EXPECT_TRUE(state.at("displays").as_array().back().at("screenOnly").as_bool());
    EXPECT_EQ(IntOf(state, "selectedIndex"), 1);
    EXPECT_TRUE(state.at("dirty").as_bool());
    EXPECT_TRUE(DisabledIn(added.messages[1], kLeftNd));
    EXPECT_FALSE(DisabledIn(added.messages[1], kLeftPfd));
    EXPECT_EQ(added.origins, std::vector<Origin>{Origin::STRUCTURE});
    EXPECT_EQ(added.logs, (Logs{{kInfo, "Action requested: add display type 1"}}));
    // Other sessions get the state, but no types message of their own.
    EXPECT_EQ(observer->ReadEncrypted(), added.messages[0]);
    EXPECT_TRUE(observer->PingPong());

    // A second left ND is refused; a second left PFD is not.
    const Outcome duplicate = Run(*sender, R"({"type":"add","displayType":1})");
    // A refused add sends nothing, not even an error message, and announces no change; only the
    // warning is logged.
    EXPECT_EQ(duplicate.messages, std::vector<std::string>{});
    EXPECT_EQ(duplicate.logs, (Logs{{kWarn, "Add message rejected duplicate display type 1"}}));
    EXPECT_EQ(duplicate.origins, std::vector<Origin>{});
    // As after the first add, the observer's round trip is expected to succeed with nothing else
    // in between.
    EXPECT_TRUE(observer->PingPong());

    // displayType given as the string "0" is accepted like the number; a second left PFD is
    // appended and selected at index 2.
    const Outcome second = Run(*sender, R"({"type":"add","displayType":"0"})");
    ExpectStateBroadcast(second, true);
    EXPECT_EQ(TypeIndexesOf(Parse(second.messages[0])), (std::vector<int>{kLeftPfd, kLeftNd, kLeftPfd}));
    EXPECT_EQ(Boxes().back(), placed(kLeftPfd, false));
    EXPECT_EQ(Selected(), 2);
}

TEST_F(RemoteCommandsTest, AddGivesAPageOnlyToTheSdAndOnlyAValidOne) {
    auto client = Connect();
    struct Row {
        const char* name;
        std::string command;
        int type;
        json::value sdPage;
        std::string sdPageName;
        bool screenOnly;
    };
    // Page 3 and the string "-1" are valid pages, reported with their names; 13 leaves the page
    // null. A page sent with a non-SD type is dropped. screenOnly is kept only as the JSON boolean
    // true, and it is kept even for the PFD.
    const std::vector<Row> rows = {
        {"SD on a page", R"({"type":"add","displayType":5,"sdPage":3})", kSd, 3, "Electrical (AC)", false},
        {"SD as in X-Plane", R"({"type":"add","displayType":5,"sdPage":"-1"})", kSd, -1, "As in X-Plane",
         false},
        {"SD on 13, not a page", R"({"type":"add","displayType":5,"sdPage":13})", kSd, nullptr, "", false},
        {"SD without a page", R"({"type":"add","displayType":5})", kSd, nullptr, "", false},
        {"PFD given a page", R"({"type":"add","displayType":0,"sdPage":3})", kLeftPfd, nullptr, "", false},
        {"screen-only MCDU", R"({"type":"add","displayType":6,"screenOnly":true})", kMcdu1, nullptr, "",
         true},
        {"screen-only on a type without the option", R"({"type":"add","displayType":0,"screenOnly":true})",
         kLeftPfd, nullptr, "", true},
        {"screen-only as a string", R"({"type":"add","displayType":6,"screenOnly":"true"})", kMcdu1, nullptr,
         "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty layout in each row, so the added window is always at index 0.
        SetLayout({}, -1);
        const Outcome outcome = Run(*client, row.command);
        ExpectStateBroadcast(outcome, true);
        const json::object state = Parse(outcome.messages[0]);
        ASSERT_EQ(TypeIndexesOf(state), std::vector<int>{row.type});
        const json::object& display = state.at("displays").as_array().at(0).as_object();
        EXPECT_EQ(display.at("sdPage"), row.sdPage);
        EXPECT_EQ(display.at("sdPageName"), row.sdPageName.c_str());
        EXPECT_EQ(display.at("screenOnly").as_bool(), row.screenOnly);
        // The expected box is computed without a page, so the page does not change where the
        // window is placed.
        EXPECT_EQ(BoxesOf(state).at(0),
                  BoxOf(DefaultPlacement(State().monitors(), *ScreenType::ForIndex(row.type), std::nullopt,
                                         row.screenOnly)));
    }
}

TEST_F(RemoteCommandsTest, RemoveShiftsOrClearsTheSelection) {
    auto client = Connect();
    struct Row {
        int before;
        int id;
        int after;
    };
    // Traced on four windows: removing id 1 with 3 selected leaves 2; with 1 selected the
    // selection is cleared; 0, before the removed id, stays; a stale 7 past id 3 becomes 6.
    const std::vector<Row> rows = {
        {3, 1, 2},    // a later window moves down with its position
        {1, 1, -1},   // the removed window was selected
        {0, 1, 0},    // an earlier window keeps its position
        {-1, 0, -1},  // nothing selected
        {7, 3, 6},    // a stale selection past the removed window shifts too
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("remove " + std::to_string(row.id) + " with " + std::to_string(row.before) +
                     " selected");
        SetLayout(Layout(4), row.before);
        std::vector<Box> expected = Boxes();
        // The expected boxes are the layout's boxes without the removed entry, in the same order
        // otherwise.
        expected.erase(expected.begin() + row.id);

        const Outcome outcome = Run(*client, R"({"type":"remove","id":)" + std::to_string(row.id) + "}");
        ExpectStateBroadcast(outcome, true);
        EXPECT_EQ(Boxes(), expected);
        EXPECT_EQ(Selected(), row.after);
        EXPECT_TRUE(Dirty());
        // The left ND is single-instance: it can be added again once it is gone.
        EXPECT_EQ(DisabledIn(outcome.messages[1], kLeftNd), row.id != 1);
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::STRUCTURE});
        EXPECT_EQ(outcome.logs, (Logs{{kInfo, "Window removed at id " + std::to_string(row.id)}}));
    }
}

// Rejected, empty and repeated commands are logged (or not) and answered with nothing, to nobody.
TEST_F(RemoteCommandsTest, CommandsThatChangeNothingSendNothing) {
    // Each row starts from three windows, window 1 selected unless a row says otherwise, and the
    // path /elsewhere/current.xml, so any change to windows, selection or path would show in the
    // state message.
    auto client = Connect();
    const std::string missing = (dir_ / "missing.xml").string();
    // The loader's error comes first and the handler's own failure line after it, for a file that
    // does not exist.
    const LogLine cannotOpen{kError, "Exception occurred while loading config file: " + missing +
                                         ": Unable to open XML file: " + missing};
    const LogLine emptyLoad{kWarn, "Action requested: load with empty path"};
    const LogLine emptyTemplate{kWarn, "Action requested: newFromTemplate with empty template name"};
    const auto noTemplate = [](const std::string& name) {
        return LogLine{kError,
                       "Action requested: newFromTemplate failed because template was not found: " + name};
    };
    struct Row {
        std::string command;
        Logs logs;
        // Defaults for most rows; a row overrides them by position, selection first, then the
        // number of windows.
        int selected = 1;
        std::size_t windows = 3;
    };
    // Notes on rows: id 1.0 is a JSON double and counts as missing; selecting the selected window,
    // or clearing an empty selection, logs nothing; arrow keys with nothing or a stale 3 selected
    // do nothing, as does Tab with no windows; other keys are only logged, modifiers in the order
    // Ctrl, Shift, Alt whatever their JSON order; "arrowleft" is case-sensitive and shift 1 is no
    // boolean; type 1 is a duplicate because Layout(3) has a left ND.
    const std::vector<Row> rows = {
        {R"({"type":"select"})", {{kWarn, "Select message missing required id"}}},
        {R"({"type":"select","id":1.0})", {{kWarn, "Select message missing required id"}}},
        {R"({"type":"select","id":3})", {{kWarn, "Select message rejected invalid id 3"}}},
        {R"({"type":"select","id":1})", {}},
        {R"({"type":"select","id":-5})", {}, -1},
        {R"({"type":"geometry","id":0,"left":1,"top":2,"width":3})",
         {{kWarn, "Geometry update missing required fields"}}},
        {R"({"type":"geometry","id":0,"left":1,"top":2,"width":7.5,"height":4})",
         {{kWarn, "Geometry update missing required fields"}}},
        {R"({"type":"geometry","id":3,"left":1,"top":2,"width":3,"height":4})",
         {{kWarn, "Geometry update for invalid display id 3"}}},
        {R"({"type":"geometry","id":-1,"left":1,"top":2,"width":3,"height":4})",
         {{kWarn, "Geometry update for invalid display id -1"}}},
        {R"({"type":"key","key":"ArrowLeft"})", {}, -1},
        {R"({"type":"key","key":"ArrowLeft"})", {}, 3},
        {R"({"type":"key","key":"Tab"})", {}, -1, 0},
        {R"({"type":"key","key":""})", {}},
        {R"({"type":"key","key":9})", {}},
        {R"({"type":"key","key":"a","ctrl":true})", {{kInfo, "Key pressed: Ctrl+a"}}},
        {R"({"type":"key","key":"a","alt":true,"shift":true,"ctrl":true})",
         {{kInfo, "Key pressed: Ctrl+Shift+Alt+a"}}},
        {R"({"type":"key","key":"arrowleft","shift":1})", {{kInfo, "Key pressed: arrowleft"}}},
        {R"({"type":"add"})", {{kWarn, "Add message missing required displayType"}}},
        {R"({"type":"add","displayType":"abc"})", {{kWarn, "Add message missing required displayType"}}},
        {R"({"type":"add","displayType":19})", {{kWarn, "Add message specified unknown display type 19"}}},
        {R"({"type":"add","displayType":-1})", {{kWarn, "Add message specified unknown display type -1"}}},
        {R"({"type":"add","displayType":1})", {{kWarn, "Add message rejected duplicate display type 1"}}},
        {R"({"type":"remove"})", {{kWarn, "Remove message missing required id"}}},
        {R"({"type":"remove","id":3})", {{kWarn, "Remove message rejected invalid id 3"}}},
        {R"({"type":"remove","id":-1})", {{kWarn, "Remove message rejected invalid id -1"}}},
        {Action("load", "path", missing),
         {cannotOpen, {kError, "Action requested: load failed for " + missing}}},
        {Action("openRecent", "path", missing),
         {{kInfo, "Action requested: openRecent " + missing},
          cannotOpen,
          {kError, "Action requested: load failed for " + missing}}},
        {Action("load", "path", ""), {emptyLoad}},
        {Action("load", "path", " \t\r\n"), {emptyLoad}},
        {Action("load"), {emptyLoad}},
        {R"({"type":"action","action":"load","path":7})", {emptyLoad}},
        {Action("openRecent", "path", "  "), {{kInfo, "Action requested: openRecent   "}, emptyLoad}},
        {Action("newFromTemplate", "template", "demo-dual"), {noTemplate("demo-dual")}},
        {Action("newFromTemplate", "template", "Minimal.xml"), {noTemplate("Minimal.xml")}},
        {Action("newFromTemplate", "template", " minimal.xml"), {noTemplate(" minimal.xml")}},
        {Action("newFromTemplate", "template", ""), {emptyTemplate}},
        {Action("newFromTemplate", "template", "\t "), {emptyTemplate}},
        {Action("newFromTemplate", "path", "minimal.xml"), {emptyTemplate}},
        {Action("reload"), {{kWarn, R"(Received unknown command: {"type":"action","action":"reload"})"}}},
        {Action("Save"), {{kWarn, R"(Received unknown command: {"type":"action","action":"Save"})"}}},
        {R"({"type":"action"})", {{kWarn, R"(Received unknown command: {"type":"action"})"}}},
    };
    // Template names are matched exactly, so a capital or a leading space makes them unknown, and
    // a blank name or a missing template member gives the empty-name warning; a non-string load
    // path counts as empty, and an unknown action is logged with the raw command.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command + " with " + std::to_string(row.selected) + " selected");
        SetLayout(Layout(row.windows), row.selected, false, "/elsewhere/current.xml");
        // Snapshots taken before the command, so any change to the state message or the recent
        // files shows in the comparisons after it.
        const std::string before = handler_->BuildStateMessage();
        const std::vector<std::string> recent = RecentFiles();

        const Outcome outcome = Run(*client, row.command);
        EXPECT_EQ(outcome.messages, std::vector<std::string>{});
        EXPECT_EQ(outcome.origins, std::vector<Origin>{});
        EXPECT_EQ(outcome.logs, row.logs);
        EXPECT_EQ(handler_->BuildStateMessage(), before);
        EXPECT_EQ(RecentFiles(), recent);
    }
}

// ---- File actions ----

TEST_F(RemoteCommandsTest, LoadReplacesTheLayoutButKeepsTheSelection) {
    auto client = Connect();
    // Both actions are expected to behave alike, apart from openRecent's extra first log line.
    for (const std::string action : {"load", "openRecent"}) {
        SCOPED_TRACE(action);
        const std::string path = (dir_ / (action + ".xml")).string();
        test::WriteFileBytes(path, kLayoutFile);
        // The selection 5 is past the single window and the layout is dirty with another path, so
        // the checks show that the load keeps the selection as it is, clears dirty and adopts the
        // new path.
        SetLayout(Layout(1), 5, true, "/elsewhere/old.xml");
        // These options differ from the file's, and after the load noStartupTexts is false and the
        // port is 4242, both taken from the file rather than kept.
        Edit([](VIVOzezazState& state) {
            state.config().setNoStartupTexts(true);
            state.config().setUdpPort(1);
        });

        const Outcome outcome = Run(*client, Action(action, "path", path));
        ExpectStateBroadcast(outcome, true);
        const json::object state = Parse(outcome.messages[0]);
        EXPECT_EQ(state.at("configPath"), path.c_str());
        EXPECT_FALSE(state.at("dirty").as_bool());
        EXPECT_EQ(IntOf(state, "selectedIndex"), 5);
        EXPECT_EQ(IntOf(state, "port"), 4242);
        // allowPositionTuning true pairs with the file's position_tuning element.
        EXPECT_TRUE(state.at("allowPositionTuning").as_bool());
        EXPECT_FALSE(state.at("noStartupTexts").as_bool());
        EXPECT_EQ(TypeIndexesOf(state), (std::vector<int>{kLeftNd, kSd}));
        EXPECT_EQ(BoxesOf(state), (std::vector<Box>{{10, 20, 300, 200, 3}, {400, 20, 250, 250, 0}}));
        EXPECT_EQ(state.at("displays").as_array().at(1).at("sdPage"), 3);
        // The loaded file becomes the first recent file and is reported as existing.
        EXPECT_EQ(Parse(outcome.messages[1]).at("recentFiles").as_array().at(0),
                  (json::object{{"path", path}, {"exists", true}}));
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::STRUCTURE});
        Logs logs{{kInfo, "Action requested: load succeeded for " + path}};
        if (action == "openRecent")
            logs.insert(logs.begin(), LogLine{kInfo, "Action requested: openRecent " + path});
        EXPECT_EQ(outcome.logs, logs);
        // A load announces no save.
        EXPECT_EQ(TakeSaveEvents(), SaveEvents{});
    }
}

TEST_F(RemoteCommandsTest, LoadReadsTheFileWithoutHoldingTheStateLock) {
    auto client = Connect();
    const fs::path pipe = dir_ / "layout.xml";
    // A FIFO lets the test hold the handler in the middle of reading its file.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    client->SendEncrypted(Action("load", "path", pipe.string()));

    // The writing end opens only once the handler has opened the reading end; it then waits for the
    // content, in the middle of its load.
    int fd = -1;
    // Opening a FIFO's write end without blocking fails until some process has the read end open,
    // so this loop ends once the handler has opened the file and is waiting for its content.
    ASSERT_TRUE(WaitUntil([&] { return (fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    // While the handler waits for the data, the write side of the state lock must be free: reading
    // the file happens outside the lock.
    const bool lockFree = State().mutex().try_lock();
    if (lockFree) State().mutex().unlock();
    EXPECT_TRUE(lockFree);
    const std::string content(kLayoutFile);
    // Writing the whole layout and then closing the write end gives the reader end of file, so the
    // load can finish.
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);

    // The state and types messages arrive only after the content was delivered.
    EXPECT_EQ(KindOf(client->ReadEncrypted()), "state");
    EXPECT_EQ(KindOf(client->ReadEncrypted()), "types");
    EXPECT_EQ(Boxes(), (std::vector<Box>{{10, 20, 300, 200, 3}, {400, 20, 250, 250, 0}}));
}

TEST_F(RemoteCommandsTest, NewThenSaveWritesALayoutWithoutWindowsOverTheLoadedFile) {
    auto client = Connect();
    const fs::path path = dir_ / "layout.xml";
    test::WriteFileBytes(path, kLayoutFile);
    // Loading first makes this file the config path that the later plain save writes to.
    ExpectStateBroadcast(Run(*client, Action("load", "path", path.string())), true);
    // Selecting window 1 lets the test see "new" clear the selection.
    Edit([](VIVOzezazState& state) { state.setSelectedIndex(1); });

    // "new" clears the windows and the selection and marks the layout dirty, but keeps the path,
    // the port and position tuning; the left ND can be added again.
    const Outcome cleared = Run(*client, Action("new"));
    ExpectStateBroadcast(cleared, true);
    const json::object state = Parse(cleared.messages[0]);
    EXPECT_EQ(state.at("displays").as_array().size(), 0u);
    EXPECT_EQ(IntOf(state, "selectedIndex"), -1);
    EXPECT_TRUE(state.at("dirty").as_bool());
    EXPECT_EQ(state.at("configPath"), path.c_str());
    EXPECT_EQ(IntOf(state, "port"), 4242);
    EXPECT_TRUE(state.at("allowPositionTuning").as_bool());
    EXPECT_FALSE(DisabledIn(cleared.messages[1], kLeftNd));
    EXPECT_EQ(cleared.origins, std::vector<Origin>{Origin::STRUCTURE});
    EXPECT_EQ(cleared.logs, (Logs{{kInfo, "Action requested: new \xE2\x80\x94 cleared all windows"}}));
    EXPECT_EQ(test::ReadFileBytes(path), kLayoutFile);  // nothing is written until a save

    const Outcome saved = Run(*client, Action("save"));
    ExpectStateBroadcast(saved, false);
    // The save writes only the options kept from the loaded file, the port and the position-tuning
    // element, in the same form as the head of kLayoutFile.
    EXPECT_EQ(test::ReadFileBytes(path), "<network>\n  <port>4242</port>\n</network>\n<position_tuning/>\n");
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(ConfigPath(), path.string());
    EXPECT_EQ(saved.origins, std::vector<Origin>{Origin::REMOTE});
    // One session is connected here, and the save event carries 1.
    EXPECT_EQ(TakeSaveEvents(), (SaveEvents{{Event::CONFIG_SAVED, 1}}));
    EXPECT_EQ(saved.logs, (Logs{{kInfo, "Action requested: save succeeded for " + path.string()}}));
}

TEST_F(RemoteCommandsTest, SaveAsWritesAdoptsAndRemembersThePathAndAnnouncesTheSave) {
    auto sender = Connect();
    auto observer = Connect();
    // Built by hand to match kLayoutFile, so the saved bytes can be compared with it: port 4242,
    // tuning on, a left ND with border 3 and an SD on ELECTRICAL_AC, which the file shows as page
    // 3.
    Edit([](VIVOzezazState& state) {
        state.config().setUdpPort(4242);
        state.config().setPositionTuning(true);
        state.config().addWindowSpec(Window(kLeftNd, {10, 20, 300, 200, 3}));
        state.config().addWindowSpec(Window(kSd, {400, 20, 250, 250, 0}, ScreenType::SdPage::ELECTRICAL_AC));
        state.setSelectedIndex(0);
        state.setDirty(true);
    });
    // The space in the file name checks that such a path is written and adopted unchanged.
    const std::string path = (dir_ / "saved as.xml").string();

    const Outcome outcome = Run(*sender, Action("saveAs", "path", path));
    ExpectStateBroadcast(outcome, false);
    EXPECT_EQ(test::ReadFileBytes(path), kLayoutFile);
    EXPECT_EQ(ConfigPath(), path);
    EXPECT_FALSE(Dirty());
    EXPECT_EQ(Selected(), 0);
    // The saved path goes to the front of the recent files.
    EXPECT_EQ(RecentFiles().at(0), path);
    EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::REMOTE});
    // Two sessions are connected, and the save event carries 2.
    EXPECT_EQ(TakeSaveEvents(), (SaveEvents{{Event::CONFIG_SAVED, 2}}));
    EXPECT_EQ(outcome.logs, (Logs{{kInfo, "Action requested: saveAs succeeded for " + path}}));
    // The observer receives the same state message as the sender.
    EXPECT_EQ(observer->ReadEncrypted(), outcome.messages[0]);
    EXPECT_TRUE(observer->PingPong());

    // The next plain save goes to the adopted path.
    Edit([](VIVOzezazState& state) {
        state.config().windowSpecs().pop_back();
        state.setDirty(true);
    });
    ExpectStateBroadcast(Run(*sender, Action("save")), false);
    std::string oneWindow(kLayoutFile);
    // Cutting the expected bytes at the last "<screen>" drops the SD's block, leaving the
    // one-window layout the second save writes.
    oneWindow.erase(oneWindow.rfind("<screen>"));
    EXPECT_EQ(test::ReadFileBytes(path), oneWindow);
}

TEST_F(RemoteCommandsTest, FailedSavesLeaveTheFileThePathAndTheDirtyFlag) {
    auto client = Connect();
    const std::string existing = (dir_ / "existing.xml").string();
    const std::string folder = (dir_ / "folder").string();
    // A path inside a folder that does not exist.
    const std::string inMissingFolder = (dir_ / "missing" / "layout.xml").string();
    test::WriteFileBytes(existing, "original content");
    fs::create_directory(folder);
    const LogLine blankSaveAs{kWarn, "Action requested: saveAs with empty path"};
    struct Row {
        std::string configPath;
        std::string command;
        Logs logs;
    };
    // A save fails without a path, into a missing folder or onto a directory, and saveAs fails the
    // same way; a blank or absent saveAs path only warns. No row may touch the existing file.
    const std::vector<Row> rows = {
        {"", Action("save"), {{kWarn, "Action requested: save with no config path set"}}},
        {inMissingFolder, Action("save"), {{kError, "Action requested: save failed for " + inMissingFolder}}},
        {folder, Action("save"), {{kError, "Action requested: save failed for " + folder}}},
        {existing,
         Action("saveAs", "path", inMissingFolder),
         {{kError, "Action requested: saveAs failed for " + inMissingFolder}}},
        {existing,
         Action("saveAs", "path", folder),
         {{kError, "Action requested: saveAs failed for " + folder}}},
        {existing, Action("saveAs", "path", " \t"), {blankSaveAs}},
        {existing, Action("saveAs"), {blankSaveAs}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command + " with path " + row.configPath);
        SetLayout(Layout(1), 0, true, row.configPath);
        const std::string before = handler_->BuildStateMessage();
        const std::vector<std::string> recent = RecentFiles();

        const Outcome outcome = Run(*client, row.command);
        EXPECT_EQ(outcome.messages, std::vector<std::string>{});
        EXPECT_EQ(outcome.origins, std::vector<Origin>{});
        EXPECT_EQ(outcome.logs, row.logs);
        EXPECT_EQ(TakeSaveEvents(), SaveEvents{});
        EXPECT_EQ(handler_->BuildStateMessage(), before);  // path and dirty flag included
        EXPECT_EQ(RecentFiles(), recent);
        EXPECT_EQ(test::ReadFileBytes(existing), "original content");
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_TRUE(fs::is_empty(folder));
        // Nothing else appeared: no missing folder made, no temporary file left behind.
        std::vector<std::string> names;
        // Only top-level names are listed; the expected pair shows no missing folder was created
        // and no temporary file remains.
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"existing.xml", "folder"}));
    }
}

TEST_F(RemoteCommandsTest, NewFromTemplateReplacesTheLayoutWithAnUnsavedCopy) {
    auto client = Connect();
    struct Row {
        std::string name;
        std::vector<int> types;
        std::vector<Box> boxes;
    };
    // The boxes, port 9099, tuning off and noStartupTexts on all come from the templates; the
    // layout set up before each row differs in every one of these.
    const std::vector<Row> rows = {
        {"demo-dual.xml", {kLeftPfd, kRightPfd}, {{80, 80, 520, 520, 10}, {650, 80, 520, 520, 10}}},
        {"minimal.xml", {kLeftPfd}, {{120, 100, 520, 520, 10}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The stale selection 4 and the path let the checks show that the copy keeps the
        // selection, drops the path and is left dirty.
        SetLayout(Layout(3), 4, false, "/elsewhere/current.xml");
        Edit([](VIVOzezazState& state) {
            state.config().setPositionTuning(true);
            state.config().setUdpPort(1);
        });
        const std::vector<std::string> recent = RecentFiles();

        const Outcome outcome = Run(*client, Action("newFromTemplate", "template", row.name));
        ExpectStateBroadcast(outcome, true);
        const json::object state = Parse(outcome.messages[0]);
        EXPECT_EQ(TypeIndexesOf(state), row.types);
        EXPECT_EQ(BoxesOf(state), row.boxes);
        EXPECT_EQ(state.at("configPath"), "");
        EXPECT_TRUE(state.at("dirty").as_bool());
        EXPECT_EQ(IntOf(state, "selectedIndex"), 4);
        EXPECT_EQ(IntOf(state, "port"), 9099);
        EXPECT_FALSE(state.at("allowPositionTuning").as_bool());
        EXPECT_TRUE(state.at("noStartupTexts").as_bool());
        // A template is not added to the recent files.
        EXPECT_EQ(RecentFiles(), recent);
        EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::STRUCTURE});
        EXPECT_EQ(outcome.logs,
                  (Logs{{kInfo, "Action requested: newFromTemplate succeeded for " + row.name}}));
        EXPECT_EQ(TakeSaveEvents(), SaveEvents{});
    }
}

// ---- Runtime options ----

TEST_F(RemoteCommandsTest, SetRuntimeOptionParsesValuesAndAnnouncesOnlyChanges) {
    auto client = Connect();
    struct Options {
        int port;
        bool positionTuning;
        bool noStartupTexts;
        bool operator==(const Options&) const = default;
    };
    const Options start{1234, true, false};
    struct Row {
        std::string option;
        std::string value;  // JSON text; empty leaves the member out
        std::string valueText;
        Options after;
        std::optional<LogLine> problem = std::nullopt;
    };
    const auto invalidPort = [](const std::string& text) {
        return LogLine{kWarn, "Invalid runtime port value: " + text};
    };
    // Ports: "9099" as a string works, 9099.7 is truncated to 9099 with its text printed to six
    // decimals, and " 8080 udp" is read as its leading number; 0 and 65535 are accepted, 65536 and
    // 70000 refused, as are negative, non-numeric, oversized, boolean or absent values. For
    // booleans, 1 and "TRUE" turn tuning off, while "true" as a string turns noStartupTexts on.
    const std::vector<Row> rows = {
        {"port", "9099", "9099", {9099, true, false}},
        {"port", R"("9099")", "9099", {9099, true, false}},
        {"port", "9099.7", "9099.700000", {9099, true, false}},
        {"port", R"(" 8080 udp")", " 8080 udp", {8080, true, false}},
        {"port", "0", "0", {0, true, false}},
        {"port", "65535", "65535", {65535, true, false}},
        {"port", "1234", "1234", start},
        {"port", R"("70000")", "70000", start, invalidPort("70000")},
        {"port", "65536", "65536", start, invalidPort("65536")},
        {"port", R"("-1")", "-1", start, invalidPort("-1")},
        {"port", R"("abc")", "abc", start, invalidPort("abc")},
        {"port", "99999999999", "99999999999", start, invalidPort("99999999999")},
        {"port", "true", "true", start, invalidPort("true")},
        {"port", "", "", start, invalidPort("")},
        {"allowPositionTuning", "1", "1", {1234, false, false}},
        {"allowPositionTuning", R"("TRUE")", "TRUE", {1234, false, false}},
        {"allowPositionTuning", "true", "true", start},
        {"noStartupTexts", "true", "true", {1234, true, true}},
        {"noStartupTexts", R"("true")", "true", {1234, true, true}},
        {"noStartupTexts", "false", "false", start},
        {"udpPort", "5", "5", start, LogLine{kWarn, "Unknown runtime option requested: udpPort"}},
    };
    for (const Row& row : rows) {
        // Built by hand so the value can be any JSON text, or left out when the row's value is
        // empty.
        const std::string command = R"({"type":"action","action":"setRuntimeOption","option":")" +
                                    row.option + "\"" +
                                    (row.value.empty() ? "" : R"(,"value":)" + row.value) + "}";
        SCOPED_TRACE(command);
        SetLayout(Layout(1), 0);
        Edit([&](VIVOzezazState& state) {
            state.config().setUdpPort(start.port);
            state.config().setPositionTuning(start.positionTuning);
            state.config().setNoStartupTexts(start.noStartupTexts);
        });

        const Outcome outcome = Run(*client, command);
        // A row whose result equals the start counts as no change, even for a valid value such as
        // port 1234.
        const bool changed = !(row.after == start);
        // The request is always logged first with the value's text; a refusal adds its warning
        // after it.
        Logs logs{{kInfo, "Action requested: setRuntimeOption " + row.option + " = " + row.valueText}};
        if (row.problem) logs.push_back(*row.problem);
        EXPECT_EQ(outcome.logs, logs);
        EXPECT_EQ(Read([](const VIVOzezazState& s) {
                      return Options{s.config().udpPort(), s.config().positionTuning(),
                                     s.config().noStartupTexts()};
                  }),
                  row.after);
        // Only a real change marks the layout dirty, broadcasts the state and announces a change;
        // otherwise nothing is sent.
        EXPECT_EQ(Dirty(), changed);
        if (changed) {
            ExpectStateBroadcast(outcome, false);
            EXPECT_EQ(outcome.origins, std::vector<Origin>{Origin::REMOTE});
        } else {
            EXPECT_EQ(outcome.messages, std::vector<std::string>{});
            EXPECT_EQ(outcome.origins, std::vector<Origin>{});
        }
    }
}

// ---- Quitting ----

TEST_F(RemoteCommandsTest, QuitInInteractiveModeTellsEverySessionThatThereIsNoReconnecting) {
    auto sender = Connect();
    auto observer = Connect();
    // In interactive mode the quit message offers no reconnect.
    const std::string quit = R"({"type":"quit","showReconnect":false})";
    const std::string target = (dir_ / "quit.xml").string();
    const std::string unwritable = (dir_ / "missing" / "quit.xml").string();
    const LogLine quitLog{kInfo, "Action requested: quitNow (controller mode: false)"};
    struct Row {
        std::string command;
        std::vector<std::string> kinds;
        Logs logs;
        bool saved = false;
    };
    // Every quit variant ends with the quit message even when its save fails: the save's line
    // comes first, then the quit line, then the variant's own. Only a successful quitSaveAs sends
    // a state message before the quit.
    const std::vector<Row> rows = {
        {Action("quitNow"), {"quit"}, {quitLog}},
        {Action("quitSave"),
         {"quit"},
         {{kWarn, "Action requested: save with no config path set"},
          quitLog,
          {kInfo, "Action requested: quitSave"}}},
        {Action("quitSaveAs", "path", unwritable),
         {"quit"},
         {{kError, "Action requested: saveAs failed for " + unwritable},
          quitLog,
          {kInfo, "Action requested: quitSaveAs " + unwritable}}},
        {Action("quitSaveAs", "path", target),
         {"state", "quit"},
         {{kInfo, "Action requested: saveAs succeeded for " + target},
          quitLog,
          {kInfo, "Action requested: quitSaveAs " + target}},
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        // Dirty and without a path, since SetLayout's path defaults to empty, so quitSave has
        // nowhere to save.
        SetLayout(Layout(1), 0, true);
        // Clears the quit flag the previous row set, so each row's request is seen anew.
        State().requestQuit(false);

        const Outcome outcome = Run(*sender, row.command);
        ASSERT_EQ(KindsOf(outcome.messages), row.kinds);
        EXPECT_EQ(outcome.messages.back(), quit);
        EXPECT_EQ(outcome.logs, row.logs);
        EXPECT_TRUE(State().quitRequested());
        const SaveEvents saves = row.saved ? SaveEvents{{Event::CONFIG_SAVED, 2}} : SaveEvents{};
        EXPECT_EQ(TakeSaveEvents(), saves);
        // Only the successful save clears the dirty flag.
        EXPECT_EQ(Dirty(), !row.saved);
        // The program ends the sessions itself on its way out; until then they are still served.
        for (const std::string& message : outcome.messages) EXPECT_EQ(observer->ReadEncrypted(), message);
        EXPECT_TRUE(observer->PingPong());
    }
    // The file written by the last row begins with its window, with no port or tuning element
    // before it.
    EXPECT_EQ(test::ReadFileBytes(target).find("<screen>"), 0u);
}

TEST_F(RemoteCommandsTest, QuitInControllerModeEndsEverySessionAndKeepsServing) {
    // Controller mode is set before any session connects.
    Edit([](VIVOzezazState& state) { state.setOperationMode(VIVOzezazState::OperationMode::CONTROLLER); });
    auto sender = Connect();
    auto observer = Connect();
    // A third client that reads the challenge but never authenticates.
    WsTestClient locked(port_);
    locked.ReadChallenge();
    // Drops the start-up lines and connection events so only those of the quit remain.
    logs_.Clear();
    TakeEvents();

    sender->SendEncrypted(Action("quitNow"));
    const std::string quit = R"({"type":"quit","showReconnect":true})";
    EXPECT_EQ(sender->ReadEncrypted(), quit);
    EXPECT_EQ(observer->ReadEncrypted(), quit);
    // Every session ends, the unauthenticated one included.
    for (WsTestClient* client : {sender.get(), observer.get(), &locked}) {
        EXPECT_TRUE(client->WaitForEnd(test::kReplyTimeout));
        EXPECT_EQ(client->Read(0ms), std::nullopt);  // the unauthenticated one got no quit message
    }
    // Once all sessions have ended, no quit is pending: in controller mode quitNow closes sessions
    // and the server keeps running.
    ASSERT_TRUE(WaitUntil([this] { return server_->activeConnections() == 0; }));
    EXPECT_FALSE(State().quitRequested());

    // Only lines that start with "Action requested" are compared; rfind with position 0 tests for
    // that prefix.
    Logs actions;
    for (const LogLine& line : logs_.Lines()) {
        if (line.text.rfind("Action requested", 0) == 0) actions.push_back(line);
    }
    EXPECT_EQ(
        actions,
        (Logs{{kInfo, "Action requested: quitNow in controller mode - closing all WebSocket connections"},
              {kInfo, "Action requested: quitNow (controller mode: true)"}}));
    // The last connection event reports zero connections left.
    EXPECT_EQ(TakeEvents().back(), std::make_pair(Event::CLOSED, std::uint64_t{0}));

    // A new session can still connect and authenticate after the quit.
    auto later = Connect();
    EXPECT_TRUE(later->PingPong());
}

// ---- Directory listing ----

TEST_F(RemoteCommandsTest, FsListListsTheDirectoryForTheAskingSessionOnly) {
    auto client = Connect();
    auto observer = Connect();
    fs::create_directories(dir_ / "sub" / "inner");
    test::WriteFileBytes(dir_ / "file.txt", "x");
    test::WriteFileBytes(dir_ / ".hidden", "x");
    // A symlink to a directory, to see it listed as a directory.
    fs::create_directory_symlink(dir_ / "sub", dir_ / "link-to-sub");

    // Relative paths are relative to the working directory, which is the temporary folder here.
    const fs::path previous = fs::current_path();
    fs::current_path(dir_.path());
    // Restores the working directory whenever the test leaves, even through a failed ASSERT, so
    // later tests do not run from a folder about to be deleted; the error_code overload keeps the
    // destructor from throwing.
    struct WorkingDirectoryRestorer {
        fs::path path;
        ~WorkingDirectoryRestorer() {
            std::error_code ec;
            fs::current_path(path, ec);
        }
    } restorer{previous};
    // Read back from the system after the change, not taken from dir_, so it is spelled the way
    // current_path reports the working directory.
    const fs::path cwd = fs::current_path();

    using Entries = std::map<std::string, std::pair<std::string, bool>>;  // name -> path, directory
    // The expected listing of `base`: each path is base joined with the name, the symlink counts
    // as a directory and the hidden file is included.
    const auto entriesIn = [](const std::string& base) {
        const auto join = [&](const std::string& name) { return (fs::path(base) / name).string(); };
        return Entries{{"sub", {join("sub"), true}},
                       {"file.txt", {join("file.txt"), false}},
                       {".hidden", {join(".hidden"), false}},
                       {"link-to-sub", {join("link-to-sub"), true}}};
    };
    struct Row {
        std::string command;
        std::string cwd;
        std::string parent;
        Entries entries;
    };
    // With no path, an empty one or a non-string one, the working directory is listed as an
    // absolute path with its parent. A relative path is echoed as given, its parent being
    // everything before its last component or empty, so "sub/inner" has parent "sub". A file, a
    // missing path or " " still reply ok with no entries.
    const std::vector<Row> rows = {
        {R"({"type":"fsList"})", cwd.string(), cwd.parent_path().string(), entriesIn(cwd.string())},
        {R"({"type":"fsList","path":""})", cwd.string(), cwd.parent_path().string(), entriesIn(cwd.string())},
        {R"({"type":"fsList","path":5})", cwd.string(), cwd.parent_path().string(), entriesIn(cwd.string())},
        {R"({"type":"fsList","path":"sub"})", "sub", "", {{"inner", {"sub/inner", true}}}},
        {R"({"type":"fsList","path":"link-to-sub"})",
         "link-to-sub",
         "",
         {{"inner", {"link-to-sub/inner", true}}}},
        {R"({"type":"fsList","path":"sub/inner"})", "sub/inner", "sub", {}},
        {R"({"type":"fsList","path":"file.txt"})", "file.txt", "", {}},
        {R"({"type":"fsList","path":"missing/deeper"})", "missing/deeper", "missing", {}},
        {R"({"type":"fsList","path":" "})", " ", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        const Outcome outcome = Run(*client, row.command);
        ASSERT_EQ(outcome.messages.size(), 1u);
        const json::object reply = Parse(outcome.messages[0]);
        // The reply's members must come in exactly this order.
        EXPECT_EQ(KeysOf(reply), (std::vector<std::string>{"type", "ok", "cwd", "parent", "entries"}));
        EXPECT_EQ(reply.at("type"), "fileList");
        EXPECT_EQ(reply.at("ok"), true);
        EXPECT_EQ(reply.at("cwd"), row.cwd.c_str());
        EXPECT_EQ(reply.at("parent"), row.parent.c_str());
        Entries entries;
        for (const json::value& value : reply.at("entries").as_array()) {
            const json::object& entry = value.as_object();
            EXPECT_EQ(KeysOf(entry), (std::vector<std::string>{"name", "path", "directory"}));
            entries[std::string(entry.at("name").as_string())] = {std::string(entry.at("path").as_string()),
                                                                  entry.at("directory").as_bool()};
        }
        EXPECT_EQ(entries, row.entries);
        // A listing logs nothing and announces no change.
        EXPECT_EQ(outcome.logs, Logs{});
        EXPECT_EQ(outcome.origins, std::vector<Origin>{});
        EXPECT_TRUE(observer->PingPong());
    }

    // The root is its own parent.
    const Outcome root = Run(*client, R"({"type":"fsList","path":"/"})");
    ASSERT_EQ(root.messages.size(), 1u);
    const json::object reply = Parse(root.messages[0]);
    EXPECT_EQ(reply.at("cwd"), "/");
    EXPECT_EQ(reply.at("parent"), "");
    // For a working directory such as /tmp/x the path iterator starts at "/" and one step gives
    // "tmp", so the root listing must hold an entry named "tmp" with path "/tmp" marked as a
    // directory.
    const std::string top = (++cwd.begin())->string();  // the first folder below the root
    const json::array& entries = reply.at("entries").as_array();
    EXPECT_NE(std::find(entries.begin(), entries.end(),
                        json::value(json::object{{"name", top}, {"path", "/" + top}, {"directory", true}})),
              entries.end());
}

}  // namespace
}  // namespace vivozezaz

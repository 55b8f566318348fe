// Faults at the edge of the remote-control server, on a real loopback socket: connections that never
// send anything, frames that break the WebSocket protocol, messages that are too long, not UTF-8 or
// nested too deeply, and a save into a file system that is full. Each one must end or fail alone, while
// another authenticated session goes on working.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/websocket/error.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/qda_config_state.h"
#include "config/screen_type.h"
#include "remote/remote_web_server.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using test::IdleConnection;
using test::kReplyTimeout;
using test::WaitUntil;
using test::WsTestClient;

constexpr char kPsk[] = "fault-test-key";

const auto* const kPreferencesEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesInTempFolder);

// Connection threads may outlive the test that started them, so the I/O context is never destroyed.
net::io_context& SharedIoContext() {
    static auto* ioc = new net::io_context();
    return *ioc;
}

VIVOzezazState& State() { return VIVOzezazState::GetInstance(); }

class RemoteFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebSocketSecurity::Initialize(kPsk);
        handler_ = std::make_shared<WebSocketApiHandler>(0);
        server_ = std::make_shared<RemoteWebServer>(SharedIoContext(), net::ip::make_address("127.0.0.1"), 0,
                                                    handler_);
        ConfigureServer(*server_);
        port_ = server_->port();
        runThread_ = std::thread([this] { server_->Run(); });
    }

    void TearDown() override {
        server_->Stop();
        runThread_.join();
        // Connection threads log until they end; the log capture must outlive them.
        EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 0; }));
        std::unique_lock lock(State().mutex());
        State().config() = VIVOzezaz();
        State().setSelectedIndex(-1);
        State().setDirty(false);
        State().setConfigPath("");
    }

    virtual void ConfigureServer(RemoteWebServer& /*server*/) {}

    std::unique_ptr<WsTestClient> Connect() {
        auto client = std::make_unique<WsTestClient>(port_);
        client->Authenticate(kPsk);
        if (!client->PingPong()) throw std::runtime_error("no pong after authentication");
        return client;
    }

    std::size_t ErrorCount(const std::string& text) const {
        std::size_t n = 0;
        for (const test::LogLine& line : logs_.Lines()) {
            if (line.level >= spdlog::level::warn && line.text == text) ++n;
        }
        return n;
    }

    test::LogCapture logs_;
    std::shared_ptr<WebSocketApiHandler> handler_;
    std::shared_ptr<RemoteWebServer> server_;
    unsigned short port_ = 0;
    std::thread runThread_;
};

// ---- Raw frames ----

// A WebSocket connection that completed the upgrade and read its challenge through Beast, and then
// writes bytes of its own choosing on the socket.
class RawWebSocket {
public:
    explicit RawWebSocket(unsigned short port) {
        ws_.next_layer().connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        ws_.handshake(test::LoopbackHost(port), "/");
        boost::beast::flat_buffer challenge;
        ws_.read(challenge);
    }

    void Write(const std::string& bytes) {
        boost::system::error_code ec;  // the server may hang up before it has read everything
        net::write(ws_.next_layer(), net::buffer(bytes), ec);
    }

    // Reads what the server sends until it closes the connection; the close code of its close frame,
    // or nothing when the connection did not end with one within `timeout`.
    std::optional<std::uint16_t> CloseCodeBeforeEnd(std::chrono::milliseconds timeout) {
        const int fd = ws_.next_layer().native_handle();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string received;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            received.append(chunk, static_cast<std::size_t>(n));
        }
        // Server frames are unmasked; a close frame is 0x88, its length, then the code in network order.
        const std::size_t at = received.find("\x88");
        if (at == std::string::npos || received.size() < at + 4) return std::nullopt;
        return static_cast<std::uint16_t>((static_cast<unsigned char>(received[at + 2]) << 8) |
                                          static_cast<unsigned char>(received[at + 3]));
    }

private:
    net::io_context ioc_;
    websocket::stream<net::ip::tcp::socket> ws_{ioc_};
};

// One client frame: FIN and opcode in the first byte, then the length in its shortest form unless
// `length` asks for another, the mask key and the masked payload (or the payload as it is, unmasked).
std::string Frame(std::uint8_t first, const std::string& payload, bool masked = true) {
    std::string frame(1, static_cast<char>(first));
    const std::uint8_t maskBit = masked ? 0x80 : 0x00;
    if (payload.size() < 126) {
        frame += static_cast<char>(maskBit | payload.size());
    } else if (payload.size() < 65536) {
        frame += static_cast<char>(maskBit | 126);
        frame += static_cast<char>(payload.size() >> 8);
        frame += static_cast<char>(payload.size() & 0xff);
    } else {
        frame += static_cast<char>(maskBit | 127);
        for (int shift = 56; shift >= 0; shift -= 8)
            frame += static_cast<char>((payload.size() >> shift) & 0xff);
    }
    if (!masked) return frame + payload;
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    frame.append(key, 4);
    for (std::size_t i = 0; i < payload.size(); ++i) frame += static_cast<char>(payload[i] ^ key[i % 4]);
    return frame;
}

constexpr std::uint8_t kFinText = 0x81;
constexpr std::uint8_t kText = 0x01;
constexpr std::uint8_t kFinContinuation = 0x80;

std::string ReadFailure(websocket::error error) {
    return "WebSocket read failed: " + boost::beast::websocket::make_error_code(error).message();
}

TEST_F(RemoteFaultsTest, BrokenFramesEndOnlyTheirOwnSession) {
    auto bystander = Connect();
    const std::string mask = "\x12\x34\x56\x78";
    const std::string overHalfTheLimit(RemoteWebServer::kMaxIncomingMessageSize / 2 + 1, 'a');
    struct Row {
        const char* name;
        std::string bytes;
        websocket::error error;
        std::uint16_t closeCode;
    };
    const std::vector<Row> rows = {
        {"reserved opcode", Frame(0x83, "x"), websocket::error::bad_opcode, 1002},
        {"unmasked client frame", Frame(kFinText, R"({"type":"ping"})", false),
         websocket::error::bad_unmasked_frame, 1002},
        {"16-bit length for 5 bytes", std::string("\x81\xfe\x00\x05", 4) + mask + "hello",
         websocket::error::bad_size, 1002},
        {"64-bit length for 5 bytes",
         std::string("\x81\xff\x00\x00\x00\x00\x00\x00\x00\x05", 10) + mask + "hello",
         websocket::error::bad_size, 1002},
        {"ping longer than a control frame may be", Frame(0x89, std::string(126, 'p')),
         websocket::error::bad_control_size, 1002},
        {"length of 2^63 bytes", std::string("\x81\xff\x80\x00\x00\x00\x00\x00\x00\x00", 10) + mask,
         websocket::error::message_too_big, 1009},
        {"one byte over the limit in one frame",
         Frame(kFinText, std::string(RemoteWebServer::kMaxIncomingMessageSize + 1, ' ')),
         websocket::error::message_too_big, 1009},
        {"over the limit in two fragments",
         Frame(kText, overHalfTheLimit) + Frame(kFinContinuation, overHalfTheLimit),
         websocket::error::message_too_big, 1009},
        {"invalid UTF-8", Frame(kFinText, "{\"type\":\"\xc3\x28\"}"), websocket::error::bad_frame_payload,
         1007},
        {"UTF-8 cut short at the end", Frame(kFinText, "\xe2\x82"), websocket::error::bad_frame_payload,
         1007},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        logs_.Clear();
        {
            RawWebSocket raw(port_);
            raw.Write(row.bytes);
            // The default authentication time-out is half a minute, so an end this soon is the frame's.
            EXPECT_EQ(raw.CloseCodeBeforeEnd(kReplyTimeout), row.closeCode);
        }
        EXPECT_TRUE(WaitUntil([&] { return ErrorCount(ReadFailure(row.error)) == 1; }, kReplyTimeout));
        EXPECT_TRUE(bystander->PingPong());
    }
    EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 1; }));
}

// A session's reader and the writers of broadcasts share its connection. A session whose browser has
// sent only part of a frame must still receive every broadcast, and the pongs a reader sends must never
// tear a broadcast apart on the wire (each message below has to open as an intact envelope).
TEST_F(RemoteFaultsTest, ReadsAndWritesOfOneSessionNeverGetInEachOthersWay) {
    auto editor = Connect();
    auto pinger = Connect();
    auto halfway = Connect();
    const std::string ping =
        Frame(kFinText,
              test::EncryptedMessageText(test::SealEnvelope(halfway->sessionKey(), R"({"type":"ping"})")));
    halfway->WriteRaw(ping.substr(0, 20));

    constexpr int kEdits = 40;
    constexpr int kPings = 200;
    std::thread pings([&] {
        for (int i = 0; i < kPings; ++i) pinger->SendControlPing();
    });
    for (int i = 0; i < kEdits; ++i) {
        editor->SendEncrypted(R"({"type":"action","action":"setRuntimeOption","option":"port","value":)" +
                              std::to_string(2000 + i) + "}");
    }
    pings.join();

    for (WsTestClient* client : {pinger.get(), halfway.get()}) {
        int states = 0;
        while (states < kEdits) {
            const std::string message = client->ReadEncrypted();
            if (message.find(R"("type":"state")") != std::string::npos) ++states;
        }
    }
    EXPECT_TRUE(WaitUntil([&] { return pinger->pongsReceived() == kPings; }, kReplyTimeout));
    EXPECT_TRUE(pinger->PingPong());

    // The rest of the frame completes the waiting read, and the session answers it.
    halfway->WriteRaw(ping.substr(20));
    EXPECT_EQ(halfway->ReadEncrypted(), R"({"type":"pong"})");
}

TEST_F(RemoteFaultsTest, AMessageOfExactlyTheLimitIsReadAndTheSessionGoesOn) {
    WsTestClient client(port_);
    const std::string challenge = client.ReadChallenge();
    client.Send(std::string(RemoteWebServer::kMaxIncomingMessageSize, ' '));
    EXPECT_EQ(client.Answer(kPsk, challenge), WsTestClient::kAuthAckTrue);
    EXPECT_EQ(ErrorCount("Failed to parse incoming message"), 1u);
}

TEST_F(RemoteFaultsTest, DeeplyNestedJsonIsRefusedAndTheSessionGoesOn) {
    auto client = Connect();
    auto bystander = Connect();
    const std::string before = handler_->BuildStateMessage();
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    const std::string deep = nested(100000);
    struct Row {
        const char* name;
        std::string text;
        bool encrypted;
    };
    const std::vector<Row> rows = {
        {"outer message", deep, false},
        {"inside an object", R"({"type":"ping","x":)" + deep + "}", false},
        {"inside an envelope", deep, true},
        {"a command's field inside an envelope", R"({"type":"select","index":)" + deep + "}", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_LT(row.text.size(), RemoteWebServer::kMaxIncomingMessageSize / 2);
        if (row.encrypted) {
            client->SendEncrypted(row.text);
        } else {
            client->Send(row.text);
        }
        EXPECT_TRUE(client->PingPong());  // nothing was answered in between, and the session lives
        EXPECT_TRUE(bystander->PingPong());
    }
    EXPECT_EQ(handler_->BuildStateMessage(), before);
}

// ---- Idle connections ----

class RemoteFaultsShortTimeoutsTest : public RemoteFaultsTest {
protected:
    // Long enough to open all ten connections even in a sanitizer build, short enough to wait out.
    void ConfigureServer(RemoteWebServer& server) override { server.setTimeoutsForTesting(2s, 3s); }
};

TEST_F(RemoteFaultsShortTimeoutsTest, TenIdleConnectionsAreFreedAndARealClientGetsIn) {
    // Every slot is held: five connections never send a request, five upgrade and never authenticate.
    std::vector<std::unique_ptr<IdleConnection>> silent;
    std::vector<std::unique_ptr<WsTestClient>> unauthenticated;
    for (int i = 0; i < RemoteWebServer::kMaxConcurrentConnections / 2; ++i) {
        silent.push_back(std::make_unique<IdleConnection>(port_));
        unauthenticated.push_back(std::make_unique<WsTestClient>(port_));
        unauthenticated.back()->ReadChallenge();
    }
    ASSERT_TRUE(WaitUntil(
        [this] { return server_->activeConnections() == RemoteWebServer::kMaxConcurrentConnections; }));
    // While they are held, one more is turned away.
    IdleConnection turnedAway(port_);
    EXPECT_TRUE(turnedAway.ClosedByServerWithin(1s));

    for (auto& connection : silent) EXPECT_TRUE(connection->ClosedByServerWithin(kReplyTimeout));
    for (auto& client : unauthenticated) EXPECT_TRUE(client->WaitForEnd(kReplyTimeout));
    EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 0; }));

    auto client = Connect();
    EXPECT_TRUE(client->PingPong());
}

// ---- Saving into a full file system ----

// A small file system of its own, mounted for the test and filled up to the last byte: a tmpfs mounted
// over a temporary folder. Where mounting is not allowed, a file-size limit on this process stands in
// for the full disk: writes past it fail the same way, and SIGXFSZ is ignored so that they fail with
// an error instead of ending the process.
class FullFileSystem {
public:
    FullFileSystem() { mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=256k") == 0; }
    ~FullFileSystem() {
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
            ::signal(SIGXFSZ, previousHandler_);
        }
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    FullFileSystem(const FullFileSystem&) = delete;
    FullFileSystem& operator=(const FullFileSystem&) = delete;

    fs::path operator/(const std::string& name) const { return dir_ / name; }

    // After the files already written: no byte more fits.
    void FillUp() {
        if (mounted_) {
            std::ofstream filler(dir_ / "filler", std::ios::binary);
            const std::string block(4096, 'x');
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
            }
            filler.close();
            // Whole blocks no longer fit; fill what is left of the last one byte by byte.
            std::ofstream tail(dir_ / "filler", std::ios::binary | std::ios::app);
            while (tail.put('x') && tail.flush()) {
            }
            return;
        }
        ::getrlimit(RLIMIT_FSIZE, &previousLimit_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previousLimit_;
        limit.rlim_cur = 16;
        limited_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    void FreeSpace() {
        if (mounted_) {
            fs::remove(dir_ / "filler");
        } else if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
            limited_ = false;
        }
    }

    bool mounted() const { return mounted_; }
    bool usable() const { return mounted_ || limited_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_.path()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    test::TempDir dir_;
    bool mounted_ = false;
    bool limited_ = false;
    rlimit previousLimit_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

TEST_F(RemoteFaultsTest, SaveIntoAFullFileSystemFailsAndKeepsTheOldFileAndTheDirtyFlag) {
    FullFileSystem disk;
    const fs::path file = disk / "layout.xml";
    const std::string oldBytes = "<network>\n  <port>1</port>\n</network>\n";
    test::WriteFileBytes(file, oldBytes);
    {
        // A layout far larger than the old file, so that it cannot fit where the old one was.
        std::unique_lock lock(State().mutex());
        State().config() = VIVOzezaz();
        for (int i = 0; i < 200; ++i) {
            State().config().addWindowSpec(
                WindowSpec(ScreenType::ForIndex(1), i, i, 100, 100, 0, std::nullopt, false));
        }
        State().setConfigPath(file.string());
        State().setDirty(true);
    }
    disk.FillUp();
    if (!disk.usable()) GTEST_SKIP() << "neither a tmpfs mount nor a file-size limit is allowed here";
    const std::string save =
        boost::json::serialize(boost::json::object{{"type", "action"}, {"action", "save"}});

    auto client = Connect();
    client->SendEncrypted(save);
    EXPECT_TRUE(client->PingPong());  // a failed save sends nothing
    EXPECT_EQ(ErrorCount("Action requested: save failed for " + file.string()), 1u);
    {
        std::shared_lock lock(State().mutex());
        EXPECT_TRUE(State().dirty());
        EXPECT_EQ(State().configPath(), file.string());
    }
    EXPECT_EQ(test::ReadFileBytes(file), oldBytes);
    const std::vector<std::string> expectedNames = disk.mounted()
                                                       ? std::vector<std::string>{"filler", "layout.xml"}
                                                       : std::vector<std::string>{"layout.xml"};
    EXPECT_EQ(disk.Names(), expectedNames);  // no temporary file left behind

    // With room again, the same save goes through: the failure was the full disk.
    disk.FreeSpace();
    client->SendEncrypted(save);
    client->SendEncrypted(R"({"type":"ping"})");
    while (client->ReadEncrypted() != R"({"type":"pong"})") {
    }
    std::shared_lock lock(State().mutex());
    EXPECT_FALSE(State().dirty());
    EXPECT_EQ(test::ReadFileBytes(file), State().config().ToXmlText());
}

}  // namespace
}  // namespace vivozezaz

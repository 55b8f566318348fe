// The remote-control server on a real loopback socket, driven by a browser-like client: the HTTP page,
// the handshake, the authentication gate, envelopes, broadcasts, connection limits, time-outs and
// shutdown. The last test runs the real qdaconfig program and talks to it the same way.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "config/qda_config_state.h"
#include "remote/remote_web_server.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"
#include "support/client_crypto.h"
#include "support/log_capture.h"
#include "support/running_program.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/ws_test_client.h"

namespace vivozezaz {
namespace {

using test::WaitUntil;

using namespace std::chrono_literals;
namespace http = boost::beast::http;
using Event = VIVOzezazState::WebSocketConnectionEvent;
using test::IdleConnection;
using test::kReplyTimeout;
using test::WsTestClient;

// The pre-shared key the server is given in SetUp and that well-behaved clients answer challenges
// with; tests that answer with any other key expect a refusal.
constexpr char kPsk[] = "test-key";

// Registers the environment at namespace scope, before main runs; GoogleTest owns and deletes it,
// and the pointer exists only so the call can sit outside a function.
const auto* const kPreferencesEnvironment =
    ::testing::AddGlobalTestEnvironment(new test::PreferencesInTempFolder);

// The server objects outlive the test that made them when a connection thread still holds the server,
// so the I/O context they refer to is never destroyed.
boost::asio::io_context& SharedIoContext() {
    // A function-local static is created once, even when several threads call this first, so every
    // fixture and every server shares this one heap-allocated context, which no destructor ever
    // reaches.
    static auto* ioc = new boost::asio::io_context();
    return *ioc;
}

// Shortens an id the way the server's warnings print it, e.g. "0123456789ab" becomes
// "01234567..."; a shorter id is kept whole before the dots.
std::string Preview(const std::string& id) { return id.substr(0, 8) + "..."; }

// Sets the digit at `index` to '1' unless it is '0', in which case it becomes '0', so the result
// always differs from the input there; at() throws std::out_of_range past the end. At index 40 of
// an encrypted ping the 24 IV digits (0-23) are behind and the tag digits start at 54, so the flip
// lands in the ciphertext.
std::string FlipDigit(std::string hex, std::size_t index) {
    hex.at(index) = hex.at(index) == '0' ? '1' : '0';
    return hex;
}

// Gives each test a fresh handler and server on a free loopback port, runs the accept loop on its
// own thread, and records every connection event the shared state reports.
class RemoteServerTest : public ::testing::Test {
protected:
    // The order matters: the security singleton gets the key before any challenge is issued, port
    // 0 lets the system pick a free port that port() then reports, ConfigureServer runs before Run
    // so its settings cover every connection, and the listener is registered before Run so no
    // event is missed.
    void SetUp() override {
        WebSocketSecurity::Initialize(kPsk);
        handler_ = std::make_shared<WebSocketApiHandler>(0);
        server_ = std::make_shared<RemoteWebServer>(SharedIoContext(),
                                                    boost::asio::ip::make_address("127.0.0.1"), 0, handler_);
        ConfigureServer(*server_);
        port_ = server_->port();
        // The callback runs on server threads, so it appends under eventsMutex_; the count is the
        // number reported with the event.
        connectionListener_ = VIVOzezazState::GetInstance().RegisterWebSocketConnectionListener(
            [this](Event event, std::uint64_t count) {
                std::lock_guard<std::mutex> lock(eventsMutex_);
                events_.emplace_back(event, count);
            });
        // Run blocks until Stop; runReturned_ lets a test see that the accept loop itself has
        // ended.
        runThread_ = std::thread([this] {
            server_->Run();
            runReturned_ = true;
        });
    }

    // Stop then join, so Run has returned before anything else is torn down. The listener is
    // removed only afterwards, while the captured `this` is still alive, and the challenge
    // lifetime is put back because the security object is a singleton that outlives this test.
    void TearDown() override {
        server_->Stop();
        runThread_.join();
        // Connection threads log until they end; the log capture must outlive them.
        EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 0; }));
        VIVOzezazState::GetInstance().UnregisterWebSocketConnectionListener(connectionListener_);
        WebSocketSecurity::GetInstance().setChallengeLifetimeForTesting(
            WebSocketSecurity::kChallengeLifetime);
    }

    // Hook for subclasses: it sees the server after construction and before its port is read and
    // Run starts; the default leaves everything as built.
    virtual void ConfigureServer(RemoteWebServer& /*server*/) {}

    // Warnings and errors, in the order they were logged, as "level: text".
    std::vector<std::string> Problems() const {
        // Keeps only warn and above, in logged order; e.g. a warn line "Challenge not found:
        // 01234567..." becomes "warning: Challenge not found: 01234567...".
        std::vector<std::string> problems;
        for (const test::LogLine& line : logs_.Lines()) {
            if (line.level >= spdlog::level::warn) {
                const auto level = spdlog::level::to_string_view(line.level);
                problems.push_back(std::string(level.data(), level.size()) + ": " + line.text);
            }
        }
        return problems;
    }
    // Server threads log independently of what the client has received, so a line may appear
    // slightly after the reply; this polls up to kReplyTimeout.
    bool WaitForLog(spdlog::level::level_enum level, const std::string& text) {
        return WaitUntil([&] { return logs_.Contains(level, text); }, kReplyTimeout);
    }
    std::vector<std::pair<Event, std::uint64_t>> Events() {
        // Returns a copy taken under the lock, so callers compare a stable snapshot while server
        // threads may still append.
        std::lock_guard<std::mutex> lock(eventsMutex_);
        return events_;
    }

    // Declared first, so it is destroyed after the server, handler and thread members.
    test::LogCapture logs_;
    std::shared_ptr<WebSocketApiHandler> handler_;
    std::shared_ptr<RemoteWebServer> server_;
    unsigned short port_ = 0;
    std::thread runThread_;
    // Written by the run thread and read by the test thread, hence atomic.
    std::atomic<bool> runReturned_{false};
    // The id the registration returned; TearDown needs it to unregister.
    std::uint64_t connectionListener_ = 0;
    std::mutex eventsMutex_;
    std::vector<std::pair<Event, std::uint64_t>> events_;
};

// ---- Plain HTTP ----

TEST_F(RemoteServerTest, ServesThePageWithItsPortAndNothingElse) {
    // rfind(prefix, 0) == 0 checks that the page starts with exactly those bytes, and no
    // placeholder may remain in it.
    const std::string page = server_->LoadHtmlPage();
    EXPECT_EQ(page.rfind("\xEF\xBB\xBF<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.find("__WS_PORT__"), std::string::npos);
    // The page is assembled at build time; every source line that names the port must be served with
    // this server's port in its place.
    std::ifstream source(std::filesystem::path(__FILE__).parent_path() /
                         "../../assets/web/remote-control.src.html");
    ASSERT_TRUE(source.is_open());
    int portLines = 0;
    // Every line of the source page that contains the placeholder must appear in the served page
    // with the port filled in.
    for (std::string line; std::getline(source, line);) {
        if (line.find("__WS_PORT__") == std::string::npos) continue;
        ++portLines;
        // The inner loop covers lines with more than one placeholder; 11 is the length of
        // "__WS_PORT__".
        for (std::size_t pos; (pos = line.find("__WS_PORT__")) != std::string::npos;) {
            line.replace(pos, 11, std::to_string(port_));
        }
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
    // Without this, a source with no placeholder lines would pass the loop above vacuously.
    EXPECT_GT(portLines, 0);

    constexpr char kHtml[] = "text/html; charset=utf-8";
    constexpr char kText[] = "text/plain; charset=utf-8";

    struct Row {
        http::verb method;
        std::string target;
        unsigned version;
        unsigned status;
        const char* contentType;
        std::string body;
    };
    // Only these three exact paths serve the page, whatever the method and for HTTP/1.0 as well; a
    // query string or any other path gets the plain-text 404.
    const std::vector<Row> rows = {
        {http::verb::get, "/", 11, 200, kHtml, page},
        {http::verb::get, "/index.html", 11, 200, kHtml, page},
        {http::verb::get, "/remote-control.html", 11, 200, kHtml, page},
        {http::verb::post, "/", 11, 200, kHtml, page},
        {http::verb::get, "/", 10, 200, kHtml, page},
        {http::verb::get, "/?x=1", 11, 404, kText, "404 - Not Found"},
        {http::verb::get, "/favicon.ico", 11, 404, kText, "404 - Not Found"},
        {http::verb::get, "/style.css", 10, 404, kText, "404 - Not Found"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target + " HTTP/" + std::to_string(row.version));
        // Cleared per row so WaitForLog finds this row's request and not an earlier one.
        logs_.Clear();
        const auto response = test::HttpRequest(port_, row.method, row.target, row.version);
        EXPECT_EQ(response.result_int(), row.status);
        EXPECT_EQ(response.version(), row.version);
        EXPECT_EQ(response[http::field::server], "QDA-Remote-WebServer");
        EXPECT_EQ(response[http::field::content_type], row.contentType);
        EXPECT_EQ(response[http::field::content_length], std::to_string(row.body.size()));
        // The server closes after each response; only HTTP/1.1 needs the explicit Connection:
        // close, since 1.0 closes by default.
        EXPECT_FALSE(response.keep_alive());
        if (row.version == 11) {
            EXPECT_EQ(response[http::field::connection], "close");
        }
        EXPECT_TRUE(response.body() == row.body);  // the page is too long to print on a mismatch
        EXPECT_TRUE(WaitForLog(spdlog::level::info, "Received HTTP request for target: " + row.target));
    }
}

TEST_F(RemoteServerTest, ContentTypeFollowsTheTargetsEnding) {
    // The match is on the exact, case-sensitive ending of the whole target, query included:
    // ".html" alone counts, "html" without a dot does not, "/page.HTML" falls through, and
    // "/index.html?x=1" ends in "=1", so all three get plain text.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"/", "text/html; charset=utf-8"},
        {"/index.html", "text/html; charset=utf-8"},
        {".html", "text/html; charset=utf-8"},
        {"html", "text/plain; charset=utf-8"},
        {"/app.js", "application/javascript; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"},
        {"js", "text/plain; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {"css", "text/plain; charset=utf-8"},
        {"/page.HTML", "text/plain; charset=utf-8"},
        {"/index.html?x=1", "text/plain; charset=utf-8"},
        {"", "text/plain; charset=utf-8"},
    };
    for (const auto& [target, contentType] : rows) {
        EXPECT_EQ(server_->ResolveContentType(target), contentType) << target;
    }
}

TEST_F(RemoteServerTest, RefusesUpgradesFromOtherOrigins) {
    const std::string self = "http://127.0.0.1:" + std::to_string(port_);
    const std::vector<std::pair<std::optional<std::string>, unsigned>> rows = {
        {std::nullopt, 101},
        {self, 101},
        {"HTTP://127.0.0.1:" + std::to_string(port_), 101},
        {"http://evil.example", 403},
        {"http://127.0.0.1:" + std::to_string(port_ == 1 ? 2 : 1), 403},
        {"http://localhost:" + std::to_string(port_), 403},
        {"null", 403},
    };
    for (const auto& [origin, status] : rows) {
        SCOPED_TRACE(origin.value_or("(no Origin)"));
        EXPECT_EQ(test::UpgradeStatus(port_, origin), status);
    }
    // An accepted upgrade is a working session.
    WsTestClient client(port_, self);
    client.Authenticate(kPsk);
    EXPECT_TRUE(client.PingPong());
}

// ---- Handshake ----

TEST_F(RemoteServerTest, RightAnswerGetsAckThenEncryptedStateAndTypes) {
    WsTestClient client(port_);
    // The challenge is the first message on a new connection; Answer sends the computed response
    // and returns the server's next message.
    const std::string challenge = client.ReadChallenge();
    EXPECT_EQ(client.Answer(kPsk, challenge), WsTestClient::kAuthAckTrue);
    // Nothing changes in between, so the messages are exactly the ones built now.
    EXPECT_EQ(client.ReadEncrypted(), handler_->BuildStateMessage());
    EXPECT_EQ(client.ReadEncrypted(), handler_->BuildTypesMessage());
    EXPECT_TRUE(client.PingPong());
    EXPECT_TRUE(logs_.Contains(spdlog::level::info, "WebSocket session authenticated successfully"));
    EXPECT_EQ(Problems(), std::vector<std::string>{});

    // Inside an envelope, "hello" asks for both again.
    client.SendEncrypted(R"({"type":"hello"})");
    EXPECT_EQ(client.ReadEncrypted(), handler_->BuildStateMessage());
    EXPECT_EQ(client.ReadEncrypted(), handler_->BuildTypesMessage());

    // The same challenge answered again is unknown; the failed attempt leaves the session as it was.
    client.SendChallengeResponse(challenge, test::ChallengeAnswer(kPsk, challenge));
    EXPECT_EQ(client.ReadEncrypted(), WsTestClient::kAuthAckFalse);  // a reply to an authenticated session
    EXPECT_EQ(Problems(), std::vector<std::string>{"warning: Challenge not found: " + Preview(challenge)});
    EXPECT_TRUE(client.PingPong());
}

TEST_F(RemoteServerTest, WrongAnswersAreRefusedAndUseUpTheChallenge) {
    const auto right = [](const std::string& challenge) { return test::ChallengeAnswer(kPsk, challenge); };
    // Each entry builds a wrong answer from the challenge: the right digits in upper case, a
    // single digit, or the right form under another key. All three must be refused.
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>> answers = {
        {"upper case",
         [&](const std::string& c) {
             std::string answer = right(c);
             for (char& ch : answer) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
             return answer;
         }},
        {"first digit only", [&](const std::string& c) { return right(c).substr(0, 1); }},
        {"another key", [](const std::string& c) { return test::ChallengeAnswer("other-key", c); }},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        logs_.Clear();
        WsTestClient client(port_);
        const std::string challenge = client.ReadChallenge();
        client.SendChallengeResponse(challenge, answer(challenge));
        // Before authentication, replies arrive in clear text, so Next reads the raw frame.
        EXPECT_EQ(client.Next(), WsTestClient::kAuthAckFalse);

        // A second, right answer finds the challenge gone, and the session stays locked.
        client.SendChallengeResponse(challenge, right(challenge));
        EXPECT_EQ(client.Next(), WsTestClient::kAuthAckFalse);
        client.Send(R"({"type":"ping"})");
        // A locked session's ping gets no pong at all.
        EXPECT_TRUE(client.ReceivesNothing());
        EXPECT_EQ(Problems(), (std::vector<std::string>{
                                  "warning: Challenge response verification failed",
                                  "warning: Challenge not found: " + Preview(challenge),
                                  "warning: Received message from unauthenticated session: ping",
                              }));
    }
}

TEST_F(RemoteServerTest, ExpiredChallengeIsRefused) {
    // 100 ms instead of the normal lifetime; TearDown restores it.
    WebSocketSecurity::GetInstance().setChallengeLifetimeForTesting(100ms);
    WsTestClient client(port_);
    const std::string challenge = client.ReadChallenge();
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(client.Answer(kPsk, challenge), WsTestClient::kAuthAckFalse);
    // The age is logged in whole seconds, so 150 ms appears as 0.
    EXPECT_EQ(Problems(), std::vector<std::string>{"warning: Challenge expired (age: 0 seconds)"});
}

TEST_F(RemoteServerTest, IncompleteAnswersAreIgnoredWithoutUsingUpTheChallenge) {
    WsTestClient client(port_);
    const std::string challenge = client.ReadChallenge();
    const std::string response = test::ChallengeAnswer(kPsk, challenge);
    // In order: no response, no challenge, an empty challenge, and a response that is a number
    // rather than a string. Each is set aside with one warning and leaves the challenge usable.
    const std::vector<std::string> incomplete = {
        R"({"type":"challengeResponse","challenge":")" + challenge + R"("})",
        R"({"type":"challengeResponse","response":")" + response + R"("})",
        R"({"type":"challengeResponse","challenge":"","response":")" + response + R"("})",
        R"({"type":"challengeResponse","challenge":")" + challenge + R"(","response":7})",
    };
    // Sent without reading, since none of them gets a reply.
    for (const std::string& text : incomplete) client.Send(text);
    // Nothing was answered: the next message is the acknowledgement of the complete answer.
    EXPECT_EQ(client.Answer(kPsk, challenge), WsTestClient::kAuthAckTrue);
    EXPECT_EQ(Problems(),
              std::vector<std::string>(incomplete.size(), "warning: Challenge response missing fields"));
}

// ---- The authentication gate ----

TEST_F(RemoteServerTest, NothingIsAnsweredBeforeAuthentication) {
    WsTestClient client(port_);
    const std::string challenge = client.ReadChallenge();
    // 32 raw bytes, the right length for an AES-256 key, yet not this session's key.
    const std::string someKey = test::HmacSha256("k", "v");
    // Traced against the expected warnings: hello, ping and the envelope are refused by their
    // type; the object without "type" is refused with an empty type; the bare word and the
    // trailing comma fail to parse; the array, string and number are dropped without any warning.
    for (const std::string& text : {
             std::string(R"({"type":"hello"})"),
             std::string(R"({"type":"ping"})"),
             test::EncryptedMessageText(test::SealEnvelope(someKey, R"({"type":"ping"})")),
             std::string(R"({"kind":"ping"})"),
             std::string("hello"),
             std::string(R"({"type":"ping",})"),
             std::string("[1,2]"),
             std::string(R"("ping")"),
             std::string("42"),
         }) {
        client.Send(text);
    }
    // The acknowledgement being the first reply shows that none of the nine messages above was
    // answered.
    EXPECT_EQ(client.Answer(kPsk, challenge), WsTestClient::kAuthAckTrue);
    EXPECT_EQ(Problems(), (std::vector<std::string>{
                              "warning: Received message from unauthenticated session: hello",
                              "warning: Received message from unauthenticated session: ping",
                              "warning: Received message from unauthenticated session: encrypted",
                              "warning: Received message from unauthenticated session: ",
                              "warning: Failed to parse incoming message",
                              "warning: Failed to parse incoming message",
                          }));
}

TEST_F(RemoteServerTest, AuthenticatedSessionAcceptsOnlyValidEnvelopes) {
    WsTestClient client(port_);
    client.Authenticate(kPsk);
    // The client derives the session key itself, from the key, the challenge and its answer.
    const std::string key = client.sessionKey();
    const std::string ping = R"({"type":"ping"})";
    const auto outer = [](const std::string& envelope) { return test::EncryptedMessageText(envelope); };
    // A correct encrypted ping and its signature, which the rows below tamper with.
    const std::string encryptedPing = test::ToHex(test::AesGcmSeal(key, ping));
    const std::string signature = test::HmacSha256Hex(key, encryptedPing);
    const std::string badEnvelope = "warning: Message decryption or signature verification failed";
    const std::string badSignature = "warning: Failed to parse secure message: Signature verification failed";
    std::string notJsonError;
    // Captures the library's own parse-error text, so the expected warning matches whatever
    // wording boost::json uses.
    try {
        boost::json::parse("not json");
    } catch (const std::exception& e) {
        notJsonError = e.what();
    }

    struct Row {
        const char* name;
        std::string text;
        std::vector<std::string> problems;
    };
    // The signature is checked before decryption: a flipped digit or a foreign key fails there,
    // and only a re-signed flip reaches the GCM tag check. Each cryptographic failure logs the
    // specific reason and then the general line. An inner array is dropped silently, and a
    // handshake inside an envelope counts as an unknown command.
    const std::vector<Row> rows = {
        {"plain command", ping, {"warning: Authenticated session sent unencrypted message: ping"}},
        {"no envelope", R"({"type":"encrypted"})", {"warning: Encrypted message missing envelope field"}},
        {"envelope not a string",
         R"({"type":"encrypted","envelope":{"encrypted":"00"}})",
         {"warning: Encrypted message missing envelope field"}},
        {"digit flipped",
         outer(R"({"encrypted":")" + FlipDigit(encryptedPing, 40) + R"(","signature":")" + signature +
               R"("})"),
         {badSignature, badEnvelope}},
        {"signature cut to one digit",
         outer(R"({"encrypted":")" + encryptedPing + R"(","signature":")" + signature.substr(0, 1) + R"("})"),
         {badSignature, badEnvelope}},
        {"sealed with another key",
         outer(test::SealEnvelope(test::HmacSha256("x", "y"), ping)),
         {badSignature, badEnvelope}},
        {"digit flipped and signed again",
         outer(test::SignedEnvelope(key, FlipDigit(encryptedPing, 40))),
         {"warning: Failed to parse secure message: Authentication tag verification failed", badEnvelope}},
        {"27 bytes",
         outer(test::SignedEnvelope(key, encryptedPing.substr(0, 54))),
         {"warning: Failed to parse secure message: Encrypted message too short", badEnvelope}},
        {"inner text not JSON",
         outer(test::SealEnvelope(key, "not json")),
         {"warning: Failed to process encrypted message: " + notJsonError}},
        {"inner array", outer(test::SealEnvelope(key, "[1]")), {}},
        {"unknown inner type",
         outer(test::SealEnvelope(key, R"({"type":"dance","steps":[1,2]})")),
         {R"(warning: Received unknown command: {"type":"dance","steps":[1,2]})"}},
        {"handshake inside an envelope",
         outer(test::SealEnvelope(key, R"({"type":"challengeResponse","challenge":"a","response":"b"})")),
         {R"(warning: Received unknown command: {"type":"challengeResponse","challenge":"a",)"
          R"("response":"b"})"}},
        {"inner without type",
         outer(test::SealEnvelope(key, "{}")),
         {"warning: Received unknown command: {}"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        logs_.Clear();
        client.Send(row.text);
        // The pong comes next: the message above got no answer of its own.
        EXPECT_TRUE(client.PingPong());
        EXPECT_EQ(Problems(), row.problems);
    }
    EXPECT_TRUE(client.ReceivesNothing());  // not even a late pong to one of the rejected pings
}

// ---- Broadcasts ----

TEST_F(RemoteServerTest, BroadcastGoesToEachAuthenticatedSessionInItsOwnEnvelope) {
    // Two sessions authenticate; `locked` only reads its challenge and stays unauthenticated.
    WsTestClient first(port_), second(port_), locked(port_);
    first.Authenticate(kPsk);
    second.Authenticate(kPsk);
    const std::string lockedChallenge = locked.ReadChallenge();
    // Each key is derived from its own challenge and answer, so the keys differ.
    ASSERT_NE(first.sessionKey(), second.sessionKey());

    // A state change from any origin is pushed to each authenticated session unasked.
    VIVOzezazState::GetInstance().NotifyStateChange(VIVOzezazState::StateChangeOrigin::REMOTE);
    const std::string toFirst = first.Next();
    const std::string toSecond = second.Next();
    // Same plaintext, different keys and random IVs, so the two frames differ.
    EXPECT_NE(toFirst, toSecond);
    EXPECT_EQ(first.OpenEncrypted(toFirst), handler_->BuildStateMessage());
    EXPECT_EQ(second.OpenEncrypted(toSecond), handler_->BuildStateMessage());
    // A session's key cannot open an envelope made for another session.
    EXPECT_THROW(second.OpenEncrypted(toFirst), std::runtime_error);

    handler_->BroadcastQuitMessage(true);
    EXPECT_EQ(first.ReadEncrypted(), R"({"type":"quit","showReconnect":true})");
    EXPECT_EQ(second.ReadEncrypted(), R"({"type":"quit","showReconnect":true})");

    // The unauthenticated session received neither: its next message answers its handshake.
    EXPECT_EQ(locked.Answer(kPsk, lockedChallenge), WsTestClient::kAuthAckTrue);
}

// ---- Connections ----

TEST_F(RemoteServerTest, SessionEndsAreReportedOnce) {
    // The platform's own wording for end-of-file, as the server logs it after a dropped
    // connection.
    const std::string endOfFile = boost::asio::error::make_error_code(boost::asio::error::eof).message();
    const std::vector<std::pair<bool, std::vector<std::string>>> rows = {
        {false, {}},                                             // close frame
        {true, {"error: WebSocket read failed: " + endOfFile}},  // TCP dropped
    };
    for (const auto& [drop, problems] : rows) {
        SCOPED_TRACE(drop ? "dropped" : "closed");
        {
            // Cleared per row so each row sees only its own connection's events.
            std::lock_guard<std::mutex> lock(eventsMutex_);
            events_.clear();
        }
        WsTestClient client(port_);
        client.Authenticate(kPsk);
        // Cleared after authentication so only the lines about the session's end are compared.
        logs_.Clear();
        if (drop) {
            client.DropConnection();
        } else {
            EXPECT_FALSE(client.Close());
        }
        ASSERT_TRUE(WaitForLog(spdlog::level::info, "WebSocket session closed (0 sessions remaining)"));
        EXPECT_EQ(Problems(), problems);
        // Exactly one open with count 1 and one close with count 0, whether the session was closed
        // or dropped.
        EXPECT_EQ(Events(),
                  (std::vector<std::pair<Event, std::uint64_t>>{{Event::OPENED, 1}, {Event::CLOSED, 0}}));
        EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 0; }));
    }
}

TEST_F(RemoteServerTest, EleventhConnectionIsClosedAtOnce) {
    std::vector<std::unique_ptr<IdleConnection>> held;
    // Fills every slot with a connection that never sends a request; the log text below names the
    // limit as 10.
    for (int i = 0; i < RemoteWebServer::kMaxConcurrentConnections; ++i) {
        held.push_back(std::make_unique<IdleConnection>(port_));
    }
    ASSERT_TRUE(WaitUntil([this] { return server_->activeConnections() == 10; }));

    IdleConnection eleventh(port_);
    EXPECT_TRUE(eleventh.ClosedByServerWithin(1s));
    EXPECT_TRUE(WaitForLog(spdlog::level::warn, "Connection limit (10) reached, rejecting new connection"));
    // Logged exactly once, for the one rejected connection.
    EXPECT_EQ(logs_.Count("Connection limit (10) reached, rejecting new connection"), 1u);

    // A freed slot serves again.
    held.front()->Close();
    ASSERT_TRUE(WaitUntil([this] { return server_->activeConnections() == 9; }));
    EXPECT_EQ(test::HttpRequest(port_, http::verb::get, "/").result_int(), 200u);
}

TEST_F(RemoteServerTest, StopEndsOpenSessionsAndTheAcceptLoop) {
    WsTestClient first(port_), second(port_), locked(port_);
    first.Authenticate(kPsk);
    second.Authenticate(kPsk);
    locked.ReadChallenge();
    // Holds a slot without ever sending anything, so only Stop can end it.
    IdleConnection silent(port_);  // never sends its request
    // Two authenticated sessions, one locked session and the silent connection.
    ASSERT_TRUE(WaitUntil([this] { return server_->activeConnections() == 4; }));

    const auto start = std::chrono::steady_clock::now();
    server_->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);  // far below the 5-second wait
    // Every connection thread, the silent one's too, has ended and let go of the server by then.
    EXPECT_EQ(server_->activeConnections(), 0);
    // Connection threads hold their own references to the server; only the fixture's pointer
    // remaining shows that all of them have let go.
    EXPECT_EQ(server_.use_count(), 1);
    EXPECT_TRUE(silent.ClosedByServerWithin(1s));
    for (WsTestClient* client : {&first, &second, &locked}) EXPECT_TRUE(client->WaitForEnd(kReplyTimeout));
    EXPECT_TRUE(WaitUntil([this] { return runReturned_.load(); }));
    ASSERT_FALSE(Events().empty());
    // The last reported event is a close with nothing left open.
    EXPECT_EQ(Events().back(), std::make_pair(Event::CLOSED, std::uint64_t{0}));
    // The sessions ended because of Stop, not because a time-out ran out.
    for (const std::string& problem : Problems()) EXPECT_EQ(problem.find("Timed out"), std::string::npos);
    // Nothing listens on the port any more, so connecting throws.
    EXPECT_THROW(IdleConnection{port_}, boost::system::system_error);
    // TearDown stops the server a second time, which must be harmless.
}

// The server writes several small messages in a row (authAck, state and types; a state broadcast and
// a types reply). With Nagle's algorithm on, each one after the first waits for the browser's delayed
// acknowledgement, about 40 ms on Linux, so the server's side of every connection must send at once.
TEST_F(RemoteServerTest, ServerSideOfEachConnectionSendsWithoutDelay) {
    WsTestClient client(port_);
    client.Authenticate(kPsk);
    // The server may hold more than one descriptor of a connection; each socket counts once.
    std::set<ino_t> serverSides;
    // The server runs in this process, so its sockets are among this process's descriptors; this
    // is Linux-specific.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in local{}, peer{};
        socklen_t localLength = sizeof(local), peerLength = sizeof(peer);
        // Only the server's side of an accepted connection has this server's port as its local
        // port and also a peer: the listening socket has no peer, the client's sockets have other
        // local ports, and any other descriptor fails getsockname.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != port_ ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;  // not an accepted connection of this server
        }
        // The inode identifies the socket itself, so duplicated descriptors of one connection
        // count once.
        struct stat status {};
        ASSERT_EQ(::fstat(fd, &status), 0);
        serverSides.insert(status.st_ino);
        int noDelay = 0;
        socklen_t length = sizeof(noDelay);
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
        EXPECT_EQ(noDelay, 1);
    }
    // Exactly one client is connected, so exactly one server-side socket must be found.
    EXPECT_EQ(serverSides.size(), 1u);
}

class RemoteServerShortTimeoutsTest : public RemoteServerTest {
protected:
    // Installed through the hook so both shortened time-outs apply before Run accepts anything.
    void ConfigureServer(RemoteWebServer& server) override { server.setTimeoutsForTesting(300ms, 600ms); }
};

TEST_F(RemoteServerShortTimeoutsTest, IdleConnectionsLoseTheirSlot) {
    IdleConnection silent(port_);
    WsTestClient unauthenticated(port_);
    unauthenticated.ReadChallenge();
    WsTestClient authenticated(port_);
    authenticated.Authenticate(kPsk);

    // The silent connection and the one that never answered its challenge are both ended by the
    // server.
    EXPECT_TRUE(silent.ClosedByServerWithin(kReplyTimeout));
    EXPECT_TRUE(unauthenticated.WaitForEnd(kReplyTimeout));
    // Only the authenticated session is left holding a slot.
    EXPECT_TRUE(WaitUntil([this] { return server_->activeConnections() == 1; }));
    // The authentication deadline has passed; the session that met it is still served.
    EXPECT_TRUE(authenticated.PingPong());

    // Both ends are reported as failures of their kind, each once.
    const auto count = [this](const std::string& prefix) {
        const auto problems = Problems();
        return std::count_if(problems.begin(), problems.end(),
                             [&](const std::string& problem) { return problem.rfind(prefix, 0) == 0; });
    };
    EXPECT_EQ(count("error: Connection handling failed: "), 1);
    EXPECT_EQ(count("error: WebSocket read failed: "), 1);
}

// ---- The real program ----

TEST(QdaconfigRemoteControl, BrowserSessionDrivesTheProgramUntilItCloses) {
    // Passed to the program through VIVOZEZAZ_PSK below; the last check makes sure it never shows
    // up in the program's output.
    constexpr char kProgramPsk[] = "e2e-Key-5d1c";
    const unsigned short port = test::FreePort();
    test::TempDir dir;
    // Starts the program with -r and -p; the SDL driver is offscreen, DISPLAY is empty,
    // LOCALAPPDATA points into the temporary folder, and the output is written to out.log.
    test::RunningProgram program({VIVOZEZAZ_QDACONFIG, "-r", "-p", std::to_string(port)},
                                 {{"SDL_VIDEODRIVER", "offscreen"},
                                  {"DISPLAY", ""},
                                  {"LOCALAPPDATA", dir.path().string()},
                                  {"VIVOZEZAZ_PSK", kProgramPsk}},
                                 dir / "out.log");
    // The port refuses connections until the program listens, hence the catch; it polls for up to
    // 20 s and prints the output on failure.
    ASSERT_TRUE(WaitUntil(
        [&] {
            try {
                return test::HttpRequest(port, http::verb::get, "/").result_int() == 200;
            } catch (const std::exception&) {
                return false;
            }
        },
        20s))
        << program.Output();

    // A connection that leaves without authenticating does not end the editor.
    {
        // Connects and leaves without authenticating.
        WsTestClient stranger(port);
        stranger.Close();
    }
    ASSERT_TRUE(WaitUntil(
        [&] {
            return program.OutputContains(
                "All WebSocket connections closed before any session authenticated - keeping the editor "
                "open");
        },
        10s))
        << program.Output();

    {
        WsTestClient client(port);
        // Authenticate returns the decrypted state and types texts sent after the acknowledgement.
        const WsTestClient::Startup startup = client.Authenticate(kProgramPsk);
        const boost::json::object state = boost::json::parse(startup.state).as_object();
        EXPECT_EQ(state.at("type"), "state");
        EXPECT_EQ(state.at("appVersion"), "1.0.2");
        ASSERT_EQ(state.at("monitors").as_array().size(), 1u) << startup.state;
        const boost::json::object& monitor = state.at("monitors").as_array().at(0).as_object();
        std::vector<std::string> monitorKeys;
        for (const auto& member : monitor) monitorKeys.emplace_back(member.key());
        // boost::json::object keeps insertion order, so this checks both which keys a monitor has
        // and the order they are sent in.
        EXPECT_EQ(monitorKeys, (std::vector<std::string>{"id", "x", "y", "width", "height"}));
        EXPECT_GT(monitor.at("width").as_int64(), 0);
        const boost::json::object types = boost::json::parse(startup.types).as_object();
        EXPECT_EQ(types.at("type"), "types");
        EXPECT_EQ(types.at("templates").as_array().at(0).at("name"), "minimal.xml");
        EXPECT_TRUE(client.PingPong());
        // Closing the only authenticated session should make the program quit.
        client.Close();
    }
    // The program must exit with status 0 within 20 s of that close.
    EXPECT_EQ(program.WaitForExit(20s), 0) << program.Output();
    EXPECT_TRUE(program.OutputContains("All WebSocket connections closed in interactive mode - quitting"));
    EXPECT_FALSE(program.OutputContains(kProgramPsk));
}

}  // namespace
}  // namespace vivozezaz

#pragma once

// Loopback clients for the remote-control server: a WebSocket client that speaks the handshake and the
// envelopes the way a browser does, a plain HTTP request, and an idle TCP connection.
//
// The WebSocket client reads on a thread of its own into a queue, so a test can wait for the next
// message with a time-out, or check that nothing arrives, without breaking the connection. Every
// operation on the stream runs on that thread; the caller's thread only posts work and waits.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "support/client_crypto.h"

namespace vivozezaz::test {

namespace ws_client_detail {
namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
}  // namespace ws_client_detail

// Long enough for any reply on a loaded machine; only a fault lets it run out.
inline constexpr std::chrono::milliseconds kReplyTimeout{5000};
// How long a client listens before concluding that no message is coming.
inline constexpr std::chrono::milliseconds kSilenceTimeout{300};

inline std::string LoopbackHost(unsigned short port) { return "127.0.0.1:" + std::to_string(port); }

// Sends one HTTP request on a fresh connection and reads the response.
inline boost::beast::http::response<boost::beast::http::string_body> HttpRequest(
    unsigned short port, boost::beast::http::verb method, const std::string& target, unsigned version = 11) {
    using namespace ws_client_detail;
    net::io_context ioc;
    tcp::socket socket(ioc);
    socket.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> request(method, target, version);
    request.set(http::field::host, LoopbackHost(port));
    request.prepare_payload();
    http::write(socket, request);
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    http::read(socket, buffer, response);
    return response;
}

// The HTTP status of a WebSocket upgrade request: 101 when the server switched protocols.
inline unsigned UpgradeStatus(unsigned short port, const std::optional<std::string>& origin) {
    using namespace ws_client_detail;
    net::io_context ioc;
    websocket::stream<tcp::socket> ws(ioc);
    ws.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    if (origin) {
        ws.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& request) { request.set(http::field::origin, *origin); }));
    }
    websocket::response_type response;
    boost::system::error_code ec;
    ws.handshake(response, LoopbackHost(port), "/", ec);
    return response.result_int();
}

// A TCP connection that sends nothing.
class IdleConnection {
public:
    explicit IdleConnection(unsigned short port) {
        using namespace ws_client_detail;
        socket_.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    }

    // True when the server closes the connection within `timeout`.
    bool ClosedByServerWithin(std::chrono::milliseconds timeout) {
        pollfd entry{socket_.native_handle(), POLLIN, 0};
        if (::poll(&entry, 1, static_cast<int>(timeout.count())) <= 0) return false;
        char byte = 0;
        return ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK) <= 0;
    }
    void Close() {
        boost::system::error_code ec;
        socket_.close(ec);
    }

private:
    boost::asio::io_context ioc_;
    boost::asio::ip::tcp::socket socket_{ioc_};
};

// One browser-like WebSocket session.
class WsTestClient {
public:
    struct Message {
        std::string text;
        std::chrono::steady_clock::time_point arrived;
    };

    // Connects and completes the upgrade; throws when the server refuses it.
    explicit WsTestClient(unsigned short port, const std::optional<std::string>& origin = std::nullopt) {
        using namespace ws_client_detail;
        ws_.next_layer().connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
        // Browsers send small messages at once, without waiting to fill a segment.
        ws_.next_layer().set_option(tcp::no_delay(true));
        if (origin) {
            ws_.set_option(websocket::stream_base::decorator(
                [origin](websocket::request_type& request) { request.set(http::field::origin, *origin); }));
        }
        ws_.control_callback([this](websocket::frame_type kind, boost::beast::string_view) {
            if (kind == websocket::frame_type::pong) ++pongs_;
        });
        ws_.handshake(LoopbackHost(port), "/");
        ws_.text(true);
        StartRead();
        thread_ = std::thread([this] { ioc_.run(); });
    }

    // A session still open is closed as a browser tab closes it, with a close frame.
    ~WsTestClient() {
        if (!WaitForEnd(std::chrono::milliseconds(0))) Close(std::chrono::seconds(1));
        Post([this] {
            boost::system::error_code ec;
            ws_.next_layer().close(ec);
        });
        work_.reset();
        thread_.join();
    }
    WsTestClient(const WsTestClient&) = delete;
    WsTestClient& operator=(const WsTestClient&) = delete;

    // The next message, or nothing when none arrives in time or the connection has ended.
    std::optional<Message> ReadMessage(std::chrono::milliseconds timeout = kReplyTimeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        received_.wait_for(lock, timeout, [this] { return !messages_.empty() || ended_; });
        if (messages_.empty()) return std::nullopt;
        Message message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }
    std::optional<std::string> Read(std::chrono::milliseconds timeout = kReplyTimeout) {
        auto message = ReadMessage(timeout);
        if (!message) return std::nullopt;
        return std::move(message->text);
    }
    // The next message; throws when none comes.
    std::string Next() {
        std::optional<std::string> text = Read();
        if (!text) throw std::runtime_error("no message arrived");
        return *text;
    }
    // True when no message arrives within `timeout`.
    bool ReceivesNothing(std::chrono::milliseconds timeout = kSilenceTimeout) { return !Read(timeout); }

    void Send(const std::string& text) {
        auto payload = std::make_shared<std::string>(text);
        std::promise<boost::system::error_code> done;
        Post([&, payload] {
            ws_.async_write(boost::asio::buffer(*payload),
                            [&, payload](boost::system::error_code ec, std::size_t) { done.set_value(ec); });
        });
        if (const auto ec = done.get_future().get()) throw boost::system::system_error(ec);
    }

    // Writes `bytes` on the connection as they are, outside the client's own framing.
    void WriteRaw(const std::string& bytes) {
        auto payload = std::make_shared<std::string>(bytes);
        std::promise<boost::system::error_code> done;
        Post([&, payload] {
            boost::asio::async_write(
                ws_.next_layer(), boost::asio::buffer(*payload),
                [&, payload](boost::system::error_code ec, std::size_t) { done.set_value(ec); });
        });
        if (const auto ec = done.get_future().get()) throw boost::system::system_error(ec);
    }
    // Sends a WebSocket ping control frame (not an API message); the server's reader answers it.
    void SendControlPing() {
        std::promise<boost::system::error_code> done;
        Post([&] { ws_.async_ping({}, [&](boost::system::error_code ec) { done.set_value(ec); }); });
        if (const auto ec = done.get_future().get()) throw boost::system::system_error(ec);
    }
    // Pong control frames received so far.
    int pongsReceived() const { return pongs_.load(); }

    // Ends the session with a close frame and waits for the server's answer; the error of the closing
    // handshake, if any (timed_out when the server did not answer in time).
    boost::system::error_code Close(std::chrono::milliseconds timeout = kReplyTimeout) {
        auto done = std::make_shared<std::promise<boost::system::error_code>>();
        std::future<boost::system::error_code> result = done->get_future();
        Post([this, done] {
            ws_.async_close(boost::beast::websocket::close_code::normal,
                            [done](boost::system::error_code ec) { done->set_value(ec); });
        });
        if (result.wait_for(timeout) != std::future_status::ready) return boost::asio::error::timed_out;
        WaitForEnd(timeout);
        return result.get();
    }
    // Drops the TCP connection without a close frame.
    void DropConnection() {
        Post([this] {
            boost::system::error_code ec;
            ws_.next_layer().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
            ws_.next_layer().close(ec);
        });
        WaitForEnd(kReplyTimeout);
    }
    // True when the connection has ended (by either side) within `timeout`.
    bool WaitForEnd(std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> lock(mutex_);
        return received_.wait_for(lock, timeout, [this] { return ended_; });
    }

    // ---- Handshake ----

    // Reads the challenge message, checking its exact form.
    std::string ReadChallenge() {
        const std::string text = Next();
        constexpr std::string_view kHead = R"({"type":"challenge","challenge":")";
        constexpr std::string_view kTail = R"("})";
        constexpr std::size_t kDigits = 64;
        const std::string_view view(text);
        if (view.size() != kHead.size() + kDigits + kTail.size() || !view.starts_with(kHead) ||
            !view.ends_with(kTail) || !IsLowercaseHex(view.substr(kHead.size(), kDigits))) {
            throw std::runtime_error("not a challenge: " + text);
        }
        return text.substr(kHead.size(), kDigits);
    }
    void SendChallengeResponse(const std::string& challenge, const std::string& response) {
        Send(R"({"type":"challengeResponse","challenge":")" + challenge + R"(","response":")" + response +
             R"("})");
    }
    // Answers `challenge` as a client knowing `psk` would; returns the server's next message (its
    // authAck) and, on success, keeps the session key.
    std::string Answer(const std::string& psk, const std::string& challenge) {
        const std::string response = ChallengeAnswer(psk, challenge);
        SendChallengeResponse(challenge, response);
        std::string reply = Next();
        if (reply == kAuthAckTrue) sessionKey_ = DeriveSessionKey(psk, challenge, response);
        return reply;
    }

    struct Startup {
        std::string state;
        std::string types;
    };
    // The whole handshake; returns the decrypted start-up messages. Throws unless it succeeds.
    Startup Authenticate(const std::string& psk) {
        const std::string ack = Answer(psk, ReadChallenge());
        if (ack != kAuthAckTrue) throw std::runtime_error("authentication refused: " + ack);
        Startup startup;
        startup.state = ReadEncrypted();
        startup.types = ReadEncrypted();
        return startup;
    }

    static constexpr const char* kAuthAckTrue = R"({"type":"authAck","authenticated":true})";
    static constexpr const char* kAuthAckFalse = R"({"type":"authAck","authenticated":false})";

    // ---- Envelopes ----

    const std::string& sessionKey() const { return sessionKey_; }
    void SendEncrypted(const std::string& plaintext) {
        Send(EncryptedMessageText(SealEnvelope(sessionKey_, plaintext)));
    }
    // The plaintext of an encrypted message's envelope; throws when the outer message is not exactly an
    // encrypted message or the envelope does not open with this session's key.
    std::string OpenEncrypted(const std::string& outer) const {
        boost::system::error_code ec;
        const boost::json::value parsed = boost::json::parse(outer, ec);
        const auto* object = ec ? nullptr : parsed.if_object();
        const auto* envelope =
            object != nullptr && object->contains("envelope") ? object->at("envelope").if_string() : nullptr;
        if (envelope == nullptr) throw std::runtime_error("not an encrypted message: " + outer);
        const std::string envelopeText(*envelope);
        if (outer != EncryptedMessageText(envelopeText)) {
            throw std::runtime_error("encrypted message not in its exact form: " + outer);
        }
        return OpenEnvelope(sessionKey_, envelopeText);
    }
    std::string ReadEncrypted() { return OpenEncrypted(Next()); }
    // Sends an encrypted ping and expects the encrypted pong as the very next message, which also proves
    // that nothing else was sent before it.
    bool PingPong() {
        SendEncrypted(R"({"type":"ping"})");
        return ReadEncrypted() == R"({"type":"pong"})";
    }

private:
    template <typename Work>
    void Post(Work work) {
        boost::asio::post(ioc_, std::move(work));
    }

    void StartRead() {
        ws_.async_read(buffer_, [this](boost::system::error_code ec, std::size_t) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (ec) {
                    ended_ = true;
                } else {
                    messages_.push_back(
                        {boost::beast::buffers_to_string(buffer_.data()), std::chrono::steady_clock::now()});
                    buffer_.consume(buffer_.size());
                }
            }
            received_.notify_all();
            if (!ec) StartRead();
        });
    }

    boost::asio::io_context ioc_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{ioc_.get_executor()};
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_{ioc_};
    boost::beast::flat_buffer buffer_;
    std::thread thread_;

    mutable std::mutex mutex_;
    std::condition_variable received_;
    std::deque<Message> messages_;
    bool ended_ = false;

    std::string sessionKey_;
    std::atomic<int> pongs_{0};
};

}  // namespace vivozezaz::test

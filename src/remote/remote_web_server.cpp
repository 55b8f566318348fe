/*
 * Serves the embedded remote-control page over HTTP and hands same-origin WebSocket upgrades to
 * the API handler, one thread per accepted connection. Run's accept loop caps concurrent
 * connections, keeps count in a shared counter that each connection thread updates as it ends, and
 * joins finished threads on later turns. Each connection reads one request under a watchdog
 * deadline. It then either answers and shuts its sending side, or runs a WebSocket read loop that
 * must authenticate before a second deadline. Stop wakes the accept loop, closes sessions, expires
 * deadlines and waits for connection threads, which Run then joins.
 */
#include "remote/remote_web_server.h"

#include <sys/socket.h>

#include <spdlog/spdlog.h>
#include <boost/asio/socket_base.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <thread>

#include "embedded/web_page.h"
#include "remote/websocket_session_channel.h"

namespace vivozezaz {

namespace net = boost::asio;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

namespace {

constexpr const char* kServerName = "QDA-Remote-WebServer";
constexpr const char* kPlainText = "text/plain; charset=utf-8";
// Tokens in the embedded page that BuildPage replaces with the listening port and with the page
// key.
constexpr const char* kPortPlaceholder = "__WS_PORT__";
constexpr const char* kKeyPlaceholder = "__PAGE_KEY__";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Replaces every occurrence of `token` in `text` by `value`.
void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
    // The search resumes just past the inserted value, so a value that contains the token is not
    // replaced again. For example, replacing the port token with "8080" continues four characters
    // after the match.
    for (std::size_t pos = text.find(token); pos != std::string::npos;
         pos = text.find(token, pos + value.size())) {
        text.replace(pos, token.size(), value);
    }
}

// The key goes into an attribute value in double quotes; these characters would end or alter it.
std::string EscapeAttribute(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Runs a step of the acceptor set-up and turns its failure into the error that names the step.
void Check(const boost::system::error_code& ec, const char* step) {
    // Each step name ends with ": ", so the message reads, for example, "Acceptor bind failed: "
    // followed by the system's error text.
    if (ec) throw std::runtime_error(std::string(step) + ec.message());
}

}  // namespace

bool IsLoopbackPeer(const net::ip::address& address) {
    if (address.is_v4()) return address.to_v4().is_loopback();
    const net::ip::address_v6 v6 = address.to_v6();
    if (v6.is_v4_mapped()) return net::ip::make_address_v4(net::ip::v4_mapped, v6).is_loopback();
    return v6.is_loopback();
}

bool IsSameOriginUpgrade(const std::string& origin, const std::string& host) {
    if (origin.empty()) return true;
    const std::size_t scheme = origin.find("://");
    if (scheme == std::string::npos) return false;
    return Lower(origin.substr(scheme + 3)) == Lower(host);
}

RemoteWebServer::RemoteWebServer(net::io_context& ioc, net::ip::address address, unsigned short port,
                                 std::shared_ptr<WebSocketApiHandler> handler)
    : ioContext_(ioc), acceptor_(ioc), apiHandler_(std::move(handler)), port_(port) {
    const tcp::endpoint endpoint(address, port);
    boost::system::error_code ec;
    acceptor_.open(endpoint.protocol(), ec);
    Check(ec, "Acceptor open failed: ");
    // reuse_address lets the port be bound again while connections from an earlier run still
    // linger in TIME_WAIT.
    acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    Check(ec, "Acceptor set_option failed: ");
    acceptor_.bind(endpoint, ec);
    Check(ec, "Acceptor bind failed: ");
    acceptor_.listen(net::socket_base::max_listen_connections, ec);
    Check(ec, "Acceptor listen failed: ");
    // The port is read back from the bound socket, so a requested port 0 becomes the port the
    // system picked. This is the value BuildPage writes into the page.
    port_ = acceptor_.local_endpoint(ec).port();
}

void RemoteWebServer::setTimeoutsForTesting(std::chrono::milliseconds requestRead,
                                            std::chrono::milliseconds authentication) {
    requestReadTimeout_ = requestRead;
    authenticationTimeout_ = authentication;
}

void RemoteWebServer::Run() {
    for (;;) {
        tcp::socket socket(ioContext_);
        boost::system::error_code ec;
        acceptor_.accept(socket, ec);
        // Checked right after accept returns, so the wake-up caused by Stop shutting the acceptor
        // ends the loop instead of being logged as a failed accept.
        if (stopping_) break;
        // Threads that reported their end since the last accept are joined here, so
        // connectionThreads_ holds only threads that are running or have just ended.
        JoinFinishedConnectionThreads();
        if (ec) {
            spdlog::error("Accept failed: {}", ec.message());
            continue;
        }
        // Over the limit, the connection is closed without any response.
        if (activeConnections() >= kMaxConcurrentConnections) {
            spdlog::warn("Connection limit ({}) reached, rejecting new connection",
                         kMaxConcurrentConnections);
            socket.close(ec);
            continue;
        }
        // Replies often go out as several messages in a row (authAck, state, types); without this each
        // later one would wait for the client's delayed acknowledgement.
        socket.set_option(tcp::no_delay(true), ec);
        {
            // Counted before the thread starts, so the limit check on the next accept already
            // includes this connection.
            std::lock_guard<std::mutex> lock(connections_->mutex);
            ++connections_->value;
        }
        std::thread thread(
            [self = shared_from_this(), count = connections_, socket = std::move(socket)]() mutable {
                self->HandleConnection(std::move(socket));
                // The server is let go of before the end is reported, so that once Stop has seen every
                // thread end, nothing here can still hold it (or the I/O context it refers to).
                self.reset();
                {
                    std::lock_guard<std::mutex> lock(count->mutex);
                    --count->value;
                    count->finished.push_back(std::this_thread::get_id());
                }
                count->ended.notify_all();
            });
        // Only Run calls JoinFinishedConnectionThreads, so this entry is always in the map before
        // its id is looked up, even if the thread ended right away.
        const std::thread::id id = thread.get_id();
        connectionThreads_.emplace(id, std::move(thread));
    }
    // Stop is ending the connections meanwhile. Each thread is joined, so that nothing it set up for
    // itself (the crypto library's per-thread state, for one) is still being torn down when the
    // program ends.
    if (!WaitForConnectionThreads(2 * kSessionCloseTimeout)) {
        spdlog::warn("Leaving {} connection thread(s) behind", activeConnections());
    }
    JoinFinishedConnectionThreads();
    // Threads still running after the wait are detached, not joined, so Run can return.
    for (auto& entry : connectionThreads_) entry.second.detach();
    connectionThreads_.clear();
}

void RemoteWebServer::JoinFinishedConnectionThreads() {
    std::vector<std::thread::id> finished;
    {
        std::lock_guard<std::mutex> lock(connections_->mutex);
        // The list is swapped out under the lock and joined outside it, because an ending thread
        // takes this same mutex to report itself.
        finished.swap(connections_->finished);
    }
    for (const std::thread::id& id : finished) {
        const auto it = connectionThreads_.find(id);
        if (it == connectionThreads_.end()) continue;
        it->second.join();
        connectionThreads_.erase(it);
    }
}

int RemoteWebServer::activeConnections() const {
    std::lock_guard<std::mutex> lock(connections_->mutex);
    return connections_->value;
}

bool RemoteWebServer::WaitForConnectionThreads(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(connections_->mutex);
    return connections_->ended.wait_for(lock, timeout, [this] { return connections_->value == 0; });
}

void RemoteWebServer::Stop() {
    // stopping_ is set before the acceptor is shut down, so the accept that the shutdown wakes
    // sees it and leaves the loop.
    stopping_ = true;
    // Shutting the listening socket down wakes the accept loop, which then returns; the socket itself is
    // closed when the server goes, so that it is never closed under a thread still accepting on it.
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    if (apiHandler_) {
        // Shutting every channel down makes each session's read fail. Its thread then reports the
        // session closed, which empties the table that WaitForAllSessionsClosed watches.
        apiHandler_->CloseAllSessions();
        if (!apiHandler_->WaitForAllSessionsClosed(kSessionCloseTimeout)) {
            spdlog::warn("Timed out waiting for WebSocket sessions to close");
        }
    }
    // Connections still waiting for their request or their authentication would otherwise hold their
    // threads until the deadline.
    watchdog_.ExpireAll();
    if (!WaitForConnectionThreads(kSessionCloseTimeout)) {
        spdlog::warn("Timed out waiting for {} connection(s) to end", activeConnections());
    }
}

RemoteWebServer::Request RemoteWebServer::ReadRequest(tcp::socket& socket) {
    // A client that does not send its whole request in time loses the connection, so idle clients
    // cannot hold the connection slots.
    WatchdogGuard deadline(watchdog_, socket.native_handle(),
                           ConnectionWatchdog::Clock::now() + requestReadTimeout_);
    boost::beast::flat_buffer buffer;
    Request request;
    // http::read throws on any failure, including the one caused when the watchdog shuts the
    // socket down, and HandleConnection logs it. The guard disarms on return or on throw, before
    // the socket can be closed.
    http::read(socket, buffer, request);
    return request;
}

void RemoteWebServer::HandleConnection(tcp::socket socket) {
    try {
        Request request = ReadRequest(socket);
        if (websocket::is_upgrade(request)) {
            HandleWebSocketSession(std::move(socket), request);
        } else {
            HandleHttpRequest(std::move(socket), request);
        }
    } catch (const std::exception& e) {
        // Any failure ends only this connection, and the socket closes as the handler that owns it
        // unwinds.
        spdlog::error("Connection handling failed: {}", e.what());
    }
}

void RemoteWebServer::HandleHttpRequest(tcp::socket socket, Request& request) {
    const std::string target(request.target());
    spdlog::info("Received HTTP request for target: {}", target);

    http::response<http::string_body> response;
    response.version(request.version());
    response.set(http::field::server, kServerName);
    // Each connection carries one request: keep-alive is off, and the sending side is shut down
    // after the response is written.
    response.keep_alive(false);
    if (target == "/" || target == "/index.html" || target == "/remote-control.html") {
        boost::system::error_code ec;
        const tcp::endpoint peer = socket.remote_endpoint(ec);
        // A loopback peer gets the page with the local page key filled in. Any other peer, or one
        // whose address cannot be read, gets an empty key.
        std::string page = ec ? LoadHtmlPage() : LoadHtmlPageFor(peer.address());
        // An empty page only happens when no page is embedded, and that is answered with 500.
        if (!page.empty()) {
            response.result(http::status::ok);
            response.set(http::field::content_type, ResolveContentType(target));
            response.body() = std::move(page);
        } else {
            response.result(http::status::internal_server_error);
            response.set(http::field::content_type, kPlainText);
            response.body() = "Failed to load remote-control.html";
        }
    } else {
        response.result(http::status::not_found);
        response.set(http::field::content_type, kPlainText);
        response.body() = "404 - Not Found";
    }
    response.prepare_payload();
    http::write(socket, response);
    boost::system::error_code ec;
    // The send shutdown marks the end of the response. Its error is ignored because the connection
    // ends either way.
    socket.shutdown(tcp::socket::shutdown_send, ec);
}

void RemoteWebServer::HandleWebSocketSession(tcp::socket socket, Request& request) {
    const std::string origin(request[http::field::origin]);
    if (!IsSameOriginUpgrade(origin, std::string(request[http::field::host]))) {
        // A page from another site must not drive the editor through the user's browser.
        spdlog::warn("Refused WebSocket upgrade from origin {}", origin);
        http::response<http::string_body> response(http::status::forbidden, request.version());
        response.set(http::field::server, kServerName);
        response.set(http::field::content_type, kPlainText);
        response.keep_alive(false);
        response.body() = "403 - Forbidden";
        response.prepare_payload();
        http::write(socket, response);
        // Nothing is upgraded after the 403, and the socket closes when this function returns.
        return;
    }

    auto channel = std::make_shared<WebSocketSessionChannel>(std::move(socket), kMaxIncomingMessageSize);
    channel->Accept(request);
    // The key is the channel's address. It is unique while the channel lives, and the channel is
    // kept alive here and in the handler's table.
    const WebSocketApiHandler::SessionKey session = channel.get();
    if (apiHandler_) apiHandler_->OnSessionOpened(session, channel);

    // The session closes by itself unless it authenticates in time.
    WatchdogGuard authenticationDeadline(watchdog_, channel->shutdownHandle(),
                                         ConnectionWatchdog::Clock::now() + authenticationTimeout_);
    // Its destructor reports the close on every way out of this function, including exceptions
    // from ReadMessage or HandleIncomingText. Because it is declared last, it runs first, before
    // the deadline is disarmed and before the channel is released.
    struct CloseReport {
        RemoteWebServer* server;
        WebSocketApiHandler::SessionKey session;
        ~CloseReport() {
            if (server->apiHandler_) server->apiHandler_->OnSessionClosed(session);
        }
    } closeReport{this, session};

    boost::beast::flat_buffer buffer;
    for (;;) {
        boost::system::error_code ec;
        channel->ReadMessage(buffer, ec);
        // A clean close from the peer ends the loop without logging an error.
        if (ec == websocket::error::closed) break;
        if (ec) {
            // If the deadline was still armed but Release finds it has already fired, the read
            // failed because of the watchdog's shutdown, so the time-out is logged before the read
            // error.
            if (authenticationDeadline.armed() && !authenticationDeadline.Release()) {
                spdlog::warn(
                    "Closed WebSocket session that did not authenticate within {} seconds",
                    std::chrono::duration_cast<std::chrono::seconds>(authenticationTimeout_).count());
            }
            spdlog::error("WebSocket read failed: {}", ec.message());
            break;
        }
        const std::string text = boost::beast::buffers_to_string(buffer.data());
        // The buffer is emptied so the next message does not include this one's bytes.
        buffer.consume(buffer.size());
        if (apiHandler_) {
            apiHandler_->HandleIncomingText(session, text);
            // Checked after each message, so the deadline stops only once a message has completed
            // authentication. A session that sends other messages first still closes when the time
            // runs out.
            if (authenticationDeadline.armed() && apiHandler_->IsSessionAuthenticated(session)) {
                authenticationDeadline.Release();
            }
        }
    }
}

std::string RemoteWebServer::LoadHtmlPage() const { return BuildPage(""); }

std::string RemoteWebServer::LoadHtmlPageFor(const net::ip::address& peer) const {
    return BuildPage(IsLoopbackPeer(peer) ? localPageKey_ : "");
}

std::string RemoteWebServer::BuildPage(const std::string& key) const {
    // With no embedded page this returns an empty string, which HandleHttpRequest answers with
    // 500.
    if (kRemoteControlHtmlSize == 0) return {};
    std::string page(reinterpret_cast<const char*>(kRemoteControlHtml), kRemoteControlHtmlSize);
    ReplaceAll(page, kPortPlaceholder, std::to_string(port_));
    // The key is escaped for the quoted attribute. The port is digits only and needs no escaping.
    ReplaceAll(page, kKeyPlaceholder, EscapeAttribute(key));
    return page;
}

std::string RemoteWebServer::ResolveContentType(const std::string& target) const {
    // HandleHttpRequest only passes "/", "/index.html" and "/remote-control.html" here, and each
    // of them resolves to text/html.
    if ((target.size() > 4 && EndsWith(target, ".html")) || target == "/") return "text/html; charset=utf-8";
    if (target.size() > 2 && EndsWith(target, ".js")) return "application/javascript; charset=utf-8";
    if (target.size() >= 4 && EndsWith(target, ".css")) return "text/css; charset=utf-8";
    return kPlainText;
}

}  // namespace vivozezaz

#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "remote/connection_watchdog.h"
#include "remote/websocket_api_handler.h"

namespace vivozezaz {

// The HTTP and WebSocket server of the remote-control page: a blocking accept loop on one thread, and
// one thread per accepted connection that serves exactly one HTTP request or one WebSocket session.
class RemoteWebServer : public std::enable_shared_from_this<RemoteWebServer> {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // At most this many connections are served at the same time.
    static constexpr int kMaxConcurrentConnections = 10;
    // Time a client has to send its complete HTTP request.
    static constexpr std::chrono::seconds kRequestReadTimeout{10};
    // Time a WebSocket session has to authenticate; the lifetime of its challenge.
    static constexpr std::chrono::seconds kAuthenticationTimeout{31};
    // Time sessions get to close at shutdown, and then again the connection threads to end.
    static constexpr std::chrono::seconds kSessionCloseTimeout{5};
    // Largest message a browser may send. Commands are a few hundred bytes; a longer message ends the
    // session (close code 1009) before its bytes are buffered.
    static constexpr std::size_t kMaxIncomingMessageSize = std::size_t{1} << 20;

    // Opens, binds and starts listening; throws std::runtime_error naming the step that failed.
    RemoteWebServer(boost::asio::io_context& ioc, boost::asio::ip::address address, unsigned short port,
                    std::shared_ptr<WebSocketApiHandler> handler);

    // Accepts connections until Stop is called from another thread, then joins every connection thread
    // (waiting up to twice kSessionCloseTimeout for them to end).
    void Run();
    // Closes the listening socket and all sessions, ends connections still reading a request or waiting
    // to authenticate, and waits (up to kSessionCloseTimeout each) until the sessions have closed and
    // every connection thread has let go of the server.
    void Stop();

    // The embedded page with its port filled in and no key; empty when the page is empty.
    std::string LoadHtmlPage() const;
    // The page as served to `peer`: with the local page key filled in when one is set and the peer is
    // this machine, so that the browser the editor opens connects at once; otherwise as LoadHtmlPage.
    std::string LoadHtmlPageFor(const boost::asio::ip::address& peer) const;
    std::string ResolveContentType(const std::string& target) const;

    // The port actually listened on (the one asked for, or the one the system chose for port 0).
    unsigned short port() const { return port_; }
    int activeConnections() const;

    // The key filled into pages requested from a loopback address. Set it only while the built-in default
    // key is in force: a key the user chose is never written into a page. Empty (the default) fills no
    // key into any page. Set before Run.
    void setLocalPageKey(std::string key) { localPageKey_ = std::move(key); }

    // Shorter time-outs, for tests.
    void setTimeoutsForTesting(std::chrono::milliseconds requestRead,
                               std::chrono::milliseconds authentication);

private:
    void HandleConnection(boost::asio::ip::tcp::socket socket);
    void HandleHttpRequest(boost::asio::ip::tcp::socket socket, Request& request);
    void HandleWebSocketSession(boost::asio::ip::tcp::socket socket, Request& request);
    Request ReadRequest(boost::asio::ip::tcp::socket& socket);
    // The embedded page with the port and `key` (empty: none) filled in.
    std::string BuildPage(const std::string& key) const;
    // True when every connection thread has ended within `timeout`.
    bool WaitForConnectionThreads(std::chrono::milliseconds timeout);
    // Joins the connection threads that have reported their end. Only the accept loop calls this.
    void JoinFinishedConnectionThreads();

    // The number of connection threads. Shared with them, so that a thread reports its end only after it
    // has let go of the server.
    struct ConnectionCount {
        std::mutex mutex;
        std::condition_variable ended;
        int value = 0;
        std::vector<std::thread::id> finished;  // ended, not yet joined
    };

    boost::asio::io_context& ioContext_;
    boost::asio::ip::tcp::acceptor acceptor_;
    std::atomic<bool> stopping_{false};
    std::shared_ptr<ConnectionCount> connections_ = std::make_shared<ConnectionCount>();
    // Every connection thread not yet joined; only the accept loop touches this.
    std::map<std::thread::id, std::thread> connectionThreads_;
    std::shared_ptr<WebSocketApiHandler> apiHandler_;
    unsigned short port_;
    std::string localPageKey_;
    std::chrono::milliseconds requestReadTimeout_{kRequestReadTimeout};
    std::chrono::milliseconds authenticationTimeout_{kAuthenticationTimeout};
    ConnectionWatchdog watchdog_;
};

// True when a WebSocket upgrade may be accepted: without an Origin header, or when the Origin's host
// and port are those of the Host header the request was sent to (compared without regard to case).
bool IsSameOriginUpgrade(const std::string& origin, const std::string& host);

// True for addresses of this machine's loopback interface: 127.0.0.0/8, ::1 and 127.x.y.z written as an
// IPv4-mapped IPv6 address.
bool IsLoopbackPeer(const boost::asio::ip::address& address);

}  // namespace vivozezaz

#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/system/error_code.hpp>

#include <cstddef>
#include <mutex>
#include <string>

#include "remote/lock_releasing_socket.h"
#include "remote/session_channel.h"

namespace vivozezaz {

// One WebSocket session over TCP, as the server's connection thread reads it and the handler writes to
// it from any thread. All use of the stream is serialised by one mutex, which a read lets go of while
// it waits for the network.
class WebSocketSessionChannel : public SessionChannel {
public:
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // Takes over the connection; messages longer than `maxMessageSize` end the session (close code 1009).
    // Throws boost::system::system_error when no descriptor is left for the duplicate.
    WebSocketSessionChannel(boost::asio::ip::tcp::socket socket, std::size_t maxMessageSize);
    ~WebSocketSessionChannel() override;
    WebSocketSessionChannel(const WebSocketSessionChannel&) = delete;
    WebSocketSessionChannel& operator=(const WebSocketSessionChannel&) = delete;

    // Answers the upgrade request; throws boost::system::system_error when the handshake fails. Called
    // before the channel is handed to anyone else.
    void Accept(const Request& request);
    // Reads the next complete message into `buffer`. Only the connection's own thread reads.
    void ReadMessage(boost::beast::flat_buffer& buffer, boost::system::error_code& ec);

    bool WriteText(const std::string& text, std::string& error) override;
    // A socket-level shutdown in both directions, no close frame: a read waiting on the session fails
    // at once, and so does a write stuck on a peer that reads nothing.
    void ShutDown() override;

    // A descriptor of the connection that stays open as long as the channel, so that shutting it down
    // (here or in a watchdog) can never hit a descriptor the system has since given to another file.
    int shutdownHandle() const { return shutdownHandle_; }

private:
    int shutdownHandle_;  // first: it is duplicated from the socket before the stream takes the socket
    std::mutex streamMutex_;
    boost::beast::websocket::stream<LockReleasingSocket> stream_;
};

}  // namespace vivozezaz

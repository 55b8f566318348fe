#pragma once

#include <sys/socket.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <memory>
#include <string>
#include <utility>

#include "remote/session_channel.h"

namespace vivozezaz {

using WebSocketStream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

// A session channel on a WebSocket stream over TCP. Keeps the stream alive while the handler may still
// write to it.
class WebSocketSessionChannel : public SessionChannel {
public:
    explicit WebSocketSessionChannel(std::shared_ptr<WebSocketStream> stream) : stream_(std::move(stream)) {}

    bool WriteText(const std::string& text, std::string& error) override {
        boost::system::error_code ec;
        stream_->text(true);
        stream_->write(boost::asio::buffer(text), ec);
        if (ec) error = ec.message();
        return !ec;
    }

    // A socket-level shutdown in both directions, no close frame: the session's blocking read fails at
    // once and its thread ends the session.
    void ShutDown() override {
        auto& socket = stream_->next_layer();
        if (socket.is_open()) ::shutdown(socket.native_handle(), SHUT_RDWR);
    }

private:
    std::shared_ptr<WebSocketStream> stream_;
};

}  // namespace vivozezaz

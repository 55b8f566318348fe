#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>

#include <cstddef>
#include <mutex>
#include <utility>

namespace vivozezaz {

// The TCP socket under a server-side WebSocket stream that one thread reads while others write to it.
// A WebSocket stream must never be used by two threads at once (a read also writes: it answers pings
// and close frames), so every use of the stream happens under one mutex. A read that has to wait for
// bytes from the network lets that mutex go while it waits and takes it back before it touches
// anything, so writers are never held up by a peer that sends nothing, or half a frame.
class LockReleasingSocket {
public:
    using next_layer_type = boost::asio::ip::tcp::socket;
    using executor_type = next_layer_type::executor_type;

    explicit LockReleasingSocket(next_layer_type socket) : socket_(std::move(socket)) {}

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    next_layer_type& next_layer() noexcept { return socket_; }
    const next_layer_type& next_layer() const noexcept { return socket_; }

    // The reading thread's hold on the stream's mutex, released while a read waits; null outside reads.
    void setReaderLock(std::unique_lock<std::mutex>* lock) { readerLock_ = lock; }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers, boost::system::error_code& ec) {
        if (readerLock_ != nullptr && boost::asio::buffer_size(buffers) != 0) {
            readerLock_->unlock();
            socket_.wait(next_layer_type::wait_read, ec);
            readerLock_->lock();
            if (ec) return 0;
        }
        return socket_.read_some(buffers, ec);
    }

    template <class MutableBufferSequence>
    std::size_t read_some(const MutableBufferSequence& buffers) {
        boost::system::error_code ec;
        const std::size_t bytes = read_some(buffers, ec);
        if (ec) throw boost::system::system_error(ec);
        return bytes;
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers, boost::system::error_code& ec) {
        return socket_.write_some(buffers, ec);
    }

    template <class ConstBufferSequence>
    std::size_t write_some(const ConstBufferSequence& buffers) {
        return socket_.write_some(buffers);
    }

    // The WebSocket closing handshake ends the TCP connection as it would on a plain socket.
    friend void teardown(boost::beast::role_type role, LockReleasingSocket& socket,
                         boost::system::error_code& ec) {
        boost::beast::websocket::teardown(role, socket.socket_, ec);
    }

private:
    next_layer_type socket_;
    std::unique_lock<std::mutex>* readerLock_ = nullptr;
};

}  // namespace vivozezaz

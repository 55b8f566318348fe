/*
 * Wraps one accepted TCP connection in a WebSocket stream for a session. A close-on-exec duplicate
 * of the socket is kept beside the stream so ShutDown can act on it without the stream. Every
 * stream operation takes streamMutex_. A read hands its held lock to the socket layer so writes
 * can go ahead while it waits. Accept must finish before any read or write.
 */
#include "remote/websocket_session_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/buffer.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <utility>

namespace vivozezaz {
namespace {

// Close-on-exec, so that programs the editor starts never inherit the connection.
int DuplicateHandle(int handle) {
    // F_DUPFD_CLOEXEC sets close-on-exec in the same call, so a program started from another
    // thread can never inherit the duplicate unflagged.
    const int duplicate = ::fcntl(handle, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        throw boost::system::system_error(errno, boost::system::system_category(), "Duplicating the socket");
    }
    return duplicate;
}

}  // namespace

WebSocketSessionChannel::WebSocketSessionChannel(boost::asio::ip::tcp::socket socket,
                                                 std::size_t maxMessageSize)
    : shutdownHandle_(DuplicateHandle(socket.native_handle())),
      stream_(LockReleasingSocket(std::move(socket))) {
    stream_.read_message_max(maxMessageSize);
    stream_.text(true);
}

WebSocketSessionChannel::~WebSocketSessionChannel() { ::close(shutdownHandle_); }

void WebSocketSessionChannel::Accept(const Request& request) {
    std::lock_guard<std::mutex> lock(streamMutex_);
    stream_.accept(request);
}

void WebSocketSessionChannel::ReadMessage(boost::beast::flat_buffer& buffer, boost::system::error_code& ec) {
    std::unique_lock<std::mutex> lock(streamMutex_);
    // The lock is cleared again right after the read, so the socket never keeps a pointer to a
    // lock that has gone out of scope.
    stream_.next_layer().setReaderLock(&lock);
    stream_.read(buffer, ec);
    stream_.next_layer().setReaderLock(nullptr);
}

bool WebSocketSessionChannel::WriteText(const std::string& text, std::string& error) {
    boost::system::error_code ec;
    {
        std::lock_guard<std::mutex> lock(streamMutex_);
        stream_.write(boost::asio::buffer(text), ec);
    }
    // `error` is written only on failure; on success it keeps whatever the caller passed in.
    if (ec) error = ec.message();
    return !ec;
}

// Takes no lock, so it works even while a stuck read or write holds the stream.
void WebSocketSessionChannel::ShutDown() { ::shutdown(shutdownHandle_, SHUT_RDWR); }

}  // namespace vivozezaz

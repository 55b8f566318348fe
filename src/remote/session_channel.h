#pragma once

#include <string>

namespace vivozezaz {

// The outgoing side of one API session as the handler sees it: whole text messages, one at a time, and
// a forced end. The WebSocket server backs it with a Beast stream; anything else that wants to talk to
// the handler without a socket (an in-memory sink) implements the same two operations.
class SessionChannel {
public:
    virtual ~SessionChannel() = default;

    // Writes one complete text message. False with the reason in `error` when it cannot be written.
    // The handler serialises all writes to one channel.
    virtual bool WriteText(const std::string& text, std::string& error) = 0;
    // Drops the connection under the session so that its reader stops; failures are ignored.
    virtual void ShutDown() = 0;
};

}  // namespace vivozezaz

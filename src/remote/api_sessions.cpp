// The session table of the API handler: opening and closing sessions, writing to one session or to
// all authenticated ones, and forcing every session down at quit or shutdown.

#include <spdlog/spdlog.h>
#include <boost/asio/error.hpp>
#include <boost/json/serialize.hpp>

#include <vector>

#include "config/qda_config_state.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"

namespace vivozezaz {

namespace json = boost::json;
using Event = VIVOzezazState::WebSocketConnectionEvent;

namespace {

// The outer message that carries a secure-message text.
std::string EncryptedMessage(const std::string& envelope) {
    return json::serialize(json::object{{"type", "encrypted"}, {"envelope", envelope}});
}

}  // namespace

// The listener calls BroadcastCurrentState on every state change, from whichever thread makes the
// change. It captures this, which is why the destructor unregisters it using the id stored here.
WebSocketApiHandler::WebSocketApiHandler(unsigned short port) : port_(port) {
    stateListenerId_ = VIVOzezazState::GetInstance().RegisterStateChangeListener(
        [this](VIVOzezazState::StateChangeOrigin) { BroadcastCurrentState(); });
}

WebSocketApiHandler::~WebSocketApiHandler() {
    VIVOzezazState::GetInstance().UnregisterStateChangeListener(stateListenerId_);
}

// Copies the session's fields while holding sessionsMutex_, so callers can still use the channel
// and write mutex after the lock is released. An unknown key gives an empty view whose channel and
// write mutex are null, and WriteText turns that into a not_connected error.
WebSocketApiHandler::SessionView WebSocketApiHandler::LookUpSession(SessionKey session) const {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    const auto it = sessions_.find(session);
    if (it == sessions_.end()) return {};
    return {it->second.authenticated, it->second.sessionId, it->second.channel, it->second.writeMutex};
}

bool WebSocketApiHandler::IsSessionAuthenticated(SessionKey session) const {
    return LookUpSession(session).authenticated;
}

// Returns null for an unknown session. Otherwise it is the same shared mutex that WriteText locks,
// so a caller holding it is ordered with this handler's writes to that session.
std::shared_ptr<std::mutex> WebSocketApiHandler::GetSessionWriteMutex(SessionKey session) const {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    const auto it = sessions_.find(session);
    return it == sessions_.end() ? nullptr : it->second.writeMutex;
}

void WebSocketApiHandler::OnSessionOpened(SessionKey session, std::shared_ptr<SessionChannel> channel) {
    // The challenge is made before sessionsMutex_ is taken, so that call does not happen under the
    // table lock.
    const std::string challenge = WebSocketSecurity::GetInstance().GenerateChallenge();
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        // A new session starts unauthenticated with an empty session id, so the challenge below
        // goes out as plain JSON. An existing entry with the same key is replaced. The write mutex
        // is shared by pointer, so copies taken later outside the lock still lock the same mutex.
        sessions_[session] = SessionInfo{std::move(channel), std::make_shared<std::mutex>(), "", false};
        // Reported while the lock is held, so the count is the table size at the moment the
        // session was added.
        VIVOzezazState::GetInstance().NotifyWebSocketConnectionChange(Event::OPENED, sessions_.size());
    }
    // Sent only after the block ends, because SendJson takes sessionsMutex_ again through
    // LookUpSession, and a std::mutex must not be locked twice by one thread.
    SendJson(session, json::serialize(json::object{{"type", "challenge"}, {"challenge", challenge}}));
}

void WebSocketApiHandler::OnSessionClosed(SessionKey session) {
    std::size_t remaining = 0;
    std::string sessionId;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        const auto it = sessions_.find(session);
        if (it != sessions_.end()) {
            // The id is copied before the erase so its security key can be dropped after the lock
            // is released.
            sessionId = it->second.sessionId;
            sessions_.erase(it);
        }
        remaining = sessions_.size();
        // Notified while the lock is held, so WaitForAllSessionsClosed, which checks the same
        // predicate under this mutex, cannot miss the moment the table becomes empty.
        if (sessions_.empty()) sessionsEmpty_.notify_all();
    }
    // The session's key is of no use once its connection is gone.
    if (!sessionId.empty()) WebSocketSecurity::GetInstance().RemoveSession(sessionId);
    // CLOSED is reported even when the key was not in the table. remaining is the size after any
    // erase.
    VIVOzezazState::GetInstance().NotifyWebSocketConnectionChange(Event::CLOSED, remaining);
    spdlog::info("WebSocket session closed ({} sessions remaining)", remaining);
}

bool WebSocketApiHandler::WriteText(const std::shared_ptr<SessionChannel>& channel,
                                    const std::shared_ptr<std::mutex>& writeMutex, const std::string& text,
                                    std::string& error) {
    // A view of a session that has already closed has null pointers, and this turns that into an
    // error message rather than a dereference.
    if (!channel || !writeMutex) {
        error = boost::system::error_code(boost::asio::error::not_connected).message();
        return false;
    }
    // Writes to one channel, from direct sends and from broadcasts, go one at a time. Different
    // sessions have different mutexes and can be written in parallel.
    std::lock_guard<std::mutex> lock(*writeMutex);
    return channel->WriteText(text, error);
}

void WebSocketApiHandler::SendJson(SessionKey session, const std::string& jsonText) {
    const SessionView view = LookUpSession(session);
    // Before authentication the text goes out as given, for example the challenge. After
    // authentication it is wrapped by the security layer under the session's id.
    std::string text = jsonText;
    if (view.authenticated) {
        try {
            text = EncryptedMessage(
                WebSocketSecurity::GetInstance().CreateSecureMessage(view.sessionId, jsonText));
        } catch (const std::exception& e) {
            spdlog::warn("Failed to encrypt message: {}", e.what());
            // An authenticated session whose message cannot be encrypted gets nothing; the plain
            // text is never sent instead.
            return;
        }
    }
    std::string error;
    if (!WriteText(view.channel, view.writeMutex, text, error)) {
        spdlog::error("WebSocket write failed: {}", error);
    }
}

// Targets are copied under sessionsMutex_ and written after it is released, so slow writes do not
// hold up sessions opening or closing. A session that closes in the meantime is still written
// through its copied channel, and the failure is only logged.
void WebSocketApiHandler::BroadcastJson(const std::string& jsonText, SessionKey exclude) {
    struct Target {
        bool authenticated;
        std::string sessionId;
        std::shared_ptr<std::mutex> writeMutex;
        std::shared_ptr<SessionChannel> channel;
    };
    std::vector<Target> targets;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        targets.reserve(sessions_.size());
        for (const auto& [key, info] : sessions_) {
            if (key == exclude) continue;
            targets.push_back({info.authenticated, info.sessionId, info.writeMutex, info.channel});
        }
    }
    for (const Target& target : targets) {
        // Sessions that have not authenticated receive no broadcasts at all, not even in plain
        // text.
        if (!target.authenticated) continue;
        std::string text;
        try {
            text = EncryptedMessage(
                WebSocketSecurity::GetInstance().CreateSecureMessage(target.sessionId, jsonText));
        } catch (const std::exception& e) {
            spdlog::warn("Failed to encrypt broadcast message: {}", e.what());
            // An encryption failure skips only this target; the other sessions still get the
            // message.
            continue;
        }
        std::string error;
        if (!WriteText(target.channel, target.writeMutex, text, error)) {
            spdlog::error("WebSocket broadcast failed: {}", error);
        }
    }
}

void WebSocketApiHandler::SendStartupMessages(SessionKey session) {
    {
        // Under the broadcast lock, so a broadcast of a newer state cannot reach this session first.
        std::lock_guard<std::mutex> lock(stateBroadcastMutex_);
        SendJson(session, BuildStateMessage());
    }
    // The types message is sent outside stateBroadcastMutex_, so it is not ordered against state
    // broadcasts.
    SendJson(session, BuildTypesMessage());
}

void WebSocketApiHandler::BroadcastCurrentState() {
    // Changes come from many threads. Taking the snapshot and sending it under one lock keeps the
    // snapshots in order, so no browser is left holding an older state than a later message showed.
    std::lock_guard<std::mutex> lock(stateBroadcastMutex_);
    // A null exclude leaves out no session, so every authenticated session gets the snapshot.
    BroadcastJson(BuildStateMessage(), nullptr);
}

void WebSocketApiHandler::BroadcastStateMessagePublic() { BroadcastCurrentState(); }

void WebSocketApiHandler::BroadcastQuitMessage(bool showReconnect) {
    // Taken without stateBroadcastMutex_, so the quit message is not ordered against a state
    // broadcast running at the same time.
    BroadcastJson(json::serialize(json::object{{"type", "quit"}, {"showReconnect", showReconnect}}), nullptr);
}

void WebSocketApiHandler::CloseAllSessions() {
    std::vector<std::shared_ptr<SessionChannel>> channels;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        // Channels are copied under the lock and shut down after it is released, so no socket call
        // happens while the session table is locked.
        for (const auto& entry : sessions_) channels.push_back(entry.second.channel);
    }
    // Each session's own thread then sees its read fail, ends the session and reports it closed.
    for (const auto& channel : channels) channel->ShutDown();
}

bool WebSocketApiHandler::WaitForAllSessionsClosed(std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(sessionsMutex_);
    // The predicate returns true at once if the table is already empty and ignores spurious
    // wake-ups. false means sessions were still open when the timeout ran out.
    return sessionsEmpty_.wait_for(lock, timeout, [this] { return sessions_.empty(); });
}

}  // namespace vivozezaz

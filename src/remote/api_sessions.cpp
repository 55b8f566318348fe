// The session table of the API handler: opening and closing sessions, writing to one session or to
// all authenticated ones, and forcing every session down at quit or shutdown.

#include <sys/socket.h>

#include <spdlog/spdlog.h>
#include <boost/asio/buffer.hpp>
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

WebSocketApiHandler::WebSocketApiHandler(unsigned short port) : port_(port) {
    stateListenerId_ = VIVOzezazState::GetInstance().RegisterStateChangeListener(
        [this](VIVOzezazState::StateChangeOrigin) { BroadcastJson(BuildStateMessage(), nullptr); });
}

WebSocketApiHandler::~WebSocketApiHandler() {
    VIVOzezazState::GetInstance().UnregisterStateChangeListener(stateListenerId_);
}

WebSocketApiHandler::SessionView WebSocketApiHandler::LookUpSession(const WebSocketStream& stream) const {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    const auto it = sessions_.find(&stream);
    if (it == sessions_.end()) return {};
    return {it->second.authenticated, it->second.sessionId};
}

bool WebSocketApiHandler::IsSessionAuthenticated(const WebSocketStream& stream) const {
    return LookUpSession(stream).authenticated;
}

std::shared_ptr<std::mutex> WebSocketApiHandler::GetSessionWriteMutex(const WebSocketStream& stream) const {
    std::lock_guard<std::mutex> lock(sessionsMutex_);
    const auto it = sessions_.find(&stream);
    return it == sessions_.end() ? nullptr : it->second.writeMutex;
}

void WebSocketApiHandler::OnSessionOpened(std::shared_ptr<WebSocketStream> stream) {
    const std::string challenge = WebSocketSecurity::GetInstance().GenerateChallenge();
    WebSocketStream& ref = *stream;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        sessions_[stream.get()] = SessionInfo{stream, std::make_shared<std::mutex>(), "", false};
        VIVOzezazState::GetInstance().NotifyWebSocketConnectionChange(Event::OPENED, sessions_.size());
    }
    SendJson(ref, json::serialize(json::object{{"type", "challenge"}, {"challenge", challenge}}));
}

void WebSocketApiHandler::OnSessionClosed(std::shared_ptr<WebSocketStream> stream) {
    std::size_t remaining = 0;
    std::string sessionId;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        const auto it = sessions_.find(stream.get());
        if (it != sessions_.end()) {
            sessionId = it->second.sessionId;
            sessions_.erase(it);
        }
        remaining = sessions_.size();
        if (sessions_.empty()) sessionsEmpty_.notify_all();
    }
    // The session's key is of no use once its connection is gone.
    if (!sessionId.empty()) WebSocketSecurity::GetInstance().RemoveSession(sessionId);
    VIVOzezazState::GetInstance().NotifyWebSocketConnectionChange(Event::CLOSED, remaining);
    spdlog::info("WebSocket session closed ({} sessions remaining)", remaining);
}

bool WebSocketApiHandler::WriteText(WebSocketStream& stream, const std::shared_ptr<std::mutex>& writeMutex,
                                    const std::string& text, std::string& error) {
    boost::system::error_code ec;
    if (writeMutex) {
        std::lock_guard<std::mutex> lock(*writeMutex);
        stream.text(true);
        stream.write(boost::asio::buffer(text), ec);
    } else {
        ec = boost::asio::error::not_connected;
    }
    if (ec) error = ec.message();
    return !ec;
}

void WebSocketApiHandler::SendJson(WebSocketStream& stream, const std::string& jsonText) {
    const SessionView session = LookUpSession(stream);
    std::string text = jsonText;
    if (session.authenticated) {
        try {
            text = EncryptedMessage(
                WebSocketSecurity::GetInstance().CreateSecureMessage(session.sessionId, jsonText));
        } catch (const std::exception& e) {
            spdlog::warn("Failed to encrypt message: {}", e.what());
            return;
        }
    }
    std::string error;
    if (!WriteText(stream, GetSessionWriteMutex(stream), text, error)) {
        spdlog::error("WebSocket write failed: {}", error);
    }
}

void WebSocketApiHandler::BroadcastJson(const std::string& jsonText, const WebSocketStream* exclude) {
    struct Target {
        bool authenticated;
        std::string sessionId;
        std::shared_ptr<std::mutex> writeMutex;
        std::shared_ptr<WebSocketStream> stream;
    };
    std::vector<Target> targets;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        targets.reserve(sessions_.size());
        for (const auto& [key, info] : sessions_) {
            if (key == exclude) continue;
            targets.push_back({info.authenticated, info.sessionId, info.writeMutex, info.stream});
        }
    }
    for (const Target& target : targets) {
        if (!target.authenticated) continue;
        std::string text;
        try {
            text = EncryptedMessage(
                WebSocketSecurity::GetInstance().CreateSecureMessage(target.sessionId, jsonText));
        } catch (const std::exception& e) {
            spdlog::warn("Failed to encrypt broadcast message: {}", e.what());
            continue;
        }
        std::string error;
        if (!WriteText(*target.stream, target.writeMutex, text, error)) {
            spdlog::error("WebSocket broadcast failed: {}", error);
        }
    }
}

void WebSocketApiHandler::SendStartupMessages(WebSocketStream& stream) {
    SendJson(stream, BuildStateMessage());
    SendJson(stream, BuildTypesMessage());
}

void WebSocketApiHandler::BroadcastStateMessagePublic() { BroadcastJson(BuildStateMessage(), nullptr); }

void WebSocketApiHandler::BroadcastQuitMessage(bool showReconnect) {
    BroadcastJson(json::serialize(json::object{{"type", "quit"}, {"showReconnect", showReconnect}}), nullptr);
}

void WebSocketApiHandler::CloseAllSessions() {
    std::vector<std::shared_ptr<WebSocketStream>> streams;
    {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        for (const auto& entry : sessions_) streams.push_back(entry.second.stream);
    }
    // A socket-level shutdown makes the session's blocking read fail at once; its thread then ends the
    // session and reports it closed.
    for (const auto& stream : streams) {
        auto& socket = stream->next_layer();
        if (socket.is_open()) ::shutdown(socket.native_handle(), SHUT_RDWR);
    }
}

bool WebSocketApiHandler::WaitForAllSessionsClosed(std::chrono::seconds timeout) {
    std::unique_lock<std::mutex> lock(sessionsMutex_);
    return sessionsEmpty_.wait_for(lock, timeout, [this] { return sessions_.empty(); });
}

}  // namespace vivozezaz

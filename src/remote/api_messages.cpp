// Incoming messages: the authentication gate, envelope unwrapping and dispatch by type.

#include <spdlog/spdlog.h>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include "remote/json_fields.h"
#include "remote/websocket_api_handler.h"
#include "remote/websocket_security.h"

namespace vivozezaz {

namespace json = boost::json;

// The session's view is taken once, before parsing, and its authenticated flag decides the gate
// below. Text that fails to parse, or is not a JSON object, is dropped without a reply.
void WebSocketApiHandler::HandleIncomingText(SessionKey session, std::string_view text) {
    const SessionView view = LookUpSession(session);

    boost::system::error_code ec;
    json::value parsed = json::parse(text, ec);
    if (ec) {
        spdlog::warn("Failed to parse incoming message");
        return;
    }
    if (!parsed.is_object()) return;
    const json::object& message = parsed.get_object();
    const std::string type = GetJsonString(message, "type");

    // A challengeResponse is accepted from any session. Everything else must come from an
    // authenticated session and be wrapped as "encrypted", so plain commands are refused even from
    // an authenticated session.
    if (type == "challengeResponse") {
        HandleChallengeResponse(session, message);
    } else if (!view.authenticated) {
        spdlog::warn("Received message from unauthenticated session: {}", type);
    } else if (type != "encrypted") {
        spdlog::warn("Authenticated session sent unencrypted message: {}", type);
    } else {
        HandleEncrypted(session, view.sessionId, message);
    }
}

// Both fields must be non-empty. A verifier exception and an empty session id both produce a
// negative authAck and leave the session as it was.
void WebSocketApiHandler::HandleChallengeResponse(SessionKey session, const json::object& message) {
    const std::string challenge = GetJsonString(message, "challenge");
    const std::string response = GetJsonString(message, "response");
    if (challenge.empty() || response.empty()) {
        spdlog::warn("Challenge response missing fields");
        return;
    }
    const auto authAck = [](bool authenticated) {
        return json::serialize(json::object{{"type", "authAck"}, {"authenticated", authenticated}});
    };
    std::string sessionId;
    try {
        sessionId = WebSocketSecurity::GetInstance().VerifyChallengeResponse(challenge, response);
    } catch (const std::exception& e) {
        spdlog::warn("Challenge-response verification failed: {}", e.what());
        SendJson(session, authAck(false));
        return;
    }
    if (sessionId.empty()) {
        SendJson(session, authAck(false));
        return;
    }

    // The acknowledgement goes out plain, before the session is marked, so the browser can read it.
    const SessionView view = LookUpSession(session);
    std::string error;
    if (!WriteText(view.channel, view.writeMutex, authAck(true), error)) {
        spdlog::error("WebSocket write failed: {}", error);
    }
    std::string replacedSessionId;
    {
        // If the session is no longer in the map, nothing is marked, though SendStartupMessages is
        // still called for its key.
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        const auto it = sessions_.find(session);
        if (it != sessions_.end()) {
            replacedSessionId = it->second.sessionId;
            it->second.sessionId = sessionId;
            it->second.authenticated = true;
        }
    }
    // A session that authenticates again keeps only its newest key.
    if (!replacedSessionId.empty()) WebSocketSecurity::GetInstance().RemoveSession(replacedSessionId);
    // Called after the session is marked, so the startup messages follow the plain authAck.
    SendStartupMessages(session);
    anySessionAuthenticated_ = true;
    spdlog::info("WebSocket session authenticated successfully");
}

// The session id comes from the view taken when the text arrived. An empty plaintext means
// decryption or signature verification failed. Malformed inner JSON throws from json::parse and is
// caught along with any exception from ParseSecureMessage.
void WebSocketApiHandler::HandleEncrypted(SessionKey session, const std::string& sessionId,
                                          const json::object& message) {
    const std::string envelope = GetJsonString(message, "envelope");
    if (envelope.empty()) {
        spdlog::warn("Encrypted message missing envelope field");
        return;
    }
    json::value inner;
    try {
        const std::string plaintext =
            WebSocketSecurity::GetInstance().ParseSecureMessage(sessionId, envelope);
        if (plaintext.empty()) {
            spdlog::warn("Message decryption or signature verification failed");
            return;
        }
        inner = json::parse(plaintext);
    } catch (const std::exception& e) {
        spdlog::warn("Failed to process encrypted message: {}", e.what());
        return;
    }
    // A decrypted payload that is not a JSON object is dropped silently.
    if (!inner.is_object()) return;
    Dispatch(session, inner.get_object());
}

// Called from HandleEncrypted after decryption, so each command here arrived over an
// authenticated, encrypted path. "hello" resends the startup messages, and an unknown or missing
// type is only logged.
void WebSocketApiHandler::Dispatch(SessionKey session, const json::object& message) {
    const std::string type = GetJsonString(message, "type");
    if (type == "hello") {
        SendStartupMessages(session);
    } else if (type == "ping") {
        HandlePing(session);
    } else if (type == "fsList") {
        HandleFsList(session, message);
    } else if (type == "select") {
        HandleSelect(session, message);
    } else if (type == "add") {
        HandleAdd(session, message);
    } else if (type == "remove") {
        HandleRemove(session, message);
    } else if (type == "key") {
        HandleKey(session, message);
    } else if (type == "geometry") {
        HandleGeometry(session, message);
    } else if (type == "action") {
        HandleAction(session, message);
    } else {
        HandleUnknownCommand(session, message);
    }
}

// Answers with a fixed pong object and changes no state.
void WebSocketApiHandler::HandlePing(SessionKey session) {
    SendJson(session, json::serialize(json::object{{"type", "pong"}}));
}

// Logs the whole message, serialized with every field it carried, and sends nothing back.
void WebSocketApiHandler::HandleUnknownCommand(SessionKey /*session*/, const json::object& message) {
    spdlog::warn("Received unknown command: {}", json::serialize(message));
}

}  // namespace vivozezaz

#pragma once

#include <atomic>
#include <boost/json/object.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/monitor_info.h"
#include "config/window_spec.h"
#include "remote/session_channel.h"

namespace vivozezaz {

// Where a window added from the page goes: a quarter of the primary monitor's mode width (the first
// monitor when none is primary), the type's aspect ratio, centred on that monitor; 256 x 256 at the
// origin without monitors. Border 0.
WindowSpec DefaultPlacement(const std::vector<MonitorInfo>& monitors, const ScreenType& type,
                            std::optional<ScreenType::SdPage> page, bool screenOnly);

// The remote JSON API. Keeps the table of open WebSocket sessions, authenticates each by challenge and
// response, unwraps the encrypted envelopes of authenticated sessions, dispatches commands by their
// type, and broadcasts the full state to every authenticated session whenever the shared editing state
// changes.
//
// Locking: `sessionsMutex_` is held only to look up, change or copy table entries, never while writing,
// encrypting or building a message. Each session's write mutex serialises all writes to its stream.
// The shared state's lock and `sessionsMutex_` are never held together.
class WebSocketApiHandler {
public:
    // The version the state message reports.
    static constexpr const char* kAppVersion = "1.0.2";

    explicit WebSocketApiHandler(unsigned short port);
    ~WebSocketApiHandler();
    WebSocketApiHandler(const WebSocketApiHandler&) = delete;
    WebSocketApiHandler& operator=(const WebSocketApiHandler&) = delete;

    // Identifies a session in every call after it was opened: the address of the object that carries
    // it (the session channel for the server's sessions).
    using SessionKey = const void*;

    // Session life. The server calls these on the session's own thread; anything else that feeds
    // messages without a socket calls them with a channel of its own.
    void OnSessionOpened(SessionKey session, std::shared_ptr<SessionChannel> channel);
    void HandleIncomingText(SessionKey session, std::string_view text);
    void OnSessionClosed(SessionKey session);
    bool IsSessionAuthenticated(SessionKey session) const;
    // True once any session has authenticated. Until then no browser has been let in, so a connection
    // closing is no reason for an interactive editor to quit.
    bool AnySessionHasAuthenticated() const { return anySessionAuthenticated_.load(); }

    // Called by the shell, the quit action and the server's stop sequence.
    void BroadcastStateMessagePublic();
    void BroadcastQuitMessage(bool showReconnect);
    void CloseAllSessions();
    bool WaitForAllSessionsClosed(std::chrono::seconds timeout);

    // Senders used by the command handlers.
    void SendJson(SessionKey session, const std::string& json);
    void BroadcastJson(const std::string& json, SessionKey exclude);
    void SendStartupMessages(SessionKey session);
    // Builds the state message and sends it to every authenticated session, one broadcast at a time.
    void BroadcastCurrentState();
    std::shared_ptr<std::mutex> GetSessionWriteMutex(SessionKey session) const;

    // The two snapshots browsers hold.
    std::string BuildStateMessage() const;
    std::string BuildTypesMessage() const;

    unsigned short port() const { return port_; }

private:
    struct SessionInfo {
        std::shared_ptr<SessionChannel> channel;
        std::shared_ptr<std::mutex> writeMutex;
        std::string sessionId;
        bool authenticated = false;
    };

    // What a message's handling needs to know about its session, copied under the table lock.
    struct SessionView {
        bool authenticated = false;
        std::string sessionId;
        std::shared_ptr<SessionChannel> channel;
        std::shared_ptr<std::mutex> writeMutex;
    };
    SessionView LookUpSession(SessionKey session) const;

    void HandleChallengeResponse(SessionKey session, const boost::json::object& message);
    void HandleEncrypted(SessionKey session, const std::string& sessionId,
                         const boost::json::object& message);
    void Dispatch(SessionKey session, const boost::json::object& message);
    void HandlePing(SessionKey session);
    void HandleUnknownCommand(SessionKey session, const boost::json::object& message);

    // Layout editing commands.
    void HandleSelect(SessionKey session, const boost::json::object& message);
    void HandleGeometry(SessionKey session, const boost::json::object& message);
    void HandleKey(SessionKey session, const boost::json::object& message);
    void HandleAdd(SessionKey session, const boost::json::object& message);
    void HandleRemove(SessionKey session, const boost::json::object& message);

    // File and runtime actions, and the directory listing for the page's file dialog.
    void HandleAction(SessionKey session, const boost::json::object& message);
    void HandleActionNew(SessionKey session);
    void HandleActionLoad(SessionKey session, const std::string& path);
    void HandleActionSave(SessionKey session);
    void HandleActionSaveAs(SessionKey session, const std::string& path);
    void HandleActionOpenRecent(SessionKey session, const std::string& path);
    void HandleActionNewFromTemplate(SessionKey session, const std::string& name);
    void HandleActionQuitNow(SessionKey session);
    void HandleActionQuitSave(SessionKey session);
    void HandleActionQuitSaveAs(SessionKey session, const std::string& path);
    void HandleActionSetRuntimeOption(SessionKey session, const std::string& option,
                                      const std::string& value);
    void HandleFsList(SessionKey session, const boost::json::object& message);
    // What every successful save does after writing: clean flag, recent file, notifications.
    void FinishSave(const std::string& path);
    std::size_t SessionCount() const;
    // Writes one text message under the session's write mutex; false (logged by the caller) on failure.
    bool WriteText(const std::shared_ptr<SessionChannel>& channel,
                   const std::shared_ptr<std::mutex>& writeMutex, const std::string& text,
                   std::string& error);

    unsigned short port_;
    std::uint64_t stateListenerId_ = 0;
    mutable std::mutex sessionsMutex_;
    std::condition_variable sessionsEmpty_;
    std::atomic<bool> anySessionAuthenticated_{false};
    // Orders state snapshots and their delivery (see BroadcastCurrentState).
    std::mutex stateBroadcastMutex_;
    std::unordered_map<SessionKey, SessionInfo> sessions_;
};

}  // namespace vivozezaz

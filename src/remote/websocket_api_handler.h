#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/websocket/stream.hpp>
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

namespace vivozezaz {

using WebSocketStream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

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

    // Session life, called by the server on the session's own thread.
    void OnSessionOpened(std::shared_ptr<WebSocketStream> stream);
    void HandleIncomingText(WebSocketStream& stream, std::string_view text);
    void OnSessionClosed(std::shared_ptr<WebSocketStream> stream);
    bool IsSessionAuthenticated(const WebSocketStream& stream) const;

    // Called by the shell, the quit action and the server's stop sequence.
    void BroadcastStateMessagePublic();
    void BroadcastQuitMessage(bool showReconnect);
    void CloseAllSessions();
    bool WaitForAllSessionsClosed(std::chrono::seconds timeout);

    // Senders used by the command handlers.
    void SendJson(WebSocketStream& stream, const std::string& json);
    void BroadcastJson(const std::string& json, const WebSocketStream* exclude);
    void SendStartupMessages(WebSocketStream& stream);
    std::shared_ptr<std::mutex> GetSessionWriteMutex(const WebSocketStream& stream) const;

    // The two snapshots browsers hold.
    std::string BuildStateMessage() const;
    std::string BuildTypesMessage() const;

    unsigned short port() const { return port_; }

private:
    struct SessionInfo {
        std::shared_ptr<WebSocketStream> stream;
        std::shared_ptr<std::mutex> writeMutex;
        std::string sessionId;
        bool authenticated = false;
    };

    // What a message's handling needs to know about its session, copied under the table lock.
    struct SessionView {
        bool authenticated = false;
        std::string sessionId;
    };
    SessionView LookUpSession(const WebSocketStream& stream) const;

    void HandleChallengeResponse(WebSocketStream& stream, const boost::json::object& message);
    void HandleEncrypted(WebSocketStream& stream, const std::string& sessionId,
                         const boost::json::object& message);
    void Dispatch(WebSocketStream& stream, const boost::json::object& message);
    void HandlePing(WebSocketStream& stream);
    void HandleUnknownCommand(WebSocketStream& stream, const boost::json::object& message);

    // Layout editing commands.
    void HandleSelect(WebSocketStream& stream, const boost::json::object& message);
    void HandleGeometry(WebSocketStream& stream, const boost::json::object& message);
    void HandleKey(WebSocketStream& stream, const boost::json::object& message);
    void HandleAdd(WebSocketStream& stream, const boost::json::object& message);
    void HandleRemove(WebSocketStream& stream, const boost::json::object& message);

    // File and runtime actions, and the directory listing for the page's file dialog.
    void HandleAction(WebSocketStream& stream, const boost::json::object& message);
    void HandleActionNew(WebSocketStream& stream);
    void HandleActionLoad(WebSocketStream& stream, const std::string& path);
    void HandleActionSave(WebSocketStream& stream);
    void HandleActionSaveAs(WebSocketStream& stream, const std::string& path);
    void HandleActionOpenRecent(WebSocketStream& stream, const std::string& path);
    void HandleActionNewFromTemplate(WebSocketStream& stream, const std::string& name);
    void HandleActionQuitNow(WebSocketStream& stream);
    void HandleActionQuitSave(WebSocketStream& stream);
    void HandleActionQuitSaveAs(WebSocketStream& stream, const std::string& path);
    void HandleActionSetRuntimeOption(WebSocketStream& stream, const std::string& option,
                                      const std::string& value);
    void HandleFsList(WebSocketStream& stream, const boost::json::object& message);
    // What every successful save does after writing: clean flag, recent file, notifications.
    void FinishSave(const std::string& path);
    std::size_t SessionCount() const;
    // Writes one text message under the session's write mutex; false (logged by the caller) on failure.
    bool WriteText(WebSocketStream& stream, const std::shared_ptr<std::mutex>& writeMutex,
                   const std::string& text, std::string& error);

    unsigned short port_;
    std::uint64_t stateListenerId_ = 0;
    mutable std::mutex sessionsMutex_;
    std::condition_variable sessionsEmpty_;
    std::unordered_map<const WebSocketStream*, SessionInfo> sessions_;
};

}  // namespace vivozezaz

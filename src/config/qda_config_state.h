#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/monitor_info.h"
#include "config/qda_config.h"

namespace vivozezaz {

// The one editing state of the process, shared by the main thread and the server threads: the layout
// being edited, where it came from, whether it has unsaved changes, the selection, and the facts of
// this run (port, display program, mode, monitors, network interfaces).
//
// `mutex()` guards the layout and the editing fields: hold it shared to read, exclusively to write,
// and release it before notifying. The accessors themselves take no lock and validate nothing.
// Listeners are called on the notifying thread after the registry lock is released, so a listener may
// register or unregister listeners and take `mutex()` itself.
class VIVOzezazState {
public:
    enum class OperationMode : std::int32_t { INTERACTIVE = 0, CONTROLLER = 1 };
    enum class StateChangeOrigin : std::int32_t { STRUCTURE = 1, LOCAL_PANE = 2, REMOTE = 3 };
    enum class WebSocketConnectionEvent : std::int32_t { OPENED = 0, CLOSED = 1, CONFIG_SAVED = 2 };

    struct NetworkInterface {
        std::string interfaceName;
        std::string address;
        std::string broadcast;
    };

    using StateChangeListener = std::function<void(StateChangeOrigin)>;
    using ConnectionListener = std::function<void(WebSocketConnectionEvent, std::uint64_t)>;

    static constexpr std::uint16_t kDefaultWebServerPort = 8080;

    // The process's one instance. The video subsystem must be initialised before the first call, or
    // the monitor list comes out empty.
    static VIVOzezazState& GetInstance();

    // Lists monitors and network interfaces. The program uses GetInstance(); tests make their own.
    VIVOzezazState();
    // A state with the given lists, for tests that need known monitors or interfaces.
    VIVOzezazState(std::vector<MonitorInfo> monitors, std::vector<NetworkInterface> interfaces);
    VIVOzezazState(const VIVOzezazState&) = delete;
    VIVOzezazState& operator=(const VIVOzezazState&) = delete;

    const std::string& configPath() const { return configPath_; }
    void setConfigPath(const std::string& path) { configPath_ = path; }
    VIVOzezaz& config() { return config_; }
    const VIVOzezaz& config() const { return config_; }
    bool dirty() const { return dirty_; }
    void setDirty(bool dirty) { dirty_ = dirty; }
    int selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(int index) { selectedIndex_ = index; }
    bool quitRequested() const { return quitRequested_.load(); }
    void requestQuit(bool quit) { quitRequested_.store(quit); }
    std::uint16_t webServerPort() const { return webServerPort_; }
    void setWebServerPort(std::uint16_t port) { webServerPort_ = port; }
    const std::string& qdaExecutablePath() const { return qdaExecutablePath_; }
    void setQdaExecutablePath(const std::string& path) { qdaExecutablePath_ = path; }
    OperationMode operationMode() const { return operationMode_; }
    void setOperationMode(OperationMode mode) { operationMode_ = mode; }
    const std::vector<NetworkInterface>& networkInterfaces() const { return networkInterfaces_; }
    const std::vector<MonitorInfo>& monitors() const { return monitors_; }

    std::shared_mutex& mutex() const { return mutex_; }

    // Registration returns an id from 1 upwards, never reused; an empty callable registers nothing and
    // returns 0. Unknown ids are ignored when unregistering.
    std::uint64_t RegisterStateChangeListener(StateChangeListener listener);
    void UnregisterStateChangeListener(std::uint64_t id);
    void NotifyStateChange(StateChangeOrigin origin);

    std::uint64_t RegisterWebSocketConnectionListener(ConnectionListener listener);
    void UnregisterWebSocketConnectionListener(std::uint64_t id);
    void NotifyWebSocketConnectionChange(WebSocketConnectionEvent event, std::uint64_t count);

    void RefreshMonitors();
    void RefreshNetworkInterfaces();

private:
    std::string configPath_;
    VIVOzezaz config_;
    bool dirty_ = false;
    int selectedIndex_ = -1;
    std::atomic<bool> quitRequested_{false};
    std::uint16_t webServerPort_ = kDefaultWebServerPort;
    std::string qdaExecutablePath_;
    OperationMode operationMode_ = OperationMode::INTERACTIVE;
    std::vector<NetworkInterface> networkInterfaces_;
    std::vector<MonitorInfo> monitors_;

    mutable std::shared_mutex mutex_;

    std::mutex stateListenersMutex_;
    std::uint64_t nextStateListenerId_ = 0;
    std::unordered_map<std::uint64_t, StateChangeListener> stateListeners_;

    std::mutex connectionListenersMutex_;
    std::uint64_t nextConnectionListenerId_ = 0;
    std::unordered_map<std::uint64_t, ConnectionListener> connectionListeners_;
};

// Dotted decimal text of an IPv4 address given in network byte order; empty when it cannot be formatted.
std::string IPv4ToString(std::uint32_t networkOrderAddress);

// The directed broadcast address of the subnet: all host bits set. A prefix of 0 gives 255.255.255.255,
// one of 32 or more the address itself. Host byte order in and out.
std::uint32_t BroadcastAddress(std::uint32_t hostOrderAddress, int prefixLength);

}  // namespace vivozezaz

/*
 * Implements the shared editing state's listener registries and its run-time discovery of monitors
 * and IPv4 interfaces, plus two address helpers used to build the interface list. Each registry
 * pairs a mutex, an id counter and an id-to-callable map: Register hands out ids, and Snapshot
 * copies the callables so the Notify methods run them with no lock held. The default constructor
 * fills the monitor and interface lists from the platform layer, while the second constructor
 * stores the given lists and queries nothing.
 */
#include "config/qda_config_state.h"

#include <arpa/inet.h>

#include <utility>

#include "platform/displays.h"
#include "platform/network_interfaces.h"

namespace vivozezaz {

namespace {

// Copies the callables under the registry lock so they run without it.
template <typename Listener>
std::vector<Listener> Snapshot(std::mutex& mutex, const std::unordered_map<std::uint64_t, Listener>& map) {
    // Listeners run from this copy, so one that is unregistered during a notification round can
    // still be called once in that round.
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<Listener> copy;
    copy.reserve(map.size());
    for (const auto& entry : map) copy.push_back(entry.second);
    return copy;
}

template <typename Listener>
std::uint64_t Register(std::mutex& mutex, std::uint64_t& nextId,
                       std::unordered_map<std::uint64_t, Listener>& map, Listener listener) {
    // Checked before locking, so an empty callable neither takes an id nor enters the map.
    if (!listener) return 0;
    std::lock_guard<std::mutex> lock(mutex);
    // Pre-increment makes the first id 1, which keeps 0 free as the "nothing registered" answer.
    const std::uint64_t id = ++nextId;
    map.emplace(id, std::move(listener));
    return id;
}

}  // namespace

std::string IPv4ToString(std::uint32_t networkOrderAddress) {
    in_addr addr{};
    addr.s_addr = networkOrderAddress;
    // INET_ADDRSTRLEN holds the longest dotted form plus its terminator.
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &addr, text, sizeof(text)) == nullptr) return {};
    return text;
}

std::uint32_t BroadcastAddress(std::uint32_t hostOrderAddress, int prefixLength) {
    if (prefixLength <= 0) return 0xFFFFFFFFu;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full-prefix case returns early and
    // never reaches the shift.
    if (prefixLength >= 32) return hostOrderAddress;
    return hostOrderAddress | (0xFFFFFFFFu >> prefixLength);
}

VIVOzezazState& VIVOzezazState::GetInstance() {
    // A function-local static is constructed on the first call, only once even when threads race,
    // and its constructor queries the platform at that moment.
    static VIVOzezazState instance;
    return instance;
}

VIVOzezazState::VIVOzezazState() {
    RefreshNetworkInterfaces();
    RefreshMonitors();
}

VIVOzezazState::VIVOzezazState(std::vector<MonitorInfo> monitors, std::vector<NetworkInterface> interfaces)
    : networkInterfaces_(std::move(interfaces)), monitors_(std::move(monitors)) {}

std::uint64_t VIVOzezazState::RegisterStateChangeListener(StateChangeListener listener) {
    return Register(stateListenersMutex_, nextStateListenerId_, stateListeners_, std::move(listener));
}

void VIVOzezazState::UnregisterStateChangeListener(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(stateListenersMutex_);
    stateListeners_.erase(id);
}

void VIVOzezazState::NotifyStateChange(StateChangeOrigin origin) {
    for (const auto& listener : Snapshot(stateListenersMutex_, stateListeners_)) listener(origin);
}

std::uint64_t VIVOzezazState::RegisterWebSocketConnectionListener(ConnectionListener listener) {
    return Register(connectionListenersMutex_, nextConnectionListenerId_, connectionListeners_,
                    std::move(listener));
}

void VIVOzezazState::UnregisterWebSocketConnectionListener(std::uint64_t id) {
    std::lock_guard<std::mutex> lock(connectionListenersMutex_);
    connectionListeners_.erase(id);
}

void VIVOzezazState::NotifyWebSocketConnectionChange(WebSocketConnectionEvent event, std::uint64_t count) {
    for (const auto& listener : Snapshot(connectionListenersMutex_, connectionListeners_))
        listener(event, count);
}

void VIVOzezazState::RefreshMonitors() { monitors_ = platform::ListDisplays(); }

void VIVOzezazState::RefreshNetworkInterfaces() {
    // The list is rebuilt from scratch, so interfaces that have gone away disappear from it.
    networkInterfaces_.clear();
    for (const platform::Ipv4InterfaceAddress& item : platform::ListActiveIpv4Addresses()) {
        // The platform address is in host order here, so it is converted for IPv4ToString, while
        // BroadcastAddress receives it unconverted.
        std::string address = IPv4ToString(htonl(item.address));
        if (address.empty() || address.rfind("127.", 0) == 0) continue;
        networkInterfaces_.push_back(
            {item.interfaceName, std::move(address),
             IPv4ToString(htonl(BroadcastAddress(item.address, item.prefixLength)))});
    }
}

}  // namespace vivozezaz

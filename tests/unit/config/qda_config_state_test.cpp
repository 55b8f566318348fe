/*
 * Tests for VIVOzezazState: its default values, its two listener registries (state changes and
 * WebSocket connection events), and the IPv4 helpers that compute broadcast addresses and list
 * network interfaces. Each registry counts its own ids from 1. An empty callable gets id 0 and is
 * not stored. Notification must allow listeners to unregister or register during the call and to
 * take the state's shared mutex, so notifying must not hold that mutex exclusively.
 */
#include "config/qda_config_state.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <thread>

namespace vivozezaz {
namespace {

using Origin = VIVOzezazState::StateChangeOrigin;
using Event = VIVOzezazState::WebSocketConnectionEvent;

TEST(VIVOzezazState, FreshInstanceDefaults) {
    VIVOzezazState state({}, {});
    EXPECT_EQ(state.selectedIndex(), -1);
    EXPECT_EQ(state.webServerPort(), 8080);
    EXPECT_EQ(state.operationMode(), VIVOzezazState::OperationMode::INTERACTIVE);
    EXPECT_FALSE(state.dirty());
    EXPECT_FALSE(state.quitRequested());
    EXPECT_EQ(state.configPath(), "");
    EXPECT_TRUE(state.config().windowSpecs().empty());
    EXPECT_EQ(state.config().udpPort(), 0);
}

TEST(VIVOzezazState, ListenerIdsAndEmptyCallables) {
    VIVOzezazState state({}, {});
    state.NotifyStateChange(Origin::STRUCTURE);  // nothing registered: returns at once
    // An empty callable returns 0 and uses no id, so the next real listener gets 1.
    EXPECT_EQ(state.RegisterStateChangeListener({}), 0u);
    std::vector<Origin> seen;
    EXPECT_EQ(state.RegisterStateChangeListener([&](Origin o) { seen.push_back(o); }), 1u);
    const auto second = state.RegisterStateChangeListener([&](Origin o) { seen.push_back(o); });
    EXPECT_EQ(second, 2u);
    // Id 0 and unknown ids are ignored when unregistering.
    state.UnregisterStateChangeListener(0);
    state.UnregisterStateChangeListener(99);
    state.NotifyStateChange(Origin::REMOTE);
    EXPECT_EQ(seen, (std::vector<Origin>{Origin::REMOTE, Origin::REMOTE}));
    state.UnregisterStateChangeListener(second);
    EXPECT_EQ(state.RegisterStateChangeListener([](Origin) {}), 3u);  // ids are never reused

    // The connection registry counts on its own.
    EXPECT_EQ(state.RegisterWebSocketConnectionListener({}), 0u);
    std::vector<std::pair<Event, std::uint64_t>> events;
    EXPECT_EQ(state.RegisterWebSocketConnectionListener(
                  [&](Event e, std::uint64_t n) { events.emplace_back(e, n); }),
              1u);
    state.NotifyWebSocketConnectionChange(Event::CONFIG_SAVED, 4);
    EXPECT_EQ(events, (std::vector<std::pair<Event, std::uint64_t>>{{Event::CONFIG_SAVED, 4}}));
}

// The first listener removes itself and adds another one during the first notification. selfCalls
// staying at 1 shows the removal takes effect before the second call.
TEST(VIVOzezazState, ListenersMayChangeTheRegistryAndTakeTheStateLock) {
    VIVOzezazState state({}, {});
    int selfCalls = 0;
    std::uint64_t selfId = 0;
    selfId = state.RegisterStateChangeListener([&](Origin) {
        ++selfCalls;
        state.UnregisterStateChangeListener(selfId);
        state.RegisterStateChangeListener([](Origin) {});
    });
    int lockedReads = 0;
    state.RegisterStateChangeListener([&](Origin) {
        std::shared_lock lock(state.mutex());
        lockedReads += state.selectedIndex() == 2 ? 1 : 0;
    });
    {
        // The exclusive lock is released before notifying; otherwise the listener's shared_lock
        // would wait on this thread.
        std::unique_lock lock(state.mutex());
        state.setSelectedIndex(2);
    }
    state.NotifyStateChange(Origin::STRUCTURE);
    state.NotifyStateChange(Origin::STRUCTURE);
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(lockedReads, 2);
}

// 400 registrations interleaved with notifications across four threads must yield exactly the ids
// 1 to 400, with no repeats or gaps.
TEST(VIVOzezazState, ConcurrentRegistrationGivesDistinctIds) {
    VIVOzezazState state({}, {});
    std::vector<std::uint64_t> ids(400);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                ids[static_cast<std::size_t>(t * 100 + i)] = state.RegisterStateChangeListener([](Origin) {});
                state.NotifyStateChange(Origin::REMOTE);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], i + 1);
}

TEST(NetworkAddresses, BroadcastFromPrefixLength) {
    struct Row {
        const char* address;
        int prefix;
        const char* broadcast;
    };
    const Row rows[] = {
        {"192.168.1.20", 24, "192.168.1.255"}, {"10.1.2.3", 8, "10.255.255.255"},
        {"10.1.2.3", 0, "255.255.255.255"},    {"10.1.2.3", 32, "10.1.2.3"},
        {"172.16.5.4", 12, "172.31.255.255"},  {"192.168.7.9", 31, "192.168.7.9"},
        {"192.168.7.8", 31, "192.168.7.9"},    {"10.0.0.1", 33, "10.0.0.1"},
    };
    for (const Row& row : rows) {
        in_addr parsed{};
        ASSERT_EQ(inet_pton(AF_INET, row.address, &parsed), 1);
        // ntohl and htonl convert to and from host order around BroadcastAddress.
        EXPECT_EQ(IPv4ToString(htonl(BroadcastAddress(ntohl(parsed.s_addr), row.prefix))), row.broadcast)
            << row.address << "/" << row.prefix;
    }
}

// Uses the real machine's interfaces, so the loop may run zero times. Each listed entry must be a
// parseable IPv4 address outside 127.x.x.x and must have a parseable broadcast address.
TEST(NetworkAddresses, ListedInterfacesAreUsableIpv4Targets) {
    VIVOzezazState state;
    for (const auto& item : state.networkInterfaces()) {
        in_addr parsed{};
        EXPECT_EQ(inet_pton(AF_INET, item.address.c_str(), &parsed), 1) << item.address;
        EXPECT_NE(item.address.rfind("127.", 0), 0u) << item.address;
        EXPECT_EQ(inet_pton(AF_INET, item.broadcast.c_str(), &parsed), 1) << item.broadcast;
    }
}

}  // namespace
}  // namespace vivozezaz

/*
 * Lists the IPv4 addresses of interfaces that are up, running and not loopback. It reads the
 * getifaddrs list, converts each address to host byte order and derives the prefix length from the
 * netmask.
 */
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <bit>

#include "platform/network_interfaces.h"

namespace vivozezaz::platform {

std::vector<Ipv4InterfaceAddress> ListActiveIpv4Addresses() {
    std::vector<Ipv4InterfaceAddress> result;
    ifaddrs* list = nullptr;
    // If the system list cannot be read, the result is an empty vector.
    if (::getifaddrs(&list) != 0) return result;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        const unsigned flags = entry->ifa_flags;
        if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0) continue;
        Ipv4InterfaceAddress item;
        // The name is copied into a std::string because it points into the list, which is freed
        // before returning.
        item.interfaceName = entry->ifa_name != nullptr ? entry->ifa_name : "";
        item.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask != nullptr) {
            const std::uint32_t mask =
                ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
            item.prefixLength = std::popcount(mask);
        }
        result.push_back(std::move(item));
    }
    ::freeifaddrs(list);
    return result;
}

}  // namespace vivozezaz::platform

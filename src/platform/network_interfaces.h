#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vivozezaz::platform {

// One IPv4 address of a network interface.
struct Ipv4InterfaceAddress {
    std::string interfaceName;  // the interface's name, UTF-8; empty when it has none
    std::uint32_t address = 0;  // host byte order
    int prefixLength = 0;       // on-link prefix length, 0 to 32
};

// The IPv4 addresses of interfaces that are up and running and are not loopback interfaces, in the
// order the system lists them.
std::vector<Ipv4InterfaceAddress> ListActiveIpv4Addresses();

}  // namespace vivozezaz::platform

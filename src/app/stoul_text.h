#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace vivozezaz {

// Reads a number the way std::stoul reads one with a 32-bit unsigned long: leading whitespace, an
// optional sign, decimal digits, and anything after the digits ignored ("8080abc" is 8080). A minus
// sign negates modulo 2^32 ("-1" is 4294967295). No digits, or a magnitude above 4294967295, is no
// number. Command-line options read their numbers this way so they behave the same on every platform.
inline std::optional<std::uint32_t> StoulLike(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t digitsStart = pos;
    std::uint64_t magnitude = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[pos] - '0');
        if (magnitude > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    }
    if (pos == digitsStart) return std::nullopt;
    const auto value = static_cast<std::uint32_t>(magnitude);
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

}  // namespace vivozezaz

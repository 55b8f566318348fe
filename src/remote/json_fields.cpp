/*
 * Reads members of incoming API JSON objects as text, 32-bit integers or scalar text without
 * throwing. GetJsonInt takes JSON integers in int range directly and reads strings through
 * StoiLike. StoiLike is a non-throwing parse modelled on std::stoi: leading whitespace, an
 * optional sign, then digits up to the first non-digit. A missing key or an unsupported kind gives
 * an empty string or no value.
 */
#include "remote/json_fields.h"

#include <cctype>
#include <cstdio>
#include <limits>

namespace vivozezaz {

namespace {

// std::stoi's reading of a number at the start of a text, without exceptions.
std::optional<int> StoiLike(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::size_t digitsStart = pos;
    long long magnitude = 0;
    // The limit is INT_MAX + 1, so that "-2147483648" still fits while the digits are added up.
    // Stopping as soon as it is passed keeps long long from overflowing on long runs of digits.
    // For example, "2147483648" equals the limit, leaves the loop, and then fails the range check
    // because it is positive.
    constexpr long long kLimit = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        magnitude = magnitude * 10 + (text[pos] - '0');
        if (magnitude > kLimit) return std::nullopt;
    }
    // No digits after the whitespace and sign, as in "", "-" or "px12", gives no value, where
    // std::stoi would throw.
    if (pos == digitsStart) return std::nullopt;
    const long long value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

}  // namespace

std::string GetJsonString(const boost::json::object& object, const std::string& key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->value().is_string()) return {};
    return std::string(it->value().get_string());
}

std::optional<int> GetJsonInt(const boost::json::object& object, const std::string& key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    const boost::json::value& value = it->value();
    // Only the int64 kind is accepted as a number. uint64 values, which lie above the int64 range,
    // and doubles such as 3.0 give no value.
    if (value.is_int64()) {
        const std::int64_t number = value.get_int64();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(number);
    }
    if (value.is_string()) return StoiLike(std::string(value.get_string()));
    return std::nullopt;
}

std::string GetJsonValue(const boost::json::object& object, const std::string& key) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    const boost::json::value& value = it->value();
    switch (value.kind()) {
        case boost::json::kind::bool_:
            return value.get_bool() ? "true" : "false";
        case boost::json::kind::int64:
            return std::to_string(value.get_int64());
        case boost::json::kind::uint64:
            return std::to_string(value.get_uint64());
        case boost::json::kind::double_: {
            char text[512];
            // "%f" prints six decimals. For example, 1.5 gives "1.500000".
            std::snprintf(text, sizeof(text), "%f", value.get_double());
            return text;
        }
        case boost::json::kind::string:
            return std::string(value.get_string());
        // Null, arrays and objects read as an empty string, the same as a missing key.
        default:
            return {};
    }
}

}  // namespace vivozezaz

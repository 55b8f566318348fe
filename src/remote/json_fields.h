#pragma once

#include <boost/json/object.hpp>
#include <optional>
#include <string>

namespace vivozezaz {

// Readers for members of incoming API messages. They never throw: a member of the wrong kind reads as
// absent.

// The member's text when it is a JSON string; otherwise empty.
std::string GetJsonString(const boost::json::object& object, const std::string& key);

// A 32-bit integer from a JSON integer in range, or from a string read the way std::stoi reads it
// ("12px" gives 12); fractions, booleans, other kinds and out-of-range values give nothing.
std::optional<int> GetJsonInt(const boost::json::object& object, const std::string& key);

// A scalar member as text: "true"/"false", integers in decimal, fractions as printf's "%f", strings as
// they are; anything else gives an empty string.
std::string GetJsonValue(const boost::json::object& object, const std::string& key);

}  // namespace vivozezaz

/*
 * Tests three readers of one member of a Boost.JSON object: GetJsonString, GetJsonInt and
 * GetJsonValue. Each test parses small documents of the form {"v":...} and checks the result for
 * every kind of JSON value and for a missing key. Text comes only from JSON strings. Integers come
 * from JSON integers in int range or from strings read exactly as std::stoi reads them.
 * GetJsonValue writes scalars as text, numbers in printf's fixed form with six decimals, and gives
 * "" for null, arrays and objects.
 */
#include "remote/json_fields.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vivozezaz {
namespace {

namespace json = boost::json;

// An object with one member "v" holding the given JSON text.
json::object Holding(const std::string& valueJson) {
    // Wrapping the value text in an object lets one table of rows cover every kind of JSON value;
    // malformed text makes parse throw and fails the test.
    return json::parse(R"({"v":)" + valueJson + "}").as_object();
}

TEST(GetJsonString, ReadsOnlyStrings) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {R"("text")", "text"},
        {R"("")", ""},
        {R"("a\"b\u00e9")", "a\"b\xC3\xA9"},
        {"7", ""},
        {"true", ""},
        {"null", ""},
        {R"(["x"])", ""},
        {R"({"v":"x"})", ""},
    };
    for (const auto& [value, expected] : rows) {
        // The row's value text is printed on failure so the failing row can be told apart.
        EXPECT_EQ(GetJsonString(Holding(value), "v"), expected) << value;
    }
    EXPECT_EQ(GetJsonString(Holding(R"("text")"), "other"), "");
    // Key lookup is case-sensitive, so "V" does not find "v".
    EXPECT_EQ(GetJsonString(Holding(R"("text")"), "V"), "");
}

TEST(GetJsonInt, ReadsIntegersInRangeAndStringsTheWayStoiDoes) {
    // JSON numbers must be integers within int, so 2147483648 (one past the maximum) and 7.0 both
    // give none. Strings are read from their leading digits, so "12px" gives 12 and "0x1A" stops
    // after the 0.
    const std::vector<std::pair<std::string, std::optional<int>>> rows = {
        {"7", 7},
        {"-7", -7},
        {"0", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"3000000000", std::nullopt},
        {"18446744073709551615", std::nullopt},  // an unsigned 64-bit number
        {"7.5", std::nullopt},
        {"7.0", std::nullopt},
        {"1e2", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
        {"[7]", std::nullopt},
        {R"({"v":7})", std::nullopt},
        {R"("7")", 7},
        {R"("7abc")", 7},
        {R"("12px")", 12},
        {R"(" -7")", -7},
        {R"("\t\n+7")", 7},
        {R"("007")", 7},
        {R"("-2147483648")", -2147483647 - 1},
        {R"("2147483648")", std::nullopt},
        {R"("3000000000")", std::nullopt},
        {R"("99999999999999999999999")", std::nullopt},
        {R"("abc")", std::nullopt},
        {R"("")", std::nullopt},
        {R"("-")", std::nullopt},
        {R"("- 7")", std::nullopt},
        {R"("+-7")", std::nullopt},
        {R"("0x1A")", 0},
        {R"("7.9")", 7},
    };
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(GetJsonInt(Holding(value), "v"), expected) << value;
    }
    EXPECT_EQ(GetJsonInt(Holding("7"), "other"), std::nullopt);
}

// Strings must read exactly as std::stoi reads them, its exceptions becoming "none".
TEST(GetJsonInt, AgreesWithStoiOnStrings) {
    const std::vector<std::string> texts = {
        "42",
        " 42",
        "\v\f\r 42",
        "+0",
        "-0",
        "42 ",
        "4 2",
        "--1",
        " ",
        "+",
        "1e5",
        "1,000",
        "٣",
        "\u00A05",  // a no-break space is not white space to stoi
        "-000000000001",
        "000000000000002147483647",
        "2147483647x",
        "-2147483648.5",
        "-2147483649",
        "21474836470",
        "9223372036854775808",
        "18446744073709551617",  // wraps to 1 in 64 bits
        "x1",
    };
    for (const std::string& text : texts) {
        std::optional<int> expected;
        try {
            // stoi throws invalid_argument or out_of_range, both derived from logic_error; either
            // one leaves expected empty, so the result is compared with nullopt.
            expected = std::stoi(text);
        } catch (const std::logic_error&) {
        }
        json::object object;
        // The text is stored as a JSON string directly rather than parsed, so no JSON escaping is
        // involved.
        object["v"] = text;
        EXPECT_EQ(GetJsonInt(object, "v"), expected) << '"' << text << '"';
    }
}

TEST(GetJsonValue, RendersScalarsAsText) {
    // An unsigned 64-bit value stays exact, while doubles get six decimals, so 1e-7 rounds to
    // 0.000000.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"true", "true"},
        {"false", "false"},
        {"42", "42"},
        {"-42", "-42"},
        {"9223372036854775807", "9223372036854775807"},
        {"18446744073709551615", "18446744073709551615"},
        {"9099.0", "9099.000000"},
        {"0.5", "0.500000"},
        {"-1.25", "-1.250000"},
        {"1e-7", "0.000000"},
        {"1e20", "100000000000000000000.000000"},
        {R"("9099")", "9099"},
        {R"("")", ""},
        {R"("a b")", "a b"},
        {"null", ""},
        {"[1]", ""},
        {R"({"v":1})", ""},
    };
    for (const auto& [value, expected] : rows) {
        EXPECT_EQ(GetJsonValue(Holding(value), "v"), expected) << value;
    }
    EXPECT_EQ(GetJsonValue(Holding("1"), "other"), "");

    // The largest finite number still comes out whole, as printf writes it.
    const std::string huge = GetJsonValue(Holding("1.7976931348623157e308"), "v");
    // 1.7976931348623157e308 has 309 integer digits; with the point and six decimals that makes
    // 316 characters.
    EXPECT_EQ(huge.size(), 309u + 7u);
    EXPECT_EQ(huge.substr(0, 6), "179769");
    EXPECT_EQ(huge.substr(huge.size() - 7), ".000000");
}

}  // namespace
}  // namespace vivozezaz

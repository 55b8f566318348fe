/*
 * Renders text as stroked lines. Each character is decoded from UTF-8, looked up in a table of
 * grid-point strokes, and turned into canvas-space segments. The segments are scaled by the style
 * and rotated about the anchor, then filled through a distance function whose zero lies half a
 * stroke weight from the nearest segment. TextWidth and DrawText use the same advance and scale,
 * so alignment offsets from the width match where glyphs are placed. Characters without a glyph
 * still take up a cell.
 */
#include "stroke_font.h"

#include <vector>

namespace vivozezaz::tools {

namespace {

constexpr float kGridWidth = 4.0f;
constexpr float kGridHeight = 8.0f;
constexpr float kAdvance = 6.0f;  // glyph width plus the gap to the next one, in grid units

struct Glyph {
    char32_t code;
    // Strokes separated by spaces; each stroke is a run of points written as two digits "xy".
    // A stroke of a single point is a dot.
    const char* strokes;
};

// Corners are cut at 45 degrees instead of rounded, which keeps every glyph a handful of segments.
constexpr Glyph kGlyphs[] = {
    {'0', "103041473818070110"},
    {'1', "122028 1838"},
    {'2', "01103041430848"},
    {'3', "011030414334 1434 344547381807"},
    {'4', "38300545"},
    {'5', "400003334447381807"},
    {'6', "30100107183847453404"},
    {'7', "00404118"},
    {'8', "140301103041433414 1405071838474534"},
    {'9', "18384741301001031444"},
    {'A', "0802204248 0545"},
    {'B', "08003041433404 3445473808"},
    {'C', "4130100107183847"},
    {'D', "00204246280800"},
    {'E', "40000848 0434"},
    {'F', "400008 0434"},
    {'G', "41301001071838474424"},
    {'H', "0008 4048 0444"},
    {'I', "1030 2028 1838"},
    {'J', "404738180706"},
    {'K', "0008 400448"},
    {'L', "000848"},
    {'M', "0800244048"},
    {'N', "08004840"},
    {'O', "103042463818060210"},
    {'P', "08003041433404"},
    {'Q', "103042463818060210 2548"},
    {'R', "08003041433404 2448"},
    {'S', "413010010314344547381807"},
    {'T', "0040 2028"},
    {'U', "000718384740"},
    {'V', "002840"},
    {'W', "0018243840"},
    {'X', "0048 4008"},
    {'Y', "002440 2428"},
    {'Z', "00400848"},
    {'-', "1434"},
    {'.', "2828"},
    {',', "2719"},
    {'/', "0840"},
    {':', "2222 2626"},
    {'<', "410447"},
    {'>', "014407"},
    {'(', "30121638"},
    {')', "10323618"},
    {'[', "30101838"},
    {']', "10303818"},
    {'+', "0444 2226"},
    {'*', "2226 0345 0543"},
    {'=', "0343 0545"},
    {'!', "2026 2828"},
    {'?', "01103041432526 2828"},
    {'\'', "2022"},
    {'_', "0848"},
    {'%', "0840 0110211201 2736473827"},
    {'|', "2028"},
    {U'\u00B0', "1120312211"},
};

// Lower-case ASCII letters are folded to capitals first. The search is linear and returns the
// first match; unknown codes get an empty string, which DrawText treats as a blank cell.
const char* FindStrokes(char32_t code) {
    if (code >= 'a' && code <= 'z') code -= 'a' - 'A';
    for (const Glyph& glyph : kGlyphs) {
        if (glyph.code == code) return glyph.strokes;
    }
    return "";
}

// Decodes UTF-8; malformed bytes are taken one at a time as Latin-1 so that nothing is lost.
std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> codes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // Only two-byte sequences (lead 0xC0–0xDF) are combined. For example, the degree sign's
        // bytes C2 B0 give ((0xC2 & 0x1F) << 6) | (0xB0 & 0x3F) = 0x80 | 0x30 = 0xB0. Longer
        // sequences fall through byte by byte, so each of their bytes takes a cell.
        if (lead >= 0xC0 && lead < 0xE0 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if ((next & 0xC0) == 0x80) {
                codes.push_back(static_cast<char32_t>(((lead & 0x1F) << 6) | (next & 0x3F)));
                ++i;
                continue;
            }
        }
        codes.push_back(lead);
    }
    return codes;
}

// Endpoints in canvas coordinates; a segment with equal ends stands for a dot.
struct Segment {
    Vec2 a;
    Vec2 b;
};

// Turns a glyph's strokes into segments in canvas coordinates.
std::vector<Segment> GlyphSegments(const char* strokes, Vec2 anchor, Vec2 cellOrigin, float unitX,
                                   float unitY, float rotationDeg) {
    std::vector<Segment> segments;
    // Each digit is a grid coordinate from the cell origin, scaled per axis, then rotated about
    // the origin and shifted by the anchor, so the turn is around the anchor. For example, "30"
    // with unitX 2 lands 6 px right of the cell origin.
    auto toCanvas = [&](char x, char y) {
        const Vec2 local{cellOrigin.x + static_cast<float>(x - '0') * unitX,
                         cellOrigin.y + static_cast<float>(y - '0') * unitY};
        return anchor + Rotate(local, rotationDeg);
    };
    const std::string_view all(strokes);
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find(' ', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view stroke = all.substr(start, end - start);
        start = end + 1;
        // Empty pieces from doubled or trailing spaces are skipped. An odd trailing digit is
        // ignored by the loop bound i + 1 < size.
        if (stroke.size() < 2) continue;
        Vec2 previous = toCanvas(stroke[0], stroke[1]);
        // A one-point stroke becomes a zero-length segment, which the distance fill draws as a
        // round dot.
        if (stroke.size() == 2) segments.push_back({previous, previous});
        for (std::size_t i = 2; i + 1 < stroke.size(); i += 2) {
            const Vec2 next = toCanvas(stroke[i], stroke[i + 1]);
            segments.push_back({previous, next});
            previous = next;
        }
    }
    return segments;
}

}  // namespace

float TextWidth(std::string_view text, const TextStyle& style) {
    const std::size_t count = Decode(text).size();
    if (count == 0) return 0.0f;
    const float unitX = style.size / kGridHeight * style.widthScale;
    // The gap after the last glyph is dropped. For size 16 and widthScale 1, unitX is 2, so three
    // characters give (18 - 2) * 2 = 32 px. Undecodable bytes count as characters here.
    return (static_cast<float>(count) * kAdvance - (kAdvance - kGridWidth)) * unitX;
}

void DrawText(Canvas& canvas, Vec2 anchor, std::string_view text, const TextStyle& style) {
    const float unitX = style.size / kGridHeight * style.widthScale;
    const float unitY = style.size / kGridHeight;
    // The default weight is 13% of the size with a floor of 1.1 px; size 16 gives 2.08 px, half
    // 1.04.
    const float halfWeight = 0.5f * (style.weight > 0.0f ? style.weight : std::max(1.1f, style.size * 0.13f));
    const float width = TextWidth(text, style);
    float left = 0.0f;
    if (style.align == Align::kCenter) left = -0.5f * width;
    if (style.align == Align::kRight) left = -width;

    const std::vector<char32_t> codes = Decode(text);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const char* strokes = FindStrokes(codes[i]);
        // Blank cells draw nothing but keep their advance, because i still counts them.
        if (*strokes == '\0') continue;
        // The cell's top sits at -size/2, and eight rows of unitY span exactly size, so the
        // capitals are centred on the anchor's y.
        const Vec2 cellOrigin{left + static_cast<float>(i) * kAdvance * unitX, -0.5f * style.size};
        const std::vector<Segment> segments =
            GlyphSegments(strokes, anchor, cellOrigin, unitX, unitY, style.rotationDeg);

        // The box covers every rotated endpoint and is grown by half the weight so the round ends
        // fit; the fill is bounded to it.
        float x0 = segments[0].a.x, y0 = segments[0].a.y, x1 = x0, y1 = y0;
        for (const Segment& s : segments) {
            x0 = std::min({x0, s.a.x, s.b.x});
            y0 = std::min({y0, s.a.y, s.b.y});
            x1 = std::max({x1, s.a.x, s.b.x});
            y1 = std::max({y1, s.a.y, s.b.y});
        }
        const Rect bounds{x0 - halfWeight, y0 - halfWeight, x1 - x0 + 2.0f * halfWeight,
                          y1 - y0 + 2.0f * halfWeight};
        // The value is the distance to the nearest segment less half the weight, so it crosses
        // zero at the stroke edge.
        canvas.FillSdf(bounds, style.color, [&](Vec2 p) {
            float nearest = 1e9f;
            for (const Segment& s : segments) nearest = std::min(nearest, DistanceToSegment(p, s.a, s.b));
            return nearest - halfWeight;
        });
    }
}

}  // namespace vivozezaz::tools

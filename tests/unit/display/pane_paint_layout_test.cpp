// Where the parts of a painted pane go: edge colours, clip box, bevel, backdrop fit, header texts and
// the help box, checked without a GL context.

#include "display/pane_paint_layout.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace vivozezaz {
namespace {

// Window size in pixels: the drawable size handed to the layout functions, and the size that
// Covers and Area use to turn device coordinates back into pixels.
constexpr int kW = 1920;
constexpr int kH = 1080;

// The tests tell edge colours apart only by which channels are non-zero, so a dimmed colour keeps
// its class.
enum class Edge { Green, Yellow, Blue };

// Green has only g positive and yellow has r and g positive with b zero. Anything else must be
// pure blue: otherwise this EXPECT fails, but Blue is still returned, so the caller's own
// comparison reports the case too.
Edge Classify(const ColorRGBA& c) {
    if (c.r == 0.0f && c.g > 0.0f && c.b == 0.0f) return Edge::Green;
    if (c.r > 0.0f && c.g > 0.0f && c.b == 0.0f) return Edge::Yellow;
    EXPECT_TRUE(c.r == 0.0f && c.g == 0.0f && c.b > 0.0f) << c.r << "," << c.g << "," << c.b;
    return Edge::Blue;
}

// A monitor with only its bounds set; nothing else on MonitorInfo is used by these tests.
MonitorInfo Monitor(int x, int y, int width, int height) {
    MonitorInfo monitor;
    monitor.setBounds(x, y, width, height);
    return monitor;
}

// Every pane is on screen type 0, and the last two constructor arguments are fixed, so only the
// rectangle and the inset vary between cases.
WindowSpec Pane(int x, int y, int width, int height, int border = 0) {
    return WindowSpec(ScreenType::ForIndex(0), x, y, width, height, border, std::nullopt, false);
}

// Device-coordinate triangles back in window pixels, and whether any of them covers a point.
bool Covers(const std::vector<float>& vertices, float x, float y, int w = kW, int h = kH) {
    // Device x from -1 to 1 maps to 0..w, and y is flipped so that device +1 is pixel row 0. For
    // example, device (0, 0) on 1920 x 1080 is pixel (960, 540).
    const auto px = [&](std::size_t i) { return (vertices[i] + 1.0f) * static_cast<float>(w) / 2.0f; };
    const auto py = [&](std::size_t i) { return (1.0f - vertices[i + 1]) * static_cast<float>(h) / 2.0f; };
    // Six floats per triangle, three x,y pairs; a trailing partial triangle is ignored.
    for (std::size_t t = 0; t + 6 <= vertices.size(); t += 6) {
        const float ax = px(t), ay = py(t), bx = px(t + 2), by = py(t + 2), cx = px(t + 4), cy = py(t + 4);
        // Signed edge tests: the point is inside when the three signs are not mixed. This holds
        // for either winding, and a point exactly on an edge also counts as covered.
        const float d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
        const float d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
        const float d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
        const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
        const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(negative && positive)) return true;
    }
    return false;
}

// Total area in pixels of device-coordinate triangles.
float Area(const std::vector<float>& vertices, int width = kW, int height = kH) {
    // Area ignores translation and the y flip, so scaling by half the size is enough; the absolute
    // value cancels any sign change.
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float area = 0.0f;
    for (std::size_t t = 0; t + 6 <= vertices.size(); t += 6) {
        const float ax = vertices[t] * w / 2, ay = vertices[t + 1] * h / 2;
        const float bx = vertices[t + 2] * w / 2, by = vertices[t + 3] * h / 2;
        const float cx = vertices[t + 4] * w / 2, cy = vertices[t + 5] * h / 2;
        // Half the absolute cross product of two sides gives the area of one triangle.
        area += std::fabs((bx - ax) * (cy - ay) - (cx - ax) * (by - ay)) / 2.0f;
    }
    return area;
}

// Distance 0 is green, a magnitude of 1 to 10 is yellow, and anything larger is blue, in both
// directions. This includes INT_MIN, whose magnitude does not fit in an int.
TEST(PanePaintLayout, EdgeColourFromDistance) {
    const struct {
        int distance;
        Edge expected;
    } cases[] = {{0, Edge::Green},   {1, Edge::Yellow},     {-1, Edge::Yellow},
                 {10, Edge::Yellow}, {-10, Edge::Yellow},   {11, Edge::Blue},
                 {-11, Edge::Blue},  {INT_MAX, Edge::Blue}, {INT_MIN, Edge::Blue}};
    for (const auto& c : cases) EXPECT_EQ(Classify(GetEdgeColor(c.distance, 1.0f)), c.expected) << c.distance;
    // The second argument scales the colour channels but not alpha: yellow at 0.45 gives r = g =
    // 0.45 and a = 1.
    const ColorRGBA dimmed = GetEdgeColor(5, 0.45f);
    EXPECT_FLOAT_EQ(dimmed.r, 0.45f);
    EXPECT_FLOAT_EQ(dimmed.g, 0.45f);
    EXPECT_FLOAT_EQ(dimmed.a, 1.0f);
}

// Each edge is measured against the same edge of the reference monitor. For "moved 5 right", left
// is 5 against 0 and right is 1925 against 1920, so both are yellow, while top and bottom match
// exactly and are green.
TEST(PanePaintLayout, BorderColoursAgainstTheReferenceMonitor) {
    const std::vector<MonitorInfo> one{Monitor(0, 0, 1920, 1080)};
    // The second monitor sits 100 pixels lower, so which one is the reference shows in the top edge.
    const std::vector<MonitorInfo> two{Monitor(0, 0, 1920, 1080), Monitor(1920, 100, 1920, 1080)};
    // Pane (4000, 205, 100x100) has its centre at (4050, 255), which is closer to the second
    // monitor's centre, so its top, 205 against 200, is yellow. In "equal overlaps" each monitor
    // overlaps 500 x 980, and the first monitor's top of 0 makes the top edge blue.
    const std::vector<MonitorInfo> apart{Monitor(0, 0, 1920, 1080), Monitor(1920, 200, 1920, 1080)};
    using E = Edge;
    const struct {
        const char* name;
        WindowSpec pane;
        const std::vector<MonitorInfo>* monitors;
        std::array<Edge, 4> expected;  // top, bottom, left, right
    } cases[] = {
        {"flush", Pane(0, 0, 1920, 1080), &one, {E::Green, E::Green, E::Green, E::Green}},
        {"moved 5 right", Pane(5, 0, 1920, 1080), &one, {E::Green, E::Green, E::Yellow, E::Yellow}},
        {"moved 20 right", Pane(20, 0, 1920, 1080), &one, {E::Green, E::Green, E::Blue, E::Blue}},
        {"inside, 10 from the top", Pane(500, 10, 400, 300), &one, {E::Yellow, E::Blue, E::Blue, E::Blue}},
        {"mostly on the second", Pane(1800, 100, 1000, 1080), &two, {E::Green, E::Green, E::Blue, E::Blue}},
        {"equal overlaps: the first wins",
         Pane(1420, 100, 1000, 980),
         &two,
         {E::Blue, E::Green, E::Blue, E::Blue}},
        {"off every monitor: nearest centre",
         Pane(4000, 205, 100, 100),
         &apart,
         {E::Yellow, E::Blue, E::Blue, E::Blue}},
        {"no monitors: 1920 x 1080 stand-in",
         Pane(0, 0, 1920, 1080),
         nullptr,
         {E::Green, E::Green, E::Green, E::Green}},
        {"parked at the int extremes",
         Pane(INT_MAX - 10, INT_MIN, 100, 100),
         &one,
         {E::Blue, E::Blue, E::Blue, E::Blue}},
    };
    // The empty list used for cases that give no monitors.
    const std::vector<MonitorInfo> none;
    for (const auto& c : cases) {
        // Full brightness, so the colours are classified undimmed.
        const auto colors = ComputeBorderColors(c.pane, c.monitors ? *c.monitors : none, 1.0f);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(Classify(colors[i]), c.expected[i]) << c.name << " edge " << i;
    }
}

// The box is the pane's intersection with the 1920 x 1080 window. For example, (1800, 1000,
// 400x300) keeps 120 x 80. An empty intersection gives nullopt, including zero width, a pane that
// only touches the edge, and INT_MIN + INT_MAX, whose right edge is -1.
TEST(PanePaintLayout, ClipBoxIsTheVisiblePartOfThePane) {
    const struct {
        int px, py, width, height;
        std::optional<std::array<int, 4>> expected;
    } cases[] = {
        {100, 50, 400, 300, std::array{100, 50, 400, 300}},
        {-100, 50, 400, 300, std::array{0, 50, 300, 300}},
        {1800, 1000, 400, 300, std::array{1800, 1000, 120, 80}},
        {-500, 50, 400, 300, std::nullopt},   // wholly left of the window
        {100, -400, 400, 300, std::nullopt},  // wholly above
        {-400, 50, 400, 300, std::nullopt},   // right edge exactly at the window's left edge
        {1920, 50, 400, 300, std::nullopt},   // wholly right
        {100, 50, 0, 300, std::nullopt},
        {INT_MIN, 50, INT_MAX, 300, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto box = ComputeClipBox(c.px, c.py, c.width, c.height, kW, kH);
        // ASSERT so that expected is never dereferenced when it is empty.
        ASSERT_EQ(box.has_value(), c.expected.has_value()) << c.px << "," << c.py;
        if (box) {
            EXPECT_EQ((std::array{box->x, box->y, box->width, box->height}), *c.expected)
                << c.px << "," << c.py;
        }
    }
}

// Thickness is at least 3, otherwise half a percent of the longer side rounded up, and never more
// than half the shorter side of the inset frame. So 2000 gives 10, 2001 gives 10.005 and then 11,
// a width of 5 caps it at 2.5, and an inset of 48 on 100 x 120 caps it at 2.
TEST(PanePaintLayout, BevelThickness) {
    const struct {
        int width, height, border;
        float expected;
    } cases[] = {
        {100, 60, 0, 3.0f},                        // the minimum
        {2000, 100, 0, 10.0f},                     // half a percent of the longer side
        {2001, 100, 0, 11.0f},                     // rounded up
        {100, 2000, 0, 10.0f}, {5, 100, 0, 2.5f},  // a frame narrower than twice the thickness
        {2000, 7, 0, 3.5f},                        // and one lower than that
        {100, 120, 48, 2.0f},                      // the inset leaves a 4 x 24 frame
    };
    for (const auto& c : cases) {
        // The pane's position (10, 20) does not enter into the thickness.
        const auto frame = ComputeBevelFrame(10, 20, c.width, c.height, c.border, kW, kH);
        ASSERT_TRUE(frame) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(frame->thickness, c.expected) << c.width << "x" << c.height << " border " << c.border;
    }
    // An inset of 30 on each side of 100 x 60 leaves a 40 x 0 frame, so there is no frame.
    EXPECT_FALSE(ComputeBevelFrame(10, 20, 100, 60, 30, kW, kH)) << "inset eats the frame";
    EXPECT_FALSE(ComputeBevelFrame(10, 20, 100, 60, 0, 0, kH)) << "no drawable";
    // Width 0 and height -5 make the frame the full 800 x 600 drawable, and the inset of -3 is
    // treated as 0.
    const auto fallback = ComputeBevelFrame(0, 0, 0, -5, -3, 800, 600);
    ASSERT_TRUE(fallback) << "sizes that are not positive fall back to the drawable";
    EXPECT_FLOAT_EQ(fallback->right, 800.0f);
    EXPECT_FLOAT_EQ(fallback->bottom, 600.0f);
    EXPECT_FLOAT_EQ(fallback->left, 0.0f) << "a negative inset counts as none";
}

TEST(PanePaintLayout, BevelEdgesTileTheFrameWithMitredCorners) {
    // An inset of 10 on (100, 200, 400x300) gives a frame from 110,210 to 490,490, which is 380 x
    // 280; 0.5% of 380 is 1.9, so the minimum of 3 applies.
    const auto frame = ComputeBevelFrame(100, 200, 400, 300, 10, kW, kH);
    ASSERT_TRUE(frame);
    const float t = frame->thickness;
    ASSERT_FLOAT_EQ(t, 3.0f);
    const auto edges = BuildBevelEdges(*frame, kW, kH);
    // The ring area is 380*280 - 374*274 = 3924. The 0.5 tolerance absorbs float rounding, and the
    // check fails if two edges overlap or leave a gap.
    float total = 0.0f;
    for (const auto& edge : edges) total += Area(edge);
    const float outer = 380.0f * 280.0f;
    const float inner = (380.0f - 2 * t) * (280.0f - 2 * t);
    EXPECT_NEAR(total, outer - inner, 0.5f) << "the four edges cover the ring once";

    // Each edge owns its side; the corner square is split along its diagonal.
    const float L = frame->left, T = frame->top, R = frame->right, B = frame->bottom;
    EXPECT_TRUE(Covers(edges[0], 300.0f, T + 1.0f));
    EXPECT_TRUE(Covers(edges[1], 300.0f, B - 1.0f));
    EXPECT_TRUE(Covers(edges[2], L + 1.0f, 350.0f));
    EXPECT_TRUE(Covers(edges[3], R - 1.0f, 350.0f));
    // At (L+2, T+0.5) the offset in y is smaller than the offset in x, so the point lies on the
    // top side of the corner's diagonal; (L+0.5, T+2) lies on the left side.
    EXPECT_TRUE(Covers(edges[0], L + 2.0f, T + 0.5f)) << "above the top-left diagonal: top edge";
    EXPECT_FALSE(Covers(edges[2], L + 2.0f, T + 0.5f));
    EXPECT_TRUE(Covers(edges[2], L + 0.5f, T + 2.0f)) << "below it: left edge";
    EXPECT_TRUE(Covers(edges[3], R - 0.5f, B - 2.0f)) << "bottom-right corner, right edge side";
    // T+t+1 is already inside the inner rectangle.
    EXPECT_FALSE(Covers(edges[0], 300.0f, T + t + 1.0f)) << "nothing inside the frame";
}

TEST(PanePaintLayout, BackdropFitsKeepingItsAspectRatio) {
    // A 512 x 380 image in a 1000 x 400 box is limited by height: 400/380 scales it to about 538.9
    // x 400, centred horizontally.
    const auto wide = FitBackdrop(512, 380, 100.0f, 50.0f, 1000.0f, 400.0f);
    ASSERT_TRUE(wide);
    EXPECT_NEAR(wide->width, 538.9f, 0.05f);
    EXPECT_FLOAT_EQ(wide->height, 400.0f);
    EXPECT_NEAR(wide->x, 100.0f + (1000.0f - 538.9f) / 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(wide->y, 50.0f);

    // An 800 x 200 image in 400 x 400 is limited by width: scale 0.5 gives 400 x 100, and y is
    // (400 - 100)/2 = 150.
    const auto tall = FitBackdrop(800, 200, 0.0f, 0.0f, 400.0f, 400.0f);
    ASSERT_TRUE(tall);
    EXPECT_FLOAT_EQ(tall->width, 400.0f);
    EXPECT_FLOAT_EQ(tall->height, 100.0f);
    EXPECT_FLOAT_EQ(tall->y, 150.0f);

    // A zero image width or a zero box width gives no fit.
    EXPECT_FALSE(FitBackdrop(0, 380, 0.0f, 0.0f, 100.0f, 100.0f));
    EXPECT_FALSE(FitBackdrop(512, 380, 0.0f, 0.0f, 0.0f, 100.0f));
}

TEST(PanePaintLayout, HeaderTextsScaleWithThePane) {
    // With a 48-pixel atlas the header is 32 px at scale 32/48 and the subheader is 24 px. The pen
    // is 20 right of the pane, the header baseline is 60 + 16 + 32 = 108, and the subheader
    // baseline is 108 + 32 + 8 = 148.
    const HeaderLayout layout = ComputeHeaderLayout(110.0f, 60.0f, 500, 400, 48.0f);
    EXPECT_FLOAT_EQ(layout.penX, 110.0f + 20.0f);
    EXPECT_FLOAT_EQ(layout.headerSize, 32.0f);
    EXPECT_FLOAT_EQ(layout.headerScale, 32.0f / 48.0f);
    EXPECT_FLOAT_EQ(layout.headerBaseline, 60.0f + 16.0f + 32.0f);
    EXPECT_FLOAT_EQ(layout.subheaderScale, 24.0f / 48.0f);
    EXPECT_FLOAT_EQ(layout.subheaderBaseline, 108.0f + 32.0f + 8.0f);
    // An atlas size of 0 gives scale 1 instead of a division by zero.
    EXPECT_FLOAT_EQ(ComputeHeaderLayout(0.0f, 0.0f, 500, 400, 0.0f).headerScale, 1.0f);

    // Offsets at distance 10 around the pen: index 0 is along +x, index 3 along -y, and index 5 is
    // diagonal at 7.1 per axis, that is 0.71 of the distance.
    const auto offsets = OutlineOffsets(10.0f);
    EXPECT_EQ(offsets[0], (std::array{10.0f, 0.0f}));
    EXPECT_EQ(offsets[3], (std::array{0.0f, -10.0f}));
    EXPECT_FLOAT_EQ(offsets[5][0], 7.1f);
    EXPECT_FLOAT_EQ(offsets[5][1], -7.1f);
}

TEST(PanePaintLayout, HelpBoxSitsInTheBottomLeftCorner) {
    // Arguments (100, 50, 500, 5): the bottom is 50 + 500 - the inset 5 - 10 = 535, the box is 150
    // tall and starts 15 right of the pane, and padding is 12. Line height is (150 - 24)/5 * 0.9 =
    // 22.68, and the width is both paddings plus 18 * 0.55 line heights.
    const HelpBoxLayout box = ComputeHelpBoxLayout(100, 50, 500, 5, kH);
    EXPECT_FLOAT_EQ(box.y1, 50.0f + 500.0f - 5.0f - 10.0f);
    EXPECT_FLOAT_EQ(box.y0, box.y1 - 150.0f);
    EXPECT_FLOAT_EQ(box.x0, 115.0f);
    EXPECT_FLOAT_EQ(box.padding, 12.0f);
    EXPECT_FLOAT_EQ(box.lineHeight, (150.0f - 24.0f) / 5.0f * 0.9f);
    EXPECT_FLOAT_EQ(box.x1, 115.0f + 24.0f + 18.0f * 0.55f * box.lineHeight);
    EXPECT_FLOAT_EQ(box.cornerRadius, 7.5f);
    ASSERT_EQ(box.linePens.size(), kHelpLines.size()) << "all five lines fit";
    // The first baseline is one line below the top padding, each further line is 1.1 line heights
    // lower, and the last one stays above the bottom padding.
    EXPECT_FLOAT_EQ(box.linePens[0][1], box.y0 + 12.0f + box.lineHeight);
    EXPECT_FLOAT_EQ(box.linePens[1][1] - box.linePens[0][1], 1.1f * box.lineHeight);
    EXPECT_LE(box.linePens.back()[1], box.y1 - box.padding);

    // A height of 0 uses the drawable height of 600, so the bottom is 600 - 10.
    EXPECT_FLOAT_EQ(ComputeHelpBoxLayout(0, 0, 0, 0, 600).y1, 590.0f) << "no height: the drawable's";
}

TEST(PanePaintLayout, HelpBoxHasRoundedCornersAndAnOutline) {
    const HelpBoxLayout box = ComputeHelpBoxLayout(100, 50, 500, 0, kH);
    const float c = box.cornerRadius;
    const std::vector<float> background = BuildHelpBoxBackground(box, kW, kH);
    const std::vector<float> outline = BuildHelpBoxOutline(box, kW, kH);
    const float midX = (box.x0 + box.x1) / 2.0f;
    const float midY = (box.y0 + box.y1) / 2.0f;

    EXPECT_TRUE(Covers(background, midX, midY));
    const struct {
        float cx, cy, sx, sy;  // a corner's centre and the direction to its outer corner
    } corners[] = {{box.x0 + c, box.y0 + c, -1, -1},
                   {box.x1 - c, box.y0 + c, 1, -1},
                   {box.x0 + c, box.y1 - c, -1, 1},
                   {box.x1 - c, box.y1 - c, 1, 1}};
    for (const auto& k : corners) {
        // Along the diagonal, 0.6c per axis is about 0.85c from the corner centre, inside the
        // disc; 0.95c per axis is about 1.34c, outside the disc but inside the square, so it must
        // stay unpainted.
        const float rounded = 0.6f * c;  // inside the quarter disc
        EXPECT_TRUE(Covers(background, k.cx + k.sx * rounded, k.cy + k.sy * rounded)) << k.sx << "," << k.sy;
        const float cut = 0.95f * c;  // outside it, in the square's corner
        EXPECT_FALSE(Covers(background, k.cx + k.sx * cut, k.cy + k.sy * cut)) << k.sx << "," << k.sy;
        // (c-1) * 0.7071 per axis puts the point at c-1 from the centre, just inside the arc,
        // where the outline stroke must lie.
        const float ring = (c - 1.0f) * 0.7071f;
        EXPECT_TRUE(Covers(outline, k.cx + k.sx * ring, k.cy + k.sy * ring)) << k.sx << "," << k.sy;
        EXPECT_FALSE(Covers(outline, k.cx, k.cy));
    }
    // Along the straight top side the outline covers one pixel in, but not three.
    EXPECT_TRUE(Covers(outline, midX, box.y0 + 1.0f));
    EXPECT_FALSE(Covers(outline, midX, box.y0 + 3.0f));
    EXPECT_TRUE(Covers(outline, box.x1 - 1.0f, midY));
    EXPECT_FALSE(Covers(outline, midX, midY));
}

}  // namespace
}  // namespace vivozezaz

#include "display/render_geometry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vivozezaz {
namespace {

using ::testing::ElementsAre;
using ::testing::FloatEq;

TEST(RenderGeometry, PixelsToDeviceCoordinates) {
    struct Row {
        float x, y;
        int w, h;
        float nx, ny;
    };
    const Row rows[] = {
        {0, 0, 800, 600, -1, 1},    {800, 600, 800, 600, 1, -1},
        {400, 300, 800, 600, 0, 0}, {200, 450, 800, 600, -0.5f, -0.5f},
        {-100, 0, 200, 100, -2, 1},
    };
    for (const Row& row : rows) {
        const DevicePoint p = PixelToDevice(row.x, row.y, row.w, row.h);
        EXPECT_FLOAT_EQ(p.x, row.nx) << row.x;
        EXPECT_FLOAT_EQ(p.y, row.ny) << row.y;
    }
}

TEST(RenderGeometry, RectangleOverTheWholeDrawable) {
    std::vector<float> out{42.0f};  // appends, keeps what is there
    AppendRectPixels(out, 0, 0, 640, 480, 640, 480);
    EXPECT_THAT(out, ElementsAre(42, -1, 1, 1, 1, 1, -1, -1, 1, 1, -1, -1, -1));
}

TEST(RenderGeometry, TextQuadCarriesTextureCoordinates) {
    std::vector<float> out;
    AppendTextQuad(out, 0, 0, 100, 50, 0.25f, 0.5f, 0.75f, 1.0f, 100, 100);
    EXPECT_THAT(out, ElementsAre(-1, 1, 0.25f, 0.5f, 1, 1, 0.75f, 0.5f, 1, 0, 0.75f, 1,  //
                                 -1, 1, 0.25f, 0.5f, 1, 0, 0.75f, 1, -1, 0, 0.25f, 1));
}

// A made-up atlas: every glyph is a 10 x 20 box at atlas (0,0), 2 pixels right of the pen and 15
// above the baseline, advancing 12 pixels.
class TextMeshTest : public ::testing::Test {
protected:
    TextMeshTest() {
        for (stbtt_bakedchar& glyph : glyphs_) glyph = {0, 0, 10, 20, 2.0f, -15.0f, 12.0f};
    }
    std::vector<float> Mesh(const char* text, float scale = 1.0f, int w = 1000, int h = 1000) const {
        return BuildTextMesh(glyphs_, 100, 100, text, w, h, 100.0f, 200.0f, scale, 0.0f, 0.0f);
    }
    // The left edge, in pixels, of quad i of a mesh on a 1000-pixel-wide drawable.
    static float QuadLeft(const std::vector<float>& mesh, std::size_t i) {
        return (mesh[i * 24] + 1.0f) * 500.0f;
    }

    stbtt_bakedchar glyphs_[kBakedGlyphCount];
};

TEST_F(TextMeshTest, NothingToDraw) {
    EXPECT_TRUE(Mesh("").empty());
    EXPECT_TRUE(Mesh(nullptr).empty());
    EXPECT_TRUE(Mesh("A", 1.0f, 0, 1000).empty());
    EXPECT_TRUE(Mesh("A", 1.0f, 1000, -1).empty());
    EXPECT_TRUE(Mesh("\t\n\x80\xff").empty());
}

TEST_F(TextMeshTest, SkippedBytesLeaveNoGap) {
    const std::vector<float> plain = Mesh("AB");
    ASSERT_EQ(plain.size(), 2u * 24u);
    EXPECT_EQ(Mesh("A\tB"), plain);
    EXPECT_EQ(Mesh("\x01"
                   "A\xc3\xa9"
                   "B\x80"),
              plain);
    EXPECT_FLOAT_EQ(QuadLeft(plain, 0), 102.0f);
    EXPECT_FLOAT_EQ(QuadLeft(plain, 1), 114.0f);
}

TEST_F(TextMeshTest, ScalesAboutThePenAndShifts) {
    // Unscaled, the glyph starts at x 110 (pen 100 + 8): at scale 0.5 it lands at 105, plus the offset.
    glyphs_['A' - kFirstBakedChar].xoff = 10.0f;
    const auto mesh = BuildTextMesh(glyphs_, 100, 100, "A", 1000, 1000, 100.0f, 200.0f, 0.5f, 3.0f, -4.0f);
    ASSERT_EQ(mesh.size(), 24u);
    EXPECT_FLOAT_EQ(QuadLeft(mesh, 0), 108.0f);
    // Top: baseline 200 - 15 = 185 unscaled, 192.5 scaled, 188.5 shifted; the box is 10 x 20 halved.
    EXPECT_FLOAT_EQ((1.0f - mesh[1]) * 500.0f, 188.5f);
    EXPECT_FLOAT_EQ((mesh[4] + 1.0f) * 500.0f, 113.0f);
    EXPECT_FLOAT_EQ((1.0f - mesh[9]) * 500.0f, 198.5f);
    // Texture coordinates are the glyph's atlas box over the atlas size.
    EXPECT_THAT((std::vector<float>{mesh[2], mesh[3], mesh[10], mesh[11]}),
                ElementsAre(FloatEq(0.0f), FloatEq(0.0f), FloatEq(0.1f), FloatEq(0.2f)));
}

TEST_F(TextMeshTest, PositionsRoundToWholePixelsBeforeScaling) {
    glyphs_['A' - kFirstBakedChar].xoff = 0.4f;
    glyphs_['B' - kFirstBakedChar].xoff = 0.6f;
    const auto mesh = Mesh("AB");
    EXPECT_FLOAT_EQ(QuadLeft(mesh, 0), 100.0f);
    EXPECT_FLOAT_EQ(QuadLeft(mesh, 1), 113.0f);
}

}  // namespace
}  // namespace vivozezaz

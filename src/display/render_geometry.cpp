/*
 * Turns pixel-space shapes into flat float arrays of normalised device coordinates and appends
 * them to a vector the caller owns. Rectangles become two triangles, and text quads also carry
 * atlas texture coordinates. BuildTextMesh walks the text byte by byte and looks up each baked
 * glyph. It snaps the glyph to whole pixels, scales it about the pen and advances the pen.
 */
#include "display/render_geometry.h"

#include <cmath>

namespace vivozezaz {

// Example on 800 x 600: pixel (0, 0) gives (-1, 1), (400, 300) gives (0, 0), (800, 600) gives (1,
// -1). The size must be positive; BuildTextMesh checks this before calling.
DevicePoint PixelToDevice(float x, float y, int drawableWidth, int drawableHeight) {
    return {2.0f * x / static_cast<float>(drawableWidth) - 1.0f,
            1.0f - 2.0f * y / static_cast<float>(drawableHeight)};
}

void AppendTrianglePixels(std::vector<float>& out, float ax, float ay, float bx, float by, float cx, float cy,
                          int drawableWidth, int drawableHeight) {
    for (const auto [px, py] : {DevicePoint{ax, ay}, DevicePoint{bx, by}, DevicePoint{cx, cy}}) {
        const DevicePoint p = PixelToDevice(px, py, drawableWidth, drawableHeight);
        out.push_back(p.x);
        out.push_back(p.y);
    }
}

void AppendRectPixels(std::vector<float>& out, float x0, float y0, float x1, float y1, int drawableWidth,
                      int drawableHeight) {
    // Both triangles share the diagonal from (x0, y0) to (x1, y1), so together they cover the
    // rectangle once, using 12 floats.
    AppendTrianglePixels(out, x0, y0, x1, y0, x1, y1, drawableWidth, drawableHeight);
    AppendTrianglePixels(out, x0, y0, x1, y1, x0, y1, drawableWidth, drawableHeight);
}

void AppendTextQuad(std::vector<float>& out, float x0, float y0, float x1, float y1, float s0, float t0,
                    float s1, float t1, int drawableWidth, int drawableHeight) {
    struct Corner {
        float x, y, s, t;
    };
    // Each corner becomes 4 floats, so one quad appends 24.
    const Corner corners[] = {{x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1},
                              {x0, y0, s0, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
    for (const Corner& c : corners) {
        const DevicePoint p = PixelToDevice(c.x, c.y, drawableWidth, drawableHeight);
        out.insert(out.end(), {p.x, p.y, c.s, c.t});
    }
}

std::vector<float> BuildTextMesh(const stbtt_bakedchar (&glyphs)[kBakedGlyphCount], int atlasWidth,
                                 int atlasHeight, const char* text, int drawableWidth, int drawableHeight,
                                 float penX, float penY, float scale, float offsetX, float offsetY) {
    std::vector<float> mesh;
    if (drawableWidth <= 0 || drawableHeight <= 0 || text == nullptr) return mesh;
    const float aw = static_cast<float>(atlasWidth);
    const float ah = static_cast<float>(atlasHeight);
    // Scales about the pen: with penX 100 and scale 2, x 110 becomes 120, plus offsetX.
    const auto scaledX = [&](float x) { return (x - penX) * scale + penX + offsetX; };
    const auto scaledY = [&](float y) { return (y - penY) * scale + penY + offsetY; };
    float x = penX;
    for (const char* p = text; *p != '\0'; ++p) {
        // Control characters and every byte from 128 up (negative as a signed char) have no glyph.
        const int code = static_cast<signed char>(*p);
        if (code < kFirstBakedChar) continue;
        // Codes 32 to 127 map to indices 0 to 95; for example 'A' (65) maps to 33.
        const stbtt_bakedchar& glyph = glyphs[code - kFirstBakedChar];
        // Adding 0.5 and taking the floor rounds to a whole pixel before scaling, so 10.5 becomes
        // 11.
        const float rx = std::floor(x + glyph.xoff + 0.5f);
        const float ry = std::floor(penY + glyph.yoff + 0.5f);
        const float right = rx + static_cast<float>(glyph.x1 - glyph.x0);
        const float bottom = ry + static_cast<float>(glyph.y1 - glyph.y0);
        AppendTextQuad(mesh, scaledX(rx), scaledY(ry), scaledX(right), scaledY(bottom), glyph.x0 / aw,
                       glyph.y0 / ah, glyph.x1 / aw, glyph.y1 / ah, drawableWidth, drawableHeight);
        // The advance stays at the baked size; spacing still scales because scaledX is applied to
        // the positions.
        x += glyph.xadvance;
    }
    return mesh;
}

}  // namespace vivozezaz

#pragma once

// Vertex arrays for the pane renderer, built without touching OpenGL: pixel positions on a W x H
// drawable (origin top-left, y down) become normalised device coordinates, and text becomes textured
// quads from a baked font atlas.

#include <stb/stb_truetype.h>

#include <vector>

namespace vivozezaz {

struct DevicePoint {
    float x;
    float y;
};

// x_ndc = 2x / W - 1, y_ndc = 1 - 2y / H.
DevicePoint PixelToDevice(float x, float y, int drawableWidth, int drawableHeight);

// Appends one triangle as 6 floats (x, y per corner), in device coordinates.
void AppendTrianglePixels(std::vector<float>& out, float ax, float ay, float bx, float by, float cx, float cy,
                          int drawableWidth, int drawableHeight);

// Appends a rectangle as two triangles: (x0,y0),(x1,y0),(x1,y1) and (x0,y0),(x1,y1),(x0,y1).
void AppendRectPixels(std::vector<float>& out, float x0, float y0, float x1, float y1, int drawableWidth,
                      int drawableHeight);

// Appends a textured rectangle as six (x, y, s, t) vertices in the same corner order as AppendRectPixels.
void AppendTextQuad(std::vector<float>& out, float x0, float y0, float x1, float y1, float s0, float t0,
                    float s1, float t1, int drawableWidth, int drawableHeight);

// Number of glyphs baked into the atlas: the characters 32 to 127.
inline constexpr int kBakedGlyphCount = 96;
inline constexpr int kFirstBakedChar = 32;

// Lays `text` out as one line of quads at the baked size along the baseline at (penX, penY), scales the
// quads about the pen by `scale` and shifts them by the offset. Bytes below 32 and from 128 up are
// skipped without advancing. Empty for a null text or a drawable without area.
std::vector<float> BuildTextMesh(const stbtt_bakedchar (&glyphs)[kBakedGlyphCount], int atlasWidth,
                                 int atlasHeight, const char* text, int drawableWidth, int drawableHeight,
                                 float penX, float penY, float scale, float offsetX, float offsetY);

}  // namespace vivozezaz

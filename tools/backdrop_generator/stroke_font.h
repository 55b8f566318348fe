// A small monospaced stroke font, drawn with round-ended lines like the lettering of cockpit displays.
//
// Glyphs are designed on a grid 4 units wide and 8 units tall and cover A-Z, 0-9, space and
// - . , / : < > ( ) [ ] + * = ! ? ' _ % | and the degree sign. Lower-case letters are drawn as
// capitals; other characters leave an empty cell.

#pragma once

#include <string_view>

#include "canvas.h"

namespace vivozezaz::tools {

enum class Align { kLeft, kCenter, kRight };

struct TextStyle {
    float size = 16.0f;  // height of a capital letter in pixels
    Color color = kWhite;
    Align align = Align::kLeft;
    float widthScale = 1.0f;   // stretches the glyphs horizontally
    float weight = 0.0f;       // stroke width in pixels; zero picks one that suits the size
    float rotationDeg = 0.0f;  // clockwise turn around the anchor point
};

// Width of the text before rotation, from the left of the first glyph to the right of the last.
float TextWidth(std::string_view text, const TextStyle& style);

// Draws UTF-8 text. The anchor's x is the left end, the middle or the right end of the text
// according to the alignment; its y is the vertical middle of the capital letters.
void DrawText(Canvas& canvas, Vec2 anchor, std::string_view text, const TextStyle& style);

}  // namespace vivozezaz::tools

// Radio management display: a grey bezel with keys along its sides around a screen that lists the
// radios with their active (green) and standby (cyan) frequencies, and a row of page tabs.

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// Bezel and key shades used only here; kTabFill backs the selected page tab.
const Color kBezelTop = Rgb(0x6A7078);
const Color kBezelBottom = Rgb(0x3C4046);
const Color kKey = Rgb(0x24272B);
const Color kKeyEdge = Rgb(0x8C939B);
const Color kTabFill = Rgb(0x183848);

// Paints the whole canvas as bezel, then the keys, then the screen's frame and face. The frame and
// face come last so they cover the gradient.
void DrawBezel(Canvas& canvas, const Rect& screen) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    canvas.FillVerticalGradient({0.0f, 0.0f, w, h}, kBezelTop, kBezelBottom);
    canvas.StrokeRoundRect({2.0f, 2.0f, w - 4.0f, h - 4.0f}, 10.0f, 2.0f, kKeyEdge);
    // A screw at each corner, 10 px in, each with a diagonal slot.
    for (const float x : {10.0f, w - 10.0f}) {
        for (const float y : {10.0f, h - 10.0f}) {
            canvas.FillCircle({x, y}, 4.0f, kKey);
            canvas.Line({x - 3.0f, y - 3.0f}, {x + 3.0f, y + 3.0f}, 1.2f, kKeyEdge);
        }
    }
    // Line select keys beside each radio row.
    for (int i = 0; i < 4; ++i) {
        // Rows step 52 px from screen.y+22. With screen.y 18 the first keys span 40 to 66, centred
        // at 53. That is DrawDraims' first radio row (screen.y+35), so each key lines up with its
        // row.
        const float y = screen.y + 22.0f + 52.0f * static_cast<float>(i);
        // Left keys start 4 px from the left edge; right keys start at w-22 and are 18 px wide, so
        // they end 4 px from the right edge.
        for (const float x : {4.0f, w - 22.0f}) {
            canvas.FillRoundRect({x, y, 18.0f, 26.0f}, 4.0f, kKey);
            canvas.StrokeRoundRect({x, y, 18.0f, 26.0f}, 4.0f, 1.5f, kKeyEdge);
        }
    }
    // The grown frame is filled first and the screen over it, leaving a 3 px key-coloured rim.
    canvas.FillRoundRect(screen.Inset(-3.0f), 8.0f, kKey);
    canvas.FillRoundRect(screen, 6.0f, kScreen);
}

// Fixed x layout: name at 42, active frequency at 112, a two-headed transfer arrow from 266 to
// 294, and standby centred in a 160 px box from 304, centred vertically on y.
void DrawRadio(Canvas& canvas, float y, const char* name, const char* active, const char* standby) {
    DrawText(canvas, {42.0f, y}, name, {14.0f, kWhite});
    DrawText(canvas, {112.0f, y}, active, {22.0f, kGreen, Align::kLeft, 1.05f});
    // Transfer arrows between the two frequencies.
    canvas.Line({266.0f, y}, {294.0f, y}, 2.0f, kWhite);
    canvas.Polyline({{272.0f, y - 6.0f}, {266.0f, y}, {272.0f, y + 6.0f}}, 2.0f, kWhite);
    canvas.Polyline({{288.0f, y - 6.0f}, {294.0f, y}, {288.0f, y + 6.0f}}, 2.0f, kWhite);
    const Rect box{304.0f, y - 19.0f, 160.0f, 38.0f};
    canvas.StrokeRect(box, 2.0f, kCyan);
    DrawText(canvas, box.center(), standby, {22.0f, kCyan, Align::kCenter, 1.05f});
}

}  // namespace

void DrawDraims(Canvas& canvas) {
    const Rect screen{30.0f, 18.0f, 452.0f, 290.0f};
    DrawBezel(canvas, screen);

    DrawRadio(canvas, screen.y + 35.0f, "VHF1", "118.700", "121.500");
    DrawRadio(canvas, screen.y + 87.0f, "VHF2", "121.800", "124.350");
    DrawRadio(canvas, screen.y + 139.0f, "VHF3", "DATA", "131.725");
    DrawRadio(canvas, screen.y + 191.0f, "HF", "8.891", "2.850");

    const char* tabs[] = {"VHF", "HF", "TEL", "ATC", "MENU"};
    // With a 452 px screen each slot is (452-24)/5 = 85.6 px. A 3 px gap on each side leaves tabs
    // 79.6 px wide, in a row ending 12 px above the screen's bottom.
    const float tabWidth = (screen.w - 24.0f) / 5.0f;
    for (int i = 0; i < 5; ++i) {
        const Rect tab{screen.x + 12.0f + tabWidth * static_cast<float>(i) + 3.0f, screen.bottom() - 46.0f,
                       tabWidth - 6.0f, 34.0f};
        // Only the first tab is drawn as selected: filled, with its outline and label in cyan.
        if (i == 0) canvas.FillRect(tab, kTabFill);
        canvas.StrokeRect(tab, 2.0f, i == 0 ? kCyan : kWhite);
        DrawText(canvas, tab.center(), tabs[i], {14.0f, i == 0 ? kCyan : kWhite, Align::kCenter});
    }
}

}  // namespace vivozezaz::tools

// Integrated standby control screen: a touch page with a title bar, a column of menu buttons on
// the left and a grid of status tiles, one per standby radio, navigation and power function.

#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

const Color kBackground = Rgb(0x0E1826);
const Color kTitleTop = Rgb(0x2E5378);
const Color kTitleBottom = Rgb(0x1B3552);
const Color kButton = Rgb(0x21344C);
const Color kButtonEdge = Rgb(0x5A7EA6);
const Color kSelected = Rgb(0x1E6E8C);
const Color kTile = Rgb(0x16263A);
const Color kTileEdge = Rgb(0x3E5B7E);
const Color kGauge = Rgb(0x0A121C);
const Color kMuted = Rgb(0x9FB4CC);

// One status tile; title, status text and dot share statusColor.
struct Tile {
    const char* title;
    const char* status;
    Color statusColor;
    float level;  // fill of the tile's gauge from 0 to 1, or below zero for no gauge
};

void DrawTile(Canvas& canvas, const Rect& area, const Tile& tile) {
    canvas.FillRoundRect(area, 10.0f, kTile);
    canvas.StrokeRoundRect(area, 10.0f, 2.0f, kTileEdge);
    DrawText(canvas, {area.x + 20.0f, area.y + 30.0f}, tile.title, {18.0f, kWhite});
    canvas.FillCircle({area.right() - 28.0f, area.y + 30.0f}, 9.0f, tile.statusColor);
    DrawText(canvas, {area.x + 20.0f, area.y + 76.0f}, tile.status, {22.0f, tile.statusColor});
    // A negative level means the tile draws no gauge and no percentage.
    if (tile.level >= 0.0f) {
        const Rect gauge{area.x + 20.0f, area.bottom() - 52.0f, area.w - 40.0f, 18.0f};
        canvas.FillRoundRect(gauge, 5.0f, kGauge);
        // The fill width is the gauge width scaled by level, so a level of 0.6 fills 60% from the
        // left.
        canvas.FillRoundRect({gauge.x, gauge.y, gauge.w * tile.level, gauge.h}, 5.0f, tile.statusColor);
        canvas.StrokeRoundRect(gauge, 5.0f, 1.5f, kTileEdge);
        // Adding 0.5 before the int cast rounds to the nearest percent, so 0.85 prints "85 %".
        const std::string percent = std::to_string(static_cast<int>(tile.level * 100.0f + 0.5f)) + " %";
        DrawText(canvas, {gauge.right(), gauge.y - 14.0f}, percent, {13.0f, kMuted, Align::kRight});
    }
}

}  // namespace

void DrawIscs(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    // The whole canvas is cleared first, so everything after is drawn on the page background.
    canvas.FillRect({0.0f, 0.0f, w, h}, kBackground);

    canvas.FillVerticalGradient({0.0f, 0.0f, w, 64.0f}, kTitleTop, kTitleBottom);
    canvas.Line({0.0f, 64.0f}, {w, 64.0f}, 2.0f, kButtonEdge);
    // The left end of the title bar stays empty: the pane writes the display's name there.
    DrawText(canvas, {w * 0.5f + 90.0f, 32.0f}, "STANDBY CONTROL", {22.0f, kWhite, Align::kCenter});
    DrawText(canvas, {w - 24.0f, 32.0f}, "14:32", {22.0f, kWhite, Align::kRight});

    const char* buttons[] = {"MAIN MENU", "RADIO", "NAV", "XPDR", "AUDIO", "ELEC", "LIGHTS", "SYSTEM"};
    // Eight buttons on a 76 px pitch from y 84, each 62 px tall with 14 px gaps. Only the first is
    // drawn selected, with a cyan edge.
    for (int i = 0; i < 8; ++i) {
        const Rect button{16.0f, 84.0f + 76.0f * static_cast<float>(i), 224.0f, 62.0f};
        canvas.FillRoundRect(button, 8.0f, i == 0 ? kSelected : kButton);
        canvas.StrokeRoundRect(button, 8.0f, 2.0f, i == 0 ? kCyan : kButtonEdge);
        DrawText(canvas, button.center(), buttons[i], {17.0f, kWhite, Align::kCenter});
    }

    // The array holds nine entries, matching the nine cells of the 3 by 3 grid filled below.
    const Tile tiles[] = {
        {"STBY VHF", "121.500", kGreen, -1.0f}, {"STBY NAV", "VOR 114.30", kGreen, -1.0f},
        {"XPDR", "7000 ALT", kGreen, -1.0f},    {"STBY ATT", "ALIGNED", kGreen, -1.0f},
        {"EMER BAT", "27.8 V", kGreen, 0.85f},  {"STBY COMPASS", "LIGHT ON", kGreen, -1.0f},
        {"HF 2", "INOP", kAmber, -1.0f},        {"AUDIO", "BACKUP OFF", kGreen, -1.0f},
        {"STBY FUEL", "CHECK", kAmber, 0.6f},
    };
    const float left = 262.0f;
    const float top = 84.0f;
    // The width left of the buttons minus a 16 px right margin and two 16 px gaps is split into
    // three columns. The height is a fixed 606 px, so the grid ends at y 690 whatever the canvas
    // height.
    const float tileW = (w - left - 16.0f - 2.0f * 16.0f) / 3.0f;
    const float tileH = (606.0f - 2.0f * 16.0f) / 3.0f;
    for (int i = 0; i < 9; ++i) {
        // i % 3 picks the column and i / 3 the row, so tiles fill left to right and then
        // downwards.
        const float x = left + static_cast<float>(i % 3) * (tileW + 16.0f);
        const float y = top + static_cast<float>(i / 3) * (tileH + 16.0f);
        DrawTile(canvas, {x, y, tileW, tileH}, tiles[i]);
    }

    // The footer band is anchored to the canvas bottom, 58 px tall, with its text centred
    // vertically at h - 29.
    canvas.FillRect({0.0f, h - 58.0f, w, 58.0f}, kTitleBottom);
    canvas.Line({0.0f, h - 58.0f}, {w, h - 58.0f}, 2.0f, kButtonEdge);
    DrawText(canvas, {24.0f, h - 29.0f}, "STBY READY", {18.0f, kGreen});
    DrawText(canvas, {w * 0.5f, h - 29.0f}, "TOUCH TO SELECT", {16.0f, kMuted, Align::kCenter});
    DrawText(canvas, {w - 24.0f, h - 29.0f}, "2 MSG", {18.0f, kAmber, Align::kRight});
}

}  // namespace vivozezaz::tools

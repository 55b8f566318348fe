// Primary flight display: flight-mode strip on top, attitude sphere in the middle, speed tape on
// the left, altitude tape and vertical speed scale on the right, heading tape below.

#include <string>

#include "instrument_parts.h"
#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// The values the speed and altitude tapes are centred on.
constexpr float kSpeed = 250.0f;
constexpr float kAltitude = 35000.0f;
// The horizontal line through the aircraft symbol, the speed and altitude windows.
constexpr float kMiddle = 246.0f;

void DrawModeStrip(Canvas& canvas) {
    // Column edges. The dividers are drawn at the four inner edges, and each mode is centred
    // between edge column and column + 1, so a column index must stay within 0..4.
    const float columns[] = {0.0f, 102.0f, 204.0f, 306.0f, 400.0f, 512.0f};
    for (int i = 1; i < 5; ++i) canvas.Line({columns[i], 6.0f}, {columns[i], 60.0f}, 1.5f, kLineGrey);
    struct Mode {
        int column;
        int row;
        const char* text;
        Color color;
    };
    const Mode modes[] = {
        {0, 0, "SPEED", kGreen}, {1, 0, "ALT CRZ", kGreen}, {2, 0, "NAV", kGreen},
        {3, 0, "CAT3", kWhite},  {3, 1, "DUAL", kWhite},    {4, 0, "AP1", kWhite},
        {4, 1, "1FD2", kWhite},  {4, 2, "A/THR", kWhite},   {2, 1, "LOC", kCyan},
    };
    for (const Mode& mode : modes) {
        const float x = 0.5f * (columns[mode.column] + columns[mode.column + 1]);
        // Rows start at y 16 and are spaced 19 px apart.
        DrawText(canvas, {x, 16.0f + 19.0f * static_cast<float>(mode.row)}, mode.text,
                 {12.0f, mode.color, Align::kCenter});
    }
    // The box spans x 16..86 around the first row of column 0, whose centre is (0 + 102) / 2 = 51.
    canvas.StrokeRect({16.0f, 5.0f, 70.0f, 22.0f}, 1.5f, kWhite);
}

void DrawSpeedTape(Canvas& canvas) {
    // A 292 px tall tape centred on kMiddle, running from y 100 to 392.
    const Rect area{38.0f, kMiddle - 146.0f, 78.0f, 292.0f};
    const float pixelsPerKnot = 3.0f;
    DrawVerticalTape(canvas, {area, kSpeed, pixelsPerKnot, 10, 20, 1, true, 15.0f});
    // Must use the same centre value and scale as the tape so the overlays line up with its marks.
    // Higher speeds are higher up: 276 kt gives 246 − 26 × 3 = 168.
    auto yOf = [&](float speed) { return area.center().y - (speed - kSpeed) * pixelsPerKnot; };

    // Red and black stripes above the maximum speed.
    const float maxSpeedY = yOf(276.0f);
    // Red squares every 16 px alternate with 8 px gaps in the 8 px column. The clip trims them to
    // run from the tape top to maxSpeedY, cutting the last one there.
    canvas.PushClip({area.right() - 8.0f, area.y, 8.0f, maxSpeedY - area.y});
    for (float y = area.y - 8.0f; y < maxSpeedY; y += 16.0f)
        canvas.FillRect({area.right() - 8.0f, y, 8.0f, 8.0f}, kRed);
    canvas.PopClip();
    canvas.Line({area.right() - 8.0f, area.y}, {area.right() - 8.0f, maxSpeedY}, 1.5f, kRed);

    // Amber band for the lowest selectable speed, and the green dot for best climb speed.
    canvas.FillRect({area.right() - 7.0f, yOf(214.0f), 5.0f, yOf(205.0f) - yOf(214.0f)}, kAmber);
    canvas.Ring({area.right() - 10.0f, yOf(232.0f)}, 4.0f, 2.0f, kGreen);

    // Speed target, speed trend and the yellow reference line across the tape.
    const float y = area.center().y;
    // Speed target at 262 kt, y 210: a magenta triangle with its tip 1 px right of the tape.
    const Vec2 target{area.right() + 1.0f, yOf(262.0f)};
    canvas.FillPolygon({target, {target.x + 12.0f, target.y - 7.0f}, {target.x + 12.0f, target.y + 7.0f}},
                       kMagenta);
    // The trend line runs from the centre up to 258 kt, with a chevron head between 256 and 259
    // kt.
    canvas.Line({area.right() - 4.0f, y}, {area.right() - 4.0f, yOf(258.0f)}, 2.0f, kYellow);
    canvas.Polyline({{area.right() - 9.0f, yOf(256.0f)},
                     {area.right() - 4.0f, yOf(259.0f)},
                     {area.right() + 1.0f, yOf(256.0f)}},
                    2.0f, kYellow);
    // The reference line starts 6 px left of the tape and meets a yellow triangle pointing into
    // the tape's right edge.
    canvas.Line({area.x - 6.0f, y}, {area.right() - 10.0f, y}, 3.0f, kYellow);
    canvas.FillPolygon(
        {{area.right() - 10.0f, y}, {area.right() + 4.0f, y - 8.0f}, {area.right() + 4.0f, y + 8.0f}},
        kYellow);

    DrawText(canvas, {area.center().x, area.bottom() + 18.0f}, ".78", {15.0f, kGreen, Align::kCenter});
}

void DrawAltitudeTape(Canvas& canvas) {
    const Rect area{386.0f, kMiddle - 146.0f, 52.0f, 292.0f};
    // Scale of 0.2 px per foot.
    DrawVerticalTape(canvas, {area, kAltitude, 0.2f, 100, 500, 100, false, 14.0f});
    DrawText(canvas, {area.center().x + 4.0f, area.y - 14.0f}, "FL360", {13.0f, kCyan, Align::kCenter});

    // The readout window with rolling last digits.
    const float y = area.center().y;
    // The drum is taller than the window (56 vs 34 px) and overlaps its right edge by 2 px.
    const Rect window{area.x - 6.0f, y - 17.0f, 52.0f, 34.0f};
    const Rect drum{window.right() - 2.0f, y - 28.0f, 26.0f, 56.0f};
    canvas.FillRect(window, kBlack);
    canvas.FillRect(drum, kBlack);
    canvas.StrokeRect(window, 2.0f, kYellow);
    canvas.StrokeRect(drum, 2.0f, kYellow);
    // Painted after both outlines so it covers the shared border, and the window and drum read as
    // one outline. Drawing it before the strokes would leave the border visible.
    canvas.FillRect({window.right() - 3.0f, y - 15.0f, 4.0f, 30.0f}, kBlack);
    DrawText(canvas, {window.right() - 4.0f, y}, "350", {19.0f, kGreen, Align::kRight});
    // The drum shows 00 with neighbouring values 20 above and 80 below, at a smaller size.
    DrawText(canvas, {drum.center().x, y - 18.0f}, "20", {11.0f, kGreen, Align::kCenter});
    DrawText(canvas, {drum.center().x, y}, "00", {15.0f, kGreen, Align::kCenter});
    DrawText(canvas, {drum.center().x, y + 18.0f}, "80", {11.0f, kGreen, Align::kCenter});

    DrawText(canvas, {area.center().x, area.bottom() + 18.0f}, "STD", {15.0f, kCyan, Align::kCenter});
}

void DrawVerticalSpeed(Canvas& canvas) {
    const float x = 482.0f;
    const float middle = kMiddle;
    // Scale background 20 px wide over ±130 px, widening to 30 px between ±84 px.
    canvas.FillPolygon({{x - 8.0f, middle - 130.0f},
                        {x + 12.0f, middle - 130.0f},
                        {x + 22.0f, middle - 84.0f},
                        {x + 22.0f, middle + 84.0f},
                        {x + 12.0f, middle + 130.0f},
                        {x - 8.0f, middle + 130.0f}},
                       kTapeGrey);
    const struct {
        float offset;
        const char* label;
    } marks[] = {{36.0f, "1"}, {72.0f, "2"}, {114.0f, "6"}};
    for (const auto& mark : marks) {
        // Each mark is drawn both above and below the middle.
        for (const float side : {-1.0f, 1.0f}) {
            const float y = middle + side * mark.offset;
            canvas.Line({x + 2.0f, y}, {x + 12.0f, y}, 2.0f, kWhite);
            DrawText(canvas, {x - 4.0f, y}, mark.label, {10.0f, kWhite, Align::kCenter});
        }
    }
    canvas.Line({x + 4.0f, middle}, {x + 14.0f, middle}, 3.0f, kYellow);
    // The green needle starts at the yellow zero mark and rises 4 px over 16 px.
    canvas.Line({x + 6.0f, middle}, {x + 22.0f, middle - 4.0f}, 3.0f, kGreen);
}

}  // namespace

void DrawPfd(Canvas& canvas) {
    DrawModeStrip(canvas);

    // Centred on kMiddle, the same line as the tape windows.
    AttitudeView view{{256.0f, kMiddle}, 156.0f, {144.0f, kMiddle - 142.0f, 224.0f, 284.0f}};
    view.pitchDeg = 2.5f;
    view.pixelsPerDegree = 6.5f;
    // The sphere is drawn before the ladder, roll scale and aircraft symbol so they lie on top.
    DrawAttitudeSphere(canvas, view);
    DrawPitchLadder(canvas, view, {180.0f, kMiddle - 100.0f, 152.0f, 200.0f}, 12.0f);
    DrawRollScale(canvas, view, 124.0f);
    DrawAircraftSymbol(canvas, view.center, 204.0f);

    DrawSpeedTape(canvas);
    DrawAltitudeTape(canvas);
    DrawVerticalSpeed(canvas);

    DrawHeadingTape(canvas, {144.0f, 428.0f, 224.0f, 42.0f}, 353.0f, 5.0f, 15.0f);
    // 4 × 5 = 20 px right of the heading tape centre at x 256.
    const Vec2 track{256.0f + 4.0f * 5.0f, 434.0f};
    canvas.Polyline({{track.x, track.y - 6.0f},
                     {track.x + 5.0f, track.y},
                     {track.x, track.y + 6.0f},
                     {track.x - 5.0f, track.y}},
                    2.0f, kGreen, true);
    DrawText(canvas, {20.0f, 440.0f}, "ILS1", {13.0f, kMagenta});
    DrawText(canvas, {20.0f, 462.0f}, "108.15", {13.0f, kMagenta});
    DrawText(canvas, {20.0f, 484.0f}, "12.6NM", {13.0f, kMagenta});
}

}  // namespace vivozezaz::tools

// Integrated standby instrument: one compact screen with the attitude sphere filling the middle,
// a speed tape on the left and an altitude tape on the right laid over it.

#include "instrument_parts.h"
#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

const Color kTapeShade = Rgb(0x33373C);

void DrawReadout(Canvas& canvas, const Rect& box, const char* text, float size) {
    canvas.FillRect(box, kBlack);
    canvas.StrokeRect(box, 2.5f, kYellow);
    DrawText(canvas, {box.right() - 8.0f, box.center().y}, text, {size, kWhite, Align::kRight});
}

}  // namespace

void DrawIsi(Canvas& canvas) {
    const Rect screen{0.0f, 44.0f, 512.0f, 420.0f};
    AttitudeView view{{256.0f, 254.0f}, 400.0f, screen};
    view.pitchDeg = 2.5f;
    view.pixelsPerDegree = 8.0f;
    DrawAttitudeSphere(canvas, view);
    DrawPitchLadder(canvas, view, {120.0f, 126.0f, 272.0f, 270.0f}, 15.0f);
    DrawRollScale(canvas, view, 170.0f);

    const float middle = 254.0f;
    TapeStyle speed{{0.0f, screen.y, 104.0f, screen.h}, 250.0f, 3.0f, 10, 20, 1, true, 20.0f, kTapeShade};
    DrawVerticalTape(canvas, speed);
    TapeStyle altitude{
        {400.0f, screen.y, 112.0f, screen.h}, 35000.0f, 0.25f, 100, 500, 1, false, 18.0f, kTapeShade};
    DrawVerticalTape(canvas, altitude);
    DrawReadout(canvas, {0.0f, middle - 22.0f, 92.0f, 44.0f}, "250", 24.0f);
    canvas.FillPolygon({{92.0f, middle - 10.0f}, {104.0f, middle}, {92.0f, middle + 10.0f}}, kYellow);
    DrawReadout(canvas, {408.0f, middle - 22.0f, 104.0f, 44.0f}, "35000", 20.0f);
    canvas.FillPolygon({{408.0f, middle - 10.0f}, {396.0f, middle}, {408.0f, middle + 10.0f}}, kYellow);

    DrawAircraftSymbol(canvas, view.center, 170.0f);

    DrawText(canvas, {12.0f, 22.0f}, "M.78", {20.0f, kWhite});
    DrawText(canvas, {500.0f, 22.0f}, "35010", {16.0f, kCyan, Align::kRight});
    DrawText(canvas, {256.0f, 22.0f}, "ATT", {16.0f, kWhite, Align::kCenter});
    DrawText(canvas, {500.0f, 488.0f}, "1013 HPA", {20.0f, kCyan, Align::kRight});
    DrawText(canvas, {12.0f, 488.0f}, "STD", {20.0f, kCyan});
}

}  // namespace vivozezaz::tools

// Integrated standby instrument: a square case with one compact screen and a row of push buttons
// and the barometric knob below it. The screen has the attitude sphere filling the middle, a
// speed tape on the left and an altitude tape on the right laid over it.

#include "instrument_parts.h"
#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

const Color kTapeShade = Rgb(0x33373C);
const Color kCaseTop = Rgb(0x43474D);
const Color kCaseBottom = Rgb(0x26292D);
const Color kCaseEdge = Rgb(0x7C838C);
const Color kButton = Rgb(0x1C1E22);
const Color kButtonLabel = Rgb(0xE8ECF0);

void DrawReadout(Canvas& canvas, const Rect& box, const char* text, float size) {
    // A black box with a yellow border; the text is right-aligned 8 px inside the right edge.
    canvas.FillRect(box, kBlack);
    canvas.StrokeRect(box, 2.5f, kYellow);
    DrawText(canvas, {box.right() - 8.0f, box.center().y}, text, {size, kWhite, Align::kRight});
}

// The page as the screen shows it, drawn at 512 x 512 pixels.
void DrawScreenPage(Canvas& canvas) {
    // The sphere frame runs from y 44 to 464, leaving strips at the top and bottom for the text
    // rows at y 22 and y 488.
    const Rect screen{0.0f, 44.0f, 512.0f, 420.0f};
    // A radius of 400 is larger than the frame, so the disc covers it completely and the sphere
    // shows as a rectangle. With pitch 2.5 at 8 px per degree, the horizon sits 20 px below the
    // centre.
    AttitudeView view{{256.0f, 254.0f}, 400.0f, screen};
    view.pitchDeg = 2.5f;
    view.pixelsPerDegree = 8.0f;
    DrawAttitudeSphere(canvas, view);
    DrawPitchLadder(canvas, view, {120.0f, 126.0f, 272.0f, 270.0f}, 15.0f);
    DrawRollScale(canvas, view, 170.0f);

    const float middle = 254.0f;
    // Speed is drawn at 3 px per unit with ticks every 10 and labels every 20, on the tape's right
    // edge.
    TapeStyle speed{{0.0f, screen.y, 104.0f, screen.h}, 250.0f, 3.0f, 10, 20, 1, true, 20.0f, kTapeShade};
    DrawVerticalTape(canvas, speed);
    // Altitude is drawn at 0.25 px per unit, so 840 units fit each side of 35000. Ticks run from
    // 34100 to 35900, with labels at 34500, 35000 and 35500.
    TapeStyle altitude{
        {400.0f, screen.y, 112.0f, screen.h}, 35000.0f, 0.25f, 100, 500, 1, false, 18.0f, kTapeShade};
    DrawVerticalTape(canvas, altitude);
    DrawReadout(canvas, {0.0f, middle - 22.0f, 92.0f, 44.0f}, "250", 24.0f);
    // The readouts are centred on the middle row, and each yellow triangle points from its box
    // towards the sphere.
    canvas.FillPolygon({{92.0f, middle - 10.0f}, {104.0f, middle}, {92.0f, middle + 10.0f}}, kYellow);
    DrawReadout(canvas, {408.0f, middle - 22.0f, 104.0f, 44.0f}, "35000", 20.0f);
    canvas.FillPolygon({{408.0f, middle - 10.0f}, {396.0f, middle}, {408.0f, middle + 10.0f}}, kYellow);

    // The aircraft symbol comes last so it stays on top of the sphere, ladder and tapes.
    DrawAircraftSymbol(canvas, view.center, 170.0f);

    DrawText(canvas, {12.0f, 22.0f}, "M.78", {20.0f, kWhite});
    DrawText(canvas, {500.0f, 22.0f}, "35010", {16.0f, kCyan, Align::kRight});
    DrawText(canvas, {256.0f, 22.0f}, "ATT", {16.0f, kWhite, Align::kCenter});
    DrawText(canvas, {500.0f, 488.0f}, "1013 HPA", {20.0f, kCyan, Align::kRight});
    DrawText(canvas, {12.0f, 488.0f}, "STD", {20.0f, kCyan});
}

void DrawButton(Canvas& canvas, const Rect& key, const char* label) {
    canvas.FillRoundRect(key.Inset(-1.5f), 6.0f, kBlack);
    canvas.FillRoundRect(key, 5.0f, kButton);
    canvas.StrokeRoundRect(key.Inset(0.5f), 5.0f, 1.5f, kCaseEdge);
    DrawText(canvas, key.center(), label, {13.0f, kButtonLabel, Align::kCenter, 1.0f, 2.0f});
}

}  // namespace

void DrawIsi(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    // The gradient covers the whole canvas, so nothing from the initial canvas colour stays
    // visible.
    canvas.FillVerticalGradient({0.0f, 0.0f, w, h}, kCaseTop, kCaseBottom);
    canvas.StrokeRoundRect({1.5f, 1.5f, w - 3.0f, h - 3.0f}, 16.0f, 2.0f, kCaseEdge);

    // Mounting screws in the corners.
    for (const float x : {16.0f, w - 16.0f}) {
        for (const float y : {16.0f, h - 16.0f}) {
            canvas.FillCircle({x, y}, 6.0f, kButton);
            canvas.Line({x - 4.0f, y - 4.0f}, {x + 4.0f, y + 4.0f}, 1.5f, kCaseEdge);
        }
    }

    const Rect screen{46.0f, 16.0f, 420.0f, 420.0f};
    // The page has its own canvas so it keeps its 512-pixel coordinates however large the screen
    // rectangle on the case is.
    Canvas page(512, 512, kBlack);
    DrawScreenPage(page);
    // A black rounded bezel 6 px wider than the screen is drawn before the page.
    canvas.FillRoundRect(screen.Inset(-6.0f), 6.0f, kBlack);
    canvas.DrawCanvas(page, screen);

    const char* buttons[] = {"BUGS", "LS", "RST", "-", "+"};
    for (int i = 0; i < 5; ++i) {
        // Five buttons on a 68 px pitch from x 46 share the top of the screen's left edge.
        DrawButton(canvas, {46.0f + 68.0f * static_cast<float>(i), 452.0f, 58.0f, 34.0f}, buttons[i]);
    }
    // Barometric setting knob with its grip marks.
    const Vec2 knob{w - 62.0f, 469.0f};
    canvas.FillCircle(knob, 31.0f, kBlack);
    canvas.FillCircle(knob, 29.0f, kButton);
    // Twenty-four grip marks every 15 degrees, running from radius 24 out to the rim at 29; the
    // ring is stroked afterwards over their outer ends.
    for (int i = 0; i < 24; ++i) {
        const float bearing = 15.0f * static_cast<float>(i);
        canvas.Line(Polar(knob, 24.0f, bearing), Polar(knob, 29.0f, bearing), 1.5f, kCaseEdge);
    }
    canvas.Ring(knob, 29.0f, 1.5f, kCaseEdge);
    DrawText(canvas, knob, "BARO", {9.0f, kButtonLabel, Align::kCenter, 1.0f, 1.4f});
}

}  // namespace vivozezaz::tools

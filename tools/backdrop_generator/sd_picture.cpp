// System display showing a hydraulic page: three circuits drawn as green lines from their pumps
// up to their pressure readouts, the transfer unit between two of them, and the strip of air
// temperatures, time and weight along the bottom.

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// Shared by circuit lines and the bars through pumps and valves so their widths match.
constexpr float kLineWidth = 3.0f;

void DrawPump(Canvas& canvas, Vec2 center, const char* label, bool labelLeft) {
    const Rect box{center.x - 18.0f, center.y - 18.0f, 36.0f, 36.0f};
    // The black fill goes first so it hides the circuit line passing behind the box. Then the
    // outline and a vertical bar through the box are drawn.
    canvas.FillRect(box, kBlack);
    canvas.StrokeRect(box, 2.5f, kGreen);
    canvas.Line({center.x, box.y}, {center.x, box.bottom()}, kLineWidth, kGreen);
    // The label sits 10 px outside the box and is aligned away from it.
    const float x = labelLeft ? box.x - 10.0f : box.right() + 10.0f;
    DrawText(canvas, {x, center.y}, label, {14.0f, kWhite, labelLeft ? Align::kRight : Align::kLeft});
}

void DrawFireValve(Canvas& canvas, Vec2 center) {
    // The black disc masks the circuit line behind the valve before its ring and bar are drawn.
    canvas.FillCircle(center, 11.0f, kBlack);
    canvas.Ring(center, 11.0f, 2.5f, kGreen);
    canvas.Line({center.x, center.y - 11.0f}, {center.x, center.y + 11.0f}, kLineWidth, kGreen);
}

// Reservoir gauge: a white tube filled in green up to the fluid level, with an amber low-level mark.
void DrawReservoir(Canvas& canvas, float x, float top, float level) {
    const Rect tube{x - 8.0f, top, 16.0f, 70.0f};
    // level is the empty gap measured from the tube top. With 22 in a 70 px tube, green fills the
    // lowest 48 px.
    canvas.FillRect({tube.x, top + level, tube.w, tube.h - level}, kGreen);
    canvas.StrokeRect(tube, 2.0f, kWhite);
    // The low-level mark sits 14 px above the tube bottom, on its left. The triangle on the right
    // points at the fluid surface.
    canvas.Line({tube.x - 10.0f, tube.bottom() - 14.0f}, {tube.x - 2.0f, tube.bottom() - 14.0f}, 3.0f,
                kAmber);
    canvas.FillPolygon({{tube.right() + 2.0f, top + level},
                        {tube.right() + 12.0f, top + level - 6.0f},
                        {tube.right() + 12.0f, top + level + 6.0f}},
                       kGreen);
}

void DrawCircuit(Canvas& canvas, float x, const char* name, const char* pressure) {
    // The arrow at the top shows that the circuit is pressurised.
    canvas.FillPolygon({{x, 52.0f}, {x - 12.0f, 72.0f}, {x + 12.0f, 72.0f}}, kGreen);
    DrawText(canvas, {x, 92.0f}, name, {17.0f, kWhite, Align::kCenter});
    DrawText(canvas, {x, 118.0f}, pressure, {18.0f, kGreen, Align::kCenter});
    canvas.Line({x, 132.0f}, {x, 330.0f}, kLineWidth, kGreen);
}

void DrawStatusStrip(Canvas& canvas) {
    const float top = 448.0f;
    // The strip starts at y 448 and is split into three cells at x 170 and 342.
    canvas.Line({0.0f, top}, {512.0f, top}, 2.0f, kWhite);
    canvas.Line({170.0f, top}, {170.0f, 512.0f}, 2.0f, kWhite);
    canvas.Line({342.0f, top}, {342.0f, 512.0f}, 2.0f, kWhite);
    const TextStyle label{13.0f, kWhite};
    const TextStyle value{14.0f, kGreen};
    const TextStyle unit{12.0f, kCyan};
    DrawText(canvas, {10.0f, 468.0f}, "TAT", label);
    DrawText(canvas, {54.0f, 468.0f}, "+15", value);
    DrawText(canvas, {104.0f, 468.0f},
             "\xC2\xB0"
             "C",
             unit);
    DrawText(canvas, {10.0f, 494.0f}, "SAT", label);
    DrawText(canvas, {54.0f, 494.0f}, "+13", value);
    DrawText(canvas, {104.0f, 494.0f},
             "\xC2\xB0"
             "C",
             unit);
    // The hour is right-aligned and the minutes left-aligned around the "H" at x 256, so both hug
    // the centre.
    DrawText(canvas, {234.0f, 480.0f}, "14", {17.0f, kGreen, Align::kRight});
    DrawText(canvas, {256.0f, 480.0f}, "H", {13.0f, kCyan, Align::kCenter});
    DrawText(canvas, {278.0f, 480.0f}, "32", {17.0f, kGreen});
    DrawText(canvas, {352.0f, 480.0f}, "GW", label);
    DrawText(canvas, {382.0f, 480.0f}, "64300", value);
    DrawText(canvas, {502.0f, 480.0f}, "KG", {12.0f, kCyan, Align::kRight});
}

}  // namespace

void DrawSd(Canvas& canvas) {
    DrawText(canvas, {14.0f, 20.0f}, "HYD", {20.0f, kWhite});
    canvas.Line({12.0f, 34.0f}, {56.0f, 34.0f}, 2.0f, kWhite);

    // The circuits' x positions are 156 px apart, with blue at the centre.
    const float green = 100.0f;
    const float blue = 256.0f;
    const float yellow = 412.0f;
    DrawCircuit(canvas, green, "GREEN", "3000");
    DrawCircuit(canvas, blue, "BLUE", "3000");
    DrawCircuit(canvas, yellow, "YELLOW", "3000");
    DrawText(canvas, {480.0f, 118.0f}, "PSI", {13.0f, kCyan, Align::kCenter});

    // Power transfer unit between the green and yellow circuits.
    canvas.Line({green, 170.0f}, {yellow, 170.0f}, kLineWidth, kGreen);
    // The black box masks both the transfer line and the blue circuit line where they cross behind
    // the text.
    canvas.FillRect({blue - 26.0f, 158.0f, 52.0f, 24.0f}, kBlack);
    DrawText(canvas, {blue, 170.0f}, "PTU", {14.0f, kWhite, Align::kCenter});
    for (const float x : {blue - 44.0f, blue + 36.0f}) {
        // Each triangle has its tip at x and its base 8 px to the right.
        canvas.FillPolygon({{x, 170.0f}, {x + 8.0f, 162.0f}, {x + 8.0f, 178.0f}}, kGreen);
    }

    // Blue electric pump and ram air turbine.
    DrawPump(canvas, {blue, 252.0f}, "ELEC", true);
    // A branch at y 210 leads to an outlined triangle labelled RAT.
    canvas.Line({blue, 210.0f}, {blue + 56.0f, 210.0f}, kLineWidth, kGreen);
    canvas.Polyline({{blue + 56.0f, 210.0f}, {blue + 76.0f, 200.0f}, {blue + 76.0f, 220.0f}}, 2.5f, kGreen,
                    true);
    DrawText(canvas, {blue + 90.0f, 210.0f}, "RAT", {14.0f, kWhite});

    DrawPump(canvas, {green, 252.0f}, "1", false);
    DrawPump(canvas, {yellow, 252.0f}, "2", true);
    canvas.Line({yellow, 210.0f}, {yellow + 44.0f, 210.0f}, kLineWidth, kGreen);
    // The pump has an empty label, so its text is placed below instead. The box bottom is at 228
    // and the text at 240.
    DrawPump(canvas, {yellow + 62.0f, 210.0f}, "", false);
    DrawText(canvas, {yellow + 62.0f, 240.0f}, "ELEC", {12.0f, kWhite, Align::kCenter});

    // Valves sit only on the green and yellow lines.
    for (const float x : {green, yellow}) DrawFireValve(canvas, {x, 310.0f});
    DrawText(canvas, {green - 40.0f, 310.0f}, "ENG 1", {12.0f, kWhite, Align::kCenter});
    DrawText(canvas, {yellow + 44.0f, 310.0f}, "ENG 2", {12.0f, kWhite, Align::kCenter});

    for (const float x : {green, blue, yellow}) {
        // Extends all three lines from 330 down to the reservoirs, whose tubes start at 356.
        canvas.Line({x, 330.0f}, {x, 352.0f}, kLineWidth, kGreen);
        DrawReservoir(canvas, x, 356.0f, 22.0f);
    }
    DrawStatusStrip(canvas);
}

}  // namespace vivozezaz::tools

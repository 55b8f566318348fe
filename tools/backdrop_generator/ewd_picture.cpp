// Engine and warning display: two engines with an N1 dial above an EGT dial, digital readouts
// between and under them, the slat and flap indicator, and the memo area below a separating line.

#include <cmath>
#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// Describes one round engine gauge: a value range from minValue to maxValue is spread evenly over
// the fixed sweep from kScaleStart to kScaleEnd. The scale shows three bands: green from the first
// major tick up to greenTo, amber from greenTo to amberTo, and red from amberTo to the end.
struct Dial {
    Vec2 center;
    float radius;
    float minValue;
    float maxValue;
    float greenTo;  // green band from the first major tick up to here
    float amberTo;  // then amber up to here, then red to the end of the scale
};

// Bearings count clockwise from straight up, so each dial starts at the lower left and sweeps 225
// degrees to point right at its maximum.
constexpr float kScaleStart = -135.0f;
constexpr float kScaleEnd = 90.0f;

// Maps a value linearly onto the sweep, with no clamping, so a value outside the range lands
// beyond the ends. For example, N1 84.2 on a 0 to 110 scale gives t = 0.7655 and a bearing of -135
// + 0.7655 * 225, about 37.2 degrees.
float BearingOf(const Dial& dial, float value) {
    const float t = (value - dial.minValue) / (dial.maxValue - dial.minValue);
    return kScaleStart + t * (kScaleEnd - kScaleStart);
}

void DrawDial(Canvas& canvas, const Dial& dial, float value, const char* readout, float majorStep,
              float labelStep, float labelDivisor) {
    const Vec2 c = dial.center;
    const float r = dial.radius;
    // The white base arc stops where amber begins. The green band is drawn 5 px inside it and
    // starts at the first major tick rather than at minValue.
    canvas.Arc(c, r, kScaleStart, BearingOf(dial, dial.greenTo), 3.0f, kWhite);
    canvas.Arc(c, r - 5.0f, BearingOf(dial, dial.minValue + majorStep), BearingOf(dial, dial.greenTo), 3.0f,
               kGreen);
    canvas.Arc(c, r, BearingOf(dial, dial.greenTo), BearingOf(dial, dial.amberTo), 4.0f, kAmber);
    canvas.Arc(c, r, BearingOf(dial, dial.amberTo), kScaleEnd, 6.0f, kRed);

    // Ticks start one step above minValue and stop half a step before maxValue, so neither end
    // gets one. For N1 this gives 10, 20 and so on up to 100; for EGT it gives 100 to 1000.
    for (float v = dial.minValue + majorStep; v <= dial.maxValue - majorStep * 0.5f; v += majorStep) {
        const float bearing = BearingOf(dial, v);
        canvas.Line(Polar(c, r, bearing), Polar(c, r - r * 0.16f, bearing), 2.0f, kWhite);
        // The 0.5 tolerance picks multiples of labelStep even if the float sum drifts. Labels are
        // divided down, so N1 prints 5 and 10 at 50 and 100, and EGT prints 5 and 10 at 500 and
        // 1000.
        if (std::fmod(v, labelStep) < 0.5f) {
            const std::string label = std::to_string(static_cast<int>(v / labelDivisor));
            DrawText(canvas, Polar(c, r * 0.64f, bearing), label, {r * 0.17f, kWhite, Align::kCenter});
        }
    }

    const float needle = BearingOf(dial, value);
    // The needle runs from 18% of the radius out to 8 px past the rim, so it crosses the scale
    // arcs.
    canvas.Line(Polar(c, r * 0.18f, needle), Polar(c, r + 8.0f, needle), 4.0f, kGreen);

    const float textSize = r * 0.28f;
    // The box sits just right of and below the dial centre. Its width follows the readout text
    // plus 6 px of padding on each side, and the text is right-aligned 6 px inside its right edge.
    const Rect box{c.x + 2.0f, c.y + r * 0.22f, TextWidth(readout, {textSize}) + 12.0f, textSize + 12.0f};
    canvas.StrokeRect(box, 1.5f, kLineGrey);
    DrawText(canvas, {box.right() - 6.0f, box.center().y}, readout, {textSize, kGreen, Align::kRight});
}

void DrawCentreLabel(Canvas& canvas, float y, const char* name, const char* unit) {
    // x = 256 is midway between the engine centres at 136 and 376; the unit goes 20 px below the
    // name.
    DrawText(canvas, {256.0f, y}, name, {15.0f, kWhite, Align::kCenter});
    DrawText(canvas, {256.0f, y + 20.0f}, unit, {13.0f, kCyan, Align::kCenter});
}

// A name in white and its unit in cyan on one line, centred between the engines.
void DrawCentreLabelInline(Canvas& canvas, float y, const char* name, const char* unit) {
    DrawText(canvas, {250.0f, y}, name, {14.0f, kWhite, Align::kRight});
    DrawText(canvas, {258.0f, y}, unit, {12.0f, kCyan});
}

// The slats and flaps as a wing section with a track of position dots on each side; the green
// marks show the surfaces at their first extended position.
void DrawFlapIndicator(Canvas& canvas, Vec2 c) {
    // The wing section is a trapezoid, 52 px wide on top and 60 px at the bottom.
    canvas.FillPolygon({{c.x - 26.0f, c.y - 5.0f},
                        {c.x + 26.0f, c.y - 5.0f},
                        {c.x + 30.0f, c.y + 3.0f},
                        {c.x - 30.0f, c.y + 3.0f}},
                       kLineGrey);
    const Vec2 slatStep{-16.0f, 6.0f};
    const Vec2 flapStep{15.0f, 5.0f};
    const Vec2 slatRoot{c.x - 34.0f, c.y + 2.0f};
    const Vec2 flapRoot{c.x + 34.0f, c.y + 2.0f};
    // Dots start one step out from each root, because i begins at 1: three slat positions step
    // down-left and four flap positions step down-right.
    for (int i = 1; i <= 3; ++i) canvas.FillCircle(slatRoot + slatStep * static_cast<float>(i), 2.2f, kWhite);
    for (int i = 1; i <= 4; ++i) canvas.FillCircle(flapRoot + flapStep * static_cast<float>(i), 2.2f, kWhite);
    // Both green marks sit on the first dot of their track, that is root plus one step.
    const Vec2 slat = slatRoot + slatStep;
    canvas.FillPolygon({slat + Vec2{-8.0f, 2.0f}, slat + Vec2{6.0f, -7.0f}, slat + Vec2{8.0f, 0.0f}}, kGreen);
    const Vec2 flap = flapRoot + flapStep;
    canvas.FillPolygon({flap + Vec2{8.0f, 2.0f}, flap + Vec2{-8.0f, -7.0f}, flap + Vec2{-8.0f, 0.0f}},
                       kGreen);
    DrawText(canvas, {c.x - 84.0f, c.y + 4.0f}, "S", {14.0f, kWhite, Align::kCenter});
    DrawText(canvas, {c.x + 100.0f, c.y + 4.0f}, "F", {14.0f, kWhite, Align::kCenter});
    DrawText(canvas, {c.x, c.y + 24.0f}, "1+F", {15.0f, kCyan, Align::kCenter});
}

void DrawMemo(Canvas& canvas, float top) {
    canvas.Line({8.0f, top}, {504.0f, top}, 2.0f, kWhite);
    canvas.Line({330.0f, top}, {330.0f, 506.0f}, 2.0f, kWhite);
    struct Line {
        float x;
        const char* text;
        Color color;
    };
    const Line lines[] = {
        {14.0f, "SEAT BELTS", kGreen},  {14.0f, "NO SMOKING", kGreen},       {14.0f, "ENG A.ICE", kGreen},
        {14.0f, "FUEL X FEED", kAmber}, {340.0f, "GND SPLRS ARMED", kGreen}, {340.0f, "APU AVAIL", kGreen},
        {340.0f, "REFUEL G", kAmber},
    };
    float leftY = top + 18.0f;
    float rightY = top + 18.0f;
    for (const Line& line : lines) {
        // y is a reference to the column's own cursor, so each column advances by 23 px on its
        // own. Right-column text is narrowed to 0.82 width to fit the space between the divider at
        // 330 and the edge.
        float& y = line.x < 300.0f ? leftY : rightY;
        DrawText(canvas, {line.x, y}, line.text,
                 {14.0f, line.color, Align::kLeft, line.x < 300.0f ? 1.0f : 0.82f});
        y += 23.0f;
    }
}

}  // namespace

void DrawEwd(Canvas& canvas) {
    const float engineX[] = {136.0f, 376.0f};
    const float n1[] = {84.2f, 84.6f};
    const char* n1Text[] = {"84.2", "84.6"};
    const float egt[] = {612.0f, 618.0f};
    const char* egtText[] = {"612", "618"};
    for (int i = 0; i < 2; ++i) {
        // Each needle uses the float value while the box prints the separate string, so changing
        // one does not change the other. N1 runs 0 to 110, green to 95 and amber to 100, with
        // ticks every 10 and labels every 50 shown as tens.
        DrawDial(canvas, {{engineX[i], 110.0f}, 68.0f, 0.0f, 110.0f, 95.0f, 100.0f}, n1[i], n1Text[i], 10.0f,
                 50.0f, 10.0f);
        DrawDial(canvas, {{engineX[i], 236.0f}, 48.0f, 0.0f, 1100.0f, 850.0f, 950.0f}, egt[i], egtText[i],
                 100.0f, 500.0f, 100.0f);
    }
    DrawCentreLabel(canvas, 102.0f, "N1", "%");
    // The literal is split so that the hex escape ends before "C"; otherwise C would be read as
    // another hex digit.
    DrawCentreLabel(canvas, 228.0f, "EGT",
                    "\xC2\xB0"
                    "C");

    DrawCentreLabelInline(canvas, 306.0f, "N2", "%");
    DrawCentreLabelInline(canvas, 332.0f, "FF", "KG/H");
    const char* n2Text[] = {"92.1", "92.4"};
    const char* flowText[] = {"2840", "2860"};
    for (int i = 0; i < 2; ++i) {
        // Both readouts are right-aligned 30 px right of each engine's dial centre.
        DrawText(canvas, {engineX[i] + 30.0f, 306.0f}, n2Text[i], {18.0f, kGreen, Align::kRight});
        DrawText(canvas, {engineX[i] + 30.0f, 332.0f}, flowText[i], {18.0f, kGreen, Align::kRight});
    }
    DrawFlapIndicator(canvas, {392.0f, 366.0f});

    // The top row has the CLB group ending at the right edge at 504 and the FOB group starting at
    // the left edge.
    DrawText(canvas, {440.0f, 16.0f}, "CLB", {15.0f, kCyan, Align::kRight});
    DrawText(canvas, {490.0f, 16.0f}, "89.4", {15.0f, kGreen, Align::kRight});
    DrawText(canvas, {504.0f, 16.0f}, "%", {12.0f, kCyan, Align::kRight});
    DrawText(canvas, {10.0f, 16.0f}, "FOB:", {14.0f, kWhite});
    DrawText(canvas, {64.0f, 16.0f}, "14200", {15.0f, kGreen});
    DrawText(canvas, {132.0f, 16.0f}, "KG", {12.0f, kCyan});

    DrawMemo(canvas, 412.0f);
}

}  // namespace vivozezaz::tools

// Engine and warning display: two engines with an N1 dial above an EGT dial, digital readouts
// between and under them, and the memo area below a separating line.

#include <cmath>
#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

struct Dial {
    Vec2 center;
    float radius;
    float minValue;
    float maxValue;
    float greenTo;  // green band from the first major tick up to here
    float amberTo;  // then amber up to here, then red to the end of the scale
};

constexpr float kScaleStart = -135.0f;
constexpr float kScaleEnd = 90.0f;

float BearingOf(const Dial& dial, float value) {
    const float t = (value - dial.minValue) / (dial.maxValue - dial.minValue);
    return kScaleStart + t * (kScaleEnd - kScaleStart);
}

void DrawDial(Canvas& canvas, const Dial& dial, float value, const char* readout, float majorStep,
              float labelStep, float labelDivisor) {
    const Vec2 c = dial.center;
    const float r = dial.radius;
    canvas.Arc(c, r, kScaleStart, BearingOf(dial, dial.greenTo), 3.0f, kWhite);
    canvas.Arc(c, r - 5.0f, BearingOf(dial, dial.minValue + majorStep), BearingOf(dial, dial.greenTo), 3.0f,
               kGreen);
    canvas.Arc(c, r, BearingOf(dial, dial.greenTo), BearingOf(dial, dial.amberTo), 4.0f, kAmber);
    canvas.Arc(c, r, BearingOf(dial, dial.amberTo), kScaleEnd, 6.0f, kRed);

    for (float v = dial.minValue + majorStep; v <= dial.maxValue - majorStep * 0.5f; v += majorStep) {
        const float bearing = BearingOf(dial, v);
        canvas.Line(Polar(c, r, bearing), Polar(c, r - r * 0.16f, bearing), 2.0f, kWhite);
        if (std::fmod(v, labelStep) < 0.5f) {
            const std::string label = std::to_string(static_cast<int>(v / labelDivisor));
            DrawText(canvas, Polar(c, r * 0.64f, bearing), label, {r * 0.17f, kWhite, Align::kCenter});
        }
    }

    const float needle = BearingOf(dial, value);
    canvas.Line(Polar(c, r * 0.18f, needle), Polar(c, r + 8.0f, needle), 4.0f, kGreen);

    const float textSize = r * 0.28f;
    const Rect box{c.x + 2.0f, c.y + r * 0.22f, TextWidth(readout, {textSize}) + 12.0f, textSize + 12.0f};
    canvas.StrokeRect(box, 1.5f, kLineGrey);
    DrawText(canvas, {box.right() - 6.0f, box.center().y}, readout, {textSize, kGreen, Align::kRight});
}

void DrawCentreLabel(Canvas& canvas, float y, const char* name, const char* unit) {
    DrawText(canvas, {256.0f, y}, name, {15.0f, kWhite, Align::kCenter});
    DrawText(canvas, {256.0f, y + 20.0f}, unit, {13.0f, kCyan, Align::kCenter});
}

// A name in white and its unit in cyan on one line, centred between the engines.
void DrawCentreLabelInline(Canvas& canvas, float y, const char* name, const char* unit) {
    DrawText(canvas, {250.0f, y}, name, {14.0f, kWhite, Align::kRight});
    DrawText(canvas, {258.0f, y}, unit, {12.0f, kCyan});
}

void DrawMemo(Canvas& canvas) {
    canvas.Line({8.0f, 398.0f}, {330.0f, 398.0f}, 2.0f, kWhite);
    canvas.Line({330.0f, 398.0f}, {504.0f, 398.0f}, 2.0f, kWhite);
    canvas.Line({330.0f, 398.0f}, {330.0f, 500.0f}, 2.0f, kWhite);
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
    float leftY = 416.0f;
    float rightY = 416.0f;
    for (const Line& line : lines) {
        float& y = line.x < 300.0f ? leftY : rightY;
        DrawText(canvas, {line.x, y}, line.text,
                 {14.0f, line.color, Align::kLeft, line.x < 300.0f ? 1.0f : 0.82f});
        y += 24.0f;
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
        DrawDial(canvas, {{engineX[i], 112.0f}, 70.0f, 0.0f, 110.0f, 95.0f, 100.0f}, n1[i], n1Text[i], 10.0f,
                 50.0f, 10.0f);
        DrawDial(canvas, {{engineX[i], 262.0f}, 54.0f, 0.0f, 1100.0f, 850.0f, 950.0f}, egt[i], egtText[i],
                 100.0f, 500.0f, 100.0f);
    }
    DrawCentreLabel(canvas, 104.0f, "N1", "%");
    DrawCentreLabel(canvas, 252.0f, "EGT",
                    "\xC2\xB0"
                    "C");

    DrawCentreLabelInline(canvas, 340.0f, "N2", "%");
    DrawCentreLabelInline(canvas, 370.0f, "FF", "KG/H");
    const char* n2Text[] = {"92.1", "92.4"};
    const char* flowText[] = {"2840", "2860"};
    for (int i = 0; i < 2; ++i) {
        DrawText(canvas, {engineX[i] + 30.0f, 340.0f}, n2Text[i], {18.0f, kGreen, Align::kRight});
        DrawText(canvas, {engineX[i] + 30.0f, 370.0f}, flowText[i], {18.0f, kGreen, Align::kRight});
    }

    DrawText(canvas, {440.0f, 16.0f}, "CLB", {15.0f, kCyan, Align::kRight});
    DrawText(canvas, {490.0f, 16.0f}, "89.4", {15.0f, kGreen, Align::kRight});
    DrawText(canvas, {504.0f, 16.0f}, "%", {12.0f, kCyan, Align::kRight});
    DrawText(canvas, {10.0f, 16.0f}, "FOB:", {14.0f, kWhite});
    DrawText(canvas, {64.0f, 16.0f}, "14200", {15.0f, kGreen});
    DrawText(canvas, {132.0f, 16.0f}, "KG", {12.0f, kCyan});

    DrawMemo(canvas);
}

}  // namespace vivozezaz::tools

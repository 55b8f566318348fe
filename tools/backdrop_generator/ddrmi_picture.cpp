// Digital distance and radio magnetic indicator: two distance readouts above a compass card that
// turns with the heading, with a single-bar and a double-bar bearing needle over it.

#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// Case, bezel and knob shades used only by this picture; the readouts' LED orange is its own
// colour, while the heading index and the aircraft outline use the shared kAmber.
const Color kCaseTop = Rgb(0x464A50);
const Color kCaseBottom = Rgb(0x23262A);
const Color kCaseEdge = Rgb(0x7C838C);
const Color kBezelRing = Rgb(0x15171A);
const Color kKnob = Rgb(0x303338);
const Color kLed = Rgb(0xFF8A1A);

// The card is drawn turned by this many degrees, so card bearing 40 sits under the fixed index at
// screen angle 0.
constexpr float kHeading = 40.0f;

// The label sits 12 px above the box, and the readout is right-aligned 36 px in from the box's
// right edge. That leaves room for the smaller "NM", right-aligned 8 px in and 7 px lower.
void DrawDistance(Canvas& canvas, const Rect& box, const char* label, const char* distance) {
    DrawText(canvas, {box.x + 4.0f, box.y - 12.0f}, label, {12.0f, kWhite});
    canvas.FillRoundRect(box, 4.0f, kBlack);
    canvas.StrokeRoundRect(box, 4.0f, 2.0f, kCaseEdge);
    DrawText(canvas, {box.right() - 36.0f, box.center().y}, distance,
             {26.0f, kLed, Align::kRight, 1.1f, 3.5f});
    DrawText(canvas, {box.right() - 8.0f, box.center().y + 7.0f}, "NM", {10.0f, kWhite, Align::kRight});
}

void DrawCard(Canvas& canvas, Vec2 c, float radius) {
    canvas.FillCircle(c, radius + 14.0f, kBezelRing);
    canvas.Ring(c, radius + 14.0f, 2.0f, kCaseEdge);
    canvas.FillCircle(c, radius, kBlack);
    // One tick every 5 degrees; ticks at whole tens are 16 px long and the others 8 px, all
    // hanging inward from 2 px inside the rim.
    for (int b = 0; b < 360; b += 5) {
        // The screen angle is the card bearing minus the heading. With heading 40, N (0) is drawn
        // at -40 and 040 at 0, under the index.
        const float screen = static_cast<float>(b) - kHeading;
        const float length = b % 10 == 0 ? 16.0f : 8.0f;
        canvas.Line(Polar(c, radius - 2.0f, screen), Polar(c, radius - 2.0f - length, screen), 2.0f, kWhite);
        if (b % 30 == 0) {
            const char* cardinal[] = {"N", "E", "S", "W"};
            // Every 30 degrees gets a label. Multiples of 90 pick a letter by b / 90, so 180 gives
            // "S"; the others show tens of degrees, so 120 gives "12".
            const std::string label = b % 90 == 0 ? cardinal[b / 90] : std::to_string(b / 10);
            TextStyle style{b % 90 == 0 ? 22.0f : 17.0f, kWhite, Align::kCenter};
            // Each label is turned by its own screen angle, so it stays square to the rim as the
            // card turns.
            style.rotationDeg = screen;
            DrawText(canvas, Polar(c, radius - 36.0f, screen), label, style);
        }
    }
    // Fixed heading index at the top of the card.
    const Vec2 top = Polar(c, radius + 2.0f, 0.0f);
    // The apex lies 2 px outside the card's rim and the base 14 px farther out in the bezel ring,
    // so the triangle points inward at the heading.
    canvas.FillPolygon({top, {top.x - 9.0f, top.y - 14.0f}, {top.x + 9.0f, top.y - 14.0f}}, kAmber);
}

// The tip lies `length` along the bearing and the tail the same distance on the opposite side. The
// shaft stops at length-18, 4 px past the head's base at length-22, so head and shaft join without
// a gap. In the rotated offsets, negative y points toward the tip.
void DrawSingleNeedle(Canvas& canvas, Vec2 c, float length, float bearing, Color color) {
    const Vec2 tip = Polar(c, length, bearing);
    const Vec2 tail = Polar(c, -length, bearing);
    canvas.Line(tail, Polar(c, length - 18.0f, bearing), 4.0f, color);
    canvas.FillPolygon({tip, c + Rotate({-9.0f, -(length - 22.0f)}, bearing),
                        c + Rotate({9.0f, -(length - 22.0f)}, bearing)},
                       color);
    // Two short strokes from the tail, running away from the tip, form the tail's V.
    canvas.Line(tail, tail + Rotate({-8.0f, 10.0f}, bearing), 3.0f, color);
    canvas.Line(tail, tail + Rotate({8.0f, 10.0f}, bearing), 3.0f, color);
}

// Two bars 8 px apart both run between ±(length-24). A closed outline then makes a hollow head
// from the bars' ends to the tip, and an open chevron at the tail has its point at length-24.
void DrawDoubleNeedle(Canvas& canvas, Vec2 c, float length, float bearing, Color color) {
    const Vec2 tip = Polar(c, length, bearing);
    for (const float side : {-4.0f, 4.0f}) {
        canvas.Line(c + Rotate({side, length - 24.0f}, bearing),
                    c + Rotate({side, -(length - 24.0f)}, bearing), 3.0f, color);
    }
    canvas.Polyline({c + Rotate({-11.0f, -(length - 24.0f)}, bearing), tip,
                     c + Rotate({11.0f, -(length - 24.0f)}, bearing)},
                    3.0f, color, true);
    canvas.Polyline(
        {c + Rotate({-11.0f, length - 8.0f}, bearing), c + Rotate({0.0f, length - 24.0f}, bearing),
         c + Rotate({11.0f, length - 8.0f}, bearing)},
        3.0f, color);
}

// The knob has radius 21 and a 17 px pointer; its label is centred 34 px above, clear of the
// knob's top edge.
void DrawKnob(Canvas& canvas, Vec2 c, const char* label, float pointerDeg) {
    canvas.FillCircle(c, 21.0f, kKnob);
    canvas.Ring(c, 21.0f, 2.0f, kCaseEdge);
    canvas.Line(c, Polar(c, 17.0f, pointerDeg), 3.0f, kWhite);
    DrawText(canvas, {c.x, c.y - 34.0f}, label, {11.0f, kWhite, Align::kCenter});
}

}  // namespace

void DrawDdrmi(Canvas& canvas) {
    const float w = static_cast<float>(canvas.width());
    const float h = static_cast<float>(canvas.height());
    canvas.FillVerticalGradient({0.0f, 0.0f, w, h}, kCaseTop, kCaseBottom);
    canvas.StrokeRoundRect({2.0f, 2.0f, w - 4.0f, h - 4.0f}, 14.0f, 2.0f, kCaseEdge);

    // The left box starts 20 px in; the right box starts at w-176, so its 156 px width also ends
    // 20 px from the edge.
    DrawDistance(canvas, {20.0f, 34.0f, 156.0f, 52.0f}, "DME 1", "12.4");
    DrawDistance(canvas, {w - 176.0f, 34.0f, 156.0f, 52.0f}, "DME 2", "38.0");

    // A centre at y 276, radius 150 and the 14 px bezel put the card's top at 112, below the
    // distance boxes, which end at 86.
    const Vec2 center{w * 0.5f, 276.0f};
    const float radius = 150.0f;
    DrawCard(canvas, center, radius);
    // Both needles are 10 px shorter than the card radius, and their bearings are screen angles,
    // not card bearings. Drawn in this order, the single needle lies over the double one and the
    // aircraft outline lies over both.
    DrawDoubleNeedle(canvas, center, radius - 10.0f, -35.0f, kWhite);
    DrawSingleNeedle(canvas, center, radius - 10.0f, 28.0f, kGreen);

    // Fixed aircraft outline at the centre.
    canvas.Line({center.x, center.y - 16.0f}, {center.x, center.y + 16.0f}, 3.0f, kAmber);
    canvas.Line({center.x - 16.0f, center.y - 2.0f}, {center.x + 16.0f, center.y - 2.0f}, 3.0f, kAmber);
    canvas.Line({center.x - 7.0f, center.y + 14.0f}, {center.x + 7.0f, center.y + 14.0f}, 3.0f, kAmber);

    // Knobs sit 34 px in from the sides and 36 px up from the bottom, with their pointers turned
    // 45 degrees either way.
    DrawKnob(canvas, {34.0f, h - 36.0f}, "VOR", -45.0f);
    DrawKnob(canvas, {w - 34.0f, h - 36.0f}, "ADF", 45.0f);
}

}  // namespace vivozezaz::tools

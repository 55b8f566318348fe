// Navigation display in arc mode: the aircraft sits at the bottom centre under a compass arc,
// with range rings, the flight plan route and its waypoints ahead of it.

#include <cmath>
#include <string>

#include "pictures.h"
#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// The pivot for every polar position on this display. With a rose radius of 320 and a half span of
// 50 degrees, the arc ends about 320 × sin 50° ≈ 245 px to each side of x 256, so it stays inside
// the 512 px width. The top of the arc is at y 432 − 320 = 112.
constexpr Vec2 kAircraft{256.0f, 432.0f};
constexpr float kRoseRadius = 320.0f;
// The heading under the lubber line. Every tick, label and bug bearing is taken relative to it, so
// changing it turns the whole scale.
constexpr float kHeading = 350.0f;
constexpr float kHalfSpan = 50.0f;

// Screen position of a point at a bearing relative to the nose and a fraction of the display range.
Vec2 Ahead(float relativeBearingDeg, float rangeFraction) {
    // A rangeFraction of 1 lands on the compass arc. Values above 1 fall beyond it, and DrawRoute
    // clips those.
    return Polar(kAircraft, kRoseRadius * rangeFraction, relativeBearingDeg);
}

void DrawCompassRose(Canvas& canvas) {
    canvas.Arc(kAircraft, kRoseRadius, -kHalfSpan, kHalfSpan, 2.0f, kWhite);
    // Rounds the visible heading span inward to multiples of 5. With heading 350: (350 − 50) / 5 =
    // 60 gives 300, and (350 + 50) / 5 = 80 gives 400, so h runs from 300 to 400 and passes 360.
    const int first = static_cast<int>(std::ceil((kHeading - kHalfSpan) / 5.0f)) * 5;
    const int last = static_cast<int>(std::floor((kHeading + kHalfSpan) / 5.0f)) * 5;
    for (int h = first; h <= last; h += 5) {
        const float relative = static_cast<float>(h) - kHeading;
        // In C++, % keeps the sign of the dividend, so adding 360 before the second modulo maps
        // any h into 0..359. For example, 400 shows as 40 and −10 shows as 350.
        const int shown = ((h % 360) + 360) % 360;
        const bool ten = shown % 10 == 0;
        // A tick every 5 degrees, 14 px long at multiples of 10 and 7 px otherwise, drawn outward
        // from the arc.
        canvas.Line(Ahead(relative, 1.0f), Polar(kAircraft, kRoseRadius + (ten ? 14.0f : 7.0f), relative),
                    2.0f, kWhite);
        if (ten) {
            // Labels are the heading divided by 10 (340 becomes "34"), larger at multiples of 30.
            // Each is rotated by its relative bearing so it stands radially. Its radius grows with
            // the text size so bigger labels clear the ticks.
            const float size = shown % 30 == 0 ? 17.0f : 12.0f;
            TextStyle style{size, kWhite, Align::kCenter};
            style.rotationDeg = relative;
            DrawText(canvas, Polar(kAircraft, kRoseRadius + 18.0f + size * 0.6f, relative),
                     std::to_string(shown / 10), style);
        }
    }
    // Fixed yellow lubber line, cyan selected heading and green track diamond.
    canvas.Line(Polar(kAircraft, kRoseRadius - 16.0f, 0.0f), Polar(kAircraft, kRoseRadius + 12.0f, 0.0f),
                4.0f, kYellow);
    // The selected heading bug sits 12 degrees right of the nose, which is heading 2 here. It is a
    // triangle with its tip on the arc and a base 14 px outside, spanning 2 degrees on each side.
    const float selected = 12.0f;
    const Vec2 tip = Ahead(selected, 1.0f);
    canvas.FillPolygon({tip, Polar(kAircraft, kRoseRadius + 14.0f, selected - 2.0f),
                        Polar(kAircraft, kRoseRadius + 14.0f, selected + 2.0f)},
                       kCyan);
    // The fraction 1 − 14/320 puts the track diamond at radius 306, 14 px inside the arc.
    const Vec2 track = Ahead(4.0f, 1.0f - 14.0f / kRoseRadius);
    canvas.Polyline({{track.x, track.y - 7.0f},
                     {track.x + 5.0f, track.y},
                     {track.x, track.y + 7.0f},
                     {track.x - 5.0f, track.y}},
                    2.0f, kGreen, true);
}

void DrawRangeRings(Canvas& canvas) {
    const char* labels[] = {"10", "20", "30"};
    for (int i = 1; i <= 3; ++i) {
        // The rings sit at radii 80, 160 and 240. The fourth quarter is the compass arc itself.
        const float radius = kRoseRadius * static_cast<float>(i) / 4.0f;
        // Dashes of equal length in pixels on every ring.
        const float dashDeg = 9.0f / radius * 180.0f / kPi;
        // The rings reach 70 degrees each side, past the compass arc's 50, so they run further out
        // sideways.
        const float reach = kHalfSpan + 20.0f;
        for (float bearing = -reach; bearing < reach; bearing += 2.0f * dashDeg) {
            canvas.Arc(kAircraft, radius, bearing, bearing + dashDeg, 2.0f, kWhite);
        }
        // Each label is placed just outside the left end of the rose (−54°), moved 12 px left and
        // right-aligned so the text ends there.
        DrawText(canvas, Polar(kAircraft, radius, -kHalfSpan - 4.0f) + Vec2{-12.0f, 0.0f}, labels[i - 1],
                 {12.0f, kCyan, Align::kRight});
    }
}

void DrawWaypoint(Canvas& canvas, Vec2 at, const char* name, Color color, bool labelLeft) {
    // A diamond with a half diagonal of 7 px, closed by the final flag.
    canvas.Polyline({{at.x, at.y - 7.0f}, {at.x + 7.0f, at.y}, {at.x, at.y + 7.0f}, {at.x - 7.0f, at.y}},
                    2.5f, color, true);
    // The label sits 20 px to the chosen side and is aligned away from the symbol, so the text
    // grows outward.
    const float side = labelLeft ? -1.0f : 1.0f;
    DrawText(canvas, {at.x + side * 20.0f, at.y}, name,
             {13.0f, color, labelLeft ? Align::kRight : Align::kLeft});
}

void DrawRoute(Canvas& canvas) {
    const Vec2 to = Ahead(6.0f, 0.36f);
    const Vec2 next = Ahead(-14.0f, 0.66f);
    const Vec2 after = Ahead(9.0f, 0.88f);
    // Fraction 1.4 is radius 448. At 16 degrees that is about y 432 − 430 ≈ 2, so the last leg
    // runs off the top and is cut by the clip below.
    const Vec2 beyond = Ahead(16.0f, 1.4f);
    // The clip keeps the route and the off-route symbols out of the top 70 px, where the upper
    // data fields are drawn.
    canvas.PushClip({0.0f, 70.0f, 512.0f, 442.0f});
    // The route is drawn before the waypoints so their symbols and labels lie on top of the line.
    canvas.Polyline({kAircraft, to, next, after, beyond}, 3.0f, kGreen);
    DrawWaypoint(canvas, next, "BEXUM", kGreen, true);
    DrawWaypoint(canvas, after, "ORTIS", kGreen, true);
    DrawWaypoint(canvas, to, "KOLAR", kWhite, false);
    canvas.Ring(next, 13.0f, 2.0f, kMagenta);

    // A radio beacon and an airport off the route.
    const Vec2 beacon = Ahead(32.0f, 0.58f);
    canvas.Ring(beacon, 5.0f, 2.0f, kCyan);
    canvas.Line(beacon - Vec2{10.0f, 0.0f}, beacon + Vec2{10.0f, 0.0f}, 2.0f, kCyan);
    canvas.Line(beacon - Vec2{0.0f, 10.0f}, beacon + Vec2{0.0f, 10.0f}, 2.0f, kCyan);
    DrawText(canvas, beacon + Vec2{14.0f, 8.0f}, "TVR", {12.0f, kCyan});
    // An airport is four 18 px lines through its centre, at 45 degree steps, forming an
    // eight-pointed star.
    const Vec2 airport = Ahead(-34.0f, 0.45f);
    for (int i = 0; i < 4; ++i) {
        const Vec2 d = Rotate({0.0f, -9.0f}, 45.0f * static_cast<float>(i));
        canvas.Line(airport - d, airport + d, 2.5f, kMagenta);
    }
    DrawText(canvas, airport + Vec2{14.0f, 0.0f}, "ZYVA", {12.0f, kMagenta});
    // Ends the clip pushed at the start of the function. Everything drawn between the two calls is
    // clipped.
    canvas.PopClip();
}

void DrawOwnAircraft(Canvas& canvas) {
    const Vec2 a = kAircraft;
    // Fuselage from 16 px above to 30 px below the pivot, 48 px wings, and an 18 px tailplane 26
    // px below.
    canvas.Line({a.x, a.y - 16.0f}, {a.x, a.y + 30.0f}, 4.0f, kYellow);
    canvas.Line({a.x - 24.0f, a.y}, {a.x + 24.0f, a.y}, 4.0f, kYellow);
    canvas.Line({a.x - 9.0f, a.y + 26.0f}, {a.x + 9.0f, a.y + 26.0f}, 4.0f, kYellow);
}

void DrawDataFields(Canvas& canvas) {
    const TextStyle label{12.0f, kWhite};
    const TextStyle value{15.0f, kGreen};
    DrawText(canvas, {10.0f, 16.0f}, "GS", label);
    DrawText(canvas, {36.0f, 16.0f}, "420", value);
    DrawText(canvas, {82.0f, 16.0f}, "TAS", label);
    DrawText(canvas, {116.0f, 16.0f}, "425", value);
    DrawText(canvas, {10.0f, 38.0f}, "270/15", value);
    const Vec2 wind{30.0f, 66.0f};
    // The arrow is turned by 270 minus the display heading, which is −80 degrees here, so the wind
    // direction shown in the text is drawn relative to the nose.
    const Vec2 dir = Rotate({0.0f, 1.0f}, 270.0f - kHeading);
    canvas.Line(wind - dir * 14.0f, wind + dir * 14.0f, 2.5f, kGreen);
    // Two 8 px barbs, turned ±150 degrees from the arrow direction, form the head at its leading
    // end.
    canvas.Polyline({wind + dir * 14.0f + Rotate(dir, 150.0f) * 8.0f, wind + dir * 14.0f,
                     wind + dir * 14.0f + Rotate(dir, -150.0f) * 8.0f},
                    2.5f, kGreen);

    DrawText(canvas, {502.0f, 16.0f}, "KOLAR", {15.0f, kWhite, Align::kRight});
    DrawText(canvas, {502.0f, 38.0f}, "356\xC2\xB0", {15.0f, kGreen, Align::kRight});
    DrawText(canvas, {472.0f, 60.0f}, "18", {15.0f, kGreen, Align::kRight});
    DrawText(canvas, {502.0f, 60.0f}, "NM", {12.0f, kCyan, Align::kRight});
    DrawText(canvas, {502.0f, 82.0f}, "14:32", {15.0f, kWhite, Align::kRight});

    DrawText(canvas, {10.0f, 470.0f}, "VOR1", {13.0f, kWhite});
    DrawText(canvas, {10.0f, 492.0f}, "TVR", {13.0f, kWhite});
    DrawText(canvas, {502.0f, 470.0f}, "ADF2", {13.0f, kWhite, Align::kRight});
    DrawText(canvas, {502.0f, 492.0f}, "NDB", {13.0f, kWhite, Align::kRight});
}

}  // namespace

void DrawNd(Canvas& canvas) {
    // Rings and route are drawn first so the rose, aircraft and data fields cover them.
    DrawRangeRings(canvas);
    DrawRoute(canvas);
    DrawCompassRose(canvas);
    DrawOwnAircraft(canvas);
    DrawDataFields(canvas);
}

}  // namespace vivozezaz::tools

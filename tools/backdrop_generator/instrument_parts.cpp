/*
 * Draws the instrument pieces shared by the pictures: the attitude sphere, pitch ladder, roll
 * scale, aircraft symbol and the vertical and heading tapes. The attitude parts all read one
 * AttitudeView and place points through SpherePoint, which offsets by pitch and then rotates by
 * roll about the centre, so the horizon and the ladder always move together. Callers draw the
 * sphere first and put the ladder, roll scale and symbol over it. Every part that pushes a clip
 * pops it before it returns. The tapes work out the visible value range from their size and scale
 * and draw only the ticks inside it.
 */
#include "instrument_parts.h"

#include <cmath>
#include <string>

#include "stroke_font.h"

namespace vivozezaz::tools {

namespace {

// Where a point `pitchOffsetDeg` above the horizon and `lateral` pixels along it appears on screen.
Vec2 SpherePoint(const AttitudeView& view, float pitchOffsetDeg, float lateral) {
    // y grows downwards, so a point below the current pitch lands below the centre. With pitch 2.5
    // and 8 px per degree, the horizon is at local y = 20, and a 10 degree bar is at -60, 60 px
    // above.
    const Vec2 local{lateral, (view.pitchDeg - pitchOffsetDeg) * view.pixelsPerDegree};
    return view.center + Rotate(local, -view.rollDeg);
}

// The C++ % operator keeps the sign of its left operand, so adding 360 and taking % again maps any
// value into 0 to 359; for example, -5 becomes 355.
int WrapDegrees(int degrees) { return ((degrees % 360) + 360) % 360; }

}  // namespace

void DrawAttitudeSphere(Canvas& canvas, const AttitudeView& view) {
    // The sky is a full disc cut to the frame. The ground is then the intersection, via the max of
    // distances, of that disc, the frame and the half-plane past the horizon.
    canvas.FillCircleClippedToRect(view.center, view.radius, view.frame, kSky);
    const Vec2 horizon = SpherePoint(view, 0.0f, 0.0f);
    // Screen-down is rotated by the same -roll as SpherePoint, so the half-plane edge lies along
    // the horizon.
    const Vec2 towardsGround = Rotate({0.0f, 1.0f}, -view.rollDeg);
    const Rect& frame = view.frame;
    canvas.FillSdf(frame, kGround, [&](Vec2 p) {
        return std::max({SdCircle(p, view.center, view.radius), SdBox(p, frame),
                         SdHalfPlane(p, horizon, towardsGround * -1.0f)});
    });
    canvas.PushClip(frame);
    const float reach = view.radius * 1.5f;
    const Vec2 along = Rotate({1.0f, 0.0f}, -view.rollDeg);
    canvas.FillSdf(frame, kWhite, [&](Vec2 p) {
        // A segment reaching 1.5 radii each side of the horizon point, thickened by 1 px and cut
        // to the disc and the clip. With large roll it still spans the disc.
        const float line = DistanceToSegment(p, horizon - along * reach, horizon + along * reach) - 1.0f;
        return std::max(line, SdCircle(p, view.center, view.radius));
    });
    canvas.PopClip();
}

void DrawPitchLadder(Canvas& canvas, const AttitudeView& view, const Rect& area, float textSize) {
    canvas.PushClip(area);
    const float unit = view.radius / 5.0f;
    // Steps run from -8 to 8 at 2.5 degrees, covering -20 to +20 pitch. Step 0 is skipped because
    // the horizon line is already drawn there. Multiples of 4 are 10 degree bars, other even steps
    // are 5 degree bars and odd steps are short 2.5 degree bars.
    for (int step = -8; step <= 8; ++step) {
        if (step == 0) continue;
        const float pitch = static_cast<float>(step) * 2.5f;
        const bool ten = step % 4 == 0;
        const bool five = step % 2 == 0;
        const float halfLength = ten ? unit * 1.1f : (five ? unit * 0.6f : unit * 0.25f);
        canvas.Line(SpherePoint(view, pitch, -halfLength), SpherePoint(view, pitch, halfLength), 2.0f,
                    kWhite);
        if (ten) {
            // Only multiples of 4 reach this point, so the integer arithmetic is exact: step -8
            // prints 20 and step 4 prints 10.
            const std::string label = std::to_string(std::abs(step) * 5 / 2);
            TextStyle style{textSize, kWhite, Align::kRight};
            // Labels turn with the roll and sit half a text height beyond each bar end,
            // right-aligned on the left and left-aligned on the right.
            style.rotationDeg = -view.rollDeg;
            DrawText(canvas, SpherePoint(view, pitch, -halfLength - textSize * 0.5f), label, style);
            style.align = Align::kLeft;
            DrawText(canvas, SpherePoint(view, pitch, halfLength + textSize * 0.5f), label, style);
        }
    }
    canvas.PopClip();
}

void DrawRollScale(Canvas& canvas, const AttitudeView& view, float arcRadius) {
    const Vec2 c = view.center;
    const float tick = arcRadius * 0.09f;
    canvas.Arc(c, arcRadius, -45.0f, 45.0f, 2.0f, kWhite);
    // Ticks point outward from the arc. Those at 30 and 45 degrees are 1.6 times as long; with
    // arcRadius 170, that is 15.3 px against 24.5 px.
    for (const int bank : {-45, -30, -20, -10, 10, 20, 30, 45}) {
        const bool major = std::abs(bank) >= 30;
        const float length = major ? tick * 1.6f : tick;
        canvas.Line(Polar(c, arcRadius, static_cast<float>(bank)),
                    Polar(c, arcRadius + length, static_cast<float>(bank)), 2.0f, kWhite);
    }
    // The fixed index points down at the arc from above; the roll pointer turns with the sky.
    const float size = tick * 1.2f;
    // The apex sits 1.5 px outside the arc and the base is size * 1.4 further out, so the triangle
    // points down onto the arc.
    const Vec2 top = Polar(c, arcRadius + 1.5f, 0.0f);
    canvas.FillPolygon({top, {top.x - size, top.y - size * 1.4f}, {top.x + size, top.y - size * 1.4f}},
                       kYellow);
    const float roll = -view.rollDeg;
    const Vec2 tip = Polar(c, arcRadius - 1.5f, roll);
    // The offsets point straight up before rotation, so Rotate by roll matches Polar at bearing
    // roll, and the pointer's base stays centred on its tip.
    canvas.FillPolygon({tip, c + Rotate({-size, -(arcRadius - 1.5f - size * 1.4f)}, roll),
                        c + Rotate({size, -(arcRadius - 1.5f - size * 1.4f)}, roll)},
                       kYellow);
    // The slip trapezoid starts 2 px inside the pointer's base and widens towards the centre,
    // where its lower edge is 1.3 times as wide.
    const float slipTop = arcRadius - 1.5f - size * 1.4f - 2.0f;
    const float slipBottom = slipTop - size * 0.7f;
    canvas.FillPolygon(
        {c + Rotate({-size, -slipTop}, roll), c + Rotate({size, -slipTop}, roll),
         c + Rotate({size * 1.3f, -slipBottom}, roll), c + Rotate({-size * 1.3f, -slipBottom}, roll)},
        kYellow);
}

void DrawAircraftSymbol(Canvas& canvas, Vec2 center, float span) {
    // The bar thickness never drops below 3 px. With span 170, bar is 5.95, wing 51 and drop 13.6.
    const float bar = std::max(3.0f, span * 0.035f);
    const float wing = span * 0.3f;
    const float drop = span * 0.08f;
    for (const float side : {-1.0f, 1.0f}) {
        const float outer = center.x + side * span * 0.5f;
        const float inner = outer - side * wing;
        const std::vector<Vec2> shape = {{outer, center.y - bar * 0.5f},
                                         {inner, center.y - bar * 0.5f},
                                         {inner, center.y + drop},
                                         {inner - side * bar, center.y + drop},
                                         {inner - side * bar, center.y + bar * 0.5f},
                                         {outer, center.y + bar * 0.5f}};
        // The black outline is stroked before the yellow fill, so only its outer part stays
        // visible around the shape.
        canvas.Polyline(shape, 3.0f, kBlack, true);
        canvas.FillPolygon(shape, kYellow);
    }
    const Rect square{center.x - bar, center.y - bar, 2.0f * bar, 2.0f * bar};
    // A black square slightly larger than the centre square lies behind the yellow stroke and acts
    // as its outline.
    canvas.FillRect(square.Inset(-1.5f), kBlack);
    canvas.StrokeRect(square.Inset(0.5f), 2.0f, kYellow);
}

void DrawVerticalTape(Canvas& canvas, const TapeStyle& style) {
    const Rect& area = style.area;
    canvas.FillRect(area, style.background);
    canvas.PushClip(area);
    // halfRange is how many units fit between the middle and one edge. first and last are rounded
    // outward to whole ticks, so ticks cut by the edges are still drawn and the clip trims them.
    // For speed 250 on 420 px at 3 px per unit, ticks run from 180 to 320.
    const float halfRange = area.h * 0.5f / style.pixelsPerUnit;
    const auto step = static_cast<float>(style.tickStep);
    const int first = static_cast<int>(std::floor((style.value - halfRange) / step)) * style.tickStep;
    const int last = static_cast<int>(std::ceil((style.value + halfRange) / step)) * style.tickStep;
    const float tickLength = style.textSize * 0.7f;
    const float edge = style.ticksOnRight ? area.right() : area.x;
    const float inward = style.ticksOnRight ? -1.0f : 1.0f;
    for (int v = first; v <= last; v += style.tickStep) {
        // The minus sign makes larger values appear higher on the tape.
        const float y = area.center().y - (static_cast<float>(v) - style.value) * style.pixelsPerUnit;
        canvas.Line({edge, y}, {edge + inward * tickLength, y}, 2.0f, kWhite);
        // Negative values get ticks but no numbers. Label division is integer division.
        if (v % style.labelStep == 0 && v >= 0) {
            const std::string label = std::to_string(v / style.labelDivisor);
            const float x = edge + inward * (tickLength + style.textSize * 0.4f);
            DrawText(canvas, {x, y}, label,
                     {style.textSize, kWhite, style.ticksOnRight ? Align::kRight : Align::kLeft});
        }
    }
    canvas.PopClip();
    // The border lines are drawn after PopClip so the clip cannot trim them.
    canvas.Line({area.x, area.y}, {area.right(), area.y}, 2.0f, kWhite);
    canvas.Line({area.x, area.bottom()}, {area.right(), area.bottom()}, 2.0f, kWhite);
}

void DrawHeadingTape(Canvas& canvas, const Rect& area, float headingDeg, float pixelsPerDegree,
                     float textSize) {
    canvas.FillRect(area, kTapeGrey);
    canvas.PushClip(area);
    const float halfRange = area.w * 0.5f / pixelsPerDegree;
    const int first = static_cast<int>(std::floor((headingDeg - halfRange) / 5.0f)) * 5;
    const int last = static_cast<int>(std::ceil((headingDeg + halfRange) / 5.0f)) * 5;
    for (int h = first; h <= last; h += 5) {
        const float x = area.center().x + (static_cast<float>(h) - headingDeg) * pixelsPerDegree;
        // h may run below 0 or past 360 near north. Wrapping fixes the label, so h = -10 prints
        // 35.
        const bool ten = WrapDegrees(h) % 10 == 0;
        canvas.Line({x, area.y}, {x, area.y + (ten ? textSize * 0.8f : textSize * 0.45f)}, 2.0f, kWhite);
        if (ten) {
            DrawText(canvas, {x, area.y + textSize * 1.7f}, std::to_string(WrapDegrees(h) / 10),
                     {textSize, kWhite, Align::kCenter});
        }
    }
    canvas.PopClip();
    // The yellow index is drawn unclipped and reaches 0.9 text heights above the tape as well as
    // below its top edge.
    canvas.Line({area.center().x, area.y - textSize * 0.9f}, {area.center().x, area.y + textSize * 0.9f},
                3.0f, kYellow);
}

}  // namespace vivozezaz::tools

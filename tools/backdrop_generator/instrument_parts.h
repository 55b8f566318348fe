// Parts shared by the primary flight display and the standby instrument: the attitude sphere,
// its pitch ladder and roll scale, the aircraft symbol and the moving tapes.

#pragma once

#include "canvas.h"

namespace vivozezaz::tools {

struct AttitudeView {
    Vec2 center;   // where the horizon crosses the aircraft symbol at zero pitch and roll
    float radius;  // the sphere is a disc of this radius ...
    Rect frame;    // ... cut down to this rectangle
    float pitchDeg = 0.0f;
    float rollDeg = 0.0f;  // positive when the right wing is down
    float pixelsPerDegree = 6.0f;
};

// Sky, ground and the white horizon line.
void DrawAttitudeSphere(Canvas& canvas, const AttitudeView& view);
// Pitch bars every 2.5 degrees with numbers at tens, kept inside `area`.
void DrawPitchLadder(Canvas& canvas, const AttitudeView& view, const Rect& area, float textSize);
// The white arc with bank ticks, the fixed yellow index above it and the roll pointer below it.
void DrawRollScale(Canvas& canvas, const AttitudeView& view, float arcRadius);
// Yellow wings and centre square with a black outline; `span` is the distance between wing tips.
void DrawAircraftSymbol(Canvas& canvas, Vec2 center, float span);

struct TapeStyle {
    Rect area;
    float value = 0.0f;  // the value at the tape's vertical middle
    float pixelsPerUnit = 1.0f;
    int tickStep = 10;
    int labelStep = 20;
    int labelDivisor = 1;  // altitude tapes print hundreds of feet
    bool ticksOnRight = true;
    float textSize = 14.0f;
    Color background = kTapeGrey;
};

// A vertical grey tape whose values grow upwards, with white ticks and numbers.
void DrawVerticalTape(Canvas& canvas, const TapeStyle& style);
// A horizontal heading tape with ticks every 5 degrees and tens of degrees printed every 10.
void DrawHeadingTape(Canvas& canvas, const Rect& area, float headingDeg, float pixelsPerDegree,
                     float textSize);

}  // namespace vivozezaz::tools

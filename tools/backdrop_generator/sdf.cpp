/*
 * Implements the two out-of-line distance functions. SdPolygon takes the distance to the nearest
 * edge and gets its sign from an even-odd crossing count. SdArc takes the distance to a ring band
 * and limits it either with round end discs or with a cut along the two bounding radii.
 */
#include "sdf.h"

namespace vivozezaz::tools {

float SdPolygon(Vec2 p, const Vec2* points, std::size_t count) {
    // An empty polygon counts as far outside.
    if (count == 0) return 1e9f;
    float nearestSq = Dot(p - points[0], p - points[0]);
    float sign = 1.0f;
    // Distance to the nearest edge, and a crossing count along a horizontal ray for the sign.
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const Vec2 edge = points[j] - points[i];
        const Vec2 w = p - points[i];
        const float lengthSq = Dot(edge, edge);
        const float t = lengthSq > 0.0f ? std::clamp(Dot(w, edge) / lengthSq, 0.0f, 1.0f) : 0.0f;
        const Vec2 offset = w - edge * t;
        nearestSq = std::min(nearestSq, Dot(offset, offset));
        const bool above = p.y >= points[i].y;
        const bool below = p.y < points[j].y;
        const bool left = edge.x * w.y > edge.y * w.x;
        // An edge flips the sign when it straddles p's horizontal line and p lies on the matching
        // side. The sign starts positive, so an odd number of crossings makes it negative, meaning
        // inside.
        if ((above && below && left) || (!above && !below && !left)) sign = -sign;
    }
    return sign * std::sqrt(nearestSq);
}

float SdArc(Vec2 p, Vec2 center, float radius, float fromDeg, float toDeg, float halfWidth, bool roundCaps) {
    const Vec2 v = p - center;
    const float band = std::fabs(Length(v) - radius) - halfWidth;
    const float span = toDeg - fromDeg;
    // A full turn or more has no ends, so only the band distance counts.
    if (span >= 360.0f) return band;

    if (roundCaps) {
        float bearing = std::atan2(v.x, -v.y) * 180.0f / kPi;
        // Adding 720 keeps the fmod argument positive for ordinary bearings, so relative lies in
        // 0..360 measured from fromDeg.
        const float relative = std::fmod(bearing - fromDeg + 720.0f, 360.0f);
        if (relative <= span) return band;
        const float toStart = Length(p - Polar(center, radius, fromDeg));
        const float toEnd = Length(p - Polar(center, radius, toDeg));
        // Outside the span, the distance is to the nearer end point, which gives a half disc cap.
        return std::min(toStart, toEnd) - halfWidth;
    }

    // Each radius bounds a half-plane; the wedge is their intersection when narrower than a
    // half turn and their union otherwise.
    const Vec2 startNormal = {std::cos(Radians(fromDeg)), std::sin(Radians(fromDeg))};
    const Vec2 endNormal = {std::cos(Radians(toDeg)), std::sin(Radians(toDeg))};
    const float outsideStart = -Dot(v, startNormal);
    const float outsideEnd = Dot(v, endNormal);
    const float wedge =
        span <= 180.0f ? std::max(outsideStart, outsideEnd) : std::min(outsideStart, outsideEnd);
    return std::max(band, wedge);
}

}  // namespace vivozezaz::tools

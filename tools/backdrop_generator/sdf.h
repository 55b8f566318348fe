// Signed distance functions: negative inside a shape, positive outside, in pixels.
//
// The canvas turns a distance into pixel coverage, which gives every shape a one-pixel
// anti-aliased edge. Shapes combine with std::max (intersection) and std::min (union).

#pragma once

#include <cstddef>

#include "geometry.h"

namespace vivozezaz::tools {

inline float SdCircle(Vec2 p, Vec2 center, float radius) { return Length(p - center) - radius; }

inline float SdBox(Vec2 p, const Rect& box) {
    const Vec2 c = box.center();
    const float dx = std::fabs(p.x - c.x) - box.w * 0.5f;
    const float dy = std::fabs(p.y - c.y) - box.h * 0.5f;
    const float outside = Length({std::max(dx, 0.0f), std::max(dy, 0.0f)});
    return outside + std::min(std::max(dx, dy), 0.0f);
}

inline float SdRoundBox(Vec2 p, const Rect& box, float radius) {
    radius = std::min({radius, box.w * 0.5f, box.h * 0.5f});
    return SdBox(p, box.Inset(radius)) - radius;
}

// Unsigned distance to the segment a-b; subtract half a line width to get a capsule.
inline float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const Vec2 ap = p - a;
    const float lengthSq = Dot(ab, ab);
    const float t = lengthSq > 0.0f ? std::clamp(Dot(ap, ab) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return Length(ap - ab * t);
}

// The half-plane on the side opposite to `normal` (which must have unit length).
inline float SdHalfPlane(Vec2 p, Vec2 pointOnEdge, Vec2 normal) { return Dot(p - pointOnEdge, normal); }

// Any simple polygon, convex or not, in either winding order.
float SdPolygon(Vec2 p, const Vec2* points, std::size_t count);

// A circular band of the given half width between two bearings (clockwise from `fromDeg` to
// `toDeg`). Round caps end the band with half discs, otherwise it is cut along the radii.
float SdArc(Vec2 p, Vec2 center, float radius, float fromDeg, float toDeg, float halfWidth, bool roundCaps);

}  // namespace vivozezaz::tools

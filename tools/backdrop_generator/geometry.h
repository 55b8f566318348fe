// Small 2-D helpers shared by the canvas, the font and the pictures.
//
// Coordinates are in pixels with the origin at the top-left corner and y growing downwards.
// Angles given as "bearings" follow instrument convention: 0 points up and angles grow clockwise.

#pragma once

#include <algorithm>
#include <cmath>

namespace vivozezaz::tools {

inline constexpr float kPi = 3.14159265358979f;

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
inline float Radians(float degrees) { return degrees * kPi / 180.0f; }

// Rotates a vector clockwise on screen by the given angle.
inline Vec2 Rotate(Vec2 v, float degrees) {
    const float c = std::cos(Radians(degrees));
    const float s = std::sin(Radians(degrees));
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// The point `radius` away from `center` along a bearing.
inline Vec2 Polar(Vec2 center, float radius, float bearingDeg) {
    return {center.x + radius * std::sin(Radians(bearingDeg)),
            center.y - radius * std::cos(Radians(bearingDeg))};
}

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    float right() const { return x + w; }
    float bottom() const { return y + h; }
    Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    Rect Inset(float d) const { return {x + d, y + d, w - 2.0f * d, h - 2.0f * d}; }
};

// The smallest rectangle holding a circle.
inline Rect CircleBounds(Vec2 center, float radius) {
    return {center.x - radius, center.y - radius, 2.0f * radius, 2.0f * radius};
}

}  // namespace vivozezaz::tools

// Colours with straight (not premultiplied) alpha, and the palette the displays share.

#pragma once

#include <cstdint>

namespace vivozezaz::tools {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

constexpr Color Rgb(std::uint32_t hex, float alpha = 1.0f) {
    return {static_cast<float>((hex >> 16) & 0xFF) / 255.0f, static_cast<float>((hex >> 8) & 0xFF) / 255.0f,
            static_cast<float>(hex & 0xFF) / 255.0f, alpha};
}

constexpr Color WithAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

// Colours of the cockpit symbology: they are saturated so that they read well on black.
inline constexpr Color kBlack = Rgb(0x000000);
inline constexpr Color kWhite = Rgb(0xFFFFFF);
inline constexpr Color kGreen = Rgb(0x2EEA46);
inline constexpr Color kCyan = Rgb(0x2AD8F0);
inline constexpr Color kAmber = Rgb(0xFF9A1E);
inline constexpr Color kMagenta = Rgb(0xF050F0);
inline constexpr Color kYellow = Rgb(0xFFE828);
inline constexpr Color kRed = Rgb(0xFF3228);
inline constexpr Color kSky = Rgb(0x1C8CE4);
inline constexpr Color kGround = Rgb(0x8A5524);
inline constexpr Color kTapeGrey = Rgb(0x4A4E52);
inline constexpr Color kLineGrey = Rgb(0x9AA0A6);
inline constexpr Color kScreen = Rgb(0x05080A);

}  // namespace vivozezaz::tools

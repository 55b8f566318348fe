#pragma once

// Where the parts of a painted pane go, worked out without touching OpenGL: the visible part of the
// pane, the colours of its border edges, the bevelled border's frame and trapezoids, the fitted
// backdrop, the header texts and the help box. Everything is in window pixels (origin top-left, y
// down) except where a function appends device-coordinate vertices for drawing.

#include <array>
#include <optional>
#include <vector>

#include "config/monitor_info.h"
#include "config/window_spec.h"
#include "display/qda_window.h"

namespace vivozezaz {

// Intensity of everything drawn for the selected pane and for all others.
inline constexpr float kSelectedPaneIntensity = 1.0f;
inline constexpr float kUnselectedPaneIntensity = 0.45f;

// Colour of a border edge from its distance to the monitor edge: flush is green, within 10 pixels
// (either side) yellow, farther blue; every channel at intensity k.
ColorRGBA GetEdgeColor(int distance, float k);

// An axis-aligned rectangle in pixels.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The part of a pane at (px, py) sized width x height that lies on a W x H drawable; nothing when
// less than one pixel of it shows.
std::optional<PixelBox> ComputeClipBox(int px, int py, int width, int height, int drawableWidth,
                                       int drawableHeight);

// Index into `monitors` of the monitor a pane lines up against: the largest overlap, else the nearest
// centre, the earlier monitor winning ties; nothing for an empty list.
std::optional<std::size_t> ChooseReferenceMonitor(const WindowSpec& spec,
                                                  const std::vector<MonitorInfo>& monitors);

// Colours of the top, bottom, left and right border edges of a pane against its reference monitor
// (a 1920 x 1080 monitor at the origin when none is known).
std::array<ColorRGBA, 4> ComputeBorderColors(const WindowSpec& spec, const std::vector<MonitorInfo>& monitors,
                                             float k);

// The bevelled border's outer frame (L, T, R, B) and its thickness t.
struct BevelFrame {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float thickness = 0.0f;
};

// The frame inside the border inset of a pane at (px, py); `width`/`height` not positive fall back to
// the drawable's size. Nothing when the frame has no area.
std::optional<BevelFrame> ComputeBevelFrame(int px, int py, int width, int height, int border,
                                            int drawableWidth, int drawableHeight);

// The four edges of the frame as mitred trapezoids, top, bottom, left and right, each as triangle
// vertices in device coordinates.
std::array<std::vector<float>, 4> BuildBevelEdges(const BevelFrame& frame, int drawableWidth,
                                                  int drawableHeight);

// A picture of the given size fitted into a rectangle keeping its aspect ratio and centred in it.
struct FittedRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};
std::optional<FittedRect> FitBackdrop(int imageWidth, int imageHeight, float left, float top,
                                      float innerWidth, float innerHeight);

// Pen positions and scales of the header and subheader of a pane whose inner rectangle starts at
// (left, top); `fontPixelHeight` is the size the font atlas was baked at.
struct HeaderLayout {
    float penX = 0.0f;
    float headerBaseline = 0.0f;
    float headerSize = 0.0f;
    float headerScale = 1.0f;
    float subheaderBaseline = 0.0f;
    float subheaderSize = 0.0f;
    float subheaderScale = 1.0f;
};
HeaderLayout ComputeHeaderLayout(float left, float top, int width, int height, float fontPixelHeight);

// The eight outline offsets drawn under a text, for an outline distance o.
std::array<std::array<float, 2>, 8> OutlineOffsets(float distance);

// The help box in the bottom-left corner of a pane, and where its lines of text go.
struct HelpBoxLayout {
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float padding = 0.0f;
    float lineHeight = 0.0f;
    float cornerRadius = 0.0f;
    // Baseline pen of each line that fits, in order; the lines that do not fit are left out.
    std::vector<std::array<float, 2>> linePens;
};
// `height` below 1 falls back to the drawable's height.
HelpBoxLayout ComputeHelpBoxLayout(int px, int py, int height, int border, int drawableHeight);

// The help box's lines of text.
inline constexpr std::array<const char*, 5> kHelpLines = {"Tab: Cycle window", "Arrow keys: Move",
                                                          "Shift+Arrows: Resize", "Ctrl: Fine adjust",
                                                          "+/-: Border inset"};

// The box's rounded background and its 2-pixel rounded outline, as triangle vertices in device
// coordinates.
std::vector<float> BuildHelpBoxBackground(const HelpBoxLayout& box, int drawableWidth, int drawableHeight);
std::vector<float> BuildHelpBoxOutline(const HelpBoxLayout& box, int drawableWidth, int drawableHeight);

}  // namespace vivozezaz

// Painting one pane into the current frame. For now a plain stand-in: the pane's rectangle tinted with
// its display type's colour, a thin frame and its header text, all at full intensity on the selected
// pane and dimmed on the others, clipped to the part of the pane inside the window.

#include <algorithm>
#include <shared_mutex>
#include <string>

#include "config/qda_config_state.h"
#include "display/qda_window.h"
#include "display/renderer_state.h"
#include "platform/sdl/sdl_input.h"

namespace vivozezaz {

using namespace renderer;

namespace {

constexpr float kSelectedIntensity = 1.0f;
constexpr float kUnselectedIntensity = 0.45f;
constexpr float kUntypedShade = 0.02f;
constexpr float kFrameWidth = 2.0f;
constexpr float kHeaderHeightShare = 0.08f;
constexpr float kTextMarginShare = 0.04f;

}  // namespace

void QDA_Window::RenderPane(int originX, int originY) {
    if (!g_renderer_initialized || !spec_) return;
    active_ = true;
    int selectedIndex = -1;
    {
        const VIVOzezazState& state = VIVOzezazState::GetInstance();
        std::shared_lock lock(state.mutex());
        selectedIndex = state.selectedIndex();
    }
    const bool selected =
        index_ != kNoIndex && selectedIndex >= 0 && static_cast<std::uint64_t>(selectedIndex) == index_;
    RenderPaneContent(selected, originX, originY);
}

void QDA_Window::RenderPaneContent(bool selected, int originX, int originY) {
    int W = 0, H = 0;
    platform::CurrentDrawableSize(W, H);
    const WindowSpec& spec = *spec_;
    const int px = spec.x() - originX;
    const int py = spec.y() - originY;
    const int cx = std::max(px, 0);
    const int cy = std::max(py, 0);
    const int cw = std::min(spec.width(), W - cx);
    const int ch = std::min(spec.height(), H - cy);
    if (cw < 1 || ch < 1) return;

    g_gl.Viewport(0, 0, W, H);
    g_gl.Enable(GL_SCISSOR_TEST);
    g_gl.Scissor(cx, H - cy - ch, cw, ch);

    const float k = selected ? kSelectedIntensity : kUnselectedIntensity;
    ColorRGBA base{kUntypedShade, kUntypedShade, kUntypedShade, 1.0f};
    if (const ScreenType* type = spec.screenType()) {
        const RgbaColor c = type->indicatorColor();
        base = {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f};
    }
    const float left = static_cast<float>(px);
    const float top = static_cast<float>(py);
    const float right = left + static_cast<float>(spec.width());
    const float bottom = top + static_cast<float>(spec.height());

    std::vector<float> fill;
    AppendRectPixels(fill, left, top, right, bottom, W, H);
    DrawSolidTriangles(g_renderer.lineVertexBuffer, fill, {base.r * k, base.g * k, base.b * k, 1.0f});

    std::vector<float> frame;
    const float f = kFrameWidth;
    AppendRectPixels(frame, left, top, right, top + f, W, H);
    AppendRectPixels(frame, left, bottom - f, right, bottom, W, H);
    AppendRectPixels(frame, left, top + f, left + f, bottom - f, W, H);
    AppendRectPixels(frame, right - f, top + f, right, bottom - f, W, H);
    DrawSolidTriangles(g_renderer.lineVertexBuffer, frame, {k, k, k, 1.0f});

    const std::string header(spec.getWindowHeader());
    if (!header.empty() && g_renderer.fontPixelHeight > 0.0f) {
        const float size = kHeaderHeightShare * static_cast<float>(spec.height());
        const float penX =
            left + static_cast<float>(spec.border()) + kTextMarginShare * static_cast<float>(spec.width());
        const float penY = top + static_cast<float>(spec.border()) +
                           kTextMarginShare * static_cast<float>(spec.height()) + size;
        DrawTextMesh(BuildTextMeshScaled(header.c_str(), W, H, penX, penY, size / g_renderer.fontPixelHeight,
                                         0.0f, 0.0f),
                     {k, k, k, 1.0f});
    }

    g_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_gl.BindTexture(GL_TEXTURE_2D, 0);
    g_gl.Disable(GL_SCISSOR_TEST);
}

}  // namespace vivozezaz

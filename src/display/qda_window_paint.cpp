// Painting one pane into the current frame: a black frame, the inner area tinted with the display
// type's colour, the type's backdrop picture, the outlined header and subheader, the bevelled border
// whose edge colours tell how the pane lines up with its monitor, and on the selected pane the help
// box. Everything is clipped to the part of the pane inside the window and dimmed on unselected panes.

#include <algorithm>
#include <shared_mutex>
#include <string>

#include "config/qda_config_state.h"
#include "display/pane_paint_layout.h"
#include "display/qda_window.h"
#include "display/renderer_state.h"
#include "platform/sdl/sdl_input.h"

namespace vivozezaz {

using namespace renderer;

namespace {

// The near-black fill used for the inner area of a pane that has no screen type.
constexpr float kUntypedShade = 0.02f;
// This is multiplied by the pane intensity k, so backdrops are fainter on unselected panes.
constexpr float kBackdropAlpha = 0.9f;

// The outline distance is max(0.1 × text size, minimum). Example: a 40-pixel header gives 4; a
// 20-pixel header gives 2, which is raised to 2.5.
constexpr float kHeaderOutlineShare = 0.1f;
constexpr float kHeaderOutlineMinimum = 2.5f;
// The outlines are black at low alpha, and these alphas are also scaled by k.
constexpr float kHeaderOutlineAlpha = 0.12f;
constexpr float kSubheaderOutlineMinimum = 1.5f;
constexpr float kSubheaderOutlineAlpha = 0.14f;

constexpr ColorRGBA kOpaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
// The grey used for all four edges when the pane has no specification.
constexpr ColorRGBA kNoSpecEdge{0.5f, 0.5f, 0.5f, 1.0f};
constexpr ColorRGBA kHelpBoxBackground{0.0f, 0.0f, 0.0f, 0.75f};
constexpr ColorRGBA kHelpBoxOutline{1.0f, 1.0f, 1.0f, 0.9f};
constexpr ColorRGBA kHelpBoxText{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

void QDA_Window::RenderPane(int originX, int originY) {
    // Nothing is drawn before the renderer is up or after Destroy. Painting marks the pane active
    // again.
    if (!g_renderer_initialized || !spec_) return;
    active_ = true;
    int selectedIndex = -1;
    {
        const VIVOzezazState& state = VIVOzezazState::GetInstance();
        std::shared_lock lock(state.mutex());
        // The selection is read under a shared lock that is released before any drawing.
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
    // The pane's position relative to the background window. Example: a pane at x 1920 with an
    // origin of 1920 draws from px 0.
    const int px = spec.x() - originX;
    const int py = spec.y() - originY;
    const auto clip = ComputeClipBox(px, py, spec.width(), spec.height(), W, H);
    // When there is no clip box, nothing is drawn and the scissor test is never enabled.
    if (!clip) return;

    g_gl.Viewport(0, 0, W, H);
    g_gl.Enable(GL_SCISSOR_TEST);
    // The GL scissor counts y from the bottom. Example: H 1080 with a clip box at y 100 and height
    // 200 gives a scissor y of 780.
    g_gl.Scissor(clip->x, H - clip->y - clip->height, clip->width, clip->height);

    const float k = selected ? kSelectedPaneIntensity : kUnselectedPaneIntensity;
    const ScreenType* type = spec.screenType();
    ColorRGBA base{kUntypedShade, kUntypedShade, kUntypedShade, 1.0f};
    if (type != nullptr) {
        const RgbaColor c = type->indicatorColor();
        // The indicator colour's 0..255 channels are scaled to the 0..1 range the shaders use.
        base = {c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, 1.0f};
    }

    const float x = static_cast<float>(px);
    const float y = static_cast<float>(py);
    const float w = static_cast<float>(spec.width());
    const float h = static_cast<float>(spec.height());
    const float inset = static_cast<float>(spec.border());

    std::vector<float> frame;
    // The whole pane is filled black first; the inner fill then covers all but a band of
    // spec.border() pixels, and the bevel is later drawn over that band.
    AppendRectPixels(frame, x, y, x + w, y + h, W, H);
    g_gl.Enable(GL_BLEND);
    g_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawSolidTriangles(g_renderer.lineVertexBuffer, frame, kOpaqueBlack);
    g_gl.Disable(GL_BLEND);

    const float left = x + inset;
    const float top = y + inset;
    const float right = x + w - inset;
    const float bottom = y + h - inset;
    // The inner rectangle is skipped when the border leaves no positive area. Example: a width of
    // 10 with a border of 5 makes right equal to left.
    if (right > left && bottom > top) {
        std::vector<float> inner;
        AppendRectPixels(inner, left, top, right, bottom, W, H);
        g_gl.Enable(GL_BLEND);
        g_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawSolidTriangles(g_renderer.lineVertexBuffer, inner, {base.r * k, base.g * k, base.b * k, 1.0f});
        g_gl.Disable(GL_BLEND);
    }

    if (type != nullptr && type->backgroundImage() != nullptr && type->backgroundImageSize() != 0) {
        const auto texture = LookupBackgroundTexture(type->backgroundImage(), type->backgroundImageSize());
        if (texture) {
            const auto fitted =
                FitBackdrop(texture->width, texture->height, left, top, right - left, bottom - top);
            if (fitted) {
                DrawImageQuad(*texture, fitted->x, fitted->y, fitted->x + fitted->width,
                              fitted->y + fitted->height, W, H, kBackdropAlpha * k);
            }
        }
    }

    // The layout starts at the inner top-left corner and uses the atlas's baked pixel height to
    // derive the text scales.
    const HeaderLayout text =
        ComputeHeaderLayout(left, top, spec.width(), spec.height(), g_renderer.fontPixelHeight);
    // The header and subheader text is grey at intensity k, fully opaque, over its faint black
    // outline.
    DrawOutlinedText(std::string(spec.getWindowHeader()), W, H, text.penX, text.headerBaseline,
                     text.headerScale, std::max(kHeaderOutlineShare * text.headerSize, kHeaderOutlineMinimum),
                     {0.0f, 0.0f, 0.0f, kHeaderOutlineAlpha * k}, {k, k, k, 1.0f});
    DrawOutlinedText(std::string(spec.getWindowSubheader()), W, H, text.penX, text.subheaderBaseline,
                     text.subheaderScale,
                     std::max(kHeaderOutlineShare * text.subheaderSize, kSubheaderOutlineMinimum),
                     {0.0f, 0.0f, 0.0f, kSubheaderOutlineAlpha * k}, {k, k, k, 1.0f});

    // The bevel is drawn after the text, and the help box last, so each one lies on top of what
    // came before.
    DrawBeveledBorder(W, H, originX, originY, k);
    if (selected) DrawHelpBox(W, H, originX, originY);

    // The buffer and texture are unbound and the scissor test is turned off, so later drawing in
    // the frame is not clipped to this pane.
    g_gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    g_gl.BindTexture(GL_TEXTURE_2D, 0);
    g_gl.Disable(GL_SCISSOR_TEST);
}

void QDA_Window::DrawOutlinedText(const std::string& text, int W, int H, float penX, float baseline,
                                  float scale, float outlineDistance, const ColorRGBA& outlineColor,
                                  const ColorRGBA& color) const {
    // Empty text builds no meshes and issues no draws.
    if (text.empty()) return;
    // The eight outline copies go out in one draw: triangles blend in the order they are listed, so
    // the result is the same as eight draws in that order.
    std::vector<float> outline;
    for (const auto& offset : OutlineOffsets(outlineDistance)) {
        const std::vector<float> copy =
            BuildTextMeshScaled(text.c_str(), W, H, penX, baseline, scale, offset[0], offset[1]);
        outline.insert(outline.end(), copy.begin(), copy.end());
    }
    DrawTextMesh(outline, outlineColor);
    // The plain copy is drawn last, so it sits on top of its outline.
    DrawTextMesh(BuildTextMeshScaled(text.c_str(), W, H, penX, baseline, scale, 0.0f, 0.0f), color);
}

// This forwards to the namespace-level function of the same name.
ColorRGBA QDA_Window::GetEdgeColor(int distance, float k) { return vivozezaz::GetEdgeColor(distance, k); }

std::array<ColorRGBA, 4> QDA_Window::ComputeBorderColorsForPane(float k) const {
    if (!spec_) return {kNoSpecEdge, kNoSpecEdge, kNoSpecEdge, kNoSpecEdge};
    // The monitor list is filled at start-up and never changes afterwards, so it is read without the lock.
    return ComputeBorderColors(*spec_, VIVOzezazState::GetInstance().monitors(), k);
}

void QDA_Window::DrawBeveledBorder(int W, int H, int originX, int originY, float k) const {
    if (!spec_) return;
    const std::array<ColorRGBA, 4> colors = ComputeBorderColorsForPane(k);
    // The frame is given pane-relative coordinates and the drawable size; when it is empty, no
    // edge is drawn.
    const auto frame = ComputeBevelFrame(spec_->x() - originX, spec_->y() - originY, spec_->width(),
                                         spec_->height(), spec_->border(), W, H);
    if (!frame) return;
    const std::array<std::vector<float>, 4> edges = BuildBevelEdges(*frame, W, H);
    // The i-th edge is drawn in the i-th colour, so BuildBevelEdges and ComputeBorderColors must
    // list the edges in the same order.
    for (std::size_t i = 0; i < edges.size(); ++i)
        DrawSolidTriangles(g_renderer.lineVertexBuffer, edges[i], colors[i]);
}

void QDA_Window::DrawHelpBox(int W, int H, int originX, int originY) const {
    if (!spec_ || W <= 0 || H <= 0) return;
    const HelpBoxLayout box =
        ComputeHelpBoxLayout(spec_->x() - originX, spec_->y() - originY, spec_->height(), spec_->border(), H);
    g_gl.Enable(GL_BLEND);
    g_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawSolidTriangles(g_renderer.lineVertexBuffer, BuildHelpBoxBackground(box, W, H), kHelpBoxBackground);
    DrawSolidTriangles(g_renderer.lineVertexBuffer, BuildHelpBoxOutline(box, W, H), kHelpBoxOutline);
    // This scales the atlas text down to the box's line height. Example: a 16-pixel line height
    // with a 48-pixel atlas gives 1/3.
    const float scale = box.lineHeight / g_renderer.fontPixelHeight;
    std::vector<float> lines;
    // Each pen is matched to kHelpLines by its position, so kHelpLines needs at least as many
    // entries as there are pens. All the lines go out in one text draw.
    for (std::size_t i = 0; i < box.linePens.size(); ++i) {
        const std::vector<float> line = BuildTextMeshScaled(kHelpLines[i], W, H, box.linePens[i][0],
                                                            box.linePens[i][1], scale, 0.0f, 0.0f);
        lines.insert(lines.end(), line.begin(), line.end());
    }
    DrawTextMesh(lines, kHelpBoxText);
    g_gl.Disable(GL_BLEND);
}

}  // namespace vivozezaz

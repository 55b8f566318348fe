#pragma once

// One pane: the desktop stand-in for one entry of the layout's window list. The class also holds the
// renderer every pane draws through (class-wide, one GL context at a time) and the desktop editing of
// its window: dragging with the mouse, arrow keys, Tab and "+"/"-".

#include <glad/gles2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/monitor_info.h"
#include "config/window_spec.h"
#include "display/pane_geometry.h"
#include "platform/sdl/sdl_app.h"

namespace vivozezaz {

// A drawing colour, four channels in 0..1.
struct ColorRGBA {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};

// A decoded backdrop picture on the GPU.
struct BackgroundTexture {
    GLuint texture = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class QDA_Window {
public:
    using DragMode = vivozezaz::DragMode;

    // The `index` of a pane that stands for no list entry.
    static constexpr std::uint64_t kNoIndex = ~std::uint64_t{0};

    // ---- Renderer (class-wide; main thread, with the background window's context current) ----

    // Takes its own copy of the table, then builds the flat-colour, text and image programs and the
    // font atlas. False when any step fails; what was built by then is released again.
    static bool InitializeRenderer(GladGLES2Context& gl);
    static bool InitializeLineRenderer();
    static bool InitializeTextRenderer();
    // Releases every GPU object and the backdrop cache; nothing when not initialised.
    static void ShutdownRenderer();
    static bool RendererInitialized();

    // Compiles one shader; 0 on failure, with the compiler's log in an error message.
    static GLuint CompileShader(GladGLES2Context& gl, GLenum type, const char* source);
    // Compiles both shaders and links them; 0 on failure.
    static GLuint CreateProgram(GladGLES2Context& gl, const char* vertexSource, const char* fragmentSource);

    // The texture of an embedded PNG backdrop, decoded and uploaded on first use and cached by the data's
    // address. Nothing when the data cannot be decoded or uploaded; such data is not cached, so the next
    // call tries again.
    static std::optional<BackgroundTexture> LookupBackgroundTexture(const unsigned char* data,
                                                                    std::size_t size);
    static std::size_t CachedBackgroundTextureCount();

    // Text at any size, laid out from the one atlas baked at 48 pixels (see BuildTextMesh).
    std::vector<float> BuildTextMeshScaled(const char* text, int drawableWidth, int drawableHeight,
                                           float penX, float penY, float scale, float offsetX,
                                           float offsetY) const;
    void DrawTextMesh(const std::vector<float>& mesh, const ColorRGBA& color) const;
    void DrawSolidTriangles(GLuint buffer, const std::vector<float>& vertices, const ColorRGBA& color) const;
    // A textured rectangle in pixels with a global alpha.
    void DrawImageQuad(const BackgroundTexture& image, float x0, float y0, float x1, float y1,
                       int drawableWidth, int drawableHeight, float alpha) const;

    // ---- Life of a pane ----

    // Makes the pane live for list entry `index`; false, changing nothing, without a monitor.
    bool CreateDisplay(const MonitorInfo* monitor, const WindowSpec& spec, std::size_t index);
    // Replaces the pane's copy of its specification after a remote edit; nothing for a pane not created.
    void UpdateGeometry(const WindowSpec& spec);
    // Frees the cursors and forgets its window description; the pane then ignores everything.
    void Destroy();

    // ---- Input (routed by the shell: keys to the selected pane, the mouse in desktop coordinates) ----

    void HandleEvent(const SDL_Event& event);
    DragMode GetDragModeForMousePos(double relX, double relY) const;
    bool GetBounds(int& x, int& y, int& width, int& height) const;
    bool ContainsPoint(double x, double y) const;
    bool IsDragging() const { return dragMode_ != DragMode::None; }

    // ---- Painting ----

    // Paints the pane into the current frame; the origin is the background window's desktop position.
    void RenderPane(int originX, int originY);
    // Colour of a border edge at `distance` pixels from its monitor edge, at intensity k.
    static ColorRGBA GetEdgeColor(int distance, float k);
    // Top, bottom, left and right edge colours of this pane; mid-grey for a pane without a window.
    std::array<ColorRGBA, 4> ComputeBorderColorsForPane(float k) const;
    void DrawBeveledBorder(int W, int H, int originX, int originY, float k) const;
    // The keyboard help in the pane's bottom-left corner, drawn on the selected pane only.
    void DrawHelpBox(int W, int H, int originX, int originY) const;

    const std::optional<WindowSpec>& spec() const { return spec_; }
    std::uint64_t index() const { return index_; }
    bool active() const { return active_; }
    DragMode dragMode() const { return dragMode_; }

private:
    void HandleKeyEvent(const SDL_Event& event);
    void HandleTextInputEvent(const SDL_Event& event);
    void HandleMouseMotionEvent(const SDL_Event& event);
    void HandleMouseButtonEvent(const SDL_Event& event);
    // Applies one keyboard edit to the pane's copy and, when the entry still exists, to the shared list.
    void ApplyEdit(WindowSpec::KeyboardAction action, int delta);
    bool IsSelected() const;
    void SetCursorFor(DragMode mode) const;
    void RenderPaneContent(bool selected, int originX, int originY);
    // `text` eight times at the outline offsets in `outlineColor`, then once on top in `color`.
    void DrawOutlinedText(const std::string& text, int W, int H, float penX, float baseline, float scale,
                          float outlineDistance, const ColorRGBA& outlineColor, const ColorRGBA& color) const;

    std::optional<WindowSpec> spec_;
    std::uint64_t index_ = kNoIndex;
    bool active_ = false;
    DragMode dragMode_ = DragMode::None;
    double dragStartMouseX_ = 0.0;
    double dragStartMouseY_ = 0.0;
    std::int32_t dragStartX_ = 0;
    std::int32_t dragStartY_ = 0;
    std::int32_t dragStartWidth_ = 0;
    std::int32_t dragStartHeight_ = 0;
    SDL_Cursor* cursorDefault_ = nullptr;
    SDL_Cursor* cursorMove_ = nullptr;
    SDL_Cursor* cursorResizeEW_ = nullptr;
    SDL_Cursor* cursorResizeNS_ = nullptr;
    SDL_Cursor* cursorResizeNWSE_ = nullptr;
    SDL_Cursor* cursorResizeNESW_ = nullptr;
};

}  // namespace vivozezaz

#pragma once

// The pane renderer's process-wide state, shared by the renderer, painting and interaction units of
// QDA_Window and defined once, in qda_window_renderer.cpp. One GL context exists at a time; only the
// main thread touches any of it.

#include <glad/gles2.h>
#include <stb/stb_truetype.h>

#include <unordered_map>
#include <vector>

#include "display/qda_window.h"
#include "display/render_geometry.h"

namespace vivozezaz::renderer {

// Programs, buffers, locations and the font atlas. GL names are 0 and locations -1 when absent.
struct RendererState {
    GLuint lineProgram = 0;
    GLuint lineVertexBuffer = 0;
    GLint lineAttribPosition = -1;
    GLint lineUniformColor = -1;

    GLuint textProgram = 0;
    GLuint textVertexBuffer = 0;
    GLuint fontTexture = 0;
    GLint textAttribPosition = -1;
    GLint textAttribUv = -1;
    GLint textUniformColor = -1;
    GLint textUniformFont = -1;

    GLuint imageProgram = 0;
    GLint imageAttribPosition = -1;
    GLint imageAttribUv = -1;
    GLint imageUniformTexture = -1;
    GLint imageUniformAlpha = -1;

    std::vector<unsigned char> fontBytes;
    stbtt_bakedchar bakedChars[kBakedGlyphCount] = {};
    int atlasWidth = 512;
    int atlasHeight = 512;
    float fontPixelHeight = 48.0f;
};

extern GladGLES2Context g_gl;
extern RendererState g_renderer;
extern std::unordered_map<const unsigned char*, BackgroundTexture> g_background_textures;
extern bool g_renderer_initialized;

}  // namespace vivozezaz::renderer

// The pane renderer: three small shader programs (flat colour, alpha-mask text, textured images), a
// font atlas baked once from the embedded Public Sans, and a cache of backdrop textures. All of its
// state lives here; every GL call goes through the renderer's own copy of the function table.

#include <spdlog/spdlog.h>
#include <stb/stb_image.h>

#include <climits>
#include <memory>
#include <string>

#include "display/qda_window.h"
#include "display/renderer_state.h"
#include "embedded/fonts.h"

namespace vivozezaz {

namespace renderer {

// The renderer's own copy of the GL function table, filled in by InitializeRenderer.
GladGLES2Context g_gl{};
RendererState g_renderer;
// The cache is keyed by the data's address, not its contents: the same pointer always hits, even
// when a different size is passed, and two copies of the same bytes get two textures.
std::unordered_map<const unsigned char*, BackgroundTexture> g_background_textures;
bool g_renderer_initialized = false;

}  // namespace renderer

using namespace renderer;

namespace {

// The vertex shaders pass positions straight through, so the vertex builders must already give
// clip-space coordinates in the range -1..1.
constexpr const char* kLineVertexShader =
    "attribute vec2 aPosition;\n"
    "void main() {\n"
    "  gl_Position = vec4(aPosition, 0.0, 1.0);\n"
    "}\n";
// The precision line is compiled only under GL ES, where fragment shaders need a default float
// precision.
constexpr const char* kLineFragmentShader =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "uniform vec4 uColor;\n"
    "void main() {\n"
    "  gl_FragColor = uColor;\n"
    "}\n";
constexpr const char* kTextVertexShader =
    "attribute vec2 aPosition;\n"
    "attribute vec2 aUv;\n"
    "varying vec2 vUv;\n"
    "void main() {\n"
    "  vUv = aUv;\n"
    "  gl_Position = vec4(aPosition, 0.0, 1.0);\n"
    "}\n";
// Only the texel's alpha is read, which matches the single-channel GL_ALPHA atlas; the colour
// comes from the uniform.
constexpr const char* kTextFragmentShader =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec2 vUv;\n"
    "uniform sampler2D uFont;\n"
    "uniform vec4 uTextColor;\n"
    "void main() {\n"
    "  float alpha = texture2D(uFont, vUv).a;\n"
    "  gl_FragColor = vec4(uTextColor.rgb, uTextColor.a * alpha);\n"
    "}\n";
// The image program reuses the text vertex shader; the texel's own alpha is multiplied by uAlpha.
constexpr const char* kImageFragmentShader =
    "#ifdef GL_ES\n"
    "precision mediump float;\n"
    "#endif\n"
    "varying vec2 vUv;\n"
    "uniform sampler2D uTexture;\n"
    "uniform float uAlpha;\n"
    "void main() {\n"
    "  vec4 color = texture2D(uTexture, vUv);\n"
    "  gl_FragColor = vec4(color.rgb, color.a * uAlpha);\n"
    "}\n";

// Solid vertices are 2 floats (x, y); textured vertices are 4 floats (x, y, s, t).
constexpr GLsizei kSolidStride = 2 * sizeof(float);
constexpr GLsizei kTexturedStride = 4 * sizeof(float);

// Releases every GPU object the renderer holds and forgets them, so a later initialisation starts from
// nothing. Used by shutdown and after a failed initialisation.
void ReleaseRendererObjects() {
    RendererState& r = g_renderer;
    if (r.textVertexBuffer != 0) g_gl.DeleteBuffers(1, &r.textVertexBuffer);
    if (r.fontTexture != 0) g_gl.DeleteTextures(1, &r.fontTexture);
    if (r.textProgram != 0) g_gl.DeleteProgram(r.textProgram);
    if (r.imageProgram != 0) g_gl.DeleteProgram(r.imageProgram);
    if (r.lineVertexBuffer != 0) g_gl.DeleteBuffers(1, &r.lineVertexBuffer);
    if (r.lineProgram != 0) g_gl.DeleteProgram(r.lineProgram);
    // Backdrop textures are deleted as well, so no cached entry survives with an id that has been
    // freed.
    for (auto& [data, image] : g_background_textures) {
        if (image.texture != 0) g_gl.DeleteTextures(1, &image.texture);
    }
    g_background_textures.clear();
    // Every field goes back to RendererState's defaults; the checks above treat 0 as "none", so a
    // second release deletes nothing.
    g_renderer = RendererState{};
}

void UploadBuffer(GLuint buffer, const std::vector<float>& data) {
    // The buffer stays bound, and its whole store is re-specified on each draw.
    g_gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
    g_gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                    GL_DYNAMIC_DRAW);
}

// Points the position and texture-coordinate attributes at a buffer of (x, y, s, t) vertices.
void EnableTexturedAttributes(GLint position, GLint uv) {
    g_gl.EnableVertexAttribArray(static_cast<GLuint>(position));
    g_gl.VertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, kTexturedStride, nullptr);
    g_gl.EnableVertexAttribArray(static_cast<GLuint>(uv));
    g_gl.VertexAttribPointer(static_cast<GLuint>(uv), 2, GL_FLOAT, GL_FALSE, kTexturedStride,
                             reinterpret_cast<const void*>(2 * sizeof(float)));
}

// These settings apply to the currently bound texture, so callers must bind it first. Linear
// filtering without mipmaps and clamp-to-edge wrapping are what GLES2 needs to sample textures
// whose sides are not powers of two.
void SetTextureParameters() {
    g_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    g_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    g_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    g_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

bool QDA_Window::InitializeRenderer(GladGLES2Context& gl) {
    // Re-initialising first shuts down the old objects, which may belong to the previous table.
    if (g_renderer_initialized) ShutdownRenderer();
    g_gl = gl;
    // The text renderer is not attempted once the line renderer has failed.
    g_renderer_initialized = InitializeLineRenderer() && InitializeTextRenderer();
    if (!g_renderer_initialized) ReleaseRendererObjects();
    return g_renderer_initialized;
}

bool QDA_Window::RendererInitialized() { return g_renderer_initialized; }

bool QDA_Window::InitializeLineRenderer() {
    RendererState& r = g_renderer;
    r.lineProgram = CreateProgram(g_gl, kLineVertexShader, kLineFragmentShader);
    if (r.lineProgram == 0) return false;
    r.lineAttribPosition = g_gl.GetAttribLocation(r.lineProgram, "aPosition");
    r.lineUniformColor = g_gl.GetUniformLocation(r.lineProgram, "uColor");
    // A location below 0 means the name was not found, and the setup counts as failed.
    if (r.lineAttribPosition < 0 || r.lineUniformColor < 0) return false;
    g_gl.GenBuffers(1, &r.lineVertexBuffer);
    return r.lineVertexBuffer != 0;
}

bool QDA_Window::InitializeTextRenderer() {
    RendererState& r = g_renderer;
    r.textProgram = CreateProgram(g_gl, kTextVertexShader, kTextFragmentShader);
    if (r.textProgram == 0) return false;
    r.textAttribPosition = g_gl.GetAttribLocation(r.textProgram, "aPosition");
    r.textAttribUv = g_gl.GetAttribLocation(r.textProgram, "aUv");
    r.textUniformColor = g_gl.GetUniformLocation(r.textProgram, "uTextColor");
    r.textUniformFont = g_gl.GetUniformLocation(r.textProgram, "uFont");
    if (r.textAttribPosition < 0 || r.textAttribUv < 0 || r.textUniformColor < 0 || r.textUniformFont < 0) {
        return false;
    }

    r.fontBytes.assign(kPublicSansRegularTtf, kPublicSansRegularTtf + kPublicSansRegularTtfSize);
    // The zero-filled bitmap has one byte per atlas pixel.
    std::vector<unsigned char> bitmap(static_cast<std::size_t>(r.atlasWidth) * r.atlasHeight, 0);
    const int baked =
        stbtt_BakeFontBitmap(r.fontBytes.data(), 0, r.fontPixelHeight, bitmap.data(), r.atlasWidth,
                             r.atlasHeight, kFirstBakedChar, kBakedGlyphCount, r.bakedChars);
    // stb_truetype returns a negative count when only some glyphs fit and 0 when none do, so a
    // partly baked atlas is rejected too.
    if (baked <= 0) return false;

    g_gl.GenTextures(1, &r.fontTexture);
    if (r.fontTexture == 0) return false;
    g_gl.BindTexture(GL_TEXTURE_2D, r.fontTexture);
    // Rows of the single-channel atlas are not 4-byte multiples in general.
    g_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, r.atlasWidth, r.atlasHeight, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                    bitmap.data());
    SetTextureParameters();
    g_gl.BindTexture(GL_TEXTURE_2D, 0);

    g_gl.GenBuffers(1, &r.textVertexBuffer);
    if (r.textVertexBuffer == 0) return false;

    // The image program shares the text vertex shader and, when drawing, the text vertex buffer.
    r.imageProgram = CreateProgram(g_gl, kTextVertexShader, kImageFragmentShader);
    if (r.imageProgram == 0) return false;
    r.imageAttribPosition = g_gl.GetAttribLocation(r.imageProgram, "aPosition");
    r.imageAttribUv = g_gl.GetAttribLocation(r.imageProgram, "aUv");
    r.imageUniformTexture = g_gl.GetUniformLocation(r.imageProgram, "uTexture");
    r.imageUniformAlpha = g_gl.GetUniformLocation(r.imageProgram, "uAlpha");
    // When any image location is missing, this returns false, and InitializeRenderer releases
    // everything built so far.
    return r.imageAttribPosition >= 0 && r.imageAttribUv >= 0 && r.imageUniformTexture >= 0 &&
           r.imageUniformAlpha >= 0;
}

void QDA_Window::ShutdownRenderer() {
    if (!g_renderer_initialized) return;
    ReleaseRendererObjects();
    g_renderer_initialized = false;
}

GLuint QDA_Window::CompileShader(GladGLES2Context& gl, GLenum type, const char* source) {
    const GLuint shader = gl.CreateShader(type);
    if (shader == 0) return 0;
    gl.ShaderSource(shader, 1, &source, nullptr);
    gl.CompileShader(shader);
    GLint status = GL_FALSE;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return shader;
    GLint length = 0;
    gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 1) {
        std::string log(static_cast<std::size_t>(length), '\0');
        gl.GetShaderInfoLog(shader, length, nullptr, log.data());
        // The length reported by GL includes the terminator, which is why only lengths above 1 are
        // logged and the text is cut at the first NUL.
        log.resize(log.find('\0') == std::string::npos ? log.size() : log.find('\0'));
        spdlog::error("Shader compile error: {}", log);
    }
    gl.DeleteShader(shader);
    return 0;
}

GLuint QDA_Window::CreateProgram(GladGLES2Context& gl, const char* vertexSource, const char* fragmentSource) {
    const GLuint vertex = CompileShader(gl, GL_VERTEX_SHADER, vertexSource);
    // Both shaders are compiled before either is checked, so the one that succeeded can be deleted
    // when the other fails.
    const GLuint fragment = CompileShader(gl, GL_FRAGMENT_SHADER, fragmentSource);
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) gl.DeleteShader(vertex);
        if (fragment != 0) gl.DeleteShader(fragment);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    if (program == 0) {
        gl.DeleteShader(vertex);
        gl.DeleteShader(fragment);
        return 0;
    }
    gl.AttachShader(program, vertex);
    gl.AttachShader(program, fragment);
    gl.LinkProgram(program);
    // Shaders still attached to a program are only flagged for deletion by GL; they are freed
    // together with the program.
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    GLint status = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE) return program;
    gl.DeleteProgram(program);
    return 0;
}

std::optional<BackgroundTexture> QDA_Window::LookupBackgroundTexture(const unsigned char* data,
                                                                     std::size_t size) {
    // Sizes above INT_MAX are refused because stb_image takes the length as an int.
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    if (const auto found = g_background_textures.find(data); found != g_background_textures.end()) {
        return found->second;
    }
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4), &stbi_image_free);
    if (!pixels || width < 1 || height < 1) return std::nullopt;
    GLuint texture = 0;
    g_gl.GenTextures(1, &texture);
    if (texture == 0) return std::nullopt;
    g_gl.BindTexture(GL_TEXTURE_2D, texture);
    SetTextureParameters();
    // RGBA rows are multiples of 4 bytes; the alignment is set again because the font upload left
    // it at 1.
    g_gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    g_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.get());
    g_gl.BindTexture(GL_TEXTURE_2D, 0);
    const BackgroundTexture image{texture, width, height};
    g_background_textures.emplace(data, image);
    return image;
}

std::size_t QDA_Window::CachedBackgroundTextureCount() { return g_background_textures.size(); }

std::vector<float> QDA_Window::BuildTextMeshScaled(const char* text, int drawableWidth, int drawableHeight,
                                                   float penX, float penY, float scale, float offsetX,
                                                   float offsetY) const {
    // This lays the text out with the atlas's glyph table and size; scale maps the baked size to
    // the size wanted.
    return BuildTextMesh(g_renderer.bakedChars, g_renderer.atlasWidth, g_renderer.atlasHeight, text,
                         drawableWidth, drawableHeight, penX, penY, scale, offsetX, offsetY);
}

void QDA_Window::DrawSolidTriangles(GLuint buffer, const std::vector<float>& vertices,
                                    const ColorRGBA& color) const {
    // The vertex count is the float count divided by 2. Example: a rectangle of 12 floats draws 6
    // vertices. Blending is not changed here; callers set it.
    if (vertices.empty()) return;
    const RendererState& r = g_renderer;
    g_gl.UseProgram(r.lineProgram);
    g_gl.Uniform4f(r.lineUniformColor, color.r, color.g, color.b, color.a);
    UploadBuffer(buffer, vertices);
    const auto position = static_cast<GLuint>(r.lineAttribPosition);
    g_gl.EnableVertexAttribArray(position);
    g_gl.VertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, kSolidStride, nullptr);
    g_gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size() / 2));
    // The attribute is disabled after the draw so it does not stay enabled for the next program.
    g_gl.DisableVertexAttribArray(position);
}

// Blending is enabled for the draw and left disabled on return, whatever it was before.
void QDA_Window::DrawTextMesh(const std::vector<float>& mesh, const ColorRGBA& color) const {
    if (mesh.empty()) return;
    const RendererState& r = g_renderer;
    g_gl.Enable(GL_BLEND);
    g_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_gl.UseProgram(r.textProgram);
    g_gl.Uniform4f(r.textUniformColor, color.r, color.g, color.b, color.a);
    g_gl.ActiveTexture(GL_TEXTURE0);
    g_gl.BindTexture(GL_TEXTURE_2D, r.fontTexture);
    g_gl.Uniform1i(r.textUniformFont, 0);
    UploadBuffer(r.textVertexBuffer, mesh);
    EnableTexturedAttributes(r.textAttribPosition, r.textAttribUv);
    // Example: one glyph quad is 6 vertices of 4 floats, 24 floats in all.
    g_gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(mesh.size() / 4));
    g_gl.DisableVertexAttribArray(static_cast<GLuint>(r.textAttribPosition));
    g_gl.DisableVertexAttribArray(static_cast<GLuint>(r.textAttribUv));
    g_gl.Disable(GL_BLEND);
}

void QDA_Window::DrawImageQuad(const BackgroundTexture& image, float x0, float y0, float x1, float y1,
                               int drawableWidth, int drawableHeight, float alpha) const {
    const RendererState& r = g_renderer;
    std::vector<float> quad;
    // The quad covers the whole texture, from (0, 0) to (1, 1), and is 6 vertices drawn from the
    // text vertex buffer.
    AppendTextQuad(quad, x0, y0, x1, y1, 0.0f, 0.0f, 1.0f, 1.0f, drawableWidth, drawableHeight);
    g_gl.Enable(GL_BLEND);
    g_gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    g_gl.UseProgram(r.imageProgram);
    g_gl.ActiveTexture(GL_TEXTURE0);
    g_gl.BindTexture(GL_TEXTURE_2D, image.texture);
    g_gl.Uniform1i(r.imageUniformTexture, 0);
    g_gl.Uniform1f(r.imageUniformAlpha, alpha);
    UploadBuffer(r.textVertexBuffer, quad);
    EnableTexturedAttributes(r.imageAttribPosition, r.imageAttribUv);
    g_gl.DrawArrays(GL_TRIANGLES, 0, 6);
    g_gl.DisableVertexAttribArray(static_cast<GLuint>(r.imageAttribPosition));
    g_gl.DisableVertexAttribArray(static_cast<GLuint>(r.imageAttribUv));
    g_gl.Disable(GL_BLEND);
}

}  // namespace vivozezaz

// The renderer on a real OpenGL context: SDL's offscreen video driver with Mesa's software rasteriser,
// so no display is needed. Pixels are read back from the frame being drawn.

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <string>

#include "config/qda_config_state.h"
#include "display/background_window.h"
#include "display/qda_window.h"
#include "display/renderer_state.h"
#include "support/log_capture.h"

namespace vivozezaz {
namespace {

using Rgb = std::array<int, 3>;

// The monitor and background window are this size, and Pixel flips rows using the height.
constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A PNG of one colour, made here so the expected pixels are known exactly.
std::string SolidPng(unsigned char r, unsigned char g, unsigned char b) {
    // A 4 x 4 RGBA image, so each row is 16 bytes, as passed to the PNG writer.
    std::array<unsigned char, 4 * 4 * 4> rgba{};
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = 255;
    }
    int length = 0;
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), 16, 4, 4, 4, &length);
    std::string bytes(reinterpret_cast<const char*>(png), static_cast<std::size_t>(length));
    // stb's buffer is freed right after its bytes are copied into the string.
    STBIW_FREE(png);
    return bytes;
}

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hint has to be set before SDL_Init to select the offscreen driver.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The attributes the shell requests before it creates the window.
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // A GL 2.0 context with profile mask 0.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
        // One monitor at the origin, so the background window covers every pixel that the tests
        // read.
        MonitorInfo monitor;
        monitor.setId(1);
        monitor.setBounds(0, 0, kWidth, kHeight);
        background_ = CreateBackgroundWindow({monitor});
        ASSERT_NE(background_.window, nullptr);
        {
            // The selection lives in a shared singleton, so it is reset under its mutex; otherwise
            // a selection from a previous test would change the tint.
            std::unique_lock lock(VIVOzezazState::GetInstance().mutex());
            VIVOzezazState::GetInstance().setSelectedIndex(-1);
        }
    }
    void TearDown() override {
        // The pane and renderer go before the background window whose GL functions they use, and
        // SDL_Quit comes last.
        pane_.Destroy();
        QDA_Window::ShutdownRenderer();
        DestroyBackgroundWindow(&background_);
        SDL_Quit();
    }

    Rgb Pixel(int x, int y) {
        unsigned char rgba[4] = {};
        // GL rows count up from the bottom, so window row y is read as kHeight - 1 - y.
        background_.gl.ReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    // Pixels of a rectangle that differ from the background's red.
    int PaintedPixels(int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y) {
            // Pure red is the clear colour; any other value counts as painted.
            for (int x = x0; x < x1; ++x) count += Pixel(x, y) != Rgb{255, 0, 0} ? 1 : 0;
        }
        return count;
    }
    static void ExpectNear(const Rgb& actual, const Rgb& expected, const std::string& context) {
        // Blending can round a channel either way, so a difference of 2 is allowed.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 2) << context << " channel " << i;
    }

    BackgroundWindow background_;
    QDA_Window pane_;
};

TEST_F(RendererTest, StartsStopsAndStartsAgain) {
    // Shutting down before any start, or twice in a row, is allowed and leaves the renderer
    // stopped.
    QDA_Window::ShutdownRenderer();  // nothing to shut down yet
    EXPECT_FALSE(QDA_Window::RendererInitialized());
    ASSERT_TRUE(QDA_Window::InitializeRenderer(background_.gl));
    EXPECT_TRUE(QDA_Window::RendererInitialized());
    QDA_Window::ShutdownRenderer();
    QDA_Window::ShutdownRenderer();
    EXPECT_FALSE(QDA_Window::RendererInitialized());
    EXPECT_TRUE(QDA_Window::InitializeRenderer(background_.gl));

    // The window record can be taken down twice; afterwards frames do nothing.
    QDA_Window::ShutdownRenderer();
    // After the second destroy the window is null, and preparing and swapping frames must then do
    // nothing rather than fail.
    DestroyBackgroundWindow(&background_);
    DestroyBackgroundWindow(&background_);
    EXPECT_EQ(background_.window, nullptr);
    PrepareBackground(&background_);
    SwapBackground(&background_);
}

TEST_F(RendererTest, ClearsToRedAndFillsExactlyThePixelsOfARectangle) {
    ASSERT_TRUE(QDA_Window::InitializeRenderer(background_.gl));
    PrepareBackground(&background_);
    const GLuint buffer = renderer::g_renderer.lineVertexBuffer;
    pane_.DrawSolidTriangles(buffer, {}, {0, 0, 1, 1});  // an empty array draws nothing
    EXPECT_EQ(PaintedPixels(0, 0, kWidth, kHeight), 0);

    std::vector<float> rect;
    // The arguments are corners: 10,20 to 50,60 fills columns 10..49 and rows 20..59, which is 40
    // x 40 pixels, with the far edges left out.
    AppendRectPixels(rect, 10, 20, 50, 60, kWidth, kHeight);
    pane_.DrawSolidTriangles(buffer, rect, {0, 1, 0, 1});
    EXPECT_EQ(Pixel(10, 20), (Rgb{0, 255, 0}));
    EXPECT_EQ(Pixel(49, 59), (Rgb{0, 255, 0}));
    EXPECT_EQ(Pixel(50, 59), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(49, 60), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(9, 20), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(10, 19), (Rgb{255, 0, 0}));
    EXPECT_EQ(PaintedPixels(0, 0, kWidth, kHeight), 40 * 40);
}

TEST_F(RendererTest, TextStaysOnItsLine) {
    ASSERT_TRUE(QDA_Window::InitializeRenderer(background_.gl));
    PrepareBackground(&background_);
    // 24-pixel text (the 48-pixel atlas at half scale) with its baseline at y 100.
    pane_.DrawTextMesh(pane_.BuildTextMeshScaled("HH", kWidth, kHeight, 20, 100, 0.5f, 0, 0), {1, 1, 1, 1});
    // The glyphs must fall between rows 76 and 100 and left of x 60, with nothing above row 70,
    // below 104 or right of 70.
    EXPECT_GT(PaintedPixels(20, 76, 60, 101), 50);
    EXPECT_EQ(PaintedPixels(0, 0, kWidth, 70), 0);
    EXPECT_EQ(PaintedPixels(0, 104, kWidth, kHeight), 0);
    EXPECT_EQ(PaintedPixels(70, 0, kWidth, kHeight), 0);
}

TEST_F(RendererTest, BackdropsAreDecodedOnceAndBlended) {
    ASSERT_TRUE(QDA_Window::InitializeRenderer(background_.gl));
    const std::string blue = SolidPng(0, 0, 255);
    const auto* data = reinterpret_cast<const unsigned char*>(blue.data());
    // The same bytes decode once: a second lookup returns the same texture and the cache holds one
    // entry.
    const auto image = QDA_Window::LookupBackgroundTexture(data, blue.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 4);
    EXPECT_EQ(image->height, 4);
    EXPECT_EQ(QDA_Window::LookupBackgroundTexture(data, blue.size())->texture, image->texture);
    EXPECT_EQ(QDA_Window::CachedBackgroundTextureCount(), 1u);

    PrepareBackground(&background_);
    pane_.DrawImageQuad(*image, 0, 0, 100, 100, kWidth, kHeight, 1.0f);
    // At alpha 0.5, blue over red gives about (128, 0, 128); x 250 lies beyond the second quad and
    // stays red.
    pane_.DrawImageQuad(*image, 100, 0, 200, 100, kWidth, kHeight, 0.5f);
    EXPECT_EQ(Pixel(50, 50), (Rgb{0, 0, 255}));
    ExpectNear(Pixel(150, 50), {128, 0, 128}, "half alpha over red");
    EXPECT_EQ(Pixel(250, 50), (Rgb{255, 0, 0}));

    // Data that does not decode is not remembered, and fails again the next time.
    const unsigned char garbage[] = "not a picture";
    // A failed decode is not cached, so it fails again, and an empty length fails too; the count
    // stays 1.
    EXPECT_FALSE(QDA_Window::LookupBackgroundTexture(garbage, sizeof(garbage)));
    EXPECT_FALSE(QDA_Window::LookupBackgroundTexture(garbage, sizeof(garbage)));
    EXPECT_FALSE(QDA_Window::LookupBackgroundTexture(data, 0));
    EXPECT_EQ(QDA_Window::CachedBackgroundTextureCount(), 1u);

    QDA_Window::ShutdownRenderer();
    // Shutting down releases the cached textures.
    EXPECT_EQ(QDA_Window::CachedBackgroundTextureCount(), 0u);
}

TEST_F(RendererTest, ShaderErrorsCarryTheCompilerLog) {
    test::LogCapture log;
    // A failed compile returns 0 and logs exactly one error line: the prefix followed by a
    // non-empty compiler log. A program whose fragment shader fails also returns 0.
    EXPECT_EQ(QDA_Window::CompileShader(background_.gl, GL_FRAGMENT_SHADER, "void main() { oops }\n"), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    const test::LogLine line = log.Lines()[0];
    EXPECT_EQ(line.level, spdlog::level::err);
    EXPECT_EQ(line.text.rfind("Shader compile error: ", 0), 0u);
    EXPECT_GT(line.text.size(), std::string("Shader compile error: ").size());
    EXPECT_EQ(QDA_Window::CreateProgram(background_.gl, "void main() { gl_Position = vec4(0.0); }\n",
                                        "void main() { oops }\n"),
              0u);
}

TEST_F(RendererTest, PanesAreTintedAndTheSelectedOneIsBrighter) {
    ASSERT_TRUE(QDA_Window::InitializeRenderer(background_.gl));
    // A wide pane: the backdrop is fitted into the middle and leaves plain tint on both sides.
    const WindowSpec spec(ScreenType::ForIndex(0), 40, 40, 260, 80, 0, std::nullopt, false);
    MonitorInfo monitor;
    ASSERT_TRUE(pane_.CreateDisplay(&monitor, spec, 0));
    // The tint is the screen type's indicator colour scaled by 0.45 when unselected and by 1.0
    // when selected, rounded to the nearest byte.
    const RgbaColor c = ScreenType::ForIndex(0)->indicatorColor();
    const auto scaled = [&](float k) {
        return Rgb{static_cast<int>(c.red * k + 0.5f), static_cast<int>(c.green * k + 0.5f),
                   static_cast<int>(c.blue * k + 0.5f)};
    };
    // Right of the bevel and left of the header text and the help box.
    constexpr int kTintX = 46;
    constexpr int kTintY = 75;

    PrepareBackground(&background_);
    pane_.RenderPane(0, 0);
    ExpectNear(Pixel(kTintX, kTintY), scaled(0.45f), "unselected");
    // The columns just left and just right of the pane stay red.
    EXPECT_EQ(Pixel(39, 75), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(300, 75), (Rgb{255, 0, 0}));

    {
        std::unique_lock lock(VIVOzezazState::GetInstance().mutex());
        VIVOzezazState::GetInstance().setSelectedIndex(0);
    }
    PrepareBackground(&background_);
    pane_.RenderPane(0, 0);
    ExpectNear(Pixel(kTintX, kTintY), scaled(1.0f), "selected");

    // The origin shifts panes into window coordinates: this one now lies wholly left of the window.
    PrepareBackground(&background_);
    // An origin of 400 moves the pane to x -360..-100.
    pane_.RenderPane(400, 0);
    EXPECT_EQ(PaintedPixels(0, 0, kWidth, kHeight), 0);
}

}  // namespace
}  // namespace vivozezaz

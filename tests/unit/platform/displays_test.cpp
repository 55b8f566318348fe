#include "platform/displays.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace vivozezaz::platform {
namespace {

TEST(Displays, EmptyWithoutVideo) { EXPECT_TRUE(ListDisplays().empty()); }

TEST(Displays, DummyDriverReportsOnePrimaryMonitor) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    const auto monitors = ListDisplays();
    SDL_Quit();
    ASSERT_EQ(monitors.size(), 1u);
    const MonitorInfo& m = monitors[0];
    EXPECT_EQ(m.id(), 1);
    EXPECT_TRUE(m.isPrimary());
    EXPECT_EQ(m.physicalWidth(), 0);
    EXPECT_EQ(m.physicalHeight(), 0);
    EXPECT_GT(m.width(), 0);
    EXPECT_GT(m.height(), 0);
    EXPECT_EQ(m.modeWidth(), m.width());
    // The dummy driver cannot tell the DPI, so the scale query counts as failed.
    EXPECT_EQ(m.scaleX(), 0.0f);
    EXPECT_EQ(m.scaleY(), 0.0f);
}

}  // namespace
}  // namespace vivozezaz::platform

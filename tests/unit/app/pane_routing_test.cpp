// The shell's side of the panes: rebuilding them from the layout and handing mouse events to one pane.

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>

#include "app/app_state.h"
#include "app/pane_rebuild.h"
#include "support/log_capture.h"

namespace vivozezaz {
namespace {

using Origin = VIVOzezazState::StateChangeOrigin;

// Builds one layout entry of the given screen type and rectangle; the remaining constructor
// arguments are the same fixed values for every pane here.
WindowSpec Spec(int typeIndex, int x, int y, int width, int height) {
    return WindowSpec(ScreenType::ForIndex(typeIndex), x, y, width, height, 0, std::nullopt, false);
}

// Motion and button events use different union members, so the event type decides whether the
// coordinates go into motion or into button; button events also name the left button.
SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

MonitorInfo Primary() {
    MonitorInfo monitor;
    monitor.setBounds(0, 0, 1920, 1080);
    monitor.setPrimary(true);
    return monitor;
}

// Two overlapping panes: 0 at (0,0) 200x200 and 1 at (100,100) 200x200, drawn on top of 0.
class PaneRoutingTest : public ::testing::Test {
protected:
    // The same two-pane layout is written to both the shared singleton and the fixture's own
    // state. RebuildPanes reads state_ through app_, while selection and change notices are read
    // from the singleton, so both need it. The selection is reset to -1 because the singleton
    // lives across tests.
    void SetUp() override {
        VIVOzezazState& shared = VIVOzezazState::GetInstance();
        {
            std::unique_lock lock(shared.mutex());
            shared.config().windowSpecs() = {Spec(0, 0, 0, 200, 200), Spec(1, 100, 100, 200, 200)};
            shared.setSelectedIndex(-1);
        }
        app_.state = &state_;
        app_.primaryMonitorIndex = 0;
        {
            std::unique_lock lock(state_.mutex());
            state_.config().windowSpecs() = {Spec(0, 0, 0, 200, 200), Spec(1, 100, 100, 200, 200)};
        }
        ASSERT_EQ(RebuildPanes(&app_), SDL_APP_CONTINUE);
        // Counts every change notice from the singleton, so a test can show that a click changed
        // nothing. TearDown unregisters it because the lambda captures this.
        listener_ = shared.RegisterStateChangeListener([this](Origin) { ++notifications_; });
    }
    void TearDown() override {
        VIVOzezazState::GetInstance().UnregisterStateChangeListener(listener_);
        for (QDA_Window& pane : app_.panes) pane.Destroy();
    }
    void Route(Uint32 type, int x, int y) { RouteMouseEvent(&app_, Mouse(type, x, y), x, y); }
    int Selected() const {
        const VIVOzezazState& shared = VIVOzezazState::GetInstance();
        std::shared_lock lock(shared.mutex());
        return shared.selectedIndex();
    }

    // One primary monitor at 0,0, 1920x1080, which primaryMonitorIndex 0 points at.
    VIVOzezazState state_{{Primary()}, {}};
    AppState app_;
    std::uint64_t listener_ = 0;
    int notifications_ = 0;
};

TEST_F(PaneRoutingTest, OverlapGoesToThePaneDrawnOnTop) {
    // (150,150) lies inside both panes; pane 1, which comes later in the list, takes the press.
    Route(SDL_MOUSEBUTTONDOWN, 150, 150);
    EXPECT_EQ(Selected(), 1);
    EXPECT_TRUE(app_.panes[1].IsDragging());
    EXPECT_FALSE(app_.panes[0].IsDragging());
}

TEST_F(PaneRoutingTest, ADraggedPaneGetsEveryEventUntilRelease) {
    Route(SDL_MOUSEBUTTONDOWN, 50, 50);
    ASSERT_TRUE(app_.panes[0].IsDragging());
    // Over the other pane, and then outside every pane: the drag goes on.
    Route(SDL_MOUSEMOTION, 150, 150);
    // Moving from (50,50) to (150,150) shifts pane 0 by 100 in each direction, so x goes from 0 to
    // 100. The next move to (1000,900) adds 750 to y, giving 850.
    EXPECT_EQ(app_.panes[0].spec()->x(), 100);
    Route(SDL_MOUSEMOTION, 1000, 900);
    EXPECT_EQ(app_.panes[0].spec()->y(), 850);
    Route(SDL_MOUSEBUTTONUP, 1000, 900);
    EXPECT_FALSE(app_.panes[0].IsDragging());
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(app_.panes[1].spec()->x(), 100);
}

TEST_F(PaneRoutingTest, ClickOnNoPaneChangesNothing) {
    Route(SDL_MOUSEBUTTONDOWN, 50, 50);
    Route(SDL_MOUSEBUTTONUP, 50, 50);
    // The first click selects pane 0, and the counter is zeroed after it so that only the missed
    // click is measured.
    notifications_ = 0;
    Route(SDL_MOUSEBUTTONDOWN, 300, 50);  // the right edge of pane 1 is outside it
    Route(SDL_MOUSEBUTTONUP, 300, 50);
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(notifications_, 0);
}

TEST_F(PaneRoutingTest, RebuildMakesOnePanePerWindowAgainstThePrimaryMonitor) {
    {
        std::unique_lock lock(state_.mutex());
        // The third window is added only to state_, the layout RebuildPanes reads.
        state_.config().windowSpecs().push_back(Spec(2, 5, 6, 70, 80));
    }
    ASSERT_EQ(RebuildPanes(&app_), SDL_APP_CONTINUE);
    ASSERT_EQ(app_.panes.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // Each pane's index equals its position in the list, and all panes are active.
        EXPECT_EQ(app_.panes[i].index(), i);
        EXPECT_TRUE(app_.panes[i].active());
    }
    EXPECT_EQ(app_.panes[2].spec()->width(), 70);
}

TEST_F(PaneRoutingTest, WithoutAPrimaryMonitorNoPaneIsMade) {
    test::LogCapture log;
    app_.primaryMonitorIndex = 1;  // beyond the monitor list
    EXPECT_EQ(RebuildPanes(&app_), SDL_APP_FAILURE);
    EXPECT_TRUE(app_.panes.empty());
    // Rebuilding fails, keeps no panes, and the error names the screen type of the first window.
    EXPECT_TRUE(log.Contains(spdlog::level::err, "Failed to create pane: Left PFD"));

    // An empty layout needs no monitor at all.
    {
        std::unique_lock lock(state_.mutex());
        state_.config().windowSpecs().clear();
    }
    EXPECT_EQ(RebuildPanes(&app_), SDL_APP_CONTINUE);
    EXPECT_TRUE(app_.panes.empty());
}

}  // namespace
}  // namespace vivozezaz

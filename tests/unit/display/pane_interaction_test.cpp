// Desktop editing through a pane's event handler, as the shell delivers events: the pane's own copy and
// the shared layout must change together, and every change is announced as LOCAL_PANE.

#include <gtest/gtest.h>

#include <mutex>
#include <shared_mutex>

#include "config/keyboard_mapping.h"
#include "config/qda_config_state.h"
#include "display/qda_window.h"

namespace vivozezaz {
namespace {

using Origin = VIVOzezazState::StateChangeOrigin;

// Every spec is on screen type 0, so tests compare geometry and border alone. The border defaults
// to 0.
WindowSpec Spec(int x, int y, int width, int height, int border = 0) {
    return WindowSpec(ScreenType::ForIndex(0), x, y, width, height, border, std::nullopt, false);
}

// Leaves out the border and screen type so comparisons see only position and size.
PaneRect RectOf(const WindowSpec& spec) { return {spec.x(), spec.y(), spec.width(), spec.height()}; }

// Builds a key-down event by default. A repeat sets key.repeat to 1, as SDL does for keys held
// down.
SDL_Event Key(SDL_Keycode key, Uint16 mod = KMOD_NONE, bool repeat = false, Uint32 type = SDL_KEYDOWN) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

SDL_Event Text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // SDL_strlcpy cuts the text to fit the event's buffer and always ends it with a terminator.
    SDL_strlcpy(event.text.text, text, sizeof(event.text.text));
    return event;
}

// Uses the left button unless another is given.
SDL_Event Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    return event;
}

SDL_Event Motion(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

// Three panes over the shared layout: 0 at (100,100) 400x300, 1 at (600,100) 400x300 with a border of
// 2, 2 at (100,500) 200x100.
class PaneInteractionTest : public ::testing::Test {
protected:
    // Writes the layout and clears the selection and dirty flag before the listener is registered,
    // so setup changes are never recorded. Each pane is then created with index i, which ties it
    // to shared entry i.
    void SetUp() override {
        const std::vector<WindowSpec> specs{Spec(100, 100, 400, 300), Spec(600, 100, 400, 300, 2),
                                            Spec(100, 500, 200, 100)};
        {
            std::unique_lock lock(state_.mutex());
            state_.config().windowSpecs() = specs;
            state_.setSelectedIndex(-1);
            state_.setDirty(false);
        }
        // Records the origin of every change notice. Tests compare this list.
        listener_ = state_.RegisterStateChangeListener([this](Origin origin) { origins_.push_back(origin); });
        for (std::size_t i = 0; i < specs.size(); ++i)
            ASSERT_TRUE(panes_[i].CreateDisplay(&monitor_, specs[i], i));
    }
    void TearDown() override {
        // The state is a process-wide instance, so the listener must be removed before this
        // fixture dies. Otherwise its lambda would still point at it.
        state_.UnregisterStateChangeListener(listener_);
        for (QDA_Window& pane : panes_) pane.Destroy();
    }

    WindowSpec Shared(std::size_t i) const {
        std::shared_lock lock(state_.mutex());
        // at() throws if the entry has been removed.
        return state_.config().windowSpecs().at(i);
    }
    int Selected() const {
        std::shared_lock lock(state_.mutex());
        return state_.selectedIndex();
    }
    void Select(int index) {
        std::unique_lock lock(state_.mutex());
        state_.setSelectedIndex(index);
    }
    bool Dirty() const {
        std::shared_lock lock(state_.mutex());
        return state_.dirty();
    }
    // The pane's copy and the shared entry agree and have this geometry.
    void ExpectGeometry(std::size_t i, const PaneRect& expected, const std::string& context = "") const {
        EXPECT_EQ(RectOf(*panes_[i].spec()), expected) << context;
        EXPECT_EQ(RectOf(Shared(i)), expected) << context;
    }

    // The same instance is shared by every test, so SetUp resets the fields these tests read.
    VIVOzezazState& state_ = VIVOzezazState::GetInstance();
    MonitorInfo monitor_;
    QDA_Window panes_[3];
    std::vector<Origin> origins_;
    std::uint64_t listener_ = 0;
};

TEST_F(PaneInteractionTest, PressSelectsAndDragMovesFromTheStartingPoint) {
    // The press is at (200,150) inside the pane, outside every band, so it starts a move. It
    // selects the pane and announces the change but does not mark the layout dirty.
    panes_[0].HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 300, 250));
    EXPECT_EQ(Selected(), 0);
    EXPECT_EQ(panes_[0].dragMode(), DragMode::Move);
    EXPECT_EQ(origins_, std::vector<Origin>{Origin::LOCAL_PANE});
    EXPECT_FALSE(Dirty());

    // An offset of (9,−9) from the press moves the pane to (109,91).
    panes_[0].HandleEvent(Motion(309, 241));
    ExpectGeometry(0, {109, 91, 400, 300});
    EXPECT_TRUE(Dirty());
    // Each motion starts again from where the drag began.
    panes_[0].HandleEvent(Motion(350, 200));
    ExpectGeometry(0, {150, 50, 400, 300});
    // Three notices: the press and two motions.
    EXPECT_EQ(origins_.size(), 3u);

    panes_[0].HandleEvent(Button(SDL_MOUSEBUTTONUP, 350, 200));
    EXPECT_FALSE(panes_[0].IsDragging());
    // After the release, motion no longer drags.
    panes_[0].HandleEvent(Motion(500, 500));
    ExpectGeometry(0, {150, 50, 400, 300});
    EXPECT_EQ(origins_.size(), 3u);
    ExpectGeometry(1, {600, 100, 400, 300});
}

TEST_F(PaneInteractionTest, EdgeDragsStopAtTheMinimumSize) {
    // Top edge of pane 0 (the band is 15 pixels deep) pulled down by 280: the bottom edge stays at 400.
    panes_[0].HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 300, 105));
    ASSERT_EQ(panes_[0].dragMode(), DragMode::Top);
    panes_[0].HandleEvent(Motion(300, 385));
    ExpectGeometry(0, {100, 370, 400, 30});

    // Left edge of pane 1 pulled right by 500: the right edge stays at 1000.
    panes_[1].HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 605, 250));
    ASSERT_EQ(panes_[1].dragMode(), DragMode::Left);
    panes_[1].HandleEvent(Motion(1105, 250));
    ExpectGeometry(1, {970, 100, 30, 300});
    EXPECT_EQ(Selected(), 1);
}

TEST_F(PaneInteractionTest, OnlyTheLeftButtonCounts) {
    // A right-button press neither selects, drags nor announces anything.
    panes_[0].HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 300, 250, SDL_BUTTON_RIGHT));
    EXPECT_EQ(Selected(), -1);
    EXPECT_FALSE(panes_[0].IsDragging());
    EXPECT_TRUE(origins_.empty());
}

TEST_F(PaneInteractionTest, ArrowKeysMoveAndResizeTheSelectedPane) {
    struct Row {
        const char* name;
        SDL_Keycode key;
        Uint16 mod;
        PaneRect expected;
    };
    // A plain arrow moves by 10 and Ctrl moves by 1. Shift resizes by 10 and Ctrl+Shift resizes by
    // 1. The left and right modifier keys act alike.
    const Row rows[] = {
        {"Right", SDLK_RIGHT, KMOD_NONE, {110, 100, 400, 300}},
        {"Ctrl+Right", SDLK_RIGHT, KMOD_LCTRL, {101, 100, 400, 300}},
        {"Shift+Right", SDLK_RIGHT, KMOD_RSHIFT, {100, 100, 410, 300}},
        {"Left", SDLK_LEFT, KMOD_NONE, {90, 100, 400, 300}},
        {"Shift+Left", SDLK_LEFT, KMOD_LSHIFT, {100, 100, 390, 300}},
        {"Down", SDLK_DOWN, KMOD_NONE, {100, 110, 400, 300}},
        {"Ctrl+Shift+Down", SDLK_DOWN, KMOD_RCTRL | KMOD_LSHIFT, {100, 100, 400, 301}},
        {"Up", SDLK_UP, KMOD_NONE, {100, 90, 400, 300}},
        {"Ctrl+Shift+Up", SDLK_UP, KMOD_LCTRL | KMOD_LSHIFT, {100, 100, 400, 299}},
        {"auto-repeated Right acts like a press", SDLK_RIGHT, KMOD_NONE, {110, 100, 400, 300}},
    };
    Select(0);
    for (const Row& row : rows) {
        const WindowSpec original = Spec(100, 100, 400, 300);
        // Both the pane's copy and the shared entry are reset, and dirty and origins cleared, so
        // each row starts from the same geometry.
        panes_[0].UpdateGeometry(original);
        {
            std::unique_lock lock(state_.mutex());
            state_.config().windowSpecs()[0] = original;
            state_.setDirty(false);
        }
        origins_.clear();
        // Only the row whose name mentions "repeat" is sent as a held key.
        const bool repeat = std::string(row.name).find("repeat") != std::string::npos;
        panes_[0].HandleEvent(Key(row.key, row.mod, repeat));
        ExpectGeometry(0, row.expected, row.name);
        EXPECT_TRUE(Dirty()) << row.name;
        EXPECT_EQ(origins_, std::vector<Origin>{Origin::LOCAL_PANE}) << row.name;
    }
}

TEST_F(PaneInteractionTest, KeysThatDoNothing) {
    Select(0);
    // A key-up, an unrelated key and unrelated text all change nothing.
    panes_[0].HandleEvent(Key(SDLK_RIGHT, KMOD_NONE, false, SDL_KEYUP));
    panes_[0].HandleEvent(Key(SDLK_a));
    panes_[0].HandleEvent(Text("x"));
    // A pane that is not the selected one ignores arrows and border keys.
    panes_[1].HandleEvent(Key(SDLK_RIGHT));
    panes_[1].HandleEvent(Text("+"));
    // A destroyed pane ignores everything, Tab included.
    panes_[2].Destroy();
    panes_[2].HandleEvent(Key(SDLK_TAB));
    panes_[2].HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 150, 550));

    ExpectGeometry(0, {100, 100, 400, 300});
    ExpectGeometry(1, {600, 100, 400, 300});
    EXPECT_EQ(Shared(1).border(), 2);
    EXPECT_EQ(Selected(), 0);
    EXPECT_FALSE(Dirty());
    EXPECT_TRUE(origins_.empty());
}

TEST_F(PaneInteractionTest, TabCyclesTheSelectionOverTheWholeList) {
    struct Row {
        int from;
        bool shift;
        int to;
    };
    // Selection wraps over the three panes. From no selection (−1), forward gives 0 and backward
    // gives 1.
    const Row rows[] = {{2, false, 0}, {0, true, 2}, {1, false, 2}, {-1, false, 0}, {-1, true, 1}};
    for (const Row& row : rows) {
        Select(row.from);
        origins_.clear();
        // Whichever pane receives the key, the selection moves over the whole list.
        panes_[1].HandleEvent(Key(SDLK_TAB, row.shift ? KMOD_LSHIFT : KMOD_NONE));
        EXPECT_EQ(Selected(), row.to) << row.from << (row.shift ? " shift" : "");
        EXPECT_EQ(origins_, std::vector<Origin>{Origin::LOCAL_PANE});
    }
    // A held Tab cycles only once: its repeats do nothing.
    Select(0);
    origins_.clear();
    // Unlike arrows, a repeated Tab is ignored.
    panes_[0].HandleEvent(Key(SDLK_TAB, KMOD_NONE, true));
    EXPECT_EQ(Selected(), 0);
    EXPECT_TRUE(origins_.empty());
}

TEST(KeyboardMapping, SelectionCycleStaysInTheList) {
    struct Row {
        int current, count;
        bool backward;
        int expected;
    };
    // Wraps modulo the count. For example, −1 backward over 5 gives (−2 mod 5) = 3, and 7 forward
    // over 5 gives 8 mod 5 = 3. The largest int forward over 2 gives 0.
    const Row rows[] = {
        {-1, 1, true, 0}, {-1, 2, true, 0}, {-1, 5, true, 3}, {0, 1, false, 0},
        {4, 5, false, 0}, {0, 5, true, 4},  {7, 5, false, 3}, {2147483647, 2, false, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CycledSelection(row.current, row.count, row.backward), row.expected)
            << row.current << "/" << row.count << (row.backward ? " backward" : "");
    }
}

TEST_F(PaneInteractionTest, PlusAndMinusChangeTheBorderDownToZero) {
    Select(0);
    struct Row {
        const char* text;
        int expected;
    };
    // "-" at 0 leaves the border at 0. "+-" takes it from 1 to 2, not back to 1, so its second
    // character has no effect.
    const Row rows[] = {{"-", 0}, {"+", 1}, {"+-", 2}, {"-", 1}, {"-", 0}, {"-", 0}};
    for (const Row& row : rows) {
        panes_[0].HandleEvent(Text(row.text));
        EXPECT_EQ(panes_[0].spec()->border(), row.expected) << row.text;
        EXPECT_EQ(Shared(0).border(), row.expected) << row.text;
    }
    // Each of the six events announces a change, even the two "-" events that found the border
    // already at 0.
    EXPECT_EQ(origins_.size(), std::size(rows));
}

TEST_F(PaneInteractionTest, PaneWhoseEntryWasRemovedLeavesTheSharedListAlone) {
    {
        std::unique_lock lock(state_.mutex());
        auto& specs = state_.config().windowSpecs();
        // Only entry 0 stays, so pane 2's index no longer has a shared entry.
        specs.erase(specs.begin() + 1, specs.end());
    }
    panes_[2].HandleEvent(Button(SDL_MOUSEBUTTONDOWN, 150, 550));
    panes_[2].HandleEvent(Motion(160, 560));
    // Pane 2 still moves its own copy by (10,10), but the shared list, the selection and the dirty
    // flag stay unchanged.
    EXPECT_EQ(RectOf(*panes_[2].spec()), (PaneRect{110, 510, 200, 100}));
    EXPECT_EQ(Selected(), -1);
    EXPECT_EQ(RectOf(Shared(0)), (PaneRect{100, 100, 400, 300}));
    EXPECT_FALSE(Dirty());
}

TEST_F(PaneInteractionTest, LifeOfAPane) {
    QDA_Window pane;
    // Creation fails without a monitor. The pane then has no spec, has kNoIndex as its index and
    // reports no drag mode.
    EXPECT_FALSE(pane.CreateDisplay(nullptr, Spec(1, 2, 3, 4), 0));
    EXPECT_FALSE(pane.spec());
    EXPECT_EQ(pane.index(), QDA_Window::kNoIndex);
    EXPECT_EQ(pane.GetDragModeForMousePos(1, 1), DragMode::None);
    int x = -7, y = -7, w = -7, h = -7;
    // A failed GetBounds leaves its outputs untouched, so they are still −7.
    EXPECT_FALSE(pane.GetBounds(x, y, w, h));
    EXPECT_EQ(x, -7);
    // Remote edits reach only panes that were created.
    pane.UpdateGeometry(Spec(1, 2, 3, 4));
    EXPECT_FALSE(pane.spec());

    WindowSpec remote = Spec(5, 6, 70, 80, 3);
    remote.setScreenType(ScreenType::ForIndex(1));
    // A remote update replaces the whole spec: geometry, screen type, header and border.
    panes_[1].UpdateGeometry(remote);
    ASSERT_TRUE(panes_[1].GetBounds(x, y, w, h));
    EXPECT_EQ((PaneRect{x, y, w, h}), (PaneRect{5, 6, 70, 80}));
    EXPECT_EQ(panes_[1].spec()->screenType(), ScreenType::ForIndex(1));
    EXPECT_EQ(panes_[1].spec()->getWindowHeader(), remote.getWindowHeader());
    EXPECT_EQ(panes_[1].spec()->border(), 3);

    // After Destroy there is no spec, the pane is inactive and it contains no point.
    panes_[1].Destroy();
    EXPECT_FALSE(panes_[1].spec());
    EXPECT_FALSE(panes_[1].active());
    EXPECT_FALSE(panes_[1].ContainsPoint(10, 10));
}

}  // namespace
}  // namespace vivozezaz

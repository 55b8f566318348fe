#pragma once

// The keyboard editing rules shared by the desktop panes and the remote "key" command, so that a key
// does the same thing wherever it is pressed: arrows move the selected window (Shift resizes it), Ctrl
// turns the 10-pixel step into 1 pixel, "+" and "-" change the border inset, Tab cycles the selection.

#include <optional>

#include "config/window_spec.h"

namespace vivozezaz {

inline constexpr int kCoarseKeyStep = 10;
inline constexpr int kFineKeyStep = 1;
inline constexpr int kBorderKeyStep = 1;

enum class ArrowKey { UP, DOWN, LEFT, RIGHT };

struct KeyboardEdit {
    WindowSpec::KeyboardAction action;
    int delta;

    constexpr bool operator==(const KeyboardEdit&) const = default;
};

// The edit an arrow key makes: a move, or with Shift a resize; the step is fine with Ctrl.
constexpr KeyboardEdit ArrowKeyEdit(ArrowKey key, bool ctrl, bool shift) {
    const int step = ctrl ? kFineKeyStep : kCoarseKeyStep;
    switch (key) {
        case ArrowKey::UP:
            return {shift ? WindowSpec::RESIZE_HEIGHT : WindowSpec::MOVE_Y, -step};
        case ArrowKey::DOWN:
            return {shift ? WindowSpec::RESIZE_HEIGHT : WindowSpec::MOVE_Y, step};
        case ArrowKey::LEFT:
            return {shift ? WindowSpec::RESIZE_WIDTH : WindowSpec::MOVE_X, -step};
        case ArrowKey::RIGHT:
            return {shift ? WindowSpec::RESIZE_WIDTH : WindowSpec::MOVE_X, step};
    }
    return {WindowSpec::MOVE_X, 0};
}

// The border edit of a typed character: "+" widens the inset by one pixel, "-" narrows it.
constexpr std::optional<KeyboardEdit> BorderKeyEdit(char typed) {
    if (typed == '+') return KeyboardEdit{WindowSpec::ADJUST_BORDER, kBorderKeyStep};
    if (typed == '-') return KeyboardEdit{WindowSpec::ADJUST_BORDER, -kBorderKeyStep};
    return std::nullopt;
}

// The selection after one Tab step over `count` windows (count > 0): forward wraps from the last entry
// to the first, backward from the first to the last. The result is always inside the list, whatever
// `current` holds; from no selection (-1) forward gives entry 0 and backward entry count - 2 (entry 0
// when there is only one).
constexpr int CycledSelection(int current, int count, bool backward) {
    const long long step = backward ? -1 : 1;
    const long long next = (static_cast<long long>(current) + step) % count;
    return static_cast<int>(next < 0 ? next + count : next);
}

}  // namespace vivozezaz

/*
 * Keeps a window's three labels in step with its screen type and options, and applies keyboard
 * edits that neither overflow nor go below the minimums. The constructor and the setters for type,
 * page and screen-only flag all end in RefreshLabels. The geometry setters do not call it, since
 * no label depends on geometry.
 */
#include "config/window_spec.h"

#include <algorithm>
#include <limits>

namespace vivozezaz {

namespace {

// Adds without overflowing: a window parked at the edge of the integer range stays there instead of
// wrapping around to the other side of the desktop.
int SaturatingAdd(int value, int delta) {
    // Widening to long long before adding means INT_MAX plus 10 is computed exactly and then
    // clamped back to INT_MAX.
    long long sum = static_cast<long long>(value) + delta;
    sum = std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    return static_cast<int>(sum);
}

}  // namespace

WindowSpec::WindowSpec(const ScreenType* screenType, int x, int y, int width, int height, int border,
                       std::optional<ScreenType::SdPage> sdpage, bool screenOnly)
    : screenType_(screenType),
      x_(x),
      y_(y),
      width_(width),
      height_(height),
      border_(border),
      sdpage_(sdpage),
      screenOnly_(screenOnly) {
    RefreshLabels();
}

void WindowSpec::setScreenType(const ScreenType* screenType) {
    screenType_ = screenType;
    RefreshLabels();
}

void WindowSpec::setSdPage(std::optional<ScreenType::SdPage> sdpage) {
    sdpage_ = sdpage;
    RefreshLabels();
}

void WindowSpec::setScreenOnly(bool screenOnly) {
    screenOnly_ = screenOnly;
    RefreshLabels();
}

void WindowSpec::RefreshLabels() {
    // Cleared first so that a window whose type becomes null, or which loses its page, keeps no
    // stale text.
    windowTitle_.clear();
    windowHeader_.clear();
    windowSubheader_.clear();
    if (screenType_ == nullptr) return;

    windowHeader_ = std::string(screenType_->displayName());
    if (screenType_->supportsSdPage()) {
        if (sdpage_) windowSubheader_ = ScreenType::DisplayName(*sdpage_);
    } else if (screenType_->screenOnlyAvailable()) {
        windowSubheader_ = screenOnly_ ? "Screen content" : "Full device";
    }

    // SD with page FUEL gives header "SD", subheader "Fuel" and title "SD (Fuel)". MCDU 1 with
    // screenOnly set gives subheader "Screen content" and title "MCDU 1 (Screen content only)". SD
    // without a page gives just "SD".
    windowTitle_ = windowHeader_;
    if (screenType_->supportsSdPage() && sdpage_) {
        windowTitle_ += " (" + windowSubheader_ + ")";
    }
    if (screenType_->screenOnlyAvailable()) {
        windowTitle_ += screenOnly_ ? " (Screen content only)" : " (Full device)";
    }
}

void WindowSpec::applyKeyboardAction(KeyboardAction action, int delta) {
    switch (action) {
        case MOVE_X:
            x_ = SaturatingAdd(x_, delta);
            break;
        case MOVE_Y:
            y_ = SaturatingAdd(y_, delta);
            break;
        case RESIZE_WIDTH:
            // The step is applied before the floor: width 40 with delta -20 gives 20, which is
            // raised to 30.
            width_ = std::max(SaturatingAdd(width_, delta), kMinimumSize);
            break;
        case RESIZE_HEIGHT:
            height_ = std::max(SaturatingAdd(height_, delta), kMinimumSize);
            break;
        case ADJUST_BORDER:
            border_ = std::max(SaturatingAdd(border_, delta), kMinimumBorder);
            break;
    }
}

}  // namespace vivozezaz

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "config/screen_type.h"

namespace vivozezaz {

// One display window of a layout: its screen type, desktop geometry, border inset and per-type options,
// plus three labels derived from the type and options. A plain value type; a window's identity is its
// position in the layout's list.
class WindowSpec {
public:
    enum KeyboardAction : int {
        MOVE_X = 0,
        MOVE_Y = 1,
        RESIZE_WIDTH = 2,
        RESIZE_HEIGHT = 3,
        ADJUST_BORDER = 4,
    };

    // Smallest width and height keyboard resizing leaves.
    static constexpr int kMinimumSize = 30;
    // Smallest border keyboard adjusting leaves.
    static constexpr int kMinimumBorder = 0;

    WindowSpec(const ScreenType* screenType, int x, int y, int width, int height, int border,
               std::optional<ScreenType::SdPage> sdpage, bool screenOnly);

    const ScreenType* screenType() const { return screenType_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int border() const { return border_; }
    std::optional<ScreenType::SdPage> sdpage() const { return sdpage_; }
    bool screenOnly() const { return screenOnly_; }

    std::string_view getWindowTitle() const { return windowTitle_; }
    std::string_view getWindowHeader() const { return windowHeader_; }
    std::string_view getWindowSubheader() const { return windowSubheader_; }

    // These change what the labels say, so they recompute them.
    void setScreenType(const ScreenType* screenType);
    void setSdPage(std::optional<ScreenType::SdPage> sdpage);
    void setScreenOnly(bool screenOnly);

    // Geometry setters store what they are given.
    void setX(int x) { x_ = x; }
    void setY(int y) { y_ = y; }
    void setWidth(int width) { width_ = width; }
    void setHeight(int height) { height_ = height; }
    void setBorder(int border) { border_ = border; }

    void RefreshLabels();

    // One keyboard edit by a signed step; sizes stop at kMinimumSize and the border at kMinimumBorder.
    // Values outside the enumeration change nothing.
    void applyKeyboardAction(KeyboardAction action, int delta);

private:
    const ScreenType* screenType_;
    int x_;
    int y_;
    int width_;
    int height_;
    int border_;
    std::optional<ScreenType::SdPage> sdpage_;
    bool screenOnly_;
    std::string windowTitle_;
    std::string windowHeader_;
    std::string windowSubheader_;
};

}  // namespace vivozezaz

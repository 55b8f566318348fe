/*
 * A plain holder for what the platform reported about one monitor. It stores the desktop bounds,
 * the work area, the current display mode, the scale, the physical size, the name and the primary
 * flag. Values are written through setters that take one group at a time and read back through
 * matching getters. There is no validation and no link between groups: nothing keeps the work area
 * inside the bounds, or the mode size equal to the bounds size.
 */
#pragma once

#include <cstdint>
#include <string>

namespace vivozezaz {

// One monitor as the platform reported it at start-up. Numbers are 0 where the platform could not
// tell; the physical size is never known here and stays 0.
class MonitorInfo {
public:
    int id() const { return id_; }
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int physicalWidth() const { return physicalWidth_; }
    int physicalHeight() const { return physicalHeight_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    int workX() const { return workX_; }
    int workY() const { return workY_; }
    int workWidth() const { return workWidth_; }
    int workHeight() const { return workHeight_; }
    int modeWidth() const { return modeWidth_; }
    int modeHeight() const { return modeHeight_; }
    int refreshRate() const { return refreshRate_; }
    bool isPrimary() const { return isPrimary_; }
    const std::string& name() const { return name_; }

    void setId(int id) { id_ = id; }
    // The four bounds values are set together; there is no setter for a single coordinate.
    void setBounds(int x, int y, int width, int height) {
        x_ = x;
        y_ = y;
        width_ = width;
        height_ = height;
    }
    void setPhysicalSize(int widthMm, int heightMm) {
        physicalWidth_ = widthMm;
        physicalHeight_ = heightMm;
    }
    void setScale(float scaleX, float scaleY) {
        scaleX_ = scaleX;
        scaleY_ = scaleY;
    }
    void setWorkArea(int x, int y, int width, int height) {
        workX_ = x;
        workY_ = y;
        workWidth_ = width;
        workHeight_ = height;
    }
    void setMode(int width, int height, int refreshRate) {
        modeWidth_ = width;
        modeHeight_ = height;
        refreshRate_ = refreshRate;
    }
    void setPrimary(bool primary) { isPrimary_ = primary; }
    void setName(const std::string& name) { name_ = name; }

private:
    int id_ = 0;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    int physicalWidth_ = 0;
    int physicalHeight_ = 0;
    // Scale starts at 1.0, unlike the other numbers that start at 0, so a monitor with no reported
    // scale reads as unscaled.
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    // The work area is a separate rectangle from the bounds, set on its own by setWorkArea.
    int workX_ = 0;
    int workY_ = 0;
    int workWidth_ = 0;
    int workHeight_ = 0;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    int refreshRate_ = 0;
    bool isPrimary_ = false;
    std::string name_;
};

}  // namespace vivozezaz

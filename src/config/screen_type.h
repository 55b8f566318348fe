#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vivozezaz {

// An 8-bit-per-channel colour. As one 32-bit value, red is the lowest byte and alpha the highest.
struct RgbaColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    constexpr std::uint32_t ToUint32() const {
        return static_cast<std::uint32_t>(red) | (static_cast<std::uint32_t>(green) << 8) |
               (static_cast<std::uint32_t>(blue) << 16) | (static_cast<std::uint32_t>(alpha) << 24);
    }
};

// One entry of the fixed catalogue of display types the display program can show. Entries live in a
// static list for the life of the process; everything else refers to them by pointer or by index.
class ScreenType {
public:
    // Pages the system display (SD) can be locked to. The numbers are stored in layout files and sent
    // over the remote API; 13 is deliberately not a page.
    enum class SdPage : std::int32_t {
        AS_IN_XPLANE = -1,
        ENGINE = 0,
        BLEED = 1,
        PRESSURIZATION = 2,
        ELECTRICAL_AC = 3,
        HYDRAULIC = 4,
        FUEL = 5,
        APU = 6,
        AIR_CONDITIONING = 7,
        DOOR_OXYGEN = 8,
        WHEEL = 9,
        FLIGHT_CONTROLS = 10,
        CRUISE = 11,
        STATUS = 12,
        ELECTRICAL_DC = 14,
        CIRCUIT_BREAKERS = 15,
    };

    ScreenType(int index, std::string_view displayName, RgbaColor indicatorColor,
               const unsigned char* backgroundImage, std::size_t backgroundImageSize, float aspectRatio,
               bool multipleInstancesAllowed, bool screenOnlyAvailable, std::optional<SdPage> defaultSdPage);

    // The whole catalogue in index order.
    static const std::vector<ScreenType>& All();
    // The entry with this index, or null.
    static const ScreenType* ForIndex(int index);
    // The SD pages in their fixed order, AS_IN_XPLANE first.
    static const std::vector<SdPage>& AllSdPages();
    // The page with this value (-1 included), or nothing when the value is not a page.
    static std::optional<SdPage> ForSdPageIndex(int value);
    // The page's display name; empty for a value that is not a page.
    static std::string DisplayName(SdPage page);
    // A one-line description for messages: "As in X-Plane" for any negative value, "Engine (0)" for a
    // page, "Unknown (13)" otherwise.
    static std::string DescribeSdPage(int value);

    int index() const { return index_; }
    std::string_view displayName() const { return displayName_; }
    RgbaColor indicatorColor() const { return indicatorColor_; }
    const unsigned char* backgroundImage() const { return backgroundImage_; }
    std::size_t backgroundImageSize() const { return backgroundImageSize_; }
    float aspectRatio() const { return aspectRatio_; }
    bool multipleInstancesAllowed() const { return multipleInstancesAllowed_; }
    bool screenOnlyAvailable() const { return screenOnlyAvailable_; }
    std::optional<SdPage> defaultSdPage() const { return defaultSdPage_; }
    // Only the system display takes a page.
    bool supportsSdPage() const { return index_ == kSdIndex; }

    static constexpr int kSdIndex = 5;

private:
    int index_;
    std::string displayName_;
    RgbaColor indicatorColor_;
    const unsigned char* backgroundImage_;
    std::size_t backgroundImageSize_;
    float aspectRatio_;
    bool multipleInstancesAllowed_;
    bool screenOnlyAvailable_;
    std::optional<SdPage> defaultSdPage_;
};

}  // namespace vivozezaz

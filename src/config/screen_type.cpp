/*
 * Holds two fixed tables: the catalogue of nineteen screen types, and the sixteen SD pages with
 * their display names. Each screen type carries an index, a name, an indicator colour, an embedded
 * backdrop, an aspect ratio and per-type flags. Both tables are function-local statics built on
 * first use and never changed afterwards, so the pointers returned by ForIndex and FindSdPage stay
 * valid for the life of the process. Every lookup is a linear scan over its table. The page
 * helpers all go through FindSdPage, so a value with no row, such as 13, comes back as null,
 * nothing, an empty name or "Unknown".
 */
#include "config/screen_type.h"

#include "embedded/backdrops.h"

namespace vivozezaz {

namespace {

// Pairs a page with the text shown for it. The name views a string literal, which lives for the
// whole program.
struct SdPageInfo {
    ScreenType::SdPage page;
    std::string_view name;
};

// The page table; function-local statics are built once, thread-safely, on first use.
const std::vector<SdPageInfo>& GetAllSdPageInfo() {
    using P = ScreenType::SdPage;
    // The row order here is the order AllSdPages reports, starting with AS_IN_XPLANE.
    static const std::vector<SdPageInfo> pageInfo = {
        {P::AS_IN_XPLANE, "As in X-Plane"},
        {P::ENGINE, "Engine"},
        {P::BLEED, "Bleed"},
        {P::PRESSURIZATION, "Pressurization"},
        {P::ELECTRICAL_AC, "Electrical (AC)"},
        {P::HYDRAULIC, "Hydraulic"},
        {P::FUEL, "Fuel"},
        {P::APU, "APU"},
        {P::AIR_CONDITIONING, "Air Conditioning"},
        {P::DOOR_OXYGEN, "Door / Oxygen"},
        {P::WHEEL, "Wheel"},
        {P::FLIGHT_CONTROLS, "Flight Controls"},
        {P::CRUISE, "Cruise"},
        {P::STATUS, "Status"},
        {P::ELECTRICAL_DC, "Electrical (DC)"},
        {P::CIRCUIT_BREAKERS, "Circuit Breakers"},
    };
    return pageInfo;
}

const SdPageInfo* FindSdPage(int value) {
    for (const SdPageInfo& info : GetAllSdPageInfo()) {
        // Compares numeric values, so -1 finds AS_IN_XPLANE and 13 finds no row.
        if (static_cast<int>(info.page) == value) return &info;
    }
    return nullptr;
}

// The aspect ratio of 4:3 displays, as the nearest single-precision value.
constexpr float kFourByThree = 4.0f / 3.0f;

}  // namespace

ScreenType::ScreenType(int index, std::string_view displayName, RgbaColor indicatorColor,
                       const unsigned char* backgroundImage, std::size_t backgroundImageSize,
                       float aspectRatio, bool multipleInstancesAllowed, bool screenOnlyAvailable,
                       std::optional<SdPage> defaultSdPage)
    : index_(index),
      displayName_(displayName),
      indicatorColor_(indicatorColor),
      backgroundImage_(backgroundImage),
      backgroundImageSize_(backgroundImageSize),
      aspectRatio_(aspectRatio),
      multipleInstancesAllowed_(multipleInstancesAllowed),
      screenOnlyAvailable_(screenOnlyAvailable),
      defaultSdPage_(defaultSdPage) {}

const std::vector<ScreenType>& ScreenType::All() {
    // Built by an immediately invoked lambda so the static is initialised in one step with the
    // complete list.
    static const std::vector<ScreenType> types = [] {
        const std::nullopt_t none = std::nullopt;
        std::vector<ScreenType> list;
        // Matches the nineteen entries below, indices 0 to 18, and each index equals its position
        // in the list.
        list.reserve(19);
        // Left and Right PFD share the PFD backdrop. The two ND entries are the only ones with
        // multipleInstancesAllowed false.
        list.emplace_back(0, "Left PFD", RgbaColor{255, 107, 107, 255}, kBackdropPfd, kBackdropPfdSize, 1.0f,
                          true, false, none);
        list.emplace_back(1, "Left ND", RgbaColor{107, 203, 119, 255}, kBackdropNd, kBackdropNdSize, 1.0f,
                          false, false, none);
        list.emplace_back(2, "Right PFD", RgbaColor{77, 150, 255, 255}, kBackdropPfd, kBackdropPfdSize, 1.0f,
                          true, false, none);
        list.emplace_back(3, "Right ND", RgbaColor{255, 217, 61, 255}, kBackdropNd, kBackdropNdSize, 1.0f,
                          false, false, none);
        list.emplace_back(4, "EWD", RgbaColor{199, 125, 255, 255}, kBackdropEwd, kBackdropEwdSize, 1.0f, true,
                          false, none);
        // This entry must keep index 5, because supportsSdPage compares against kSdIndex, which is
        // 5.
        list.emplace_back(5, "SD", RgbaColor{255, 159, 28, 255}, kBackdropSd, kBackdropSdSize, 1.0f, true,
                          false, none);
        // The three MCDU entries and DDRMI are the only ones with screenOnlyAvailable set, and
        // that flag is what makes WindowSpec add a screen-content or full-device label.
        list.emplace_back(6, "MCDU 1", RgbaColor{0, 180, 216, 255}, kBackdropMcdu, kBackdropMcduSize,
                          kFourByThree, true, true, none);
        list.emplace_back(7, "MCDU 2", RgbaColor{247, 37, 133, 255}, kBackdropMcdu, kBackdropMcduSize,
                          kFourByThree, true, true, none);
        list.emplace_back(8, "MCDU 3", RgbaColor{144, 190, 109, 255}, kBackdropMcdu, kBackdropMcduSize,
                          kFourByThree, true, true, none);
        list.emplace_back(9, "ISI", RgbaColor{87, 117, 144, 255}, kBackdropIsi, kBackdropIsiSize, 1.0f, true,
                          false, none);
        list.emplace_back(10, "DCDU 1", RgbaColor{249, 65, 68, 255}, kBackdropDcdu, kBackdropDcduSize,
                          kFourByThree, true, false, none);
        list.emplace_back(11, "DCDU 2", RgbaColor{243, 114, 44, 255}, kBackdropDcdu, kBackdropDcduSize,
                          kFourByThree, true, false, none);
        list.emplace_back(12, "DRAIMS 1", RgbaColor{67, 170, 139, 255}, kBackdropDraims, kBackdropDraimsSize,
                          1.75f, true, false, none);
        list.emplace_back(13, "DRAIMS 2", RgbaColor{39, 125, 161, 255}, kBackdropDraims, kBackdropDraimsSize,
                          1.75f, true, false, none);
        list.emplace_back(14, "DRAIMS 3", RgbaColor{77, 144, 142, 255}, kBackdropDraims, kBackdropDraimsSize,
                          1.75f, true, false, none);
        list.emplace_back(15, "ISCS", RgbaColor{123, 44, 191, 255}, kBackdropIscs, kBackdropIscsSize,
                          kFourByThree, true, false, none);
        list.emplace_back(16, "Captain side EFB", RgbaColor{86, 11, 173, 255}, kBackdropEfb, kBackdropEfbSize,
                          kFourByThree, true, false, none);
        list.emplace_back(17, "Copilot side EFB", RgbaColor{58, 12, 163, 255}, kBackdropEfb, kBackdropEfbSize,
                          kFourByThree, true, false, none);
        list.emplace_back(18, "DDRMI", RgbaColor{67, 97, 238, 255}, kBackdropDdrmi, kBackdropDdrmiSize, 0.8f,
                          true, true, none);
        return list;
    }();
    return types;
}

// Returns a pointer into the static list, so callers may keep it; indices outside 0 to 18 give
// null.
const ScreenType* ScreenType::ForIndex(int index) {
    for (const ScreenType& type : All()) {
        if (type.index() == index) return &type;
    }
    return nullptr;
}

const std::vector<ScreenType::SdPage>& ScreenType::AllSdPages() {
    // Derived from the page table, so the two lists cannot differ in content or order.
    static const std::vector<SdPage> pages = [] {
        std::vector<SdPage> values;
        for (const SdPageInfo& info : GetAllSdPageInfo()) values.push_back(info.page);
        return values;
    }();
    return pages;
}

std::optional<ScreenType::SdPage> ScreenType::ForSdPageIndex(int value) {
    if (const SdPageInfo* info = FindSdPage(value)) return info->page;
    return std::nullopt;
}

std::string ScreenType::DisplayName(SdPage page) {
    // The page is cast back to its number and looked up, so a value outside the enumerators, such
    // as static_cast<SdPage>(13), gives an empty string.
    if (const SdPageInfo* info = FindSdPage(static_cast<int>(page))) return std::string(info->name);
    return {};
}

std::string ScreenType::DescribeSdPage(int value) {
    // Checked before the table, so -1 gives the bare name with no number, and any other negative,
    // such as -7, also reads "As in X-Plane".
    if (value < 0) return "As in X-Plane";
    if (const SdPageInfo* info = FindSdPage(value)) {
        // For 5 this gives "Fuel (5)".
        return std::string(info->name) + " (" + std::to_string(value) + ")";
    }
    return "Unknown (" + std::to_string(value) + ")";
}

}  // namespace vivozezaz

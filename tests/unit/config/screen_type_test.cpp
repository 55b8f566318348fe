/*
 * Tests for ScreenType, the fixed catalogue of nineteen display types with their names, colours,
 * aspect ratios, embedded background images and options, plus the SD page list. All() returns the
 * catalogue in index order and ForIndex returns pointers into it, so tests compare types by
 * pointer. The stb_image implementation is compiled here to decode the embedded PNG bytes and
 * check their sizes. The last test checks that first use from several threads yields a single
 * catalogue.
 */
#include "config/screen_type.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <set>
#include <thread>
#include <vector>

namespace vivozezaz {
namespace {

using SdPage = ScreenType::SdPage;

TEST(ScreenType, CatalogueIsIndexedInOrderAndLooksUpByIndex) {
    const auto& all = ScreenType::All();
    // Indexes run from 0 to 18, and ForIndex returns null outside that range.
    ASSERT_EQ(all.size(), 19u);
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].index(), static_cast<int>(i));
        EXPECT_EQ(ScreenType::ForIndex(static_cast<int>(i)), &all[i]);
    }
    EXPECT_EQ(ScreenType::ForIndex(0)->displayName(), "Left PFD");
    EXPECT_EQ(ScreenType::ForIndex(18)->displayName(), "DDRMI");
    EXPECT_EQ(ScreenType::ForIndex(19), nullptr);
    EXPECT_EQ(ScreenType::ForIndex(-1), nullptr);
}

TEST(ScreenType, OptionsBelongToTheRightTypes) {
    std::set<int> sdPage, single, screenOnly;
    for (const ScreenType& type : ScreenType::All()) {
        if (type.supportsSdPage()) sdPage.insert(type.index());
        if (!type.multipleInstancesAllowed()) single.insert(type.index());
        if (type.screenOnlyAvailable()) screenOnly.insert(type.index());
        // No type has a default page, and every indicator colour is fully opaque.
        EXPECT_FALSE(type.defaultSdPage().has_value());
        EXPECT_EQ(type.indicatorColor().alpha, 255);
    }
    // Only SD supports pages, only types 1 and 3 are limited to one instance, and only the MCDUs
    // and DDRMI offer screen-only.
    EXPECT_EQ(sdPage, (std::set<int>{5}));
    EXPECT_EQ(single, (std::set<int>{1, 3}));
    EXPECT_EQ(screenOnly, (std::set<int>{6, 7, 8, 18}));
}

TEST(ScreenType, EntriesCarryTheirNamesColoursAndShapes) {
    struct Row {
        int index;
        const char* name;
        RgbaColor color;
        float aspect;
    };
    const Row rows[] = {
        {0, "Left PFD", {255, 107, 107, 255}, 1.0f},
        {1, "Left ND", {107, 203, 119, 255}, 1.0f},
        {2, "Right PFD", {77, 150, 255, 255}, 1.0f},
        {3, "Right ND", {255, 217, 61, 255}, 1.0f},
        {4, "EWD", {199, 125, 255, 255}, 1.0f},
        {5, "SD", {255, 159, 28, 255}, 1.0f},
        {6, "MCDU 1", {0, 180, 216, 255}, 4.f / 3.f},
        {7, "MCDU 2", {247, 37, 133, 255}, 4.f / 3.f},
        {8, "MCDU 3", {144, 190, 109, 255}, 4.f / 3.f},
        {9, "ISI", {87, 117, 144, 255}, 1.0f},
        {10, "DCDU 1", {249, 65, 68, 255}, 4.f / 3.f},
        {11, "DCDU 2", {243, 114, 44, 255}, 4.f / 3.f},
        {12, "DRAIMS 1", {67, 170, 139, 255}, 1.75f},
        {13, "DRAIMS 2", {39, 125, 161, 255}, 1.75f},
        {14, "DRAIMS 3", {77, 144, 142, 255}, 1.75f},
        {15, "ISCS", {123, 44, 191, 255}, 4.f / 3.f},
        {16, "Captain side EFB", {86, 11, 173, 255}, 4.f / 3.f},
        {17, "Copilot side EFB", {58, 12, 163, 255}, 4.f / 3.f},
        {18, "DDRMI", {67, 97, 238, 255}, 0.8f},
    };
    for (const Row& row : rows) {
        const ScreenType* type = ScreenType::ForIndex(row.index);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->displayName(), row.name);
        // Colours are compared through their packed 32-bit value.
        EXPECT_EQ(type->indicatorColor().ToUint32(), row.color.ToUint32()) << row.name;
        EXPECT_EQ(type->aspectRatio(), row.aspect) << row.name;
    }
    // 4/3 rounds to 1.3333334f as a float, so the exact comparisons above hold.
    EXPECT_EQ(ScreenType::ForIndex(6)->aspectRatio(), 1.3333334f);
    // Red is the lowest byte of the packed value.
    EXPECT_EQ((RgbaColor{0x11, 0x22, 0x33, 0x44}.ToUint32()), 0x44332211u);
}

TEST(ScreenType, BackdropsAreWholePngImagesOfTheirSizes) {
    struct Row {
        int index;
        int width, height, channels;
    };
    const Row rows[] = {
        {0, 512, 512, 4},   {1, 512, 512, 4},   {4, 512, 512, 4},  {5, 512, 512, 4},
        {6, 512, 384, 4},   {9, 512, 512, 4},   {10, 512, 380, 3}, {12, 512, 326, 4},
        {15, 1024, 768, 4}, {16, 1024, 768, 4}, {18, 379, 480, 4},
    };
    for (const Row& row : rows) {
        const ScreenType* type = ScreenType::ForIndex(row.index);
        int w = 0, h = 0, n = 0;
        // Passing 0 for the wanted channels keeps the image's own channel count, so DCDU 1 reports
        // 3.
        stbi_uc* pixels = stbi_load_from_memory(type->backgroundImage(),
                                                static_cast<int>(type->backgroundImageSize()), &w, &h, &n, 0);
        ASSERT_NE(pixels, nullptr) << type->displayName() << ": " << stbi_failure_reason();
        stbi_image_free(pixels);
        EXPECT_EQ(w, row.width) << type->displayName();
        EXPECT_EQ(h, row.height) << type->displayName();
        EXPECT_EQ(n, row.channels) << type->displayName();
    }
    // Types that share a display share its picture.
    EXPECT_EQ(ScreenType::ForIndex(0)->backgroundImage(), ScreenType::ForIndex(2)->backgroundImage());
    EXPECT_EQ(ScreenType::ForIndex(6)->backgroundImage(), ScreenType::ForIndex(8)->backgroundImage());
    EXPECT_NE(ScreenType::ForIndex(0)->backgroundImage(), ScreenType::ForIndex(1)->backgroundImage());
}

TEST(ScreenType, SdPageListSkipsThirteen) {
    const auto& pages = ScreenType::AllSdPages();
    // Pages -1 to 15 are 17 values; without 13 that leaves 16.
    ASSERT_EQ(pages.size(), 16u);
    EXPECT_EQ(pages.front(), SdPage::AS_IN_XPLANE);
    EXPECT_EQ(pages.back(), SdPage::CIRCUIT_BREAKERS);
    EXPECT_EQ(ScreenType::ForSdPageIndex(-1), SdPage::AS_IN_XPLANE);
    EXPECT_EQ(ScreenType::ForSdPageIndex(15), SdPage::CIRCUIT_BREAKERS);
    EXPECT_EQ(ScreenType::ForSdPageIndex(13), std::nullopt);
    EXPECT_EQ(ScreenType::ForSdPageIndex(16), std::nullopt);
    EXPECT_EQ(ScreenType::ForSdPageIndex(-2), std::nullopt);
    EXPECT_EQ(ScreenType::DisplayName(SdPage::DOOR_OXYGEN), "Door / Oxygen");
    // A value that is not a page gets an empty name.
    EXPECT_EQ(ScreenType::DisplayName(static_cast<SdPage>(13)), "");
}

TEST(ScreenType, DescribeSdPage) {
    // Every negative value reads as the -1 page. Known pages add their number in brackets, and 13
    // or out-of-range values read as "Unknown (n)".
    const std::pair<int, const char*> cases[] = {
        {-7, "As in X-Plane"}, {-1, "As in X-Plane"},        {0, "Engine (0)"},      {12, "Status (12)"},
        {13, "Unknown (13)"},  {14, "Electrical (DC) (14)"}, {100, "Unknown (100)"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(ScreenType::DescribeSdPage(value), text) << value;
}

TEST(ScreenType, FirstUseFromManyThreadsBuildsOneCatalogue) {
    std::vector<const ScreenType*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // Each thread's first call may race to build the catalogue, but every pointer must point
        // into the same one.
        threads.emplace_back([&seen, i] { seen[i] = ScreenType::ForIndex(5); });
    }
    for (auto& t : threads) t.join();
    for (const ScreenType* type : seen) EXPECT_EQ(type, &ScreenType::All()[5]);
}

}  // namespace
}  // namespace vivozezaz

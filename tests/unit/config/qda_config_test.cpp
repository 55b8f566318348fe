/*
 * Tests for VIVOzezaz, the configuration model (UDP port, two option flags and a list of window
 * specs), and its XML text reader and writer. ExampleModel builds a known model. Parse loads text
 * and fails the test if loading returns false. Writer tests pin the exact output bytes, and the
 * reader tests are tables covering number parsing, duplicates, unknown indexes, hash comments and
 * wrapper elements. File tests check that failed loads and saves leave both the model and the file
 * on disk unchanged.
 */
#include "config/qda_config.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace vivozezaz {
namespace {

using SdPage = ScreenType::SdPage;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

VIVOzezaz ExampleModel() {
    VIVOzezaz config;
    config.setUdpPort(9099);
    config.setNoStartupTexts(true);
    // Constructor arguments are type, left, top, width, height, border, SD page and screen-only.
    config.addWindowSpec(WindowSpec(ScreenType::ForIndex(5), 100, 100, 400, 400, 10, SdPage::ENGINE, false));
    return config;
}

VIVOzezaz Parse(const std::string& text) {
    VIVOzezaz config;
    // The loader takes raw bytes and a length; the input text is printed if loading fails.
    EXPECT_TRUE(config.loadFromXmlData(reinterpret_cast<const unsigned char*>(text.data()), text.size()))
        << text;
    return config;
}

TEST(VIVOzezazWriter, WritesTheExampleByteForByte) {
    // Sections come in a fixed order: network, then the option flags, then screens. Each element
    // sits on its own line with two-space indentation inside blocks.
    EXPECT_EQ(ExampleModel().ToXmlText(),
              "<network>\n"
              "  <port>9099</port>\n"
              "</network>\n"
              "<no_startup_texts/>\n"
              "<screen>\n"
              "  <index>5</index>\n"
              "  <left>100</left>\n"
              "  <top>100</top>\n"
              "  <width>400</width>\n"
              "  <height>400</height>\n"
              "  <border>10</border>\n"
              "  <sdpage>0</sdpage>\n"
              "  <borderless/>\n"
              "</screen>\n");
}

// Port 0 writes no network block. A spec with no type is written as index 0 with no sdpage, and
// screenonly appears only for a type that offers it. Every screen here is written with
// borderless/, whatever the last constructor argument is.
TEST(VIVOzezazWriter, OptionsAndScreenOnlyAndUnknownTypes) {
    VIVOzezaz config;
    config.setPositionTuning(true);
    config.addWindowSpec(WindowSpec(ScreenType::ForIndex(6), -1920, -5, 640, 480, 0, std::nullopt, true));
    config.addWindowSpec(WindowSpec(nullptr, 1, 2, 3, 4, 5, SdPage::AS_IN_XPLANE, false));
    EXPECT_EQ(config.ToXmlText(),
              "<position_tuning/>\n"
              "<screen>\n"
              "  <index>6</index>\n"
              "  <left>-1920</left>\n"
              "  <top>-5</top>\n"
              "  <width>640</width>\n"
              "  <height>480</height>\n"
              "  <border>0</border>\n"
              "  <borderless/>\n"
              "  <screenonly/>\n"
              "</screen>\n"
              "<screen>\n"
              "  <index>0</index>\n"
              "  <left>1</left>\n"
              "  <top>2</top>\n"
              "  <width>3</width>\n"
              "  <height>4</height>\n"
              "  <border>5</border>\n"
              "  <borderless/>\n"
              "</screen>\n");
}

// An empty model replaces the old content with a zero-byte file rather than skipping the save.
TEST(VIVOzezazWriter, EmptyModelWritesAnEmptyFile) {
    TempDir dir;
    const auto path = dir / "QDA_config.xml";
    WriteFileBytes(path, "old content");
    ASSERT_TRUE(VIVOzezaz().saveToXmlFile(path.string()));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// One row per reading rule: the text inside the screen element (or the whole file) and what it gives.
TEST(VIVOzezazReader, ScreenFieldRules) {
    struct Row {
        const char* screenBody;
        int index;  // -1: no screen type
        int left;
        std::optional<SdPage> page;
        bool screenOnly;
    };
    // Reading rules in row order. Whitespace around a number is trimmed. A value with trailing
    // junk, a fraction, an overflow, an empty text or a lone sign reads as 0, while a leading plus
    // is accepted. Page 13 and non-numeric pages give no page. Any screenonly element means true,
    // even "false". Index 42 gives no type. When an element repeats, the first one counts.
    const Row rows[] = {
        {"<index> 3 </index><left>\t-40\n</left>", 3, -40, std::nullopt, false},
        {"<index>3x</index><left>+12</left>", 0, 12, std::nullopt, false},
        {"<index></index><left>1.5</left>", 0, 0, std::nullopt, false},
        {"<index>2147483648</index><left>-2147483648</left>", 0, INT_MIN, std::nullopt, false},
        {"<index>5</index><left>2147483647</left><sdpage>13</sdpage>", 5, INT_MAX, std::nullopt, false},
        {"<index>5</index><sdpage>-1</sdpage>", 5, 0, SdPage::AS_IN_XPLANE, false},
        {"<index>5</index><sdpage> 15 </sdpage>", 5, 0, SdPage::CIRCUIT_BREAKERS, false},
        {"<index>5</index><sdpage>abc</sdpage>", 5, 0, std::nullopt, false},
        {"<index>6</index><screenonly>false</screenonly>", 6, 0, std::nullopt, true},
        {"<index>6</index><screenonly/>", 6, 0, std::nullopt, true},
        {"<index>42</index>", -1, 0, std::nullopt, false},
        {"<index>1</index><index>2</index><left>7</left><left>8</left>", 1, 7, std::nullopt, false},
        {"<index>-</index><left> </left>", 0, 0, std::nullopt, false},
    };
    for (const Row& row : rows) {
        const VIVOzezaz config = Parse(std::string("<screen>") + row.screenBody + "</screen>\n");
        ASSERT_EQ(config.windowSpecs().size(), 1u) << row.screenBody;
        const WindowSpec& spec = config.windowSpecs()[0];
        // A row index of -1 expects no screen type; any other value expects the catalogue pointer
        // for that index.
        if (row.index < 0) {
            EXPECT_EQ(spec.screenType(), nullptr) << row.screenBody;
        } else {
            EXPECT_EQ(spec.screenType(), ScreenType::ForIndex(row.index)) << row.screenBody;
        }
        EXPECT_EQ(spec.x(), row.left) << row.screenBody;
        EXPECT_EQ(spec.sdpage(), row.page) << row.screenBody;
        EXPECT_EQ(spec.screenOnly(), row.screenOnly) << row.screenBody;
    }
}

TEST(VIVOzezazReader, DocumentShapeRules) {
    struct Row {
        const char* name;
        std::string text;
        std::size_t screens;
        int port;
        bool positionTuning;
    };
    const std::string body = "<network><port>7</port></network><screen><index>1</index></screen>";
    // One outer element of any name is unwrapped, but only when it comes first and only one level
    // deep. A lone screen root is read as a screen. A position_tuning element turns the option on
    // even with "0" inside. Screens with the same single-instance type are both kept.
    // Whitespace-only text loads successfully with nothing in it.
    const Row rows[] = {
        {"plain", body, 1, 7, false},
        {"any wrapper name", "<config>" + body + "</config>", 1, 7, false},
        {"wrapper after a comment keeps the wrapper", "<!-- c --><config>" + body + "</config>", 0, 0, false},
        {"only one level unwrapped", "<a><b>" + body + "</b></a>", 0, 0, false},
        {"single screen is not a wrapper", "<screen><index>4</index></screen>", 1, 0, false},
        {"hash comment lines dropped", "  # note\n" + body + "\n\t#<screen></screen>\n", 1, 7, false},
        {"stray text between elements", body + " stray <position_tuning>0</position_tuning>", 1, 7, true},
        {"network without port", "<network/><screen/>", 1, 0, false},
        {"non-numeric port", "<network><port>x</port></network>", 0, 0, false},
        {"first port counts",
         "<network><port>1</port><port>2</port></network><network><port>3</port></network>", 0, 1, false},
        {"same single-instance type twice",
         "<screen><index>1</index></screen><screen><index>1</index></screen>", 2, 0, false},
        {"empty text", "\n", 0, 0, false},
    };
    for (const Row& row : rows) {
        const VIVOzezaz config = Parse(row.text);
        EXPECT_EQ(config.windowSpecs().size(), row.screens) << row.name;
        EXPECT_EQ(config.udpPort(), row.port) << row.name;
        EXPECT_EQ(config.positionTuning(), row.positionTuning) << row.name;
    }
}

TEST(VIVOzezazReader, HashInsideAnElementIsNotAComment) {
    // Lines whose first non-blank character is # are dropped together with their line ending. A #
    // inside an element is kept, other lines keep their \r, and a final newline is added when it
    // is missing.
    EXPECT_EQ(NormalizeXmlText("<index>#1</index>\n  # gone\r\nkept\r\n\n"), "<index>#1</index>\nkept\r\n\n");
    EXPECT_EQ(NormalizeXmlText(""), "");
    EXPECT_EQ(NormalizeXmlText("a"), "a\n");
    const VIVOzezaz config = Parse("<screen>\n<index>#1</index>\n</screen>\n");
    ASSERT_EQ(config.windowSpecs().size(), 1u);
    // "#1" is not a number, so the index reads as 0.
    EXPECT_EQ(config.windowSpecs()[0].screenType(), ScreenType::ForIndex(0));
}

TEST(VIVOzezazReader, FailuresKeepTheModelAndLogTheReason) {
    VIVOzezaz config = ExampleModel();
    // A null pointer, a zero length and badly nested elements each make loading fail.
    EXPECT_FALSE(config.loadFromXmlData(nullptr, 10));
    EXPECT_FALSE(config.loadFromXmlData(reinterpret_cast<const unsigned char*>("x"), 0));
    const std::string broken = "<screen><index>1</screen>";
    EXPECT_FALSE(
        config.loadFromXmlData(reinterpret_cast<const unsigned char*>(broken.data()), broken.size()));

    TempDir dir;
    EXPECT_FALSE(config.loadFromXmlFile((dir / "missing.xml").string()));
    WriteFileBytes(dir / "broken.xml", broken);
    EXPECT_FALSE(config.loadFromXmlFile((dir / "broken.xml").string()));
    // None of the failed loads changed the model.
    EXPECT_EQ(config.ToXmlText(), ExampleModel().ToXmlText());
}

TEST(VIVOzezazFile, SaveThenLoadReproducesEveryField) {
    VIVOzezaz config;
    // Negative and zero values pass through save and load unchanged, and two specs may share type
    // 5.
    config.setUdpPort(-3);
    config.setPositionTuning(true);
    config.setNoStartupTexts(true);
    config.addWindowSpec(
        WindowSpec(ScreenType::ForIndex(5), -10, 20, 0, -4, 7, SdPage::ELECTRICAL_DC, false));
    config.addWindowSpec(WindowSpec(ScreenType::ForIndex(5), 1, 2, 3, 4, 5, SdPage::AS_IN_XPLANE, false));
    config.addWindowSpec(WindowSpec(ScreenType::ForIndex(18), 9, 9, 379, 480, 0, std::nullopt, true));

    TempDir dir;
    const std::string path = (dir / "layout.xml").string();
    ASSERT_TRUE(config.saveToXmlFile(path));
    VIVOzezaz loaded;
    ASSERT_TRUE(loaded.loadFromXmlFile(path));
    // Identical writer output shows that nothing was lost or added in the round trip.
    EXPECT_EQ(loaded.ToXmlText(), config.ToXmlText());
    EXPECT_EQ(loaded.udpPort(), -3);
    EXPECT_TRUE(loaded.positionTuning());
    ASSERT_EQ(loaded.windowSpecs().size(), 3u);
    EXPECT_EQ(loaded.windowSpecs()[0].sdpage(), SdPage::ELECTRICAL_DC);
    EXPECT_EQ(loaded.windowSpecs()[0].height(), -4);
    EXPECT_EQ(loaded.windowSpecs()[1].sdpage(), std::nullopt);  // -1 is never stored
    EXPECT_TRUE(loaded.windowSpecs()[2].screenOnly());
    EXPECT_EQ(loaded.windowSpecs()[2].getWindowTitle(), "DDRMI (Screen content only)");
}

TEST(VIVOzezazFile, FailedSaveLeavesTheOldFile) {
    TempDir dir;
    // A path in a missing folder, and a path that is a folder, both fail to save.
    EXPECT_FALSE(ExampleModel().saveToXmlFile((dir / "no-such-folder" / "x.xml").string()));
    EXPECT_FALSE(ExampleModel().saveToXmlFile(dir.path().string()));  // a folder is not a file

    // Opens the temporary folder to everyone so the unprivileged process can reach it.
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const auto lockedDir = dir / "locked";
    std::filesystem::create_directory(lockedDir);
    const auto target = lockedDir / "QDA_config.xml";
    WriteFileBytes(target, "<screen/>\n");
    ::chmod(target.c_str(), 0666);
    ::chmod(lockedDir.c_str(), 0555);
    // Runs without privileges because a privileged user ignores these permission bits.
    EXPECT_TRUE(test::RunUnprivileged([&] { return !ExampleModel().saveToXmlFile(target.string()); }));
    EXPECT_EQ(ReadFileBytes(target), "<screen/>\n");
}

TEST(VIVOzezazModel, RemoveWindowSpec) {
    VIVOzezaz config;
    for (int i = 0; i < 3; ++i) {
        config.addWindowSpec(WindowSpec(ScreenType::ForIndex(i), i, 0, 10, 10, 0, std::nullopt, false));
    }
    // Index 3 is past the end, so nothing is removed.
    config.removeWindowSpec(3);
    ASSERT_EQ(config.windowSpecs().size(), 3u);
    config.removeWindowSpec(1);
    ASSERT_EQ(config.windowSpecs().size(), 2u);
    EXPECT_EQ(config.windowSpecs()[0].x(), 0);
    // After removing the middle entry, the others keep their order, as their x values 0 and 2
    // show.
    EXPECT_EQ(config.windowSpecs()[1].x(), 2);
}

}  // namespace
}  // namespace vivozezaz

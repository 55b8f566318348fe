/*
 * Tests for the two embedded configuration templates: their metadata table, raw bytes, exact-name
 * lookup, and how they load into VIVOzezaz. The embedded files end every line with CRLF, while the
 * writer emits LF, so writing a loaded template gives the writer's own format rather than the
 * original bytes.
 */
#include "config/templates.h"

#include <gtest/gtest.h>

#include <string>

#include "config/qda_config.h"
#include "embedded/templates.h"

namespace vivozezaz {
namespace {

TEST(Templates, TableAndBytes) {
    ASSERT_EQ(kTemplateMetadata.size(), 2u);
    EXPECT_STREQ(kTemplateMetadata[0].name, "minimal.xml");
    EXPECT_STREQ(kTemplateMetadata[0].description,
                 "Minimal configuration template with just a single window");
    // The table sizes must equal the separately generated size constants.
    EXPECT_EQ(kTemplateMetadata[0].size, 203u);
    EXPECT_STREQ(kTemplateMetadata[1].name, "demo-dual.xml");
    EXPECT_STREQ(kTemplateMetadata[1].description, "Left and right PFD");
    EXPECT_EQ(kTemplateMetadata[1].size, 338u);
    EXPECT_EQ(kTemplateMINIMAL_XMLSize, 203u);
    EXPECT_EQ(kTemplateDEMO_DUAL_XMLSize, 338u);

    // CRLF after every line, the last included; no bare line feeds.
    for (const TemplateMetadata& t : kTemplateMetadata) {
        const std::string text(reinterpret_cast<const char*>(t.data), t.size);
        // 11 is the length of "</screen>\r\n", so the text must end with it.
        EXPECT_EQ(text.rfind("</screen>\r\n"), text.size() - 11) << t.name;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n') {
                EXPECT_EQ(text[i - 1], '\r') << t.name << " at " << i;
            }
        }
    }
    const std::string minimal(reinterpret_cast<const char*>(kTemplateMINIMAL_XML), kTemplateMINIMAL_XMLSize);
    // The first 34 bytes are 19 for the element, two CRLFs, and 9 for "<network>" followed by one
    // more CRLF.
    EXPECT_EQ(minimal.substr(0, 34), "<no_startup_texts/>\r\n\r\n<network>\r\n");
}

TEST(Templates, LookupIsExact) {
    // Lookup matches the whole name byte for byte: case, spaces and the extension all count, and
    // an empty name finds nothing.
    EXPECT_EQ(FindTemplate("minimal.xml"), &kTemplateMetadata[0]);
    EXPECT_EQ(FindTemplate("demo-dual.xml"), &kTemplateMetadata[1]);
    EXPECT_EQ(FindTemplate("Minimal.xml"), nullptr);
    EXPECT_EQ(FindTemplate(" minimal.xml"), nullptr);
    EXPECT_EQ(FindTemplate("minimal"), nullptr);
    EXPECT_EQ(FindTemplate(""), nullptr);
}

TEST(Templates, LoadToTheirModelsAndSaveInTheWriterFormat) {
    const std::string screen =
        "<screen>\n  <index>%I</index>\n  <left>%L</left>\n  <top>%T</top>\n  <width>520</width>\n"
        "  <height>520</height>\n  <border>10</border>\n  <borderless/>\n</screen>\n";
    // Fills the index, left and top placeholders in the expected screen block.
    auto screenText = [&](int index, int left, int top) {
        std::string s = screen;
        s.replace(s.find("%I"), 2, std::to_string(index));
        s.replace(s.find("%L"), 2, std::to_string(left));
        s.replace(s.find("%T"), 2, std::to_string(top));
        return s;
    };
    const std::string head = "<network>\n  <port>9099</port>\n</network>\n<no_startup_texts/>\n";

    VIVOzezaz minimal;
    ASSERT_TRUE(minimal.loadFromXmlData(kTemplateMetadata[0].data, kTemplateMetadata[0].size));
    EXPECT_TRUE(minimal.noStartupTexts());
    EXPECT_FALSE(minimal.positionTuning());
    EXPECT_EQ(minimal.udpPort(), 9099);
    // The minimal template holds one Left PFD at 120,100 after the network and option lines.
    EXPECT_EQ(minimal.ToXmlText(), head + screenText(0, 120, 100));

    VIVOzezaz dual;
    ASSERT_TRUE(dual.loadFromXmlData(kTemplateMetadata[1].data, kTemplateMetadata[1].size));
    ASSERT_EQ(dual.windowSpecs().size(), 2u);
    EXPECT_EQ(dual.windowSpecs()[1].getWindowTitle(), "Right PFD");
    EXPECT_EQ(dual.ToXmlText(), head + screenText(0, 80, 80) + screenText(2, 650, 80));
}

}  // namespace
}  // namespace vivozezaz

/*
 * Checks the remote-control page returned by RemoteWebServer::LoadHtmlPage. It must be one valid
 * UTF-8 document with its port and key placeholders filled in and nothing fetched from the
 * network. Each listed element id must occur exactly once, and the hidden elements and fixed texts
 * must be as expected. IsValidUtf8 is a strict decoder written here, so the encoding check does
 * not depend on the code under test.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <regex>
#include <string>

#include "remote/remote_web_server.h"

namespace vivozezaz {
namespace {

// Whether every byte sequence is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // The lead byte sets the length: 0xxxxxxx is one byte, 110xxxxx two, 1110xxxx three and
        // 11110xxx four; a continuation byte 10xxxxxx, or 11111xxx, cannot lead and is rejected.
        const auto byte = static_cast<unsigned char>(text[i]);
        int length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if ((byte & 0xE0) == 0xC0) {
            // min is the smallest code point that needs this length, so an overlong form fails;
            // for example, C0 80 decodes to 0, which is below 0x80.
            length = 2, min = 0x80, code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3, min = 0x800, code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4, min = 0x10000, code = byte & 0x07;
        } else {
            return false;
        }
        // A sequence cut short by the end of the text is invalid.
        if (i + static_cast<std::size_t>(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: E2 82 AC gives ((0x2 << 6 | 0x02) << 6) | 0x2C
            // = 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Values above 0x10FFFF, which lead bytes F4 to F7 can produce, are rejected, and so is
        // the UTF-16 surrogate range.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

TEST(RemoteControlPage, IsOneSelfContainedDocumentWithEveryIdOnce) {
    boost::asio::io_context io;
    // The constructor is given port 0, so the test reads the port back from server.port() rather
    // than assuming it.
    RemoteWebServer server(io, boost::asio::ip::make_address("127.0.0.1"), 0, nullptr);
    const std::string page = server.LoadHtmlPage();

    ASSERT_GT(page.size(), 3u);
    // The page must begin with these three bytes, with the doctype starting at offset 3.
    EXPECT_EQ(page.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(page.substr(3, 15), "<!DOCTYPE html>");
    EXPECT_TRUE(IsValidUtf8(page));
    EXPECT_EQ(page.find("__WS_PORT__"), std::string::npos);
    // The port placeholder must be replaced by the port the server reports.
    EXPECT_NE(page.find("data-ws-port=\"" + std::to_string(server.port()) + "\""), std::string::npos);
    // The plain page carries no key; the key attribute is there, empty.
    EXPECT_EQ(page.find("__PAGE_KEY__"), std::string::npos);
    EXPECT_NE(page.find("data-page-key=\"\""), std::string::npos);
    // The bundled page script is in the page: it speaks the handshake.
    EXPECT_NE(page.find("challengeResponse"), std::string::npos);
    // Bootstrap is inlined, so the page works without a network; nothing is fetched from elsewhere.
    EXPECT_NE(page.find("Bootstrap  v5.3.3"), std::string::npos);
    // With no <link> elements and no http sources, no stylesheet or script is loaded from
    // elsewhere.
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("src=\"http"), std::string::npos);
    EXPECT_NE(page.find("<title>Quorrel Display App Configuration</title>"), std::string::npos);
    EXPECT_NE(page.find("content=\"width=device-width,initial-scale=1\""), std::string::npos);

    const char* ids[] = {
        "statusLine",
        "pathBadge",
        "dirtyBadge",
        "versionBadge",
        "fileBtn",
        "fileMenu",
        "addBtn",
        "addMenu",
        "addTypeList",
        "addSdSection",
        "addSdSelect",
        "addScreenOnlySection",
        "addScreenOnlyCheckbox",
        "addCancelBtn",
        "addConfirmBtn",
        "removeBtn",
        "removeConfirmMenu",
        "removeConfirmText",
        "removeCancelBtn",
        "removeConfirmBtn",
        "optPositionTuning",
        "optNoStartupTexts",
        "runtimePortWrap",
        "optPort",
        "udpPortPopover",
        "topology",
        "displayRows",
        "fileDialogBackdrop",
        "fileDialogTitle",
        "fileDialogCloseBtn",
        "fileDialogUpBtn",
        "fileDialogPath",
        "fileEntryList",
        "fileDialogNameSection",
        "fileDialogNameInput",
        "fileDialogCancelBtn",
        "fileDialogConfirmBtn",
        "quitDialogBackdrop",
        "quitCancelBtn",
        "quitDiscardBtn",
        "quitSaveBtn",
        "connectionLostBackdrop",
        "connectionLostCloseBtn",
        "connectionLostReloadBtn",
        "thankYouBackdrop",
        "thankYouReconnectText",
        "thankYouReconnectBtn",
        "keyDialogBackdrop",
        "keyDialogForm",
        "keyDialogError",
        "keyDialogInput",
        "keyDialogRemember",
        "keyDialogConfirmBtn",
    };
    for (const char* id : ids) {
        const std::string attribute = std::string("id=\"") + id + "\"";
        const std::size_t first = page.find(attribute);
        EXPECT_NE(first, std::string::npos) << id;
        // A second search starting one past the first match finds any other element with the same
        // id.
        EXPECT_EQ(page.find(attribute, first + 1), std::string::npos) << id << " occurs twice";
    }
    // Initially hidden parts carry d-none; the texts are the page's own.
    for (const char* hidden : {"dirtyBadge", "fileMenu", "addMenu", "addSdSection", "removeConfirmMenu",
                               "fileDialogBackdrop", "quitDialogBackdrop", "connectionLostBackdrop",
                               "thankYouBackdrop", "udpPortPopover", "keyDialogBackdrop", "keyDialogError"}) {
        // The pattern requires id to come before class within one tag and allows other attributes
        // between them; the word boundaries stop a class such as xd-none or d-nonex from counting.
        const std::regex element(std::string("id=\"") + hidden + "\"[^>]*class=\"[^\"]*\\bd-none\\b");
        EXPECT_TRUE(std::regex_search(page, element)) << hidden;
    }
    for (const char* text :
         {">Connecting...<", ">(unsaved)<", "Delete selected display?", "This action cannot be undone.",
          "You have unsaved changes. Save before quitting?",
          "The connection has been unavailable for 30 seconds. You can reload the page or close it.",
          "Thank you for using the Quorrel Display App Configuration", "Please click below to reconnect",
          "Drag to move &middot; Shift+drag corner to resize"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace vivozezaz

// Layout reader and writer: any bytes that read as a layout must write a file that reads back to the
// same layout, and writing that again must give the same bytes.

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/qda_config.h"
#include "fuzz_check.h"

namespace {

using vivozezaz::ScreenType;
using vivozezaz::VIVOzezaz;
using vivozezaz::WindowSpec;

// What a layout becomes after one save and load: a window without a known screen type is written with
// index 0, and a page that follows the simulator is not written at all.
VIVOzezaz AfterRoundTrip(VIVOzezaz layout) {
    for (WindowSpec& window : layout.windowSpecs()) {
        if (window.screenType() == nullptr) window.setScreenType(ScreenType::ForIndex(0));
        if (window.sdpage() == ScreenType::SdPage::AS_IN_XPLANE) window.setSdPage(std::nullopt);
    }
    return layout;
}

bool SameWindow(const WindowSpec& a, const WindowSpec& b) {
    return a.screenType() == b.screenType() && a.x() == b.x() && a.y() == b.y() && a.width() == b.width() &&
           a.height() == b.height() && a.border() == b.border() && a.sdpage() == b.sdpage() &&
           a.screenOnly() == b.screenOnly() && a.getWindowTitle() == b.getWindowTitle() &&
           a.getWindowHeader() == b.getWindowHeader() && a.getWindowSubheader() == b.getWindowSubheader();
}

bool SameLayout(const VIVOzezaz& a, const VIVOzezaz& b) {
    if (a.positionTuning() != b.positionTuning() || a.noStartupTexts() != b.noStartupTexts() ||
        a.udpPort() != b.udpPort() || a.windowSpecs().size() != b.windowSpecs().size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.windowSpecs().size(); ++i) {
        if (!SameWindow(a.windowSpecs()[i], b.windowSpecs()[i])) return false;
    }
    return true;
}

const unsigned char* Bytes(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Every rejected input would log an error line; the fuzzer only cares about crashes and checks.
    spdlog::set_level(spdlog::level::off);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    VIVOzezaz first;
    if (!first.loadFromXmlData(data, size)) return 0;
    const VIVOzezaz expected = AfterRoundTrip(first);

    const std::string written = first.ToXmlText();
    VIVOzezaz second;
    if (written.empty()) {
        // Nothing to write means nothing was set: the empty file stands for the default layout.
        FUZZ_CHECK(SameLayout(expected, VIVOzezaz()), "an empty file was written for a layout with content");
        return 0;
    }
    FUZZ_CHECK(second.loadFromXmlData(Bytes(written), written.size()), "the written file does not read back");
    FUZZ_CHECK(SameLayout(expected, second), "the written file reads back to a different layout");
    FUZZ_CHECK(second.ToXmlText() == written, "writing the read-back layout gives different bytes");
    return 0;
}

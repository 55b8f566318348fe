/*
 * Converts between the display program's XML layout text and the VIVOzezaz model. Loading runs
 * four steps in order. NormalizeXmlText drops '#' comment lines, and ParseXmlTree parses the text,
 * retrying inside a "<root>" wrapper if the plain parse fails. GetConfigTree unwraps a single
 * outer element, and applyConfigTree fills the model. Both load functions fill a fresh object and
 * move it into *this only on success. Saving turns the model into a tree with BuildConfigTree and
 * prints it with RenderConfigTreeNode, one element per line, indented two spaces per level.
 */
#include "config/qda_config.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>

#include <spdlog/spdlog.h>
#include <boost/property_tree/xml_parser.hpp>

#include "platform/atomic_file.h"

namespace vivozezaz {

namespace pt = boost::property_tree;

namespace {

constexpr const char* kScreen = "screen";
constexpr const char* kNetwork = "network";
constexpr const char* kPort = "port";
constexpr const char* kPositionTuning = "position_tuning";
constexpr const char* kNoStartupTexts = "no_startup_texts";

// The blank set used for trimming integers; vertical tab and form feed are not included.
bool IsFileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The file's one integer rule: optional whitespace, an optional sign, decimal digits, optional
// whitespace, and a value that fits 32 bits. Anything else is treated as if the element were missing.
std::optional<int> ParseFileInteger(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsFileBlank(text[begin])) ++begin;
    while (end > begin && IsFileBlank(text[end - 1])) --end;
    std::size_t pos = begin;
    bool negative = false;
    if (pos < end && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // An empty or all-blank text, or a sign with no digits such as "-", gives no number.
    if (pos == end) return std::nullopt;
    long long magnitude = 0;
    for (; pos < end; ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // The limit is one past INT_MAX so that "-2147483648" can be read. It also keeps magnitude
        // small enough that the next multiply by 10 fits in long long.
        if (magnitude > static_cast<long long>(std::numeric_limits<int>::max()) + 1) return std::nullopt;
    }
    const long long value = negative ? -magnitude : magnitude;
    // Only "+2147483648" or "2147483648" is rejected here; every negative value that got this far
    // fits in int.
    if (value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(value);
}

// The first direct child with this name, or null. Repeated elements: the first one counts.
const pt::ptree* FirstChild(const pt::ptree& node, const std::string& name) {
    for (const auto& [key, child] : node) {
        if (key == name) return &child;
    }
    return nullptr;
}

int ReadInteger(const pt::ptree& node, const std::string& name) {
    const pt::ptree* child = FirstChild(node, name);
    // A missing element reads 0, the same as one with unreadable text.
    if (child == nullptr) return 0;
    return ParseFileInteger(child->data()).value_or(0);
}

WindowSpec ReadScreen(const pt::ptree& screen) {
    const int index = ReadInteger(screen, "index");
    std::optional<ScreenType::SdPage> sdpage;
    // sdpage stays unset when the element is absent or its text is not an integer.
    if (const pt::ptree* page = FirstChild(screen, "sdpage")) {
        if (std::optional<int> value = ParseFileInteger(page->data())) {
            sdpage = ScreenType::ForSdPageIndex(*value);
        }
    }
    // Only the element's presence counts, so "<screenonly>0</screenonly>" still sets the flag.
    const bool screenOnly = FirstChild(screen, "screenonly") != nullptr;
    return WindowSpec(ScreenType::ForIndex(index), ReadInteger(screen, "left"), ReadInteger(screen, "top"),
                      ReadInteger(screen, "width"), ReadInteger(screen, "height"),
                      ReadInteger(screen, "border"), sdpage, screenOnly);
}

pt::ptree BuildConfigTree(const VIVOzezaz& config) {
    pt::ptree tree;
    // Port 0 writes no network element, and reading that file back gives 0 again.
    if (config.udpPort() != 0) {
        pt::ptree network;
        network.add(kPort, std::to_string(config.udpPort()));
        tree.add_child(kNetwork, network);
    }
    if (config.positionTuning()) tree.add_child(kPositionTuning, pt::ptree());
    if (config.noStartupTexts()) tree.add_child(kNoStartupTexts, pt::ptree());
    for (const WindowSpec& spec : config.windowSpecs()) {
        pt::ptree screen;
        // A window with no screen type is saved as index 0.
        const int index = spec.screenType() != nullptr ? spec.screenType()->index() : 0;
        screen.add("index", std::to_string(index));
        screen.add("left", std::to_string(spec.x()));
        screen.add("top", std::to_string(spec.y()));
        screen.add("width", std::to_string(spec.width()));
        screen.add("height", std::to_string(spec.height()));
        screen.add("border", std::to_string(spec.border()));
        // AS_IN_XPLANE is not written, so such a window reloads with no sdpage rather than
        // AS_IN_XPLANE.
        if (spec.sdpage() && *spec.sdpage() != ScreenType::SdPage::AS_IN_XPLANE) {
            screen.add("sdpage", std::to_string(static_cast<int>(*spec.sdpage())));
        }
        // borderless is written for every window; the reader here never looks at it.
        screen.add_child("borderless", pt::ptree());
        if (spec.screenOnly()) screen.add_child("screenonly", pt::ptree());
        tree.add_child(kScreen, screen);
    }
    return tree;
}

// Parses normalised text and applies it; exceptions go to the caller, which logs them.
void LoadFromText(VIVOzezaz& config, const std::string& text) {
    const pt::ptree tree = ParseXmlTree(NormalizeXmlText(text));
    config.applyConfigTree(GetConfigTree(tree));
}

}  // namespace

std::string NormalizeXmlText(const std::string& text) {
    std::string result;
    // The extra byte covers the newline added after a last line that had none.
    result.reserve(text.size() + 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t first = text.find_first_not_of(" \t", start);
        // The check first < end keeps a blank line from being judged by the next line's first
        // character; a '#' later in a line keeps the line.
        const bool comment = first != std::string::npos && first < end && text[first] == '#';
        if (!comment) {
            result.append(text, start, end - start);
            result.push_back('\n');
        }
        // Adding one steps over the newline; after the last line, start passes the size and the
        // loop ends.
        start = end + 1;
    }
    return result;
}

pt::ptree ParseXmlTree(const std::string& text) {
    pt::ptree tree;
    try {
        std::istringstream in(text);
        // With flags 0, element text keeps its surrounding whitespace, which is why
        // ParseFileInteger trims blanks.
        pt::read_xml(in, tree, 0);
        return tree;
    } catch (const pt::xml_parser_error&) {
        // Text between top-level elements is not XML on its own; inside one wrapper it is.
    }
    tree.clear();
    // A parse error here is not caught; it reaches loadFromXmlFile or loadFromXmlData, which log
    // it and return false.
    std::istringstream wrapped("<root>" + text + "</root>");
    pt::read_xml(wrapped, tree, 0);
    return tree;
}

pt::ptree GetConfigTree(const pt::ptree& tree) {
    // A lone element that is not a known option is taken as a wrapper, such as the "<root>" added
    // by ParseXmlTree, and its children are used. A file holding a single "<screen>" is left as it
    // is.
    if (tree.size() == 1) {
        const std::string& name = tree.front().first;
        if (name != kScreen && name != kNetwork && name != kNoStartupTexts && name != kPositionTuning) {
            return tree.front().second;
        }
    }
    return tree;
}

void RenderConfigTreeNode(std::ostringstream& out, const std::string& key, const pt::ptree& node,
                          int indent) {
    const std::string pad(static_cast<std::size_t>(indent), ' ');
    // A node with text and children takes the last branch, so only its text is printed.
    if (!node.empty() && node.data().empty()) {
        out << pad << '<' << key << ">\n";
        for (const auto& [childKey, child] : node) RenderConfigTreeNode(out, childKey, child, indent + 2);
        out << pad << "</" << key << ">\n";
    } else if (node.empty() && node.data().empty()) {
        out << pad << '<' << key << "/>\n";
    } else {
        out << pad << '<' << key << '>' << node.data() << "</" << key << ">\n";
    }
}

void VIVOzezaz::addWindowSpec(const WindowSpec& spec) { windowSpecs_.push_back(spec); }

void VIVOzezaz::removeWindowSpec(std::size_t index) {
    if (index >= windowSpecs_.size()) return;
    windowSpecs_.erase(windowSpecs_.begin() + static_cast<std::ptrdiff_t>(index));
}

bool VIVOzezaz::applyConfigTree(const pt::ptree& tree) {
    // Every field is reset first, so an option missing from the tree returns to its default
    // instead of keeping the old value.
    udpPort_ = 0;
    if (const pt::ptree* network = FirstChild(tree, kNetwork)) udpPort_ = ReadInteger(*network, kPort);
    positionTuning_ = FirstChild(tree, kPositionTuning) != nullptr;
    noStartupTexts_ = FirstChild(tree, kNoStartupTexts) != nullptr;
    windowSpecs_.clear();
    // Screens are read in file order and every screen element counts, whereas each option uses
    // only its first element.
    for (const auto& [key, child] : tree) {
        if (key == kScreen) windowSpecs_.push_back(ReadScreen(child));
    }
    return true;
}

bool VIVOzezaz::loadFromXmlFile(const std::string& path) {
    try {
        std::ifstream in(path);
        if (!in) throw std::runtime_error("Unable to open XML file: " + path);
        // bad() catches a read error; reaching end of file after the last byte is normal and does
        // not count as a failure.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) throw std::runtime_error("Unable to read XML file: " + path);
        // Parsing into a separate object means a thrown error leaves *this as it was.
        VIVOzezaz loaded;
        LoadFromText(loaded, text);
        *this = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Exception occurred while loading config file: {}: {}", path, e.what());
        return false;
    }
}

bool VIVOzezaz::loadFromXmlData(const unsigned char* data, std::size_t size) {
    if (data == nullptr || size == 0) return false;
    try {
        VIVOzezaz loaded;
        LoadFromText(loaded, std::string(reinterpret_cast<const char*>(data), size));
        *this = std::move(loaded);
        return true;
    } catch (const std::exception& e) {
        spdlog::error("Exception occurred while loading config data from template: {}", e.what());
        return false;
    }
}

std::string VIVOzezaz::ToXmlText() const {
    std::ostringstream out;
    // No root element and no XML declaration are written; the top-level elements follow one
    // another, in the rootless form the loader accepts.
    for (const auto& [key, child] : BuildConfigTree(*this)) RenderConfigTreeNode(out, key, child, 0);
    return out.str();
}

bool VIVOzezaz::saveToXmlFile(const std::string& path) const {
    return platform::WriteFileAtomically(path, ToXmlText());
}

}  // namespace vivozezaz

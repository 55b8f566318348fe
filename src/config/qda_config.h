#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "config/window_spec.h"

namespace vivozezaz {

// The layout the display program reads: three global options and the ordered list of display windows.
// Reads and writes the rootless XML file format shared with the display program. A plain value type
// with no lock of its own; the shared instance is guarded by the shared editing state.
class VIVOzezaz {
public:
    bool positionTuning() const { return positionTuning_; }
    void setPositionTuning(bool value) { positionTuning_ = value; }
    bool noStartupTexts() const { return noStartupTexts_; }
    void setNoStartupTexts(bool value) { noStartupTexts_ = value; }
    // 0 means that no port is set.
    int udpPort() const { return udpPort_; }
    void setUdpPort(int port) { udpPort_ = port; }

    std::vector<WindowSpec>& windowSpecs() { return windowSpecs_; }
    const std::vector<WindowSpec>& windowSpecs() const { return windowSpecs_; }

    void addWindowSpec(const WindowSpec& spec);
    // Erases the window at `index`; an index at or past the end does nothing.
    void removeWindowSpec(std::size_t index);

    // Replaces the whole model from a parsed tree; always succeeds.
    bool applyConfigTree(const boost::property_tree::ptree& tree);
    // Read, parse and apply; on failure log the reason, return false and keep the model as it was.
    bool loadFromXmlFile(const std::string& path);
    bool loadFromXmlData(const unsigned char* data, std::size_t size);
    // Writes the model in the fixed file format. The target is replaced atomically: on failure it keeps
    // its old content and the result is false.
    bool saveToXmlFile(const std::string& path) const;

    // The file's bytes for this model, exactly as saveToXmlFile writes them.
    std::string ToXmlText() const;

private:
    bool positionTuning_ = false;
    bool noStartupTexts_ = false;
    int udpPort_ = 0;
    std::vector<WindowSpec> windowSpecs_;
};

// Helpers of the file format, exposed for the tests.
std::string NormalizeXmlText(const std::string& text);
boost::property_tree::ptree ParseXmlTree(const std::string& text);
boost::property_tree::ptree GetConfigTree(const boost::property_tree::ptree& tree);
void RenderConfigTreeNode(std::ostringstream& out, const std::string& key,
                          const boost::property_tree::ptree& node, int indent);

}  // namespace vivozezaz

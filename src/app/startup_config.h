#pragma once

namespace vivozezaz {

class VIVOzezazState;
class QDAController;

// Chooses and loads the layout the editor starts with, holding the state's lock exclusively: in
// controller mode the display program's own "QDA_config.xml", otherwise the most recent file, otherwise
// the first built-in template. True when a layout was loaded.
bool LoadStartupConfig(VIVOzezazState& state, const QDAController& controller);

}  // namespace vivozezaz

// Saves 8-bit pixel data as a PNG file.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vivozezaz::tools {

// `pixels` holds rows from top to bottom with `channels` (3 or 4) samples per pixel.
// Returns false if the file could not be written.
bool WritePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels);

}  // namespace vivozezaz::tools

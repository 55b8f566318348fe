/*
 * Rejects non-positive sizes, channel counts other than 3 or 4, and buffers whose length is not
 * width × height × channels. It then hands the packed rows to stb_image_write's PNG encoder and
 * reports its result.
 */
#include "png_writer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace vivozezaz::tools {

bool WritePng(const std::string& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels) {
    if (width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
    if (pixels.size() != static_cast<std::size_t>(width) * height * channels) return false;
    return stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels) != 0;
}

}  // namespace vivozezaz::tools

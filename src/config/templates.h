#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vivozezaz {

// A layout file built into the program.
struct TemplateMetadata {
    const char* name;
    const char* description;
    const unsigned char* data;
    std::uint64_t size;
};

// The built-in templates in their fixed order; the first is the start-up fallback.
extern const std::array<TemplateMetadata, 2> kTemplateMetadata;

// The template with exactly this name (case-sensitive, no trimming), or null.
const TemplateMetadata* FindTemplate(std::string_view name);

}  // namespace vivozezaz

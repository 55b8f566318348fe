/*
 * Lists the built-in layout templates with their embedded bytes and sizes, and finds one by name.
 */
#include "config/templates.h"

#include "embedded/templates.h"

namespace vivozezaz {

const std::array<TemplateMetadata, 2> kTemplateMetadata = {{
    {"minimal.xml", "Minimal configuration template with just a single window", kTemplateMINIMAL_XML,
     kTemplateMINIMAL_XMLSize},
    {"demo-dual.xml", "Left and right PFD", kTemplateDEMO_DUAL_XML, kTemplateDEMO_DUAL_XMLSize},
}};

const TemplateMetadata* FindTemplate(std::string_view name) {
    for (const TemplateMetadata& record : kTemplateMetadata) {
        // The comparison is exact, so "Minimal.xml" or "minimal.xml " matches nothing.
        if (name == record.name) return &record;
    }
    return nullptr;
}

}  // namespace vivozezaz

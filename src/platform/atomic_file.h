#pragma once

#include <filesystem>
#include <string_view>

namespace vivozezaz::platform {

// Replaces the file at `path` with `bytes` so that readers, a crash or a full disk only ever leave the
// old or the new content: the bytes go to a temporary file in the same folder, are flushed to disk, and
// the temporary file is renamed over the target. A symbolic link is followed and its target replaced.
// An existing target keeps its permission bits; a new one gets the usual ones for new files.
// Returns false, with the target untouched and no temporary file left, when anything fails, including
// a target that exists but may not be written.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vivozezaz::platform

#pragma once
// Replaces a file whole so that a crash or a power cut leaves either the old content or the new, never a
// short file: the bytes go to "<path><tmpSuffix>", which is synced, renamed over `path`, and then the folder
// is synced so the rename itself is on disk.
// - Any thread; two writers of one path must not overlap.
// - On failure the temporary file is removed, `path` is left as it was, and `error` says what failed.
#include <string>
#include <string_view>

namespace eng {

bool ReplaceFileSynced(const std::string& path, std::string_view bytes, std::string_view tmpSuffix,
                       std::string& error);

} // namespace eng

#pragma once
// Log texts that mean a template, asset, bundle, scene or metadata blob a screen or match asked for was not
// there, for the runs over the shipped package.
#include <string>
#include <string_view>
#include <vector>

namespace skarn::test {

inline constexpr const char* kMissingLogTexts[] = {
    "load go is null",      "load param is invalid",  "unknown template",       "no bundle for",
    "can not find bundle",  "not in local file",      "no valid bundle",        "load avatar",
    "no avatar for tank",   "battle loading stalled", "scene build failed",     "unknown component type",
    "cannot build tank",    "bad resource name",      "bad map element params", "car appearance without",
    "asset not found",      "load asset failed",      "fail to load asset",     "refresh metadata failed",
    "Error load chest icon"};

// The first line of the message of each line that names something missing, leaving out `except`.
inline std::vector<std::string> MissingIn(const std::vector<std::string>& lines,
                                          std::string_view except = {}) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        for (const char* m : kMissingLogTexts) {
            if (l.find(m) == std::string::npos || (!except.empty() && except == m)) continue;
            // Skip the kind line; stop at the stack.
            const auto start = l.find('\n') == std::string::npos ? 0 : l.find('\n') + 1;
            out.push_back(l.substr(start, l.find('\n', start) - start));
            break;
        }
    return out;
}

} // namespace skarn::test

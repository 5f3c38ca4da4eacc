#pragma once
// The asset index (asset -> bundle, bundle -> assets) and the bundle dependency map, filled from
// "name:value" text files; every map keeps insertion order.
// - Lines split at every ":" and must give exactly two parts, both non-empty once trimmed; others are
//   skipped silently. Dependency values split at "|"; items empty as written are skipped, the rest trimmed.
// - An asset map file replaces the whole content of every bundle it names. Parse never fails.
// - No lock: filled during map loading, read afterwards (main thread).
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/OrderedMap.h"

namespace orn {

class ResIdxMap {
public:
    std::vector<std::string> Resources() const;
    std::vector<std::string> Bundles() const; // one per asset, repeating
    bool HasRes(std::string_view name) const;
    bool HasBundle(std::string_view bundle) const;
    // "" for an empty or unlisted name.
    const std::string& GetBundle(std::string_view name) const;
    // Null for an empty name or a bundle no asset maps to.
    const std::vector<std::string>* GetAssetsInBundle(std::string_view bundle) const;
    void Parse(std::string_view text);
    void Clear();
    std::size_t size() const { return bundleMap.size(); }

private:
    void RebuildInverse();

    OrderedMap<std::string, std::string> bundleMap;
    OrderedMap<std::string, std::vector<std::string>> invBundleMap;
};

class BundleDepMap {
public:
    // Null for an empty name or a bundle without entry; an entry may be an empty list.
    const std::vector<std::string>* GetDepBundles(std::string_view bundle) const;
    void Parse(std::string_view text);
    void Register(const std::string& bundle, const std::vector<std::string>* deps);
    void Clear() { depMap.clear(); }
    std::size_t size() const { return depMap.size(); }

private:
    OrderedMap<std::string, std::vector<std::string>> depMap;
};

// The line rule shared by both maps: calls fn(name, value) for each well-formed line.
template <typename Fn> void ForEachMapLine(std::string_view text, Fn&& fn);

std::string_view TrimMapPart(std::string_view s);

template <typename Fn> void ForEachMapLine(std::string_view text, Fn&& fn) {
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || line.find(':', colon + 1) != std::string_view::npos) continue;
        std::string_view name = TrimMapPart(line.substr(0, colon));
        std::string_view value = TrimMapPart(line.substr(colon + 1));
        if (name.empty() || value.empty()) continue;
        fn(name, value);
    }
}

} // namespace orn

#pragma once
// The asset index (asset -> bundle, bundle -> assets) and the bundle dependency map, filled from
// "name:value" text files; every map keeps insertion order.
// - Lines split at every ":" and must give exactly two parts, both non-empty once trimmed; others are
//   skipped silently. Dependency values split at "|"; items empty as written are skipped, the rest trimmed.
// - An asset map file replaces the whole content of every bundle it names. Parse never fails.
// - No lock: filled during map loading, read afterwards (main thread).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/containers/OrderedMap.h"

namespace orn {

class ResIdxMap {
public:
    std::vector<std::string> Resources() const;
    std::vector<std::string> Bundles() const; // one per asset, repeating
    bool HasRes(std::string_view name) const;
    bool HasBundle(std::string_view bundle) const;
    // "" for an empty or unlisted name.
    const std::string& GetBundle(std::string_view name) const;
    // Null for an empty name or a bundle no asset maps to. Listed in map order on first ask; the pointer stays
    // valid until the next Parse or Clear.
    const std::vector<std::string>* GetAssetsInBundle(std::string_view bundle) const;
    void Parse(std::string_view text);
    void Clear();
    std::size_t size() const { return entries_.size(); }

private:
    // Maps are large (tens of thousands of lines) and parsed at start-up, so an entry is two integers: its
    // name runs in names_ from its offset to the next entry's, its bundle is a position in bundles_. Bundles
    // count their assets as lines arrive; the per-bundle chains are only built when a bundle's assets are
    // first asked for.
    struct Entry {
        std::uint32_t name;
        std::uint32_t bundle;
    };
    struct BundleRec {
        std::uint32_t count = 0;
        mutable std::uint32_t first = 0;
        mutable std::uint32_t last = 0;
        mutable bool listed = false;
        mutable std::vector<std::string> assets;
    };
    static constexpr std::uint32_t kNone = ~0u;

    void ParseInto(std::string_view text);
    void MergeFrom(const ResIdxMap& file);
    std::string_view NameOf(std::uint32_t pos) const;
    std::uint32_t Find(std::string_view name) const;
    // The position of name, or kNone with `slot` at the free slot where it would go (slots_ not empty).
    std::uint32_t Probe(std::string_view name, std::size_t hash, std::size_t& slot) const;
    // The position of name, appending it (name copied, bundle counted) when new; kNone when the map is full.
    std::uint32_t FindOrAdd(std::string_view name, std::size_t hash, std::uint32_t bundle, bool& added);
    std::size_t Home(std::size_t hash) const; // the slot a hash starts probing at
    void SetBundle(std::uint32_t pos, std::uint32_t bundle);
    void ReserveNames(std::size_t bytes);
    void Rehash(std::size_t slots);
    std::uint32_t BundleId(std::string_view name);
    void Link() const;

    std::unique_ptr<char[]> names_; // asset names back to back, in entry order
    std::size_t namesSize_ = 0;
    std::size_t namesCap_ = 0;
    std::vector<Entry> entries_;    // map order
    std::vector<std::uint32_t> slots_; // open addressing: 0 free, else hash tag << 24 | (position + 1)
    unsigned shift_ = 64;
    OrderedMap<std::string, BundleRec> bundles_;
    mutable std::vector<std::uint32_t> next_; // per position: the next asset of its bundle, once linked
    mutable bool linked_ = false;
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

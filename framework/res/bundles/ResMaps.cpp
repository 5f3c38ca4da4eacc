/*
 * Parses name-to-value text into two lookup tables: which bundle holds an asset, and which bundles
 * a bundle depends on. Asset names sit back to back in one buffer, entries_ keeps their order, and
 * slots_ is a hash index over the entry positions. FindOrAdd is the one way in for new names and
 * keeps buffer, entries, index and bundle counts in step; SetBundle moves an asset between
 * bundles. Parsing into a filled asset map builds a second map and merges the two, while
 * per-bundle asset lists are built later, on first ask.
 */
#include "framework/res/bundles/ResMaps.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "framework/core/log/Logger.h"

namespace orn {

namespace {

const std::string kEmpty;

// Lines are split at the newline only, so the carriage return of a CRLF file has to be trimmed as
// a blank here.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// A slot holds an entry position in its low 24 bits and 8 bits of the hash above, so most probes that miss
// never touch the entry.
constexpr std::uint32_t kPosBits = 24;
constexpr std::uint32_t kPosMask = (1u << kPosBits) - 1;
// Slots store position + 1 because 0 means free, so the highest position plus one must still fit
// in 24 bits.
constexpr std::size_t kMaxEntries = kPosMask - 1;

std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
    h ^= v * 0x9FB21C651E98DF25ull;
    return ((h << 29) | (h >> 35)) * 0xC2B2AE3D27D4EB4Full;
}

// Inline and word at a time: hashing is a large part of parsing a map of short names.
std::size_t HashName(std::string_view s) {
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = 0x27D4EB2F165667C5ull ^ n;
    if (n >= 8) {
        // For 20 bytes the loop reads the words at 0 and 8 and leaves n at 4; the last read then
        // starts at 16 + 4 - 8 = 12.
        for (; n > 8; n -= 8, p += 8)
            h = Mix(h, Load8(p));
        h = Mix(h, Load8(p + n - 8)); // the last word, overlapping the one before
    } else {
        // Short names are padded with zero bytes; the length mixed into the seed keeps a name
        // apart from the same name with trailing zero bytes.
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        h = Mix(h, v);
    }
    // A multiply carries only upwards, so the high bits are folded down; TagOf uses the lowest
    // eight.
    h ^= h >> 32;
    h *= 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
}

// Names are mostly 8 to 16 bytes: two overlapping word moves instead of a call.
void CopyName(char* dst, std::string_view name) {
    const std::size_t n = name.size();
    // For 11 bytes the two words cover 0 to 7 and 3 to 10. Below 8 bytes Load8 would read outside
    // the name.
    if (n >= 8 && n <= 16) {
        const std::uint64_t a = Load8(name.data());
        const std::uint64_t b = Load8(name.data() + n - 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + n - 8, &b, 8);
    } else {
        std::memcpy(dst, name.data(), n);
    }
}

bool SameName(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n >= 8 && n <= 16)
        return Load8(a.data()) == Load8(b.data()) && Load8(a.data() + n - 8) == Load8(b.data() + n - 8);
    return a == b;
}

std::uint32_t TagOf(std::size_t h) {
    return static_cast<std::uint32_t>(h & 0xFF) << kPosBits;
}

// At most half the slots are used, so probes stay short; a power of two, at least 16.
std::size_t SlotsFor(std::size_t n) {
    std::size_t cap = 16;
    while (cap < 2 * n)
        cap *= 2;
    return cap;
}

} // namespace

std::string_view TrimMapPart(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> ResIdxMap::Resources() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (std::uint32_t pos = 0; pos < entries_.size(); ++pos)
        out.emplace_back(NameOf(pos));
    return out;
}

std::vector<std::string> ResIdxMap::Bundles() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(bundles_.at_index(e.bundle).first);
    return out;
}

bool ResIdxMap::HasRes(std::string_view name) const {
    return !name.empty() && Find(name) != kNone;
}

// A bundle whose assets have all moved elsewhere keeps its record with count 0 and is reported as
// absent.
bool ResIdxMap::HasBundle(std::string_view bundle) const {
    if (bundle.empty()) return false;
    const BundleRec* rec = bundles_.try_get(bundle);
    return rec != nullptr && rec->count != 0;
}

const std::string& ResIdxMap::GetBundle(std::string_view name) const {
    if (name.empty()) return kEmpty;
    const std::uint32_t pos = Find(name);
    return pos != kNone ? bundles_.at_index(entries_[pos].bundle).first : kEmpty;
}

const std::vector<std::string>* ResIdxMap::GetAssetsInBundle(std::string_view bundle) const {
    if (bundle.empty()) return nullptr;
    const BundleRec* rec = bundles_.try_get(bundle);
    if (rec == nullptr || rec->count == 0) return nullptr;
    // The first ask walks the chain from rec->first for exactly count steps and keeps the list in
    // the record. This writes mutable fields although the method is const, so it is not a plain
    // read.
    if (!rec->listed) {
        if (!linked_) Link();
        rec->assets.reserve(rec->count);
        std::uint32_t pos = rec->first;
        for (std::uint32_t i = 0; i < rec->count; ++i, pos = next_[pos])
            rec->assets.emplace_back(NameOf(pos));
        rec->listed = true;
    }
    return &rec->assets;
}

// Names have no terminator: with ab and cde the offsets are 0 and 2, and the last name ends at
// namesSize_, 5. The view dies when ReserveNames moves the buffer.
std::string_view ResIdxMap::NameOf(std::uint32_t pos) const {
    const std::size_t end = pos + 1 < entries_.size() ? entries_[pos + 1].name : namesSize_;
    return {names_.get() + entries_[pos].name, end - entries_[pos].name};
}

// Takes the top bits of the product: with 16 slots shift_ is 60, which gives 0 to 15. Rehash must
// have set shift_ first, since a shift by 64 is undefined.
inline std::size_t ResIdxMap::Home(std::size_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_);
}

// The loop ends because FindOrAdd keeps at least half the slots free. A tag match is only a hint,
// so the name itself is still compared.
inline std::uint32_t ResIdxMap::Probe(std::string_view name, std::size_t h, std::size_t& slot) const {
    const std::uint32_t tag = TagOf(h);
    const std::size_t mask = slots_.size() - 1;
    for (slot = Home(h);; slot = (slot + 1) & mask) {
        const std::uint32_t s = slots_[slot];
        if (s == 0) return kNone;
        if ((s & ~kPosMask) == tag && NameOf((s & kPosMask) - 1) == name) return (s & kPosMask) - 1;
    }
}

std::uint32_t ResIdxMap::Find(std::string_view name) const {
    if (slots_.empty()) return kNone;
    std::size_t slot = 0;
    return Probe(name, HashName(name), slot);
}

inline std::uint32_t ResIdxMap::FindOrAdd(std::string_view name, std::size_t h, std::uint32_t bundle,
                                          bool& added) {
    added = false;
    // Growing comes before Probe, because the free slot it finds is used below and a rehash would
    // make it stale.
    if (2 * (entries_.size() + 1) > slots_.size()) Rehash(SlotsFor(entries_.size() + 1));
    std::size_t i = 0;
    if (const std::uint32_t pos = Probe(name, h, i); pos != kNone) return pos;
    // Name offsets are 32 bits wide, so the buffer has a limit as well as the entry count. Known
    // names are still found in a full map, as Probe ran first.
    if (entries_.size() >= kMaxEntries || namesSize_ + name.size() > std::numeric_limits<std::uint32_t>::max()) return kNone;
    if (name.size() > namesCap_ - namesSize_) ReserveNames(std::max(namesSize_ + name.size(), 2 * namesCap_));
    CopyName(names_.get() + namesSize_, name);
    entries_.push_back({static_cast<std::uint32_t>(namesSize_), bundle});
    namesSize_ += name.size();
    slots_[i] = TagOf(h) | static_cast<std::uint32_t>(entries_.size());
    ++bundles_.at_index(bundle).second.count;
    linked_ = false;
    added = true;
    return static_cast<std::uint32_t>(entries_.size() - 1);
}

// Keeps the counts equal to the number of entries per bundle and marks the chains as outdated; the
// asset's position does not change.
void ResIdxMap::SetBundle(std::uint32_t pos, std::uint32_t bundle) {
    std::uint32_t& b = entries_[pos].bundle;
    if (b == bundle) return;
    --bundles_.at_index(b).second.count;
    ++bundles_.at_index(bundle).second.count;
    b = bundle;
    linked_ = false;
}

// Only the first namesSize_ bytes hold names; the rest of the new buffer is left uninitialised.
void ResIdxMap::ReserveNames(std::size_t bytes) {
    if (bytes <= namesCap_) return;
    auto grown = std::make_unique_for_overwrite<char[]>(bytes);
    if (namesSize_ != 0) std::memcpy(grown.get(), names_.get(), namesSize_);
    names_ = std::move(grown);
    namesCap_ = bytes;
}

// Rebuilds the index from the entries. Their names are already unique, so each one takes the first
// free slot without comparing.
void ResIdxMap::Rehash(std::size_t slots) {
    slots_.assign(slots, 0u);
    shift_ = 64;
    for (std::size_t c = slots; c > 1; c >>= 1)
        --shift_;
    const std::size_t mask = slots - 1;
    for (std::uint32_t pos = 0; pos < entries_.size(); ++pos) {
        const std::size_t h = HashName(NameOf(pos));
        std::size_t i = Home(h);
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = TagOf(h) | (pos + 1);
    }
}

// The id is the bundle's position in insertion order. Entries store it, so bundles_ must never
// lose or reorder a record while they exist.
std::uint32_t ResIdxMap::BundleId(std::string_view name) {
    return static_cast<std::uint32_t>(bundles_.try_emplace(name).first - bundles_.begin());
}

// Threads the entries of each bundle into a chain in map order. For bundles A, B, A, A gets first
// 0, next_[0] = 2 and last 2.
void ResIdxMap::Link() const {
    for (const auto& [name, rec] : bundles_) {
        rec.first = kNone;
        rec.listed = false;
        rec.assets.clear();
    }
    next_.assign(entries_.size(), kNone);
    for (std::uint32_t pos = 0; pos < entries_.size(); ++pos) {
        const BundleRec& rec = bundles_.at_index(entries_[pos].bundle).second;
        if (rec.first == kNone) {
            rec.first = pos;
        } else {
            next_[rec.last] = pos;
        }
        rec.last = pos;
    }
    linked_ = true;
}

void ResIdxMap::Parse(std::string_view text) {
    if (text.empty()) return;
    if (entries_.empty()) {
        ParseInto(text);
    } else {
        // The text is parsed on its own first, so duplicates inside it are settled before the
        // merge. If it has no usable line the map stays as it is.
        ResIdxMap file;
        file.ParseInto(text);
        if (!file.entries_.empty()) MergeFrom(file);
    }
}

// Fills an empty map: later lines of one name win in place.
void ResIdxMap::ParseInto(std::string_view text) {
    // Guesses from the size rather than a counting pass over a large text. Entries and names get room for
    // short lines (reserved pages cost nothing until written); the index starts for typical ones and grows.
    entries_.reserve(text.size() / 16 + 1);
    // The names together are never longer than the text, so the buffer does not move during this
    // parse.
    ReserveNames(text.size());
    Rehash(SlotsFor(text.size() / 32 + 1));
    std::string_view lastBundle;
    std::uint32_t lastId = 0;
    bool full = false;
    // Lines are inserted a few behind the scan: the slot a name hashes to is prefetched when its line is read,
    // so the table's cache misses overlap the scanning of the next lines instead of stalling it. Inserts keep
    // the line order, so duplicates and logs come out as without the delay.
    struct Pending {
        std::string_view asset;
        std::size_t hash;
        std::uint32_t bundle;
    };
    constexpr std::size_t kAhead = 8;
    Pending ahead[kAhead];
    std::size_t pending = 0;
    std::size_t head = 0;
    // A repeated name keeps its first position and takes the later bundle: after a:x, b:x, a:y, a
    // is still at 0 but belongs to y, and x and y count one asset each.
    auto insert = [&](const Pending& p) {
        bool added = false;
        const std::uint32_t pos = FindOrAdd(p.asset, p.hash, p.bundle, added);
        if (added) return;
        if (pos == kNone) {
            full = true;
            return;
        }
        Logger::LogError("duplicate key:{0}", p.asset);
        SetBundle(pos, p.bundle);
    };
    ForEachMapLine(text, [&](std::string_view asset, std::string_view bundle) {
        // Neighbouring lines often name the same bundle, and this comparison saves them the map
        // lookup.
        if (lastBundle.empty() || !SameName(bundle, lastBundle)) {
            lastId = BundleId(bundle);
            lastBundle = bundle;
        }
        const std::size_t h = HashName(asset);
        __builtin_prefetch(&slots_[Home(h)]);
        if (pending < kAhead) {
            ahead[pending++] = {asset, h, lastId};
            return;
        }
        insert(ahead[head]);
        ahead[head] = {asset, h, lastId};
        head = (head + 1) % kAhead;
    });
    for (std::size_t k = 0; k < pending; ++k)
        insert(ahead[(head + k) % kAhead]);
    if (full) Logger::LogError("asset index is full: lines after {0} assets are skipped", entries_.size());
}

// A file replaces the whole content of each bundle it names (every bundle of its lines, also of lines a later
// duplicate overrode); an asset it moves from a bundle it does not name keeps its place, with a warning.
void ResIdxMap::MergeFrom(const ResIdxMap& file) {
    // Example: the map holds a:x, b:y and the file holds c:x, b:z. The file names x, so a is
    // dropped; b is copied to position 0, c is added at 1, and b then moves from y to z with a
    // warning.
    ResIdxMap merged;
    merged.entries_.reserve(entries_.size() + file.entries_.size());
    merged.ReserveNames(namesSize_ + file.namesSize_);
    merged.Rehash(SlotsFor(entries_.size() + file.entries_.size()));
    bool added = false;
    for (std::uint32_t pos = 0; pos < entries_.size(); ++pos) {
        const std::string& bundle = bundles_.at_index(entries_[pos].bundle).first;
        if (!file.bundles_.contains(bundle)) merged.FindOrAdd(NameOf(pos), HashName(NameOf(pos)), merged.BundleId(bundle), added);
    }
    for (std::uint32_t pos = 0; pos < file.entries_.size(); ++pos) {
        const std::string& bundle = file.bundles_.at_index(file.entries_[pos].bundle).first;
        const std::uint32_t id = merged.BundleId(bundle);
        const std::string_view name = file.NameOf(pos);
        const std::uint32_t at = merged.FindOrAdd(name, HashName(name), id, added);
        if (added) continue;
        if (at == kNone) {
            Logger::LogError("asset index is full: lines after {0} assets are skipped", merged.entries_.size());
            break;
        }
        Logger::LogWarning("asset index conflict: {0}, {1}, {2}", name,
                           merged.bundles_.at_index(merged.entries_[at].bundle).first, bundle);
        merged.SetBundle(at, id);
    }
    *this = std::move(merged);
}

// Assigning a fresh map also empties slots_, so Find answers kNone without probing.
void ResIdxMap::Clear() {
    *this = ResIdxMap();
}

const std::vector<std::string>* BundleDepMap::GetDepBundles(std::string_view bundle) const {
    if (bundle.empty()) return nullptr;
    return depMap.try_get(bundle);
}

// The value a| b||c gives a, b, c, and a lone | gives an entry with an empty list. A later line
// for the same bundle replaces the whole list.
void BundleDepMap::Parse(std::string_view text) {
    if (text.empty()) return;
    ForEachMapLine(text, [&](std::string_view bundle, std::string_view value) {
        std::vector<std::string> deps;
        std::size_t pos = 0;
        while (pos <= value.size()) {
            std::size_t end = value.find('|', pos);
            if (end == std::string_view::npos) end = value.size();
            std::string_view item = value.substr(pos, end - pos);
            pos = end + 1;
            if (item.empty()) continue;
            item = TrimMapPart(item);
            if (!item.empty()) deps.emplace_back(item);
        }
        if (std::vector<std::string>* old = depMap.try_get(bundle)) {
            Logger::LogWarning("duplicate bundle dep: {0}", bundle);
            *old = std::move(deps);
        } else {
            depMap.try_emplace(std::string(bundle), std::move(deps));
        }
    });
}

// Unlike Parse, the entry already present wins here, and an empty list is not recorded.
void BundleDepMap::Register(const std::string& bundle, const std::vector<std::string>* deps) {
    if (bundle.empty() || deps == nullptr || deps->empty()) return;
    if (depMap.contains(bundle)) {
        Logger::LogWarning("duplicate: {0}", bundle);
        return;
    }
    depMap.try_emplace(bundle, *deps);
}

} // namespace orn

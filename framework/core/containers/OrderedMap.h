#pragma once
// Insertion-ordered map: a vector of entries for iteration plus a flat open-addressing index for lookup.
// The index holds entry positions and the entries' hashes sit beside them, so an insert copies the key once
// and allocates no node; growing re-places positions without hashing keys again.
// - Iteration runs in insertion order. Assigning to an existing key keeps its place; erasing and inserting
//   the key again puts it at the end.
// - Lookup, insert and contains are O(1) on average and never scan; erase is O(n) (it keeps the order).
// - Entries are `std::pair<K, V>`: never change `first` through an iterator.
// - Inserting or erasing invalidates iterators, pointers and references to entries.
// - String keys accept std::string_view and C strings for lookup without building a std::string.
// - Not thread-safe; the owner serialises access.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace orn {

namespace detail {

template <typename K> struct OrderedMapHash : std::hash<K> {};

template <> struct OrderedMapHash<std::string> {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename K> struct OrderedMapEq : std::equal_to<K> {};

template <> struct OrderedMapEq<std::string> : std::equal_to<> {};

} // namespace detail

template <typename K, typename V, typename Hash = detail::OrderedMapHash<K>,
          typename Eq = detail::OrderedMapEq<K>>
class OrderedMap {
public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using size_type = std::size_t;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& e : init)
            insert_or_assign(e.first, e.second);
    }

    iterator begin() { return entries.begin(); }
    iterator end() { return entries.end(); }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    const_iterator cbegin() const { return entries.cbegin(); }
    const_iterator cend() const { return entries.cend(); }

    size_type size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }
    void reserve(size_type n) {
        entries.reserve(n);
        hashes.reserve(n);
        if (SlotsFor(n) > slots.size()) Rehash(SlotsFor(n));
    }
    void clear() {
        entries.clear();
        hashes.clear();
        std::fill(slots.begin(), slots.end(), 0u);
    }

    // The entry at position i in insertion order (i < size()).
    value_type& at_index(size_type i) { return entries[i]; }
    const value_type& at_index(size_type i) const { return entries[i]; }
    value_type& front() { return entries.front(); }
    value_type& back() { return entries.back(); }

    template <typename Q> iterator find(const Q& key) {
        const auto pos = Locate(key);
        return pos == npos ? entries.end() : entries.begin() + static_cast<std::ptrdiff_t>(pos);
    }
    template <typename Q> const_iterator find(const Q& key) const {
        const auto pos = Locate(key);
        return pos == npos ? entries.end() : entries.begin() + static_cast<std::ptrdiff_t>(pos);
    }
    iterator find(const K& key) { return find<K>(key); }
    const_iterator find(const K& key) const { return find<K>(key); }

    template <typename Q> bool contains(const Q& key) const { return Locate(key) != npos; }
    bool contains(const K& key) const { return Locate(key) != npos; }
    template <typename Q> size_type count(const Q& key) const { return contains(key) ? 1 : 0; }

    // The value of key, or nullptr.
    template <typename Q> V* try_get(const Q& key) {
        const auto pos = Locate(key);
        return pos == npos ? nullptr : &entries[pos].second;
    }
    template <typename Q> const V* try_get(const Q& key) const {
        const auto pos = Locate(key);
        return pos == npos ? nullptr : &entries[pos].second;
    }
    V* try_get(const K& key) { return try_get<K>(key); }
    const V* try_get(const K& key) const { return try_get<K>(key); }

    // Throws std::out_of_range when absent.
    V& at(const K& key) { return at_impl(key); }
    const V& at(const K& key) const { return const_cast<OrderedMap*>(this)->at_impl(key); }

    // Appends a default value when the key is new.
    V& operator[](const K& key) { return try_emplace(key).first->second; }
    V& operator[](K&& key) { return try_emplace(std::move(key)).first->second; }

    // Appends (key, V(args...)) unless the key exists; the bool tells whether it was added.
    template <typename KK, typename... Args> std::pair<iterator, bool> try_emplace(KK&& key, Args&&... args) {
        const std::size_t h = hasher(key);
        std::size_t slot = 0;
        const auto pos = Probe(key, h, slot);
        if (pos != npos) return {entries.begin() + static_cast<std::ptrdiff_t>(pos), false};
        if (2 * (entries.size() + 1) > slots.size()) { // over half full: SlotsFor without its loop
            Rehash(SlotsFor(entries.size() + 1));
            Probe(key, h, slot);
        }
        entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<KK>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        try {
            hashes.push_back(h);
        } catch (...) {
            entries.pop_back();
            throw;
        }
        slots[slot] = static_cast<std::uint32_t>(entries.size());
        return {entries.end() - 1, true};
    }
    template <typename KK, typename VV> std::pair<iterator, bool> emplace(KK&& key, VV&& value) {
        return try_emplace(std::forward<KK>(key), std::forward<VV>(value));
    }
    std::pair<iterator, bool> insert(const value_type& e) { return try_emplace(e.first, e.second); }
    std::pair<iterator, bool> insert(value_type&& e) {
        return try_emplace(std::move(e.first), std::move(e.second));
    }

    // Replaces the value in place when the key exists, else appends.
    template <typename KK, typename VV> std::pair<iterator, bool> insert_or_assign(KK&& key, VV&& value) {
        auto r = try_emplace(std::forward<KK>(key), std::forward<VV>(value));
        if (!r.second) r.first->second = std::forward<VV>(value);
        return r;
    }

    // Removes the key, keeping the order of the others; returns the number removed (0 or 1).
    template <typename Q>
    requires(!std::is_convertible_v<const Q&, const_iterator>) size_type erase(const Q& key) {
        const auto pos = Locate(key);
        if (pos == npos) return 0;
        erase_at(pos);
        return 1;
    }
    size_type erase(const K& key) { return erase<K>(key); }
    // Returns the iterator after the removed entry.
    iterator erase(const_iterator pos) {
        const auto i = static_cast<size_type>(pos - entries.cbegin());
        erase_at(i);
        return entries.begin() + static_cast<std::ptrdiff_t>(i);
    }

    // Position of key in insertion order, or -1.
    template <typename Q> std::ptrdiff_t index_of(const Q& key) const {
        const auto pos = Locate(key);
        return pos == npos ? -1 : static_cast<std::ptrdiff_t>(pos);
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries == b.entries; }

private:
    static constexpr size_type npos = static_cast<size_type>(-1);

    // At most half the slots are used, so probes stay short; a power of two, at least 8.
    static size_type SlotsFor(size_type n) {
        size_type cap = 8;
        while (cap < 2 * n)
            cap *= 2;
        return cap;
    }

    // Fibonacci hashing spreads identity-like hashes (small integers) over the table.
    size_type Home(std::size_t h) const {
        return static_cast<size_type>((static_cast<std::uint64_t>(h) * 0x9E3779B97F4A7C15ull) >> shift);
    }

    // The entry position of key, or npos; `slot` gets the slot holding it, or the free slot that would.
    template <typename Q> size_type Probe(const Q& key, std::size_t h, size_type& slot) const {
        if (slots.empty()) return npos;
        const size_type mask = slots.size() - 1;
        for (size_type i = Home(h);; i = (i + 1) & mask) {
            const std::uint32_t s = slots[i];
            if (s == 0) {
                slot = i;
                return npos;
            }
            const size_type pos = s - 1;
            if (hashes[pos] == h && equal(entries[pos].first, key)) {
                slot = i;
                return pos;
            }
        }
    }

    template <typename Q> size_type Locate(const Q& key) const {
        size_type slot = 0;
        return slots.empty() ? npos : Probe(key, hasher(key), slot);
    }

    void Rehash(size_type cap) {
        slots.assign(cap, 0u);
        shift = 64;
        for (size_type c = cap; c > 1; c >>= 1)
            --shift;
        const size_type mask = cap - 1;
        for (size_type pos = 0; pos < entries.size(); ++pos) {
            size_type i = Home(hashes[pos]);
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = static_cast<std::uint32_t>(pos + 1);
        }
    }

    V& at_impl(const K& key) {
        const auto pos = Locate(key);
        if (pos == npos) throw std::out_of_range("OrderedMap::at: no such key");
        return entries[pos].second;
    }

    // O(n) like the order-keeping erase itself: the positions after i all move down by one.
    void erase_at(size_type i) {
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        hashes.erase(hashes.begin() + static_cast<std::ptrdiff_t>(i));
        Rehash(slots.size());
    }

    std::vector<value_type> entries;
    std::vector<std::size_t> hashes;  // hashes[i] is the hash of entries[i].first
    std::vector<std::uint32_t> slots; // 0 free, else entry position + 1
    unsigned shift = 64;
    [[no_unique_address]] Hash hasher;
    [[no_unique_address]] Eq equal;
};

} // namespace orn

#pragma once
// Insertion-ordered map: a vector of entries for iteration plus a hash index for lookup.
// - Iteration runs in insertion order. Assigning to an existing key keeps its place; erasing and inserting
//   the key again puts it at the end.
// - Lookup, insert and contains are O(1) on average and never scan; erase is O(n) (it keeps the order).
// - Entries are `std::pair<K, V>`: never change `first` through an iterator.
// - Inserting or erasing invalidates iterators, pointers and references to entries.
// - String keys accept std::string_view and C strings for lookup without building a std::string.
// - Not thread-safe; the owner serialises access.
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orn {

namespace detail {

template <typename K> struct OrderedMapHash : std::hash<K> {};

// Not noexcept on purpose: a noexcept hasher makes the standard map drop its cached hash codes and re-hash
// every string key it walks in a bucket.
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
        index.reserve(n);
    }
    void clear() {
        entries.clear();
        index.clear();
    }

    // The entry at position i in insertion order (i < size()).
    value_type& at_index(size_type i) { return entries[i]; }
    const value_type& at_index(size_type i) const { return entries[i]; }
    value_type& front() { return entries.front(); }
    value_type& back() { return entries.back(); }

    template <typename Q> iterator find(const Q& key) {
        auto it = index.find(key);
        return it == index.end() ? entries.end() : entries.begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    template <typename Q> const_iterator find(const Q& key) const {
        auto it = index.find(key);
        return it == index.end() ? entries.end() : entries.begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    iterator find(const K& key) { return find<K>(key); }
    const_iterator find(const K& key) const { return find<K>(key); }

    template <typename Q> bool contains(const Q& key) const { return index.find(key) != index.end(); }
    bool contains(const K& key) const { return index.find(key) != index.end(); }
    template <typename Q> size_type count(const Q& key) const { return contains(key) ? 1 : 0; }

    // The value of key, or nullptr.
    template <typename Q> V* try_get(const Q& key) {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
    }
    template <typename Q> const V* try_get(const Q& key) const {
        auto it = index.find(key);
        return it == index.end() ? nullptr : &entries[it->second].second;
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
        auto it = index.find(key);
        if (it != index.end()) return {entries.begin() + static_cast<std::ptrdiff_t>(it->second), false};
        entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<KK>(key)),
                             std::forward_as_tuple(std::forward<Args>(args)...));
        try {
            index.emplace(entries.back().first, entries.size() - 1);
        } catch (...) {
            entries.pop_back();
            throw;
        }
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
        auto it = index.find(key);
        if (it == index.end()) return 0;
        erase_at(it->second);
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
        auto it = index.find(key);
        return it == index.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }

    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.entries == b.entries; }

private:
    V& at_impl(const K& key) {
        auto it = index.find(key);
        if (it == index.end()) throw std::out_of_range("OrderedMap::at: no such key");
        return entries[it->second].second;
    }

    void erase_at(size_type i) {
        index.erase(entries[i].first);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        for (size_type k = i; k < entries.size(); ++k)
            index.find(entries[k].first)->second = k;
    }

    std::vector<value_type> entries;
    std::unordered_map<K, size_type, Hash, Eq> index;
};

} // namespace orn

#pragma once
// One registry of the game manager: modules keyed by ID, in registration order, owned here.
// Internal to GameMgr; main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace orn {

template <typename T>
class ModuleRegistry {
public:
    T* Find(std::string_view id) const {
        auto it = index_.find(id); // no key copy: looked up every frame by long names
        return it == index_.end() ? nullptr : it->second;
    }
    // The first module that is a U, in registration order. Looked up every frame: the answer (none
    // included) is kept per type until the registry changes, so only the first lookup casts. Keyed by the
    // type_info's address, not its name's hash: a second type_info of one type (another shared object) is
    // only a second entry with the same answer.
    template <typename U>
    U* FindType() const {
        const auto [it, added] = types_.try_emplace(&typeid(U), nullptr);
        if (added) {
            for (const auto& m : items_) {
                if (auto* u = dynamic_cast<U*>(m.get())) {
                    it->second = u;
                    break;
                }
            }
        }
        return static_cast<U*>(it->second);
    }
    void Insert(std::string id, std::unique_ptr<T> m) {
        index_.emplace(std::move(id), m.get());
        items_.push_back(std::move(m));
        Changed();
    }
    // Bumped by every change: a holder of a looked-up module looks again when it moved.
    std::uint64_t Version() const { return version_; }
    // Unregisters `m` and hands its ownership back.
    std::unique_ptr<T> Take(T* m) {
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            if (it->get() == m) {
                std::unique_ptr<T> out = std::move(*it);
                items_.erase(it);
                Changed();
                for (auto i = index_.begin(); i != index_.end(); ++i) {
                    if (i->second == m) {
                        index_.erase(i);
                        break;
                    }
                }
                return out;
            }
        }
        return nullptr;
    }
    std::vector<std::unique_ptr<T>> TakeAll() {
        index_.clear();
        std::vector<std::unique_ptr<T>> out = std::move(items_);
        items_.clear();
        Changed();
        return out;
    }
    const std::vector<std::unique_ptr<T>>& Items() const { return items_; }
    bool Empty() const { return items_.empty(); }

private:
    void Changed() {
        types_.clear();
        ++version_;
    }

    std::vector<std::unique_ptr<T>> items_;
    // FindType's answers by the type asked for, each the U* as void*.
    mutable std::unordered_map<const std::type_info*, void*> types_;
    std::uint64_t version_ = 0;
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, T*, IdHash, std::equal_to<>> index_;
};

} // namespace orn

#pragma once
// Listener types of bundle, asset and scene requests (typed callables with a weak target).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/res/files/LoadListener.h"

namespace orn {

class AssetRef;

// (bundle name, error number)
using BundleLoadListener = LoadListener<const std::string&, int>;
// A listener with an identity shared by its copies, so a registry can refuse the same listener twice.
template <typename... Args> class IdentifiedListener : public LoadListener<Args...> {
public:
    using Base = LoadListener<Args...>;
    IdentifiedListener() = default;
    template <typename F>
    IdentifiedListener(const eng::Tracked* target, F&& method)
        : Base(target, std::forward<F>(method)), id_(NextId()) {}
    IdentifiedListener(Base base) : Base(std::move(base)), id_(NextId()) {}
    bool SameAs(const IdentifiedListener& o) const { return id_ != 0 && id_ == o.id_; }

private:
    static std::uint64_t NextId() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t id_ = 0;
};

// (scene name, error number)
using SceneLoadListener = IdentifiedListener<const std::string&, int>;
// (asset name, handle or null, error number)
using AssetLoadListener = LoadListener<const std::string&, const std::shared_ptr<AssetRef>&, int>;

} // namespace orn

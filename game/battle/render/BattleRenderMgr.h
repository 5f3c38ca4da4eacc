#pragma once
// The battle's render manager: owns the battle's material collection (MaterialMgr), where controls that
// batch by material keep one shared variant per key instead of a copy per renderer.
// - Main thread only; the battle stage owns it. Ready at once; Destroy empties the collection.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/containers/OrderedMap.h"

namespace eng {
class Material;
}

namespace skarn {

class MaterialMgr {
public:
    using Factory = std::function<std::shared_ptr<eng::Material>()>;
    std::shared_ptr<eng::Material> Find(std::string_view key) const;
    // The material under `key`, made by `make` the first time (a null result is not kept).
    std::shared_ptr<eng::Material> GetOrAdd(const std::string& key, const Factory& make);
    void Add(const std::string& key, std::shared_ptr<eng::Material> m);
    std::size_t Count() const { return mats_.size(); }
    void Clear() { mats_.clear(); }

private:
    orn::OrderedMap<std::string, std::shared_ptr<eng::Material>> mats_;
};

class BattleRenderMgr {
public:
    bool IsReady() const { return true; }
    void Update() {}
    void Destroy() { materials_.Clear(); }
    skarn::MaterialMgr& MaterialMgr() { return materials_; }

private:
    skarn::MaterialMgr materials_;
};

} // namespace skarn

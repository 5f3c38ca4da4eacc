/*
 * Looks up materials by string key and creates them on demand; null materials are never stored.
 */
#include "game/battle/render/BattleRenderMgr.h"

#include "platform/engine/render/Material.h"

namespace skarn {

std::shared_ptr<eng::Material> MaterialMgr::Find(std::string_view key) const {
    const auto* m = mats_.try_get(std::string(key));
    return m ? *m : nullptr;
}

std::shared_ptr<eng::Material> MaterialMgr::GetOrAdd(const std::string& key, const Factory& make) {
    if (auto m = Find(key)) return m;
    // A missing or failing factory yields null and leaves the key free, so the next call tries
    // again.
    auto m = make ? make() : nullptr;
    if (m) mats_.insert_or_assign(key, m);
    return m;
}

void MaterialMgr::Add(const std::string& key, std::shared_ptr<eng::Material> m) {
    if (m) mats_.insert_or_assign(key, std::move(m));
}

} // namespace skarn

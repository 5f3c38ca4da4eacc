/*
 * Serves templates from an in-memory catalogue to the asset layer, applying scripted delays and
 * failures on the way. Knows decides whether the store answers for a name, and Load counts the
 * call before producing the answer.
 */
#include "tests/support/uikit/FakeBundleStore.h"

namespace uikit {

int FakeBundleStore::LoadCount(std::string_view assetName) const {
    auto it = loads_.find(assetName);
    return it == loads_.end() ? 0 : it->second;
}

bool FakeBundleStore::Knows(std::string_view bundle, std::string_view name) const {
    // Scripted failures answer for names the catalogue lacks too.
    return bundle == bundle_ && (catalog_.Has(name) || failures_.find(name) != failures_.end());
}

eng::AssetAnswer FakeBundleStore::Load(std::string_view bundle, std::string_view name) {
    ++loads_[std::string(name)];
    eng::AssetAnswer a;
    auto lat = latencyOf_.find(name);
    // A delay set for the asset beats the general one, and scripted failures wait just as long.
    a.delayFrames = lat != latencyOf_.end() ? lat->second : latency_;
    auto f = failures_.find(name);
    if (f != failures_.end()) {
        a.status = f->second;
        return a;
    }
    eng::AssetAnswer built = catalog_.Load(bundle, name);
    // Puts the scripted delay onto the catalogue's answer, replacing its own.
    built.delayFrames = a.delayFrames;
    return built;
}

std::shared_ptr<FakeBundleStore> FakeBundleStore::Register(std::string bundle) {
    auto store = std::make_shared<FakeBundleStore>(std::move(bundle));
    eng::Assets::RegisterSource(store);
    return store;
}

} // namespace uikit

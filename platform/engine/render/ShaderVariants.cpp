/*
 * Owns shader-variant collections by path and serves them as assets outside any bundle. Builtin
 * gives each host one source, and whatever Add puts there is then found by Knows and Load.
 */
#include "platform/engine/render/ShaderVariants.h"

#include "platform/engine/host/Host.h"

namespace eng {

namespace {
struct BuiltinVariants : HostExtensionBase {
    std::shared_ptr<ShaderVariantSource> source;
};
} // namespace

ShaderVariantCollection* ShaderVariantSource::Add(std::string_view path, int variantCount) {
    auto c = std::make_unique<ShaderVariantCollection>(variantCount);
    c->SetName(std::string(path));
    auto* raw = c.get();
    // The map becomes the owner. Adding at a path already in use destroys the earlier collection,
    // so pointers to it from Add or Load must no longer be used.
    items_[std::string(path)] = std::move(c);
    return raw;
}

bool ShaderVariantSource::Knows(std::string_view bundle, std::string_view name) const {
    return bundle.empty() && items_.find(name) != items_.end();
}

AssetAnswer ShaderVariantSource::Load(std::string_view bundle, std::string_view name) {
    AssetAnswer a;
    auto it = items_.find(name);
    // A name given with a bundle is not found here, even if the path exists.
    if (!bundle.empty() || it == items_.end()) {
        a.status = ASSET_NOT_FOUND;
        return a;
    }
    a.asset = it->second.get();
    return a;
}

std::shared_ptr<ShaderVariantSource> ShaderVariantSource::Builtin() {
    auto& b = Host::Current().Extension<BuiltinVariants>();
    // Created and registered together, so a host's source is registered just once.
    if (!b.source) {
        b.source = std::make_shared<ShaderVariantSource>();
        Assets::RegisterSource(b.source);
    }
    return b.source;
}

} // namespace eng

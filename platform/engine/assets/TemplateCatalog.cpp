/*
 * Builds template objects on demand from registered builder functions and remembers them through
 * weak references. The asset layer reaches a catalog through Knows and Load, and Load goes through
 * Get, which runs the builder under the shared inactive holder. The holder and the built-in
 * catalog belong to the current host, while names, builders and the build count belong to each
 * catalog.
 */
#include "platform/engine/assets/TemplateCatalog.h"

#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

namespace {

struct TemplateHolder : HostExtensionBase {
    Weak<SceneObject> holder;
};

struct BuiltinCatalog : HostExtensionBase {
    std::shared_ptr<TemplateCatalog> catalog;
};

} // namespace

std::shared_ptr<TemplateCatalog> TemplateCatalog::Builtin() {
    auto& b = Host::Current().Extension<BuiltinCatalog>();
    if (!b.catalog) {
        b.catalog = std::make_shared<TemplateCatalog>("");
        Assets::RegisterSource(b.catalog);
    }
    return b.catalog;
}

SceneObject* TemplateCatalog::Holder() {
    auto& h = Host::Current().Extension<TemplateHolder>();
    // The reference is weak, so a holder that was destroyed is replaced by a new one here.
    if (SceneObject* o = h.holder.Get()) {
        return o;
    }
    SceneObject* o = SceneObject::Create("__templates");
    o->SetActive(false);
    o->KeepAcrossSceneLoads();
    h.holder = o;
    return o;
}

TemplateCatalog::~TemplateCatalog() = default;

void TemplateCatalog::Add(std::string_view name, TemplateBuilder builder) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        entries_.emplace(std::string(name), Entry{std::move(builder), {}});
        return;
    }
    it->second.builder = std::move(builder);
    // Only forgets the earlier object, without destroying it, so pointers already handed out stay
    // valid.
    it->second.built = nullptr;
}

bool TemplateCatalog::Has(std::string_view name) const {
    return entries_.find(name) != entries_.end();
}

SceneObject* TemplateCatalog::Get(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) {
        return nullptr;
    }
    // Map nodes do not move, so `e` stays valid even if the builder adds or loads other templates.
    Entry& e = it->second;
    if (SceneObject* built = e.built.Get()) {
        return built;
    }
    SceneObject* root = SceneObject::Create(name, Holder()->transform());
    try {
        e.builder(*root);
    } catch (...) {
        Host::Current().log().CurrentException();
        // A half-built root must not stay under the holder. `built` is still empty, so the next
        // load runs the builder again; an empty builder also ends here, as calling it throws.
        DestroyImmediate(root);
        return nullptr;
    }
    ++builds_;
    e.built = root;
    return root;
}

bool TemplateCatalog::Knows(std::string_view bundle, std::string_view name) const {
    return bundle == bundle_ && Has(name);
}

AssetAnswer TemplateCatalog::Load(std::string_view, std::string_view name) {
    AssetAnswer a;
    a.asset = Get(name);
    a.status = a.asset ? ASSET_OK : ASSET_LOAD_FAILED;
    return a;
}

} // namespace eng

#pragma once
// Templates built by code: asset name -> builder, served as an asset source for one bundle ("" for
// built-in paths).
// - Main thread only. A template is built on its first load, under an inactive holder kept across scene
//   loads, so no creation, enable or start hook runs on it; later loads give the same template.
// - Instances are clones (Instantiate) and independent of each other and of the template.
#include "platform/engine/assets/Assets.h"
#include "platform/engine/scene/Object.h"
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

class SceneObject;

// Fills `root` (already named after the template) with children and components.
using TemplateBuilder = std::function<void(SceneObject& root)>;

class TemplateCatalog : public AssetSource {
public:
    explicit TemplateCatalog(std::string bundle = "") : bundle_(std::move(bundle)) {}
    ~TemplateCatalog() override;

    const std::string& bundle() const { return bundle_; }
    // Replaces an existing builder of the same name (a built template is rebuilt on its next load).
    void Add(std::string_view name, TemplateBuilder builder);
    bool Has(std::string_view name) const;
    // The template object, built on first use; null when unknown.
    SceneObject* Get(std::string_view name);
    int buildCount() const { return builds_; }

    bool Knows(std::string_view bundle, std::string_view name) const override;
    AssetAnswer Load(std::string_view bundle, std::string_view name) override;

    // The inactive holder of every template of the current host.
    static SceneObject* Holder();
    // The current host's one catalogue of shipped built-in paths (bundle ""), registered as an asset source
    // on first use; the libraries that ship templates add theirs to it.
    static std::shared_ptr<TemplateCatalog> Builtin();

private:
    struct Entry {
        TemplateBuilder builder;
        Weak<SceneObject> built;
    };
    std::string bundle_;
    std::map<std::string, Entry, std::less<>> entries_;
    int builds_ = 0;
};

} // namespace eng

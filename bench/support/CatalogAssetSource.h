#pragma once
// An asset source for the showroom benches: answers from the built-in template catalogue at once, as a loaded
// bundle would in a later frame; the car's upgrade glow is a material made here.
#include <deque>
#include <memory>
#include <string>

#include "framework/core/assets/AssetSource.h"
#include "game/home/HomeMap.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn_bench {

class CatalogAssetSource : public orn::IAssetSource {
public:
    struct Handle : orn::IAssetHandle {
        std::string name;
        eng::Object* asset = nullptr;
        int refs = 0;
        const std::string& Name() const override { return name; }
        eng::Object* Asset() const override { return asset; }
        int RefCount() const override { return refs; }
        void AddRef() override { ++refs; }
        void Release() override { --refs; }
    };
    void GetAssetAsync(const std::string& name, orn::AssetListener listener) override {
        Handle& h = handles_.emplace_back();
        h.name = name;
        if (name == skarn::HomeMap::CAR_UPGRADE_MAT_NAME) {
            glow_ = std::make_unique<eng::Material>(
                eng::Shader::Create("fx_glow", {{"_ramp", eng::ShaderPropertyType::Texture}}));
            h.asset = glow_.get();
        } else {
            h.asset = eng::TemplateCatalog::Builtin()->Get(name);
        }
        listener(name, h.asset ? &h : nullptr, h.asset ? 0 : -1);
    }

private:
    std::deque<Handle> handles_;
    std::unique_ptr<eng::Material> glow_;
};

} // namespace orn_bench

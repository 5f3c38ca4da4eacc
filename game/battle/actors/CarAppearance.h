#pragma once
// Paints a car model: three body colours and a decal on this model's own copy of the body material.
// - Main thread only. The copy is made in the creation hook (a clone makes its own), from the shared material
//   of the body's skinned renderer under "tank_root"; every skinned renderer there sharing that material gets
//   the copy, others keep theirs. Without "tank_root", a hanging point or a body renderer nothing is painted
//   (warning "car appearance without body:" and the object's name).
// - Colours are "RRGGBBAA" hex texts (BattleHelper::ConvertColorString).
// - A decal asset handle kept by OnLoadDecalFinished holds one reference, released with the model.
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/render/Material.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Transform.h"

namespace orn {
class IAssetHandle;
}

namespace skarn {

class CarAppearance : public eng::Behaviour {
public:
    CarAppearance() = default;
    CarAppearance(const CarAppearance& o); // a clone holds no decal and makes its own copy on creation
    ~CarAppearance() override;

    void OnCreate() override;
    void OnDestroy() override;

    void SetPaint(std::string_view color1, std::string_view color2, std::string_view color3);
    static void SetPaint(eng::Material* target, std::string_view color1, std::string_view color2,
                         std::string_view color3);
    void SetPattern(eng::Object* decal);
    void OnLoadDecalFinished(const std::string& name, orn::IAssetHandle* asset, int err);

    eng::Ref<eng::Transform> tankBody;
    std::shared_ptr<eng::Material> colorAndDecalMat;
    orn::IAssetHandle* decalRef() const { return decalRef_; }

private:
    void ReleaseDecal();
    orn::IAssetHandle* decalRef_ = nullptr;
};

} // namespace skarn

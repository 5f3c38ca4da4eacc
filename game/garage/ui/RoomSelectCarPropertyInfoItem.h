#pragma once
// One property bar of the garage frame over a copy of its template: the localised label, the property's
// icon and a fill that moves to value / maximum in ANIM_TIME seconds of game time (driven by Update).
// - The maxima come from the "tank_conf" section; a property outside the five stays empty.
// - An icon that arrives for an earlier property is dropped. Main thread only.
#include <memory>
#include <string>

#include "platform/engine/scene/Object.h"

namespace eng {
class Image;
class SceneObject;
class Text;
class Texture2D;
} // namespace eng

namespace skarn {

class RoomSelectCarPropertyInfoItem : public eng::Tracked {
public:
    static constexpr float ANIM_TIME = 0.3f;
    static constexpr const char* LABEL_PREFIX = "ID_GARAGE_PROPERTY_";

    explicit RoomSelectCarPropertyInfoItem(eng::SceneObject* root);
    ~RoomSelectCarPropertyInfoItem() override;
    RoomSelectCarPropertyInfoItem(const RoomSelectCarPropertyInfoItem&) = delete;
    RoomSelectCarPropertyInfoItem& operator=(const RoomSelectCarPropertyInfoItem&) = delete;

    void SetData(const std::string& property, float baseValue);
    void Update();
    void SetActive(bool on);
    void Destroy();

    // The bar's maximum for a property; the largest float for any other name.
    static float MaxOf(const std::string& property);
    // The icon's image name, "" for none.
    static std::string IconOf(const std::string& property);

    eng::SceneObject* Root() const { return root.Get(); }
    float TargetFillAmount() const { return targetFillAmount; }
    bool AnimStarted() const { return animStarted; }

private:
    void OnIcon(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code);

    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Text> txtProperty;
    eng::Weak<eng::Image> iconImg;
    eng::Weak<eng::Image> baseProgressImg;
    std::string wantedIcon;
    float targetFillAmount = 0.0f;
    float oldFillAmount = 0.0f;
    bool animStarted = false;
    float timePassed = 0.0f;
};

} // namespace skarn

#pragma once
// Layout and control helpers: a rectangle following another (RectTransformLocator), a rectangle taking
// another's size with an offset and clamps (RectTransformSizeFilter), the canvas scaler matching height or
// width by the screen's aspect ratio (OrnUIAutoScaler), animation events showing children by path
// (SetGOActiveAnimationHook), a toggle mirrored into its animator (UserSettingToggle), and the rarity
// colours (MiscDef). Main thread only.
#include <functional>
#include <map>
#include <string>

#include "platform/engine/math/Color.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/Selectable.h"

namespace eng {
class RectTransform;
class SceneObject;
} // namespace eng

namespace orn {

class RectTransformLocator : public eng::Behaviour {
public:
    void Start() override;
    void Update() override;
    void VisitRefs(eng::RefVisitor& v) override { v(target); }

    eng::Ref<eng::RectTransform> target;
    eng::Vector2 Anchors{0.5f, 0.5f};

private:
    eng::RectTransform* rectTransform = nullptr;
};

class RectTransformSizeFilter : public eng::Behaviour {
public:
    void Start() override;
    void Update() override;
    void VisitRefs(eng::RefVisitor& v) override { v(target); }
    // One filtering step (the per-frame work).
    void Apply();

    eng::Ref<eng::RectTransform> target;
    eng::Vector2 Offset;
    eng::Vector2 Min;
    eng::Vector2 Max;
    bool FilterX = true;
    bool FilterY = true;
    bool inverse = false;

private:
    eng::RectTransform* rectTransform = nullptr;
};

class OrnUIAutoScaler : public eng::Behaviour {
public:
    void OnCreate() override;
    float standardAspectRatio = 1.7777778f;
};

class SetGOActiveAnimationHook : public eng::Behaviour {
public:
    void ActiveGoByPath(const std::string& path);
    void DeactiveGoByPath(const std::string& path);
    static void SetGoActive(eng::SceneObject* go, bool active);
    void VisitRefs(eng::RefVisitor& v) override { v(target); }

    eng::Ref<eng::Transform> target;
};

class UserSettingToggle : public eng::Toggle {
public:
    UserSettingToggle() = default;
    UserSettingToggle(const UserSettingToggle& o) : eng::Toggle(o) {}

    void OnCreate() override;
    void OnEnable() override;
    void OnPointerClick(eng::PointerEvent& e) override;

    std::function<void()> PointerDownHandler;

private:
    void Mirror(bool on);
};

class MiscDef {
public:
    static const std::map<int, eng::Color>& RarityColorDict();
};

} // namespace orn

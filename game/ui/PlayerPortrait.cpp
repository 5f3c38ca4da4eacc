/*
 * Wires a portrait component to a holder object and feeds its images. Attach reuses the component
 * and children it finds and creates the rest, so a second call adds no duplicates; SetPortrait
 * then works through the stored references and skips null ones.
 */
#include "game/ui/PlayerPortrait.h"

#include "framework/ui/images/OrnImage.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {
namespace {

orn::OrnImage* ImageChild(eng::SceneObject& holder, const char* name) {
    eng::SceneObject* o = nullptr;
    if (eng::Transform* t = holder.transform()->Find(name)) {
        o = t->sceneObject();
    } else {
        o = eng::SceneObject::Create(name, holder.transform());
        o->AddComponent<eng::RectTransform>();
    }
    auto* img = o->GetComponent<orn::OrnImage>();
    return img != nullptr ? img : o->AddComponent<orn::OrnImage>();
}

} // namespace

void PlayerPortrait::SetPortrait(const std::string& url, const std::string& frame) {
    if (orn::OrnImage* img = ornImage.Get()) img->SetAssetName(url);
    orn::OrnImage* tier = tierFrameImg.Get();
    if (tier == nullptr) return;
    // Hiding the object leaves its last asset name in place; the next non-empty frame shows it
    // again and replaces the name.
    if (frame.empty()) {
        tier->sceneObject()->SetActive(false);
        return;
    }
    tier->sceneObject()->SetActive(true);
    tier->SetAssetName(frame);
}

PlayerPortrait* PlayerPortrait::Attach(eng::SceneObject& holder, bool withFrame) {
    auto* p = holder.GetComponent<PlayerPortrait>();
    if (p == nullptr) p = holder.AddComponent<PlayerPortrait>();
    p->ornImage = ImageChild(holder, PORTRAIT);
    // Without withFrame the reference is left untouched, so an earlier frame image stays wired.
    if (withFrame) p->tierFrameImg = ImageChild(holder, TIER_FRAME);
    return p;
}

} // namespace skarn

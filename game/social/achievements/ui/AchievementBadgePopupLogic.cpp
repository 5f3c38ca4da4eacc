/*
 * Binds the badge popup's parts once its root has loaded and fills them for one badge.
 * OnRootLoaded has to run before SetData, because SetData writes only to parts already found and
 * silently passes over the rest. A tap closes the popup through the same static Close that its
 * opener's timer uses.
 */
#include "game/social/achievements/ui/AchievementBadgePopupLogic.h"

#include "framework/core/app/SafeAction.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

// Works by frame id and not by instance, so callers wrap it with their own popup to avoid closing
// a later one.
void AchievementBadgePopupLogic::Close() {
    if (orn::GUIMgr* gui = orn::GUIMgr::Instance()) gui->GUIFrameMgr().Close(RES_ID, nullptr, true);
}

void AchievementBadgePopupLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    // After a failed load the parts stay empty and no click listener is added.
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    _icon = ui::FindComp<orn::OrnImage>(root, "Container/Icon");
    _badgeName = ui::FindComp<eng::Text>(root, "Container/title_container/name_bg/name");
    _title = ui::FindComp<eng::Text>(root, "Container/title_container/title");
    _fullScreenButton = root->GetComponent<eng::Button>();
    if (eng::Button* b = _fullScreenButton.Get()) b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [] { Close(); }));
}

void AchievementBadgePopupLogic::OnDestroy() {
    // Clears the button's whole listener list, including any that other code added.
    if (eng::Button* b = _fullScreenButton.Get()) b->onClick.RemoveAllListeners();
}

void AchievementBadgePopupLogic::SetData(const std::string& assetName, const std::string& name) {
    if (orn::OrnImage* icon = _icon.Get()) icon->SetAssetName(assetName);
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    auto* rect = root ? root->GetComponent<eng::RectTransform>() : nullptr;
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (rect != nullptr && gui != nullptr) {
        // Each call adds another effect, so SetData is meant to run once per popup. The factory
        // may return nothing, in which case no actor is added.
        if (auto gfx = orn::GUIActorFactory::CreateAutoDestroyUIGfx(EFFECT, rect)) gui->GUIActorMgr().AddActor(gfx);
    }
    if (eng::Text* t = _badgeName.Get()) t->SetText(name);
    if (eng::Text* t = _title.Get()) t->SetText(seams::LocString(TITLE_TEXT));
}

} // namespace skarn

/*
 * Fills one recycled row of the likes list from the element the scroll view hands it, keeping its
 * own copy of that element's data.
 */
#include "game/social/user/ui/UserLikesDetailItem.h"

#include <string>

#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"

#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
namespace skarn {

void UserLikesDetailItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Lookup();
}

void UserLikesDetailItem::Lookup() {
    eng::SceneObject* root = sceneObject();
    playerPortrait = ui::FindComp<PlayerPortrait>(root, "player_portrait");
    playerName = ui::FindComp<eng::Text>(root, "Name");
    likeValue = ui::FindComp<eng::Text>(root, "Likes");
    bgImg = ui::FindComp<eng::Image>(root, "");
}

void UserLikesDetailItem::SetData(const orn::ScrollElement* element) {
    const auto* data = dynamic_cast<const ItemData*>(element);
    // Cleared first, so that an element of another type does not leave the previous liker's data
    // in CurData.
    curData.reset();
    if (data != nullptr) curData = *data;
    UpdateView();
}

void UserLikesDetailItem::UpdateView() {
    if (!curData) return;
    // The copy constructor does not take over the weak references, so a copied row can arrive here
    // with playerName empty and finds its parts under its own root.
    if (!playerName.Get()) Lookup();
    const proto::LikeInfo& info = curData->likeInfo;
    if (PlayerPortrait* p = playerPortrait.Get()) p->SetPortrait(info.pic(), "");
    if (eng::Text* t = playerName.Get()) t->SetText(info.nickname());
    if (eng::Text* t = likeValue.Get()) t->SetText(std::to_string(info.likes()));
    if (eng::Image* bg = bgImg.Get()) bg->SetColor(curData->index % 2 == 0 ? bgColor1 : bgColor2);
}

} // namespace skarn

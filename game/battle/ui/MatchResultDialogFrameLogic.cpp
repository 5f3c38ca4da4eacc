/*
 * Fills and drives the dialog that offers a won chest for diamonds or lets the player give it up.
 * Reset stores the texts, icon, price and two click handlers without touching a widget;
 * OnRootLoaded finds the widgets, and UpdateView joins the two when the transition begins. Reset
 * can therefore run before the dialog has loaded. A click runs the handler stored for its button,
 * or closes the dialog if none is set.
 */
#include "game/battle/ui/MatchResultDialogFrameLogic.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/battle/flow/BattleModel.h"
#include "game/economy/TierPrices.h"
#include "game/ui/PriceButton.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/match_room.pb.h"

namespace skarn {

void MatchResultDialogFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    // After a failed load the weak widget members stay empty, which the later code tests for
    // before use.
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    titleText = ui::FindComp<eng::Text>(root, "Title/Text");
    contentText = ui::FindComp<eng::Text>(root, "Body/Content");
    contentIcon = ui::FindComp<orn::OrnImage>(root, "Body/Icon");
    closeText = ui::FindComp<eng::Text>(root, "BottomButtons/Close/IconText/Text");
    closeBtn = ui::FindComp<eng::Button>(root, "BottomButtons/Close");
    okBtn = ui::FindComp<PriceButton>(root, "BottomButtons/Ok");
    if (eng::Button* b = closeBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnClose(); }));
    if (PriceButton* p = okBtn.Get()) p->SetClickCallback(orn::SafeAction::Wrap<>(this, [this] { OnOk(); }));
}

void MatchResultDialogFrameLogic::OnTransitionInBegin() {
    UpdateView();
}

void MatchResultDialogFrameLogic::OnDestroy() {
    if (eng::Button* b = closeBtn.Get()) b->onClick.RemoveAllListeners();
    if (PriceButton* p = okBtn.Get()) p->SetClickCallback(nullptr);
}

// Builds a fresh data object and swaps it in at the end. Without a won chest the icon name stays
// empty, which hides the icon, and the price stays null.
void MatchResultDialogFrameLogic::Reset(ClickHandler ok, ClickHandler close) {
    auto d = std::make_shared<MatchResultDialogData>();
    d->titleText = seams::LocString("ID_CHEST_SLOTS_FULL");
    d->contentText = seams::LocString("ID_CHEST_SLOTS_FULL_DESC");
    d->closeText = seams::LocString("ID_RESULT_CHEST_GIVEUP");
    d->okText = seams::LocString("ID_RESULT_CHEST_OPEN_NOW");
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    auto* battle = gm ? gm->GetModel<BattleModel>() : nullptr;
    if (battle != nullptr && battle->MatchRewards && battle->MatchRewards->has_matchchest() &&
        battle->MatchRewards->matchchest().has_box()) {
        const proto::Chest& chest = battle->MatchRewards->matchchest();
        if (redeemers::Ptr row = redeemers::GetById(chest.box().id())) d->iconName = row->icon_small;
        d->price = std::make_shared<RedeemerData>("resource_diamond", TierPrices::CalcTimePrice(chest.duration()));
    }
    // Both handlers are replaced even by null ones, so a click cannot reach a handler left over
    // from an earlier opening.
    okCb = std::move(ok);
    closeCb = std::move(close);
    data = std::move(d);
}

void MatchResultDialogFrameLogic::UpdateView() {
    // If Reset has not run yet, the widgets keep what the layout gave them.
    if (!data) return;
    if (eng::Text* t = titleText.Get()) t->SetText(data->titleText);
    if (eng::Text* t = contentText.Get()) t->SetText(data->contentText);
    if (orn::OrnImage* icon = contentIcon.Get()) {
        // Switched on as well as off, because the same dialog can be refilled for a chest with an
        // icon after one without.
        icon->sceneObject()->SetActive(!data->iconName.empty());
        if (!data->iconName.empty()) icon->SetAssetName(data->iconName);
    }
    if (eng::Text* t = closeText.Get()) t->SetText(data->closeText);
    if (PriceButton* p = okBtn.Get()) p->SetData(data->okText, data->price);
}

void MatchResultDialogFrameLogic::OnClose() {
    if (closeCb) {
        // The handler may reset or close this dialog: run a copy.
        ClickHandler cb = closeCb;
        cb();
    } else {
        CloseSelf();
    }
}

void MatchResultDialogFrameLogic::OnOk() {
    if (okCb) {
        ClickHandler cb = okCb;
        cb();
    } else {
        CloseSelf();
    }
}

void MatchResultDialogFrameLogic::CloseSelf() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
}

} // namespace skarn

/*
 * Runs the avatar tab of a profile: a scrolling list of cards, a showroom model and a button group
 * for the previewed avatar. A card press does not call the tab; it emits
 * USER_PROFILE_DISPLAY_AVATAR_CHANGED on the game bus, on which the tab moves its preview and
 * rebuilds list and buttons, while the cards update their marks. Two ids must be kept apart:
 * curProfile.avatar() is the avatar in use, curDisplayAvatar the one being looked at. Unlock and
 * select change curProfile after a good answer and then redraw through UpdateView. InitView comes
 * first, since it finds the widgets.
 */
#include "game/social/user/ui/PlayerAvatarView.h"

#include <algorithm>
#include <any>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonTooltip.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/data/HomeStoreSeams.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/data/params/AvatarPrefaParam.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "game/ui/ItemTooltip.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/item_store.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

constexpr const char* BUTTONS = "right_container/button_group";

template <class C> void Show(const eng::Weak<C>& c, bool on) {
    if (C* p = c.Get()) p->sceneObject()->SetActive(on);
}
// For group nodes held as scene objects, with no component to go through.
void Show(const eng::Weak<eng::SceneObject>& o, bool on) {
    if (eng::SceneObject* p = o.Get()) p->SetActive(on);
}

bool Contains(const google::protobuf::RepeatedPtrField<std::string>& list, const std::string& id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// Null when the event is of another class or its body does not hold a std::string; the pointer
// form of any_cast reports a mismatch as null and does not throw. The result points into the
// event, so it must not be kept longer than the event.
const std::string* BodyText(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    return ge ? std::any_cast<std::string>(&ge->body) : nullptr;
}

// A name that IsSafeResName refuses is replaced by an empty one before it reaches the image.
void SetImage(const eng::Weak<orn::OrnPoolImage>& img, const std::string& name, eng::Vector4 border = {}) {
    if (orn::OrnPoolImage* p = img.Get())
        p->SetAssetName(orn::IsSafeResName(name) ? name : std::string(), border);
}

// An unknown avatar gives an empty list, on which the callers offer no unlock.
RedeemerDataList Price(const std::string& avatarId) {
    const avatar::Ptr row = avatar::GetById(avatarId);
    return row ? RedeemerDataHelper::ParseRedeemerDataArray(row->unlock_resources) : RedeemerDataList();
}

// Empty when the avatar is unknown, its prefab text does not parse or it names no standing model;
// UpdateView tests for that before comparing models.
std::string StandingModel(const std::string& avatarId) {
    const avatar::Ptr row = avatar::GetById(avatarId);
    if (!row) return {};
    const std::optional<AvatarPrefaParam> p = ParseAvatarPrefaParam(row->prefab);
    return p && p->standing ? *p->standing : std::string();
}

UserProfileController* Profiles() {
    return seams::FirstController<UserProfileController>();
}

} // namespace

// ---- card

PlayerAvatarViewItem::PlayerAvatarViewItem() : registered(&seams::GameBus) {}

// Just the base is copied. With the source's handles or listener ids, this card would act on the
// source's widgets.
PlayerAvatarViewItem::PlayerAvatarViewItem(const PlayerAvatarViewItem& o)
    : orn::OrnDynamicScrollViewItem(o), registered(&seams::GameBus) {}

// Covers a card deleted without OnDestroy; after OnDestroy the ids are already 0 and no press
// handler is removed twice.
PlayerAvatarViewItem::~PlayerAvatarViewItem() {
    Unregister();
}

// Run from UpdateView, so a card is wired up when it is first drawn. The flag keeps later draws
// from adding the listeners again.
void PlayerAvatarViewItem::Cache() {
    if (cached) return;
    cached = true;
    eng::SceneObject* o = sceneObject();
    selectBtn = ui::FindComp<eng::Button>(o, "select_button");
    selectedBg = ui::FindComp<eng::Image>(o, "bg_selected");
    avatarIcon = ui::FindComp<orn::OrnPoolImage>(o, "avatar_icon");
    avatarIconGrey = ui::FindComp<orn::OrnPoolImage>(o, "avatar_icon_grey");
    nameBg = ui::FindComp<orn::OrnPoolImage>(o, "name_bg");
    avatarName = ui::FindComp<eng::Text>(o, "avatar_name");
    lockIcon = ui::FindComp<eng::Image>(o, "lockedIcon");
    curSelectedIcon = ui::FindComp<eng::Image>(o, "selectedIcon");
    comingSoonBtn = ui::FindComp<orn::OrnPressButton>(o, "coming_soon");
    if (eng::Button* b = selectBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnSelectClicked(); }));
    if (orn::OrnPressButton* soon = comingSoonBtn.Get()) {
        // The handler holds a weak handle, so a press that arrives after the card is gone does
        // nothing.
        eng::Weak<PlayerAvatarViewItem> self(this);
        soonDownId = soon->onPressDown.Add([self](const eng::PointerEvent&) {
            if (PlayerAvatarViewItem* s = self.Get())
                ui::OpenTooltipBeside(*s->sceneObject(),
                                      orn::Localization::GetLocString("ID_COMMON_COMMING_SOON"));
        });
        soonUpId = soon->onPressUp.Add([](const eng::PointerEvent&) { orn::CommonTooltipLogic::Close(); });
    }
    registered.Register(
        {{GGE::USER_PROFILE_DISPLAY_AVATAR_CHANGED, {this, &PlayerAvatarViewItem::OnDisplayAvatarChanged}},
         {GGE::USER_PROFILE_PLAYER_AVATAR_CHANGED, {this, &PlayerAvatarViewItem::OnPlayerAvatarChanged}}});
}

// The press handlers are removed by id, which leaves handlers added by others in place. An id of 0
// means none was attached, and resetting both lets the method run again.
void PlayerAvatarViewItem::Unregister() {
    if (orn::OrnPressButton* soon = comingSoonBtn.Get()) {
        if (soonDownId != 0) soon->onPressDown.Remove(soonDownId);
        if (soonUpId != 0) soon->onPressUp.Remove(soonUpId);
    }
    soonDownId = soonUpId = 0;
    registered.Unregister();
}

void PlayerAvatarViewItem::OnDestroy() {
    Unregister();
    orn::OrnDynamicScrollViewItem::OnDestroy();
}

void PlayerAvatarViewItem::SetData(const orn::ScrollElement* element) {
    // An element of another type, or null, leaves the card as it was.
    if (const auto* d = dynamic_cast<const ItemData*>(element)) SetData(*d);
}

// The values are stored in the card, so a later event can redraw it without the element.
void PlayerAvatarViewItem::SetData(const ItemData& d) {
    avatarId = d.AvatarId;
    curDisplayAvatarID = d.CurDisplayAvatar;
    curProfile = d.CurProfile;
    isUnlocked = d.IsUnlocked;
    UpdateView();
}

void PlayerAvatarViewItem::UpdateView() {
    Cache();
    // An empty id marks a placeholder made by Cards. Both branches set the visibility of the same
    // eight widgets, so a card that changes between placeholder and avatar keeps nothing of its
    // former look.
    if (avatarId.empty()) {
        Show(selectedBg, false);
        Show(avatarIcon, false);
        Show(avatarIconGrey, false);
        Show(nameBg, false);
        Show(avatarName, false);
        Show(lockIcon, false);
        Show(curSelectedIcon, false);
        Show(comingSoonBtn, true);
        return;
    }
    Show(comingSoonBtn, false);
    const avatar::Ptr row = avatar::GetById(avatarId);
    const std::string icon = row ? row->icon_large : std::string();
    // Just the icon about to be shown gets the picture.
    SetImage(isUnlocked ? avatarIcon : avatarIconGrey, icon);
    Show(avatarIcon, isUnlocked);
    Show(avatarIconGrey, !isUnlocked);
    Show(avatarName, true);
    if (eng::Text* t = avatarName.Get()) t->SetText(row ? row->title : std::string());
    Show(nameBg, true);
    // A missing avatar or rarity row ends in an empty background name.
    const rarity::Ptr r = row ? rarity::GetById(row->rarity) : nullptr;
    SetImage(nameBg, r ? r->tank_name_bg : std::string(), eng::Vector4{33.0f, 0.0f, 33.0f, 0.0f});
    Show(lockIcon, !isUnlocked);
    // Two separate marks: with a profile using A and a preview of B, card A shows the icon and
    // card B the background.
    Show(curSelectedIcon, curProfile.avatar() == avatarId);
    Show(selectedBg, avatarId == curDisplayAvatarID);
}

// A placeholder sends an empty id, which the listeners drop. The id travels as a std::string
// because BodyText accepts no other type.
void PlayerAvatarViewItem::OnSelectClicked() {
    if (orn::EventMgr* bus = seams::GameBus())
        bus->EmitEvent(orn::GeneralEvent(std::string(GGE::USER_PROFILE_DISPLAY_AVATAR_CHANGED), avatarId));
}

// Cards that have been drawn all hear this, so the old one loses its mark and the new one gains it
// without either knowing the other.
void PlayerAvatarViewItem::OnDisplayAvatarChanged(const orn::Event& e) {
    const std::string* body = BodyText(e);
    if (body == nullptr || body->empty()) return;
    curDisplayAvatarID = *body;
    UpdateView();
}

void PlayerAvatarViewItem::OnPlayerAvatarChanged(const orn::Event&) {
    UpdateView();
}

// ---- tab

PlayerAvatarView::PlayerAvatarView() : registered(&seams::GameBus) {}

PlayerAvatarView::~PlayerAvatarView() {
    Destroy();
}

// Call it once before Destroy: a second call would attach the handlers again and overwrite downId
// and upId, so the first pair could no longer be removed.
void PlayerAvatarView::InitView(eng::SceneObject& r) {
    root = &r;
    avatarAreaBtn = ui::FindComp<orn::OrnPressButton>(&r, "model_area");
    avatarScrollView = ui::FindComp<orn::OrnDynamicScrollView>(&r, "left_container/avatar_scroll_view");
    btmContainer = ui::FindObj(&r, BUTTONS);
    unlockAvatarBtn = ui::FindComp<eng::Button>(&r, std::string(BUTTONS) + "/UnlockButton");
    unlockPriceIcon =
        ui::FindComp<orn::OrnPoolImage>(&r, std::string(BUTTONS) + "/UnlockButton/price_container/icon");
    unlockPriceText =
        ui::FindComp<eng::Text>(&r, std::string(BUTTONS) + "/UnlockButton/price_container/value");
    selectAvatarBtn = ui::FindComp<eng::Button>(&r, std::string(BUTTONS) + "/SelectButton");
    selectedAvatarContainer = ui::FindObj(&r, std::string(BUTTONS) + "/SelectedAvatar");
    if (orn::OrnPressButton* area = avatarAreaBtn.Get()) {
        // The showroom is looked up at each press, so one that appears or goes away after InitView
        // is handled.
        downId = area->onPressDown.Add([](const eng::PointerEvent&) {
            if (IShowroom* s = seams::Showroom()) s->OnAvatarAreaPressDown();
        });
        upId = area->onPressUp.Add([](const eng::PointerEvent&) {
            if (IShowroom* s = seams::Showroom()) s->OnAvatarAreaPressUp();
        });
    }
    if (eng::Button* b = unlockAvatarBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnUnlockAvatarClicked(); }));
    if (eng::Button* b = selectAvatarBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnSelectAvatarClicked(); }));
    registered.Register(
        {{GGE::USER_PROFILE_DISPLAY_AVATAR_CHANGED, {this, &PlayerAvatarView::OnDisplayAvatarChanged}}});
}

// Also run by the destructor, so it has to bear a second call; the ids are 0 by then.
void PlayerAvatarView::Destroy() {
    if (orn::OrnPressButton* area = avatarAreaBtn.Get()) {
        if (downId != 0) area->onPressDown.Remove(downId);
        if (upId != 0) area->onPressUp.Remove(upId);
    }
    downId = upId = 0;
    if (eng::Button* b = unlockAvatarBtn.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = selectAvatarBtn.Get()) b->onClick.RemoveAllListeners();
    registered.Unregister();
}

// Resets the preview to the new profile's avatar but leaves the showroom alone; ShowView is what
// puts the model up.
void PlayerAvatarView::SetUserProfile(const proto::UserProfile& profile) {
    curProfile = profile;
    curDisplayAvatar = profile.avatar();
    UpdateView(false);
}

// Drops an earlier preview in favour of the avatar in use.
void PlayerAvatarView::ShowView() {
    curDisplayAvatar = curProfile.avatar();
    UpdateView(true);
}

void PlayerAvatarView::OnDisplayAvatarChanged(const orn::Event& e) {
    // A placeholder's select carries no avatar: the preview stays.
    const std::string* body = BodyText(e);
    if (body == nullptr || body->empty()) return;
    curDisplayAvatar = *body;
    UpdateView(true);
}

PlayerAvatarView::CardList PlayerAvatarView::Cards(const proto::UserProfile& profile,
                                                   const std::string& display) {
    CardList cards;
    std::vector<std::int64_t> orders;
    for (const auto& entry : avatar::dic()) {
        const avatar::Ptr& row = entry.second;
        // A disabled avatar is left out even when the profile has unlocked it.
        if (!row || !row->enabled) continue;
        PlayerAvatarViewItem::ItemData d;
        d.AvatarId = row->id;
        d.CurDisplayAvatar = display;
        d.CurProfile = profile;
        d.IsUnlocked = Contains(profile.unlockavatars(), row->id);
        cards.push_back(std::move(d));
    }
    // Unlocked cards come first, then rising display_order: unlocked 30, locked 10 and unlocked 20
    // come out as 20, 30, 10. The stable sort leaves equal cards in table order, and a missing row
    // counts as 0.
    std::stable_sort(cards.begin(), cards.end(), [](const auto& a, const auto& b) {
        if (a.IsUnlocked != b.IsUnlocked) return a.IsUnlocked;
        const avatar::Ptr ra = avatar::GetById(a.AvatarId);
        const avatar::Ptr rb = avatar::GetById(b.AvatarId);
        return (ra ? ra->display_order : 0) < (rb ? rb->display_order : 0);
    });
    // Padded after the sort, so the placeholders stay behind the real cards. With a minimum of 6
    // and 4 avatars, two are added; a longer list gets none.
    while (cards.size() < static_cast<std::size_t>(MIN_AVATAR_COUNT)) {
        PlayerAvatarViewItem::ItemData d;
        d.CurDisplayAvatar = display;
        d.CurProfile = profile;
        cards.push_back(std::move(d));
    }
    return cards;
}

void PlayerAvatarView::UpdateView(bool updateAvatar) {
    if (updateAvatar) {
        if (IShowroom* room = seams::Showroom()) {
            const std::string model = StandingModel(curDisplayAvatar);
            // Read before UpdateAvatarModel, which may change what the showroom reports. The
            // selection animation is played from here just when the same model was already up.
            const bool already = !model.empty() && room->GetCurrentAvatarModel() == model;
            room->UpdateAvatarModel(curDisplayAvatar, orn::SafeAction::Wrap<bool>(this, [already](bool) {
                                        if (!already) return;
                                        // Fetched again because the showroom may be gone by the
                                        // time the callback runs.
                                        if (IShowroom* r = seams::Showroom())
                                            r->PlayAvatarAnim(IShowroom::AvatarAnim::Select_Roles);
                                    }));
        }
    }
    if (orn::OrnDynamicScrollView* v = avatarScrollView.Get()) {
        auto list = std::make_shared<orn::ScrollElementList>();
        // Cards returns a temporary that the loop keeps alive, so its entries can be moved into
        // the shared elements.
        for (PlayerAvatarViewItem::ItemData& d : Cards(curProfile, curDisplayAvatar))
            list->push_back(std::make_shared<PlayerAvatarViewItem::ItemData>(std::move(d)));
        v->SetItemData(std::move(list));
    }
    UpdateButtons();
}

void PlayerAvatarView::UpdateButtons() {
    const UserModel* user = seams::FirstModel<UserModel>();
    const std::string ownAid = user && user->Aid ? *user->Aid : std::string();
    // Another player's profile gets no buttons at all.
    if (curProfile.aid() != ownAid) {
        Show(btmContainer, false);
        return;
    }
    Show(btmContainer, true);
    // All three are hidden first, so the branches below need to show just one.
    Show(unlockAvatarBtn, false);
    Show(selectAvatarBtn, false);
    Show(selectedAvatarContainer, false);
    // Tested before the avatar in use: one that is not in the unlocked list gets the unlock route
    // even if the profile is using it.
    if (!Contains(curProfile.unlockavatars(), curDisplayAvatar)) {
        Show(unlockAvatarBtn, true);
        const RedeemerDataList price = Price(curDisplayAvatar);
        // Without a price there is nothing to offer, so the button just shown is hidden again.
        if (price.empty() || !price.front()) {
            orn::Logger::LogError("Could not find unlockResource of Avatar : {0}", curDisplayAvatar);
            Show(unlockAvatarBtn, false);
            return;
        }
        // The first price entry is displayed, the same one that OnUnlockAvatarClicked checks.
        const redeemers::Ptr row = redeemers::GetById(price.front()->ID);
        SetImage(unlockPriceIcon, row ? row->icon_small : std::string());
        if (eng::Text* t = unlockPriceText.Get()) t->SetText(std::to_string(price.front()->Quantity));
    } else if (curDisplayAvatar == curProfile.avatar()) {
        Show(selectedAvatarContainer, true);
    } else {
        Show(selectAvatarBtn, true);
    }
}

void PlayerAvatarView::OnUnlockAvatarClicked() {
    const RedeemerDataList price = Price(curDisplayAvatar);
    if (price.empty() || !price.front()) return;
    // A shortfall opens the matching buy-more dialog; without a check the server decides.
    if (!seams::CheckCurrency(*price.front(), nullptr, nullptr)) return;
    UserProfileController* c = Profiles();
    if (c == nullptr) return;
    // The preview may move on while the request is under way; the copy keeps the reveal on the
    // avatar that was requested.
    const std::string unlocked = curDisplayAvatar;
    c->UnlockAvatar(unlocked, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                  this, [this, unlocked](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                      if (!rsp.OK()) return;
                                      const auto res = rsp.PbMsg<proto::UnlockAvatarRes>();
                                      if (!res) return;
                                      // The answer's avatar becomes the one in use. Profile and
                                      // UserModel are changed together, or the two would name
                                      // different avatars.
                                      curProfile.set_avatar(res->avatar());
                                      curProfile.set_pic(res->pic());
                                      if (UserModel* user = seams::FirstModel<UserModel>())
                                          user->SetAvatarID(res->avatar());
                                      const auto merged = RedeemerDataHelper::MergeObtainedRedeemers(
                                          res->has_base() ? &res->base().trades() : nullptr);
                                      // Obtained items may be of other kinds, so just ids found in
                                      // the avatar table are added. Contains looks at the growing
                                      // list, so an id that occurs twice in the answer is added
                                      // once.
                                      if (merged)
                                          for (const proto::Redeemer& r : *merged)
                                              if (avatar::GetById(r.id()) &&
                                                  !Contains(curProfile.unlockavatars(), r.id()))
                                                  *curProfile.add_unlockavatars() = r.id();
                                      // Comes after the profile changes, because the cards' locks
                                      // and the buttons are worked out from curProfile.
                                      UpdateView(true);
                                      if (IAvatarReveal* reveal = seams::AvatarReveal())
                                          reveal->ShowAvatarReveal(unlocked);
                                  }));
}

// Nothing changes before a good answer. If the preview is still on the answered avatar, the redraw
// then replaces the select button with the selected mark.
void PlayerAvatarView::OnSelectAvatarClicked() {
    UserProfileController* c = Profiles();
    if (c == nullptr) return;
    c->ChangePlayerAvatar(curDisplayAvatar, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                                this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                                    if (!rsp.OK()) return;
                                                    const auto res = rsp.PbMsg<proto::ModifyUserAvatarRes>();
                                                    if (!res) return;
                                                    curProfile.set_avatar(res->avatar());
                                                    curProfile.set_pic(res->pic());
                                                    if (UserModel* user = seams::FirstModel<UserModel>())
                                                        user->SetAvatarID(res->avatar());
                                                    // curDisplayAvatar is left as it is: a preview
                                                    // changed while waiting stays, with the buttons that
                                                    // belong to it.
                                                    UpdateView(true);
                                                }));
}

} // namespace skarn

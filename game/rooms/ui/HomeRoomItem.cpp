/*
 * Draws one seat from a member and a few flags, and turns its button clicks into room requests.
 * UpdateDisplay and HideButtons store their input and run Redraw, which works out visibility, text
 * and images again from the stored state. Frame, flag and car pictures go through Request, which
 * notes the wanted name in the shared pending record, and come back through OnLoaded, which checks
 * the answer against that record. Apart from the car change, which updates the picture at once,
 * clicks only pass a request on and wait for the next UpdateDisplay to show its result.
 */
#include "game/rooms/ui/HomeRoomItem.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/LobbyLookups.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/RoomSeams.h"
#include "game/ui/UiFind.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {

namespace {

using lobby::Controller;
using lobby::IsGroup;
using lobby::MatchType;
using lobby::RoomModel;
using lobby::Show;
using seams::Gm;

} // namespace

HomeRoomItem::HomeRoomItem(eng::SceneObject* r) : root(r) {
    txtPlayerName = ui::FindComp<eng::Text>(r, "player_info/txt_player_name");
    playerCountryImg = ui::FindComp<eng::Image>(r, "player_info/country_img");
    portraitImg = ui::FindComp<orn::OrnImage>(r, "portrait_bg/portrait");
    portraitFrameImg = ui::FindComp<eng::Image>(r, "portrait_bg/frame");
    unknownPortraitContainer = ui::FindObj(r, "portrait_bg/unknown_portrait");
    btnInvite = ui::FindComp<eng::Button>(r, "portrait_bg/btn_invite");
    btnSelectPos = ui::FindComp<eng::Button>(r, "bottom_btn/btn_select_pos");
    btnRemove = ui::FindComp<eng::Button>(r, "bottom_btn/btn_remove");
    btnAddAI = ui::FindComp<eng::Button>(r, "bottom_btn/btn_ai");
    btnPrevCar = ui::FindComp<eng::Button>(r, "btn_left");
    btnNextCar = ui::FindComp<eng::Button>(r, "btn_right");
    imgCar = ui::FindComp<eng::Image>(r, "img_car");
    roomOwnerTxt = ui::FindComp<eng::Text>(r, "room_owner");
    readyContainer = ui::FindObj(r, "ready");

    // The listeners hold a weak reference instead of `this`: the buttons belong to the scene and
    // can outlive this plain object. Once the item is destructed, lock() fails and a late click
    // does nothing.
    std::weak_ptr<HomeRoomItem*> weak = self;
    auto bind = [&](const eng::Weak<eng::Button>& b, void (HomeRoomItem::*fn)()) {
        if (eng::Button* button = b.Get()) {
            button->onClick.AddListener([weak, fn] {
                if (auto s = weak.lock()) ((*s)->*fn)();
            });
        }
    };
    bind(btnSelectPos, &HomeRoomItem::OnClickBtnSelectPos);
    bind(btnRemove, &HomeRoomItem::OnClickBtnRemovePlayer);
    bind(btnPrevCar, &HomeRoomItem::OnPrevCarClicked);
    bind(btnNextCar, &HomeRoomItem::OnNextCarClicked);
    bind(btnInvite, &HomeRoomItem::OnClickBtnInvite);
    bind(btnAddAI, &HomeRoomItem::OnAddAIClicked);
    isMatchMemberLoc = false;
}

HomeRoomItem::~HomeRoomItem() = default;

void HomeRoomItem::SetActive(bool active) {
    if (eng::SceneObject* r = root.Get()) r->SetActive(active);
}

// Ends the scene copy while the item itself may live on. With root null, a later Redraw returns at
// once, and the emptied pending names no longer match the answers still on their way.
void HomeRoomItem::Destroy() {
    for (const auto* b : {&btnSelectPos, &btnRemove, &btnInvite, &btnAddAI, &btnPrevCar, &btnNextCar}) {
        if (eng::Button* button = b->Get()) button->onClick.RemoveAllListeners();
    }
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
    *pending = Pending{};
}

void HomeRoomItem::HideButtons(bool flag) {
    // An unchanged flag must not redraw: Redraw clears the pending names and asks the pool for the
    // images again.
    if (flag == hideButtons) return;
    hideButtons = flag;
    Redraw();
}

void HomeRoomItem::UpdateDisplay(MemberPtr member, bool localUserReady, bool localUserLeader, bool memberLeader) {
    memberData = std::move(member);
    isLocalUserReady = localUserReady;
    isLocalUserLeader = localUserLeader;
    isMemberLeader = memberLeader;
    Redraw();
}

// False for an empty seat, so a caller that gets true may use memberData without a null check;
// UpdateCarSelectButtons relies on this.
bool HomeRoomItem::IsMe() const {
    return memberData != nullptr && memberData->UID == seams::LocalUid();
}

void HomeRoomItem::Redraw() {
    if (root.Get() == nullptr) return;
    const CounterpartTableMember* m = memberData.get();
    const bool me = IsMe();
    const bool g = IsGroup(MatchType());
    // SetIsMatchMemberLoc does not redraw, so a new value shows only at the next Redraw.
    const bool x = isMatchMemberLoc;
    const bool h = hideButtons;
    const bool r = isLocalUserReady;
    const bool l = isLocalUserLeader;

    // Moving here needs a local user who is not ready, or who leads, and a seat that is empty,
    // held by an AI or held by someone not ready. With r true and l false the button is hidden
    // whatever the seat holds; with both true, a seat with a ready AI still passes these two
    // tests.
    Show(btnSelectPos.Get(), (!r || l) && (m == nullptr || !m->Ready || m->IsAI) && !me && !g && !x && !h);
    // Unlike the select and AI buttons this one has no group test: a leader can remove members in
    // a group too, and the click handler picks the matching request.
    Show(btnRemove.Get(), m != nullptr && !me && l && !x && !h);
    // Kept in a variable because it also decides the placeholder below: an empty seat shows either
    // the invite button or the unknown portrait, not both.
    const bool invite = m == nullptr && l && !x && !h;
    Show(btnInvite.Get(), invite);
    Show(btnAddAI.Get(), m == nullptr && l && !g && !x && !h);
    ui::SetActive(readyContainer.Get(), m != nullptr && m->Ready && !isMemberLeader);
    Show(roomOwnerTxt.Get(), isMemberLeader);
    if (orn::OrnImage* p = portraitImg.Get()) {
        p->sceneObject()->SetActive(m != nullptr);
        if (m != nullptr) p->SetAssetName(m->Portrait);
    }
    ui::SetActive(unknownPortraitContainer.Get(), m == nullptr && !invite);
    if (eng::Text* t = txtPlayerName.Get()) t->SetText(m ? m->PlayerName : std::string());

    eng::Image* frame = portraitFrameImg.Get();
    Show(frame, false);
    // Cleared even when no new frame is requested. Otherwise a late answer for the previous
    // member's frame would still match, and OnLoaded would switch the hidden image on again.
    pending->frame.clear();
    if (m != nullptr && !m->PortraitFrame.empty()) Request(Slot::Frame, frame, m->PortraitFrame);

    eng::Image* country = playerCountryImg.Get();
    pending->country.clear();
    // An id without a table row acts as an empty one: no earlier member's flag may stay.
    country_code::Ptr row = m == nullptr || m->Flag.empty() ? nullptr : country_code::GetById(m->Flag);
    if (row == nullptr) {
        Show(country, false);
    } else if (!row->icon.empty()) {
        // Hidden until its picture arrives; only a successful OnLoaded shows it again, so a failed
        // load leaves no flag.
        Show(country, false);
        Request(Slot::Country, country, row->icon);
    }

    UpdateCarDisplay(m ? m->PaintID : std::string());
    UpdateCarSelectButtons();
}

void HomeRoomItem::UpdateCarDisplay(const std::string& paintId) {
    eng::Image* car = imgCar.Get();
    pending->car.clear();
    // An unknown paint acts as an empty one: no earlier member's car may stay.
    tank_paint::Ptr row = paintId.empty() ? nullptr : tank_paint::GetById(paintId);
    if (row == nullptr) {
        if (car != nullptr) car->SetSprite(nullptr);
        Show(car, false);
        return;
    }
    Request(Slot::Car, car, row->icon_large);
}

void HomeRoomItem::UpdateCarSelectButtons() {
    const CounterpartTableMember* m = memberData.get();
    // IsMe comes first because it guards m->Ready against a null member. A ready player's car is
    // locked unless that player leads.
    const bool on = IsMe() && !hideButtons && (!m->Ready || isLocalUserLeader);
    Show(btnPrevCar.Get(), on);
    Show(btnNextCar.Get(), on);
}

// The name is recorded before GetImg, so an answer delivered during the call would already match.
// Without an image or a pool nothing is recorded. The callback holds only weak references and
// keeps neither the seat's record nor the image alive.
void HomeRoomItem::Request(Slot slot, eng::Image* img, const std::string& name) {
    orn::ImgPool* pool = orn::ImgPool::Find();
    if (img == nullptr || pool == nullptr) return;
    (slot == Slot::Car ? pending->car : slot == Slot::Country ? pending->country : pending->frame) = name;
    std::weak_ptr<Pending> weak = pending;
    eng::Weak<eng::Image> target(img);
    pool->GetImg(name, [weak, slot, target](const std::string& n, const std::shared_ptr<eng::Texture2D>& tex,
                                            int code) { OnLoaded(weak, slot, target, n, tex, code); });
}

void HomeRoomItem::OnLoaded(const std::weak_ptr<Pending>& weak, Slot slot, const eng::Weak<eng::Image>& target,
                            const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code) {
    auto p = weak.lock();
    eng::Image* img = target.Get();
    if (!p || img == nullptr) return;
    // If a seat asks for "a" and is then redrawn with "b", the record holds "b", and the answer
    // for "a" is dropped even when it arrives last.
    const std::string& want = slot == Slot::Car ? p->car : slot == Slot::Country ? p->country : p->frame;
    if (want != name) return;
    if (code != 0 || tex == nullptr) {
        if (slot == Slot::Car) {
            orn::Logger::LogError("load name:{0} error:{1}", name, code);
        } else if (slot == Slot::Country) {
            orn::Logger::LogError("load country img err:{0}", code);
        } else {
            orn::Logger::LogError("load portrait frame err:{0}", code);
        }
        return;
    }
    // The sprite covers the whole texture, with its pivot in the centre.
    img->SetSprite(eng::Sprite::Create(
        tex, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        eng::Vector2(0.5f, 0.5f)));
    img->sceneObject()->SetActive(true);
}

void HomeRoomItem::OnClickBtnSelectPos() {
    if (RoomController* c = Controller()) c->PostRoomChangeLocation(Location);
}

void HomeRoomItem::OnAddAIClicked() {
    if (RoomController* c = Controller()) c->PostRoomSetAI(true, Location);
}

// An AI leaves through the same request that adds one, with false and the seat's location. A
// person is removed by UID, through the room or the group request; any other match type sends
// nothing.
void HomeRoomItem::OnClickBtnRemovePlayer() {
    RoomController* c = Controller();
    if (c == nullptr || memberData == nullptr) return;
    if (memberData->IsAI) {
        c->PostRoomSetAI(false, Location);
        return;
    }
    const std::string type = MatchType();
    if (type == "room") {
        c->PostRoomKick(memberData->UID);
    } else if (IsGroup(type)) {
        c->PostMatchKick(memberData->UID);
    }
}

void HomeRoomItem::OnClickBtnInvite() {
    if (OnInviteButtonClicked) OnInviteButtonClicked();
}

void HomeRoomItem::OnPrevCarClicked() {
    ChangeCar(false);
}

void HomeRoomItem::OnNextCarClicked() {
    ChangeCar(true);
}

void HomeRoomItem::ChangeCar(bool next) {
    IGarageCars* garage = seams::GarageCars();
    if (garage == nullptr || garage->CurCar() == nullptr) {
        orn::Logger::LogWarning("no current car");
        return;
    }
    const std::int32_t count = garage->CarCount();
    const std::int32_t cur = garage->CurCarIndex();
    // Wraps at both ends. With 3 cars, next goes 0, 1, 2, 0; previous from 2 gives 1, and from 0
    // it takes count instead of cur, so 3 - 1 = 2.
    const std::int32_t index = next ? (cur < count - 1 ? cur + 1 : 0) : (cur >= 1 ? cur : count) - 1;
    garage->SetCurCar(index);
    // Read again after SetCurCar, since the check above was made on the car selected before; the
    // new index may yield none.
    const CarRef* car = garage->CurCar();
    if (car == nullptr) return;
    // Copies: a request may re-enter the garage.
    const std::string carId = car->id;
    const std::string paint = car->paint;
    if (RoomController* c = Controller()) {
        if (MatchType() == "room") {
            c->PostRoomChangeCar(carId);
        } else {
            c->PostMatchChangeCar(carId);
        }
    }
    // The new paint is drawn without waiting for the room's answer. memberData is not touched
    // here, so a Redraw goes back to the PaintID it holds.
    UpdateCarSelectButtons();
    UpdateCarDisplay(paint);
}

} // namespace skarn

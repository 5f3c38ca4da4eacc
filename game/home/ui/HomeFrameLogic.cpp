/*
 * Runs the home screen: finds its parts when the root loads, fetches the data through four server
 * calls and draws the banners, honor chest and tier when all four are ready. Each call settles in
 * OnServerCallFinished, through its reply or its deadline, and that method either draws the view
 * or offers a retry once nothing is pending. Data and transition may finish in either order, so
 * the readiness flags and IsTransitionInEnded together decide when the ready event goes out. Input
 * and schedule handlers are held from the start of the transition in to the start of the
 * transition out.
 */
#include "game/home/ui/HomeFrameLogic.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/input/InputAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/Tables.h"
#include "game/economy/ChestController.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/SysMailController.h"
#include "game/economy/SysMailModel.h"
#include "game/economy/UserEconomyModel.h"
#include "game/garage/GarageController.h"
#include "game/garage/UserGarageModel.h"
#include "game/home/HomeOpMgr.h"
#include "game/home/HomePopupController.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeRetryDialog.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RankBattleController.h"
#include "game/rooms/RankBattleModel.h"
#include "game/rooms/RankBattleModelHelper.h"
#include "game/rooms/ui/GameModePopupFrameLogic.h"
#include "game/rooms/ui/RankBattaleInfoPopup.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/services/Timer.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/user/UserModel.h"
#include "game/store/ui/ChestDialogs.h"
#include "game/store/ui/ChestItem.h"
#include "game/store/ui/SysMailPopupFrameLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

using seams::Gm;

template <class T> T* ModelOf() {
    return seams::FirstModel<T>();
}

template <class T> T* ControllerOf() {
    return seams::FirstController<T>();
}

// Null without a game manager, so each caller checks the result; the same goes for HomeInput
// below.
HomeMap* Showroom() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetMap<HomeMap>() : nullptr;
}

HomeOpMgr* HomeInput() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetOperationMgr<HomeOpMgr>() : nullptr;
}

void OpenById(const char* id) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(id);
}

// Replaces the first {0} with a and the first {1} with b; the 3 is the length of either
// placeholder. The pattern "{0}/{1}" with 120 and 200 gives "120/200". A placeholder the pattern
// lacks is skipped.
std::string Format2(const char* pattern, std::int64_t a, std::int64_t b) {
    std::string out = pattern;
    for (auto [key, v] : {std::pair{"{0}", a}, std::pair{"{1}", b}}) {
        const auto at = out.find(key);
        if (at != std::string::npos) out.replace(at, 3, std::to_string(v));
    }
    return out;
}

// Clamps where a plain cast would wrap: 3000000000 becomes 2147483647 and not a negative number.
std::int32_t ToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

template <class T> eng::Weak<T> Find(eng::SceneObject* root, const std::string& path) {
    return eng::Weak<T>(ui::FindComp<T>(root, path));
}

// The banner's count-downs sit on their own backgrounds, at any depth.
Timer* TimerNamed(eng::SceneObject* banner, std::string_view name) {
    for (Timer* t : banner->GetComponentsInChildren<Timer>(true))
        if (t->sceneObject()->name() == name) return t;
    return nullptr;
}

// Trophies needed for the honor chest: the trade item's amount, 1 when it is 0 or there is none.
std::int32_t HonorChestNeed(const proto::HonorChestTradeItem* item) {
    const std::int32_t need = item ? item->requireamount() : 0;
    // UpdateHonorChestView divides by this result, so zero and negative amounts must not get
    // through.
    return need <= 0 ? 1 : need;
}

} // namespace

HomeFrameLogic::HomeFrameLogic() : scheduleHandlers(&seams::ModelBus<MapScheduleModel>) {}

HomeFrameLogic::~HomeFrameLogic() {
    // Repeats the clean-up of OnDestroy for an object that goes away without it, so no deadline
    // stays scheduled for a screen that is gone.
    for (auto& [id, call] : serverCallDict)
        orn::CoroutineMgr::ClearTimeout(call.Deadline);
}

// ---- life cycle ----

void HomeFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(RES_ID, ITopBar::TopBarStyle::PortraitResourceButtons, "");
    orn::GUIFrame* frame = Owner();
    eng::SceneObject* root = frame ? frame->Root() : nullptr;
    if (root != nullptr) {
        gameModeContainer = ui::FindObj(root, "right_container/game_mode_container");
        eng::SceneObject* box = gameModeContainer.Get();
        bannerProto = box ? ui::FindObj(box, "banner") : nullptr;
        eng::SceneObject* content = box ? ui::FindObj(box, "Scroll View/Viewport/Content") : nullptr;
        gameModeScrollViewContent = content ? content->transform() : nullptr;
        tierBadge = Find<orn::OrnImage>(root, "right_container/tier_container/badge");
        if (orn::OrnImage* badge = tierBadge.Get()) badge->SetEnabled(false);
        tierProgressBar = Find<orn::OrnProgressBar>(root, "right_container/tier_container/progress_bar");
        tierInfoBtn = Find<eng::Button>(root, "right_container/tier_container/infoBtn");
        honorChestContainer = ui::FindObj(root, "left_container/honor_chest/container");
        honorChestBtn = Find<eng::Button>(root, "left_container/honor_chest");
        eng::SceneObject* honor = honorChestContainer.Get();
        honorChestIcon =
            eng::Weak<orn::OrnImage>(honor ? ui::FindComp<orn::OrnImage>(honor, "chest_icon") : nullptr);
        honorChestProgress = eng::Weak<orn::BlueProgressBar>(
            honor ? ui::FindComp<orn::BlueProgressBar>(honor, "progress_bar") : nullptr);
        friendBtn = Find<eng::Button>(root, "main_btn_group/friend_btn");
        achievementBtn = Find<eng::Button>(root, "main_btn_group/achievement_btn");
        rankBtn = Find<eng::Button>(root, "main_btn_group/rank_btn");
        allianceBtn = Find<eng::Button>(root, "main_btn_group/alliance_btn");
        garageBtn = Find<eng::Button>(root, "main_btn_group/garage_btn");
        storeBtn = Find<eng::Button>(root, "shop_btn_group/store_btn");
        carAreaBtn = Find<orn::OrnPressButton>(root, "car_area");
        if (chestItemList.empty()) {
            for (std::int32_t i = 0; i < MAX_CHEST_COUNT; ++i) {
                eng::SceneObject* slot =
                    ui::FindObj(root, "left_container/chest_container/ui_chest_item_" + std::to_string(i));
                // A slot the root lacks is skipped, but each item keeps its own number. With slot
                // 1 missing, the item at list position 1 has number 2, so a list position must not
                // be taken for a slot number.
                if (slot != nullptr) chestItemList.push_back(std::make_unique<ChestItem>(slot, i));
            }
        }
    }
    // Comes after the lookups, because it works on the handles they have just set; a button that
    // was not found is passed over.
    WireButtons(true);
    // The calls are set up once. A later root load leaves them as they are, with their state and
    // with an action put in by SetServerCallAction.
    if (!serverCallDict.empty()) return;
    AddCall(SERVER_CALL_ID_RANK_BATTLE_CONFIG, [this] {
        auto report = Reporter(SERVER_CALL_ID_RANK_BATTLE_CONFIG);
        // A valid config needs no request, so this call reports success from within its own
        // action. PerformServerCalls has to cope with a result that arrives before the action
        // returns.
        if (RankBattleModelHelper::IsRankBattleConfigVaild()) {
            report(true);
            return;
        }
        RankBattleModel* m = ModelOf<RankBattleModel>();
        if (m == nullptr) {
            report(false);
            return;
        }
        m->RefreshConfig([report](const std::string&, int err) { report(err == 0); });
    });
    AddCall(SERVER_CALL_ID_RANK_BATTLE_USER_DATA, [this] {
        auto report = Reporter(SERVER_CALL_ID_RANK_BATTLE_USER_DATA);
        RankBattleController* c = ControllerOf<RankBattleController>();
        // Reporting the failure at once lets the retry dialog come without waiting for the
        // deadline.
        if (c == nullptr) {
            report(false);
            return;
        }
        c->GetUserRankBattleData([report](orn::HttpRequest&, orn::HttpResponse& rsp) { report(rsp.OK()); });
    });
    AddCall(SERVER_CALL_ID_CHEST_DATA, [this] {
        auto report = Reporter(SERVER_CALL_ID_CHEST_DATA);
        ChestController* c = ControllerOf<ChestController>();
        if (c == nullptr) {
            report(false);
            return;
        }
        c->GetChestList([report](orn::HttpRequest&, orn::HttpResponse& rsp) { report(rsp.OK()); });
    });
    AddCall(SERVER_CALL_ID_BATTLE_MAP_DATA, [this] {
        auto report = Reporter(SERVER_CALL_ID_BATTLE_MAP_DATA);
        orn::MetadataService* ms = ServiceHelper::MetadataService();
        if (ms == nullptr) {
            report(false);
            return;
        }
        ms->RefreshMetadata("mapconf", true, [report](const std::string&, int err) { report(err == 0); });
    });
}

void HomeFrameLogic::AddCall(const char* id, std::function<void()> action) {
    ServerCall call;
    call.Id = id;
    call.ServerCallAction = std::move(action);
    serverCallDict.insert_or_assign(std::string(id), std::move(call));
}

// Swaps the action and leaves the call's state alone, so the new action runs at the next round
// that starts this call. An unknown id is ignored, which includes every id before the root has
// loaded and the calls are set up.
void HomeFrameLogic::SetServerCallAction(const std::string& id, std::function<void()> action) {
    if (ServerCall* call = serverCallDict.try_get(id)) call->ServerCallAction = std::move(action);
}

// Makes the function through which a call's action gives its result. It holds the screen weakly
// and the key by value, so a reply that comes after the screen is gone finds null and does
// nothing.
std::function<void(bool)> HomeFrameLogic::Reporter(const std::string& key) {
    eng::Weak<const eng::Tracked> self(this);
    return [self, key](bool ok) {
        if (auto* me = const_cast<HomeFrameLogic*>(dynamic_cast<const HomeFrameLogic*>(self.Get())))
            me->OnServerCallFinished(key, ok);
    };
}

// Holds the frame's entry back until the camera move calls back: only then does the base method
// run and pass on frameEnterShow. On the early path the base method runs at once.
void HomeFrameLogic::OnPreShow(Callback frameEnterShow) {
    HomeMap* map = Showroom();
    // A showroom whose scene is not in yet refuses camera moves and would never call back.
    if (map == nullptr || !map->IsSceneLoaded()) {
        GUIFrameLogic::OnPreShow(std::move(frameEnterShow));
        return;
    }
    auto* garage = ModelOf<UserGarageModel>();
    const CarInfoPtr car = garage ? garage->CurCarInfo() : nullptr;
    // Compares the car and avatar standing in the showroom with the player's current ones and
    // clears both if either differs, so the wrong car is not on show while the frame comes in.
    // OnTransitionInBegin puts the right one in afterwards.
    if (car) {
        std::string curCar, curAvatar;
        map->GetCurCarAndAvatarName(curCar, curAvatar);
        // A skin without a config gives an empty name, which differs from that of any named car
        // and so clears it.
        const std::string wantCar = car->CurSkin.Config ? car->CurSkin.Config->appearance : std::string();
        std::string wantAvatar;
        auto* user = ModelOf<UserModel>();
        if (user != nullptr && user->AvatarID()) wantAvatar = HomeMap::InTankAvatarAsset(*user->AvatarID());
        if (curCar != wantCar || curAvatar != wantAvatar) map->DestroyCarAndAvatar();
    }
    map->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, false,
                              orn::SafeAction::Wrap<>(this, [this, cb = std::move(frameEnterShow)] {
                                  GUIFrameLogic::OnPreShow(cb);
                              }));
}

// Starts what the screen needs while it is still moving in: music, a fresh round of server calls,
// the car model and the handlers. A call may settle during this method, in which case the view is
// drawn here already, but without the ready event.
void HomeFrameLogic::OnTransitionInBegin() {
    if (orn::GameMgr* gm = Gm()) gm->MusicMgr().Play(MAIN_MUSIC, MAIN_MUSIC_VOLUME, true);
    PerformAllServerCalls();
    auto* garage = ModelOf<UserGarageModel>();
    const CarInfoPtr car = garage ? garage->CurCarInfo() : nullptr;
    if (HomeMap* map = Showroom(); map != nullptr && car) {
        auto* user = ModelOf<UserModel>();
        const std::string avatar = user && user->AvatarID() ? *user->AvatarID() : std::string();
        map->UpdateCarModel(CarModelData{car->CurPaint.ID, car->CurSkin.ID}, avatar, "", false);
    }
    RegisterHandlers();
    if (orn::MetadataService* ms = ServiceHelper::MetadataService())
        ms->RefreshMetadata("mapconf", false, nullptr);
    if (orn::BlueProgressBar* bar = honorChestProgress.Get()) {
        const auto* honor = ModelOf<HonorChestModel>();
        // The bar starts at 0 of the needed amount. UpdateHonorChestView leaves it alone until the
        // transition has ended and only then sets the held trophies.
        bar->SetProgress(0, HonorChestNeed(honor ? honor->GetHonorChestTradeItem() : nullptr), false, false,
                         false);
    }
    if (auto* achievements = ControllerOf<AchievementController>()) achievements->UpdateAchievementCnt();
}

void HomeFrameLogic::OnTransitionInEnd() {
    for (const auto& item : chestItemList)
        item->OnHomeTransitionInEnd();
    // Must be set before the next line, since UpdateHonorChestView returns ahead of the progress
    // bar while it is false.
    IsTransitionInEnded = true;
    UpdateHonorChestView();
    // Covers the case where the data was there before the transition ended. If a call is still
    // open, OnServerCallFinished sends the event when the last one succeeds.
    if (IsAllDataReady()) {
        if (ITutorialTargets* t = seams::TutorialTargets()) t->Emit(HOME_READY_EVENT);
    }
    UpdateSysMails();
}

void HomeFrameLogic::OnTransitionOutBegin() {
    UnregisterHandlers();
    // With the flag cleared, calls that settle before the next entry has ended neither move the
    // honor bar nor send the ready event.
    IsTransitionInEnded = false;
}

void HomeFrameLogic::OnDestroy() {
    // Needed for a screen destroyed without a transition out; after one, the handlers are already
    // gone and this does nothing.
    UnregisterHandlers();
    WireButtons(false);
    for (const auto& item : chestItemList)
        item->Destroy();
    for (auto& [id, call] : serverCallDict)
        orn::CoroutineMgr::ClearTimeout(call.Deadline);
}

// ---- server calls ----

bool HomeFrameLogic::IsAllDataReady() const {
    // Without this check the loop would pass over an empty table and call a screen ready before
    // its calls are even set up.
    if (serverCallDict.empty()) return false;
    for (const auto& [id, call] : serverCallDict)
        if (!call.IsDataReady) return false;
    return true;
}

// Starts a full round at each entry: results of the last visit are dropped and their deadlines
// cleared, so all calls are asked again.
void HomeFrameLogic::PerformAllServerCalls() {
    for (auto& [id, call] : serverCallDict) {
        orn::CoroutineMgr::ClearTimeout(call.Deadline);
        call.IsWaitingForResponse = false;
        call.IsDataReady = false;
    }
    PerformServerCalls();
}

// Starts the calls that are neither ready nor pending, which makes it serve for the retry as well.
// If three of four calls succeeded, a retry sends only the fourth. A call with an empty action is
// not started and stays not ready.
void HomeFrameLogic::PerformServerCalls() {
    std::vector<std::string> start;
    for (auto& [id, call] : serverCallDict) {
        if (call.IsDataReady || call.IsWaitingForResponse || !call.ServerCallAction) continue;
        // All calls are marked as waiting before the first action runs. If an action fails at
        // once, OnServerCallFinished still sees the others waiting and does not open the retry
        // dialog too early.
        call.IsWaitingForResponse = true;
        start.push_back(id);
    }
    for (const std::string& id : start) {
        // Looked up again by id, because the actions run in between and may have changed the
        // table.
        ServerCall* call = serverCallDict.try_get(id);
        if (call == nullptr) continue;
        // A call that never reports counts as failed at its deadline.
        call->Deadline = orn::CoroutineMgr::SetTimeout(
            orn::SafeAction::Wrap<>(this,
                                    [this, id] {
                                        const ServerCall* c = serverCallDict.try_get(id);
                                        // Only a call still waiting is failed here, so a result
                                        // that has already been reported is not overwritten.
                                        if (c != nullptr && c->IsWaitingForResponse)
                                            OnServerCallFinished(id, false);
                                    }),
            SERVER_CALL_DEADLINE_MS);
        // Runs a copy, so an action that replaces itself through SetServerCallAction does not
        // destroy the function being executed.
        std::function<void()> action = call->ServerCallAction;
        action();
    }
}

// Settles one call and then looks at all of them. Clearing the deadline first keeps a timer of
// this round from failing the same call in a later one.
void HomeFrameLogic::OnServerCallFinished(const std::string& id, bool ready) {
    if (ServerCall* call = serverCallDict.try_get(id)) {
        orn::CoroutineMgr::ClearTimeout(call->Deadline);
        call->IsWaitingForResponse = false;
        call->IsDataReady = ready;
    }
    if (IsAllDataReady()) {
        UpdateView();
        if (IsTransitionInEnded) {
            if (ITutorialTargets* t = seams::TutorialTargets()) t->Emit(HOME_READY_EVENT);
        }
        return;
    }
    // Failures are held back until no call is waiting. If two of four fail, the dialog comes after
    // the last of the four has settled, and its retry sends those two.
    for (const auto& [key, call] : serverCallDict)
        if (call.IsWaitingForResponse) return;
    OpenHomeRetryDialog(orn::SafeAction::Wrap<>(this, [this] { PerformServerCalls(); }));
}

// ---- the view ----

void HomeFrameLogic::UpdateView() {
    // Guards against drawing from partial data, since the three parts below rely on different
    // calls.
    if (!IsAllDataReady()) return;
    UpdateMapView();
    UpdateHonorChestView();
    UpdateTierView();
}

// Shows the tier badge, the points text and the progress bar. The text pairs the player's total
// points with the points of the next tier, while the bar uses the progress within the tier, so the
// two need not show the same ratio.
void HomeFrameLogic::UpdateTierView() {
    if (orn::OrnImage* badge = tierBadge.Get()) {
        if (auto* m = ModelOf<RankBattleModel>()) badge->SetAssetName(m->GetMyTierImg());
    }
    auto* eco = ModelOf<UserEconomyModel>();
    const std::int32_t points = ToInt32(eco ? eco->RankBattlePoint() : 0);
    std::int32_t cur = 0;
    std::int32_t max = 0;
    RankBattleModelHelper::GetTierProgressByPoint(points, cur, max);
    orn::OrnProgressBar* bar = tierProgressBar.Get();
    if (bar == nullptr) return;
    // A negative maximum means there is no step to measure toward: the text then shows the points
    // of the current tier and the bar is full.
    if (max < 0) {
        const auto tier = RankBattleModelHelper::GetTierDataByPoint(points);
        bar->SetText(Format2(TIER_LABEL, points, tier ? tier->points() : 0));
        bar->SetPercent(1.0f);
        return;
    }
    const auto next = RankBattleModelHelper::GetNextTierDataByPoint(points);
    bar->SetText(Format2(TIER_LABEL, points, next ? next->points() : 0));
    // A progress of 30 out of 120 fills the bar to 0.25. A maximum of 0 gives a full bar and
    // avoids the division by zero.
    bar->SetPercent(max == 0 ? 1.0f
                             : static_cast<float>(static_cast<double>(cur) / static_cast<double>(max)));
}

// Rebuilds all banners from the current schedule, with no reuse of old ones. A missing schedule
// model is treated like an empty schedule, and both hide the whole box.
void HomeFrameLogic::UpdateMapView() {
    auto* schedule = ModelOf<MapScheduleModel>();
    eng::SceneObject* box = gameModeContainer.Get();
    const std::vector<GameMapData> list = schedule ? schedule->GetCurMapData() : std::vector<GameMapData>{};
    if (box == nullptr) return;
    if (list.empty()) {
        box->SetActive(false);
        return;
    }
    box->SetActive(true);
    eng::Transform* content = gameModeScrollViewContent.Get();
    eng::SceneObject* proto = bannerProto.Get();
    if (content == nullptr || proto == nullptr) return;
    // A copy of the child list, because destroying objects may change the one being walked.
    const std::vector<eng::Transform*> old = content->children();
    for (eng::Transform* child : old)
        eng::Destroy(child->sceneObject());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const GameMapData& entry = list[i];
        eng::SceneObject* b = eng::Instantiate(proto, content, false);
        const map_list::Ptr map = entry.MapConfig();
        const game_mode::Ptr mode = entry.GameModeConfig();
        // Without a mode config the banner keeps the images of its template.
        if (mode) {
            if (auto* bg = b->GetComponent<orn::OrnImage>())
                bg->SetAssetName(mode->home_bg, eng::Vector4(18, 18, 18, 20));
            if (auto* icon = ui::FindComp<orn::OrnImage>(b, "icon")) icon->SetAssetName(mode->home_icon);
            if (auto* img = ui::FindComp<orn::OrnImage>(b, "img")) img->SetAssetName(mode->home_banner);
        }
        if (eng::SceneObject* trophy = ui::FindObj(b, "trophyIcon")) trophy->SetActive(entry.IsGetTrophy);
        if (eng::SceneObject* mask = ui::FindObj(b, "mask")) mask->SetActive(!entry.IsActive);
        if (auto* name = ui::FindComp<eng::Text>(b, "name")) name->SetText(map ? map->title : std::string());
        Timer* end = TimerNamed(b, "endTimer");
        Timer* start = TimerNamed(b, "startTimer");
        // Each timer sits on a background of its own, so the parent is switched and not the timer.
        // An active entry shows the end background and an inactive one the start background.
        if (end != nullptr && end->transform()->parent())
            end->transform()->parent()->sceneObject()->SetActive(entry.IsActive);
        if (start != nullptr && start->transform()->parent())
            start->transform()->parent()->sceneObject()->SetActive(!entry.IsActive);
        // An active entry counts down to its end time, any other to its start time. When the count
        // runs out, the callback rebuilds the banners, which swaps the timers of an entry that has
        // just begun.
        Timer* t = entry.IsActive ? end : start;
        if (t != nullptr) {
            t->SetCountDownEndCallback(orn::SafeAction::Wrap<>(this, [this] { OnCurMapScheduleTimeUp(); }));
            t->SetPrefix(orn::Localization::GetLocString(
                entry.IsActive ? "ID_HOME_GAME_MODE_ONGOING_LABEL" : "ID_HOME_GAME_MODE_STARTS_IN_LABEL"));
            t->SetCountDownAndStart(entry.IsActive ? entry.EndTime : entry.StartTime, "");
        }
        if (auto* button = b->GetComponent<orn::OrnAnimButton>()) {
            const auto slot = static_cast<std::int32_t>(i);
            // The click handler holds the banner weakly, as a rebuild destroys it, and keeps the
            // list position by value to tell the popup which entry was chosen.
            eng::Weak<eng::SceneObject> weak(b);
            button->OnClick = [weak, slot](const eng::PointerEvent&) {
                eng::SceneObject* self = weak.Get();
                orn::GameMgr* gm = Gm();
                if (self == nullptr || gm == nullptr) return;
                // The position is taken at the click and not when the banner is built, because the
                // list may have been scrolled since.
                const eng::Vector3 p =
                    gm->SceneMgr().Camera().WorldToScreenPoint(self->transform()->position());
                GameModePopupFrameLogic::Open(slot, eng::Vector2(p.x, p.y));
            };
        }
        // Shown only after it has been filled, so the template's own content does not appear.
        b->SetActive(true);
        if (i == 0) {
            // Registered at each rebuild, since the banner registered before has been destroyed.
            if (ITutorialTargets* t = seams::TutorialTargets()) t->RegisterTarget("home_game_mode_0", b);
        }
    }
}

// Shows the honor chest with its red dot, icon and progress. It runs when the data is ready and
// again when the transition ends, because the bar is filled only from then on. Without a trade
// item or its box config the container is hidden.
void HomeFrameLogic::UpdateHonorChestView() {
    eng::SceneObject* container = honorChestContainer.Get();
    const auto* honor = ModelOf<HonorChestModel>();
    const proto::HonorChestTradeItem* item = honor ? honor->GetHonorChestTradeItem() : nullptr;
    const redeemers::Ptr box = item ? redeemers::GetById(item->boxid()) : nullptr;
    if (!box) {
        if (container != nullptr) container->SetActive(false);
        return;
    }
    const RedeemerDataPtr trophy = HonorChestModel::GetUserTrophy();
    const std::int32_t trophies = ToInt32(trophy ? trophy->Quantity : 0);
    const std::int32_t need = HonorChestNeed(item);
    // The dot counts whole chests the trophies pay for: 7 trophies at 3 each give 7 / 3 = 2.
    // HonorChestNeed returns at least 1, so the division is defined.
    if (NotificationCountService* reddots = ServiceHelper::notificationCountService())
        reddots->SetNotificationCount(GameNotificationIDs::HONOR_CHEST_AMOUNT, trophies / need);
    if (container != nullptr) container->SetActive(true);
    if (orn::OrnImage* icon = honorChestIcon.Get()) icon->SetAssetName(box->icon_large);
    if (!IsTransitionInEnded) return;
    if (orn::BlueProgressBar* bar = honorChestProgress.Get())
        bar->SetProgress(trophies, need, false, false, false);
}

void HomeFrameLogic::UpdateSysMails() {
    auto* mails = ControllerOf<SysMailController>();
    if (mails == nullptr) return;
    // The callback captures nothing of this screen and looks its models up anew, so a late reply
    // can still fill the popup queue.
    mails->RequestMails([](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!rsp.OK()) return;
        const auto* model = ModelOf<SysMailModel>();
        auto* queue = ControllerOf<HomePopupController>();
        const auto list = model ? model->GetPopupInHomeMails() : std::nullopt;
        if (queue == nullptr || !list) return;
        // The mails are fetched at each entry, but the queue refuses an id it already knows, so a
        // mail does not pop up twice. The category is 0, so the mail's priority alone is its sort
        // key. The action keeps a copy of the mail, as the list is gone by the time it runs.
        for (const proto::SysMail& mail : *list)
            queue->Add(HomePopupItem(mail.setid(), HomePopupItem::SysMail, mail.priority(),
                                     [mail] { SysMailPopupFrameLogic::Open(mail); }));
    });
}

void HomeFrameLogic::OnMapScheduleDataChanged(const orn::Event&) {
    // A change that comes before all calls are ready is not lost, because UpdateView reads the
    // schedule when they are.
    if (IsAllDataReady()) UpdateMapView();
}

void HomeFrameLogic::OnCurMapScheduleTimeUp() {
    if (IsAllDataReady()) UpdateMapView();
}

// ---- handlers and input ----

void HomeFrameLogic::RegisterHandlers() {
    // Keeps a repeated call from subscribing again, which would overwrite the token and leave the
    // first subscription with no way to remove it.
    if (isHandlerRegistered) return;
    isHandlerRegistered = true;
    if (HomeOpMgr* input = HomeInput()) {
        // Captured weakly because the operation manager belongs to the scene and may outlive this
        // screen.
        eng::Weak<const eng::Tracked> self(this);
        inputToken_ = input->SubscribeCaptureInput([self](const std::shared_ptr<orn::InputAction>& a) {
            if (auto* me = const_cast<HomeFrameLogic*>(dynamic_cast<const HomeFrameLogic*>(self.Get())))
                me->CaptureInputAction(a);
        });
    }
    scheduleHandlers.Register(
        {{GGE::MAP_SCHEDULE_DATA_CHANGED, {this, &HomeFrameLogic::OnMapScheduleDataChanged}}});
}

void HomeFrameLogic::UnregisterHandlers() {
    if (!isHandlerRegistered) return;
    isHandlerRegistered = false;
    if (HomeOpMgr* input = HomeInput()) input->UnsubscribeCaptureInput(inputToken_);
    // Tokens are counted from 1, so 0 stands for no subscription.
    inputToken_ = 0;
    scheduleHandlers.Unregister();
}

// Turns the car by dragging. Drags reach this method from the whole scene, so only those made
// while the car area is pressed count, and only their horizontal part is used.
void HomeFrameLogic::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action) {
    const auto* drag = dynamic_cast<const orn::IA_OnePointDrag*>(action.get());
    if (drag == nullptr || !startDetectTouchPos) return;
    HomeMap* map = Showroom();
    eng::Transform* turn = map ? map->CarRotateTransform() : nullptr;
    if (turn != nullptr) turn->Rotate(ROTATION_RATE * drag->deltaPos.x, eng::Space::World);
}

// Connects the buttons when on is true and disconnects them when it is false. Old listeners go
// first in either case, so wiring again after another root load does not make one click act twice.
void HomeFrameLogic::WireButtons(bool on) {
    auto wire = [this, on](const eng::Weak<eng::Button>& w, std::function<void()> action) {
        eng::Button* b = w.Get();
        if (b == nullptr) return;
        b->onClick.RemoveAllListeners();
        if (on) b->onClick.AddListener(orn::SafeAction::Wrap<>(this, std::move(action)));
    };
    wire(friendBtn, [] { OpenById("ui_friends"); });
    wire(achievementBtn, [] { OpenById("ui_achievement"); });
    wire(rankBtn, [] { OpenById("ui_leaderboard"); });
    wire(garageBtn, [] {
        if (auto* g = ControllerOf<GarageController>()) g->OpenGarageFrame(false);
    });
    wire(storeBtn, [] { OpenById("ui_store"); });
    wire(allianceBtn,
         [] { orn::CommonToastLogic::ShowToast(orn::Localization::GetLocString("ID_COMMON_COMMING_SOON")); });
    wire(tierInfoBtn, [] { RankBattaleInfoPopup::Open(); });
    wire(honorChestBtn, [] { HonorChestConfirmDialogLogic::Open(); });
    orn::OrnPressButton* car = carAreaBtn.Get();
    if (car == nullptr) return;
    // Only the handlers added here are removed, by their tokens, so listeners others have put on
    // the car area remain.
    for (std::uint64_t t : carAreaTokens_) {
        car->onPressDown.Remove(t);
        car->onPressUp.Remove(t);
    }
    carAreaTokens_.clear();
    if (!on) return;
    eng::Weak<const eng::Tracked> self(this);
    // Sets the flag that CaptureInputAction checks, through a weak handle, because these handlers
    // are not wrapped like those of the buttons above.
    auto set = [self](bool v) {
        if (auto* me = const_cast<HomeFrameLogic*>(dynamic_cast<const HomeFrameLogic*>(self.Get())))
            me->startDetectTouchPos = v;
    };
    carAreaTokens_.push_back(car->onPressDown.Add([set](const eng::PointerEvent&) { set(true); }));
    carAreaTokens_.push_back(car->onPressUp.Add([set](const eng::PointerEvent&) { set(false); }));
}

} // namespace skarn

/*
 * Plays a scripted tour of the running game by pressing its UI through the touch driver: check the
 * home screen, claim a gift mail, buy in the store, open a chest, upgrade a tank. Tick carries it:
 * it lifts the fingers of the last tap, then runs the current step, a state machine over stage_
 * that returns false until its work is done. The steps share stage_, goldBefore_ and the line
 * buffers, so they run strictly one after another, from the home screen. Progress is judged by
 * what frames and models show, and a step over STEP_SECONDS ends the tour with waitingFor_ in the
 * message.
 */
#include "game/skarn/pilot/HomeTourPilot.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>

#include "framework/core/math/CheckedNumbers.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/screens/BlockScreen.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/RedeemerData.h"
#include "game/economy/ChestData.h"
#include "game/economy/ChestModel.h"
#include "game/economy/StoreGoodsModel.h"
#include "game/economy/StoreModel.h"
#include "game/economy/SysMailModel.h"
#include "game/economy/UserEconomyModel.h"
#include "game/economy/UserInventoryModel.h"
#include "game/garage/TankUpgradeController.h"
#include "game/garage/UserGarageModel.h"
#include "game/garage/ui/GarageFrameLogic.h"
#include "game/garage/ui/TankUpgradeFrameLogic.h"
#include "game/home/ui/HomeFrameLogic.h"
#include "game/home/ui/HomeState.h"
#include "game/home/ui/HomeView.h"
#include "game/rooms/ui/RoomView.h"
#include "game/skarn/pilot/QuickMatchPilot.h"
#include "game/store/ui/OpenChestFrameLogic.h"
#include "game/store/ui/OpenChestPopupLogic.h"
#include "game/store/ui/StoreLogic.h"
#include "game/store/ui/SysMailPopupFrameLogic.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/input/TouchDriver.h"

namespace skarn {
namespace {

constexpr const char* SEQUENCE_IMAGE_FRAME = "ui_sequence_image";
constexpr const char* STORE_BUTTON = "shop_btn_group/store_btn";
constexpr const char* BACK_BUTTON = "container/back_button";
constexpr const char* DIALOG_PURCHASE = "BottomButtons/Purchase";
constexpr const char* DIALOG_CONFIRM = "BottomButtons/Confirm";
constexpr const char* REGULAR_CELL = "Items/Item";
constexpr const char* GARAGE_BUTTON = "main_btn_group/garage_btn";
constexpr const char* UPGRADE_BUTTON = "con/con_right/redeem_tank_container/upgrade_btn";
constexpr const char* UPGRADE_PRICE = "Body/BottomButtons/Purchase";
using GGE = orn::GameGeneralEvents;
// The store strip's tween, with a margin, before its cells are tapped.
constexpr double STORE_SETTLE_SECONDS = 0.5;

orn::GUIFrame* FrameOf(const char* id) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm != nullptr ? fm->GetFrame(id) : nullptr;
}

// A frame still loading or in transition counts as absent here, which is how the steps wait out
// animations without timers of their own.
orn::GUIFrame* ReadyFrame(const char* id) {
    orn::GUIFrame* f = FrameOf(id);
    return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready ? f : nullptr;
}

// Weaker than ReadyFrame: a loaded root is enough, whatever the frame's state.
bool HasRoot(const char* id) {
    orn::GUIFrame* f = FrameOf(id);
    return f != nullptr && f->IsRootLoaded();
}

bool Shown(eng::SceneObject* o) {
    return o != nullptr && o->activeInHierarchy();
}

// The path is looked up afresh on each call and nothing is kept between ticks, so a frame that has
// gone since gives null instead of a stale object.
eng::SceneObject* ShownChild(const char* frameId, const char* path) {
    orn::GUIFrame* f = ReadyFrame(frameId);
    eng::SceneObject* o = f != nullptr ? ui::FindObj(f->Root(), path) : nullptr;
    return Shown(o) ? o : nullptr;
}

HomeFrameLogic* HomeLogic() {
    orn::GUIFrame* f = ReadyFrame(HomeFrameLogic::RES_ID);
    return f != nullptr ? dynamic_cast<HomeFrameLogic*>(f->Logic()) : nullptr;
}

// A request that blocks the screen swallows every touch until it is answered: a tap then would be lost.
bool ScreenBlocked() {
    orn::GameMgr* gm = seams::Gm();
    const auto* blocker = gm != nullptr ? gm->GetView<orn::BlockScreenView>() : nullptr;
    return blocker != nullptr && blocker->blockReferenceCount() > 0;
}

// Both halves are needed: the game state can already be HomeState while the home frame is still
// loading or in transition, and a tap on its buttons would then have no Ready frame to land in.
bool AtHome() {
    orn::GameMgr* gm = seams::Gm();
    return gm != nullptr && gm->GetActiveState().ID() == HomeState::STATE_ID && HomeLogic() != nullptr;
}

// Zero stands for an empty balance as well as for a model that is not there, so callers compare
// two readings instead of testing for a value.
std::int64_t Gold() {
    const auto* m = seams::FirstModel<UserEconomyModel>();
    return m != nullptr ? m->Gold() : 0;
}

std::int64_t Held(const std::string& type, const std::string& id) {
    const auto* inv = seams::FirstModel<UserInventoryModel>();
    return inv != nullptr ? inv->HeldQuantity(type, id).value_or(0) : 0;
}

// The regular page's first cell: the page copies sit under the strip, each with its own "Items".
eng::SceneObject* RegularCell() {
    orn::GUIFrame* f = ReadyFrame(StoreLogic::RES_ID);
    if (f == nullptr || f->Root() == nullptr) return nullptr;
    eng::SceneObject* found = nullptr;
    std::function<void(eng::Transform*)> walk = [&](eng::Transform* t) {
        // Depth first: a child whose own "Items/Item" is missing, hidden or without a Button is
        // searched in turn. The test on found in the loop condition also ends the loops of the
        // outer calls, so the first match in hierarchy order wins.
        for (int i = 0; i < t->childCount() && found == nullptr; ++i) {
            eng::Transform* c = t->GetChild(i);
            if (eng::Transform* cell = c->Find(REGULAR_CELL);
                cell != nullptr && Shown(cell->sceneObject()) &&
                cell->sceneObject()->GetComponent<eng::Button>())
                found = cell->sceneObject();
            else
                walk(c);
        }
    };
    walk(f->Root()->transform());
    return found;
}

// The table is indexed by the numeric value of FrameState, so its order has to follow that enum; a
// value past its end gets a text instead of a read out of bounds.
const char* StateName(const orn::GUIFrame* f) {
    static constexpr const char* STATES[] = {"UnInitialized", "Loading",       "Loaded", "TransitionIn",
                                             "Ready",         "TransitionOut", "Hide",   "Closed"};
    if (f == nullptr) return "not there";
    const auto state = static_cast<std::size_t>(f->State());
    return state < std::size(STATES) ? STATES[state] : "in an unknown state";
}

// What keeps the home screen from being Ready on top: its frame's state and the frames over it.
std::string HomeScreenState() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return "no frame manager";
    std::string s = std::string("ui_home ") + StateName(FrameOf(HomeFrameLogic::RES_ID));
    for (const char* layer : {"ui_panel", "ui_popup", "ui_dialog"}) {
        const orn::GUIFrameLayer* l = fm->GetGUIFrameLayer(layer);
        const orn::GUIFrame* top = l != nullptr ? fm->GetTopFrame(l) : nullptr;
        if (top != nullptr && top->FrameInfo())
            s += std::string(", ") + layer + " top " + top->FrameInfo()->ID + " " + StateName(top);
    }
    return s;
}

// Where an open of the popup `id` on `layer` stands: asked or not since the tap, waiting, held by another
// open, or the frame's state and its button.
std::string PopupState(const char* id, const char* layer, int opensBeforeTap) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return "no frame manager";
    // A count tells this tap's open from earlier ones: with 2 opens before the tap, a count of 3
    // means the tap got through, while 2 means it asked for nothing.
    std::string s = OpenChestPopupLogic::OpenCount() > opensBeforeTap ? "the tap asked the popup's open"
                                                                      : "the tap asked no popup open";
    if (frames::WaitingOpens() > 0) s += ", " + std::to_string(frames::WaitingOpens()) + " open(s) waiting";
    if (const orn::GUIFrameMgr::OpenFrameWrap* slot = fm->GetOpenFrameWrap(fm->GetGUIFrameLayer(layer));
        slot != nullptr && slot->FrameInfo)
        s += std::string(", ") + layer + " held by " + slot->FrameInfo->ID + "'s open";
    orn::GUIFrame* f = fm->GetFrame(id);
    if (f == nullptr) return s + ", no popup frame";
    s += std::string(", popup ") + StateName(f);
    // A popup that is Ready but does not show its button looks like a missing popup to the waiting
    // step, so this case gets its own words.
    if (f->State() == orn::GUIFrame::FrameState::Ready && ShownChild(id, "Buttons/StartOpening") == nullptr)
        s += ", its StartOpening hidden";
    return s;
}

} // namespace

// The order here is the order of the tour, and the names appear in the time-out message. Tick
// relies on the mail step having index 1 when it decides whether to record opens, so a step put
// before it needs that test changed too. The lambdas hold this, so the pilot must stay at one
// address.
HomeTourPilot::HomeTourPilot(Print print) : print_(std::move(print)) {
    steps_.push_back({"home", [this](double) { return HomeStep(); }});
    steps_.push_back({"mail", [this](double now) { return MailStep(now); }});
    steps_.push_back({"store", [this](double now) { return StoreStep(now); }});
    steps_.push_back({"chest", [this](double now) { return ChestStep(now); }});
    steps_.push_back({"garage", [this](double now) { return GarageStep(now); }});
}

// The event and frame handlers call back into this object, so they go first. Then a finger still
// down is lifted, since no later Tick will send the release and the game would keep a held touch.
HomeTourPilot::~HomeTourPilot() {
    Unsubscribe();
    StopRecording();
    eng::Host* host = eng::Host::CurrentOrNull();
    for (int finger : {FINGER, SECOND_FINGER})
        if (host != nullptr && eng::TouchDriver::Of(*host).IsDown(finger))
            eng::TouchDriver::Of(*host).Release(finger);
}

// Sends the press alone; the release follows on the next Tick, so a tap spans two ticks. True
// means the press was accepted, not that the button has acted, which is why a later stage checks
// the effect. False leaves the caller in its stage to try again on the next tick.
bool HomeTourPilot::Tap(const char* frameId, const char* path) {
    eng::Host* host = eng::Host::CurrentOrNull();
    eng::SceneObject* o = ShownChild(frameId, path);
    if (host == nullptr || o == nullptr || !eng::CanvasGroup::AllowsInteraction(o) || ScreenBlocked())
        return false;
    if (auto* s = o->GetComponent<eng::Selectable>(); s != nullptr && !s->interactable()) return false;
    if (!eng::TouchDriver::Of(*host).Press(FINGER, QuickMatchPilot::ScreenOf(*o->transform()))) return false;
    // Makes the next Tick lift the finger before any step code runs again.
    releasePending_ = true;
    return true;
}

bool HomeTourPilot::TapResultConfirm() {
    // The result dialog reuses the frame: the confirm shown, the purchase button gone.
    return ShownChild(CommonDialogLogic::RES_ID, DIALOG_PURCHASE) == nullptr &&
           Tap(CommonDialogLogic::RES_ID, DIALOG_CONFIRM);
}

// Puts two fingers on the same spot within one tick, so that both releases also fall in one tick.
// The object is looked up again after the first press, which may have changed the hierarchy. If
// the second press is refused the result is false, yet the first finger is down and is still
// lifted by the next Tick.
bool HomeTourPilot::TapTwice(const char* frameId, const char* path) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr || !Tap(frameId, path)) return false;
    eng::SceneObject* o = ShownChild(frameId, path);
    if (o != nullptr &&
        eng::TouchDriver::Of(*host).Press(SECOND_FINGER, QuickMatchPilot::ScreenOf(*o->transform())))
        secondPending_ = true;
    return secondPending_;
}

void HomeTourPilot::Tick(double now) {
    ++frames_;
    // This stands before the test for a failed or finished tour, so a tap made by the last step is
    // lifted too. The release takes up the whole tick: the step runs again on the next one, after
    // the game has had a chance to react. Without a host there is nothing to release and the flags
    // are just cleared.
    if (releasePending_ || secondPending_) {
        if (eng::Host* host = eng::Host::CurrentOrNull()) {
            if (releasePending_) eng::TouchDriver::Of(*host).Release(FINGER);
            if (secondPending_) eng::TouchDriver::Of(*host).Release(SECOND_FINGER);
        }
        releasePending_ = secondPending_ = false;
        return;
    }
    if (failed_ || Finished()) return;
    // From the first frame: a home popup may open before the mail step starts.
    if (next_ <= 1 && recordingOn_ == nullptr) RecordOpens();
    orn::GameMgr* gm = seams::Gm();
    // No step clock runs until HomeState is first active, so a slow start does not use up the
    // first step's time. The frame count at that moment goes into the home line.
    if (!homeSeen_) {
        if (gm == nullptr || gm->GetActiveState().ID() != HomeState::STATE_ID) return;
        homeSeen_ = true;
        homeFrames_ = frames_;
    }
    // A negative stepStart_ marks a step that has not begun, so the caller's clock must not run
    // below zero.
    if (stepStart_ < 0) {
        // The step's clock runs from here, its wait for the home screen included.
        stepStart_ = now;
        stage_ = 0;
        stageAt_ = now;
        atHome_ = false;
        waitingFor_ = "the home screen";
    }
    if (now - stepStart_ > STEP_SECONDS) {
        failed_ = true;
        char buf[96];
        // The buffer holds just the fixed part of the message and leaves the bracket open;
        // waitingFor_ can be long, so it is joined as a string, together with the closing bracket.
        std::snprintf(buf, sizeof buf, "tour: step %s not done within %.0f s (waiting for ",
                      steps_[next_].name, STEP_SECONDS);
        print_(buf + waitingFor_ + ")");
        return;
    }
    // Checked until it holds once in each step and not after that, because the steps themselves
    // leave the home screen for the store or the garage.
    if (!atHome_) {
        // Each step starts from the home screen, Ready.
        if (!AtHome()) {
            waitingFor_ = "the home screen; " + HomeScreenState();
            return;
        }
        atHome_ = true;
        // The first stage's time starts once home is reached, while the step's own limit keeps
        // counting from stepStart_.
        stageAt_ = now;
    }
    // The next step is set up on a later tick, where the negative stepStart_ resets its stage and
    // its wait for home.
    if (steps_[next_].run(now)) {
        ++next_;
        stepStart_ = -1;
    }
}

// Callers return right after this, so the new stage first runs on a later tick, once the finger of
// the tap is up.
void HomeTourPilot::NextStage(double now) {
    ++stage_;
    stageAt_ = now;
}

// Waits for the home transition and for the answers to the server calls, then prints one line and
// passes or fails for good. The frame and lobby counts are just reported; the calls decide. With 3
// calls of which 2 have data, the line ends in "calls 2/3 failed" and the tour stops.
bool HomeTourPilot::HomeStep() {
    HomeFrameLogic* home = HomeLogic();
    if (home == nullptr || !home->IsTransitionInEnded) return false;
    int ok = 0;
    int calls = 0;
    for (const auto& [id, call] : home->ServerCalls()) {
        // The counters are local, so leaving in the middle of the loop is harmless: the next tick
        // counts from zero again.
        if (call.IsWaitingForResponse) return false;
        ++calls;
        if (call.IsDataReady) ++ok;
    }
    orn::GameMgr* gm = seams::Gm();
    HomeView* view = gm != nullptr ? gm->GetView<HomeView>() : nullptr;
    const std::size_t total = HomeView::FRAME_ID_LIST.size();
    const std::size_t frames = view != nullptr ? total - view->MissingFrames().size() : 0;
    int lobby = 0;
    for (const char* id : RoomView::FRAME_ID_LIST)
        lobby += HasRoot(id) ? 1 : 0;
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "home: HomeState active after %ld frames; frames %zu/%zu, lobby %d/%zu, fly frame %s; "
                  "calls %d/%d %s",
                  homeFrames_, frames, total, lobby, RoomView::FRAME_ID_LIST.size(),
                  ReadyFrame(SEQUENCE_IMAGE_FRAME) != nullptr ? "open" : "not open", ok, calls,
                  ok == calls && calls > 0 ? "ok" : "failed");
    print_(buf);
    // No calls at all is a failure as well, or a home screen that never asked the server would
    // pass as 0 of 0.
    if (ok != calls || calls == 0) failed_ = true;
    return !failed_;
}

// Buys one item and proves it by the balances: the purchase goes through the dialog, and the step
// goes on once the models show the change. Stages 0 to 6 each wait for one thing, and the default
// case waits to be back home.
bool HomeTourPilot::StoreStep(double now) {
    static constexpr const char* WAITS[] = {"the store button",    "the store's pages",    "the regular cell",
                                            "the purchase button", "the result's confirm", "the resync",
                                            "the top bar's back",  "the home screen"};
    // The index stops at the last entry, matching the default case, which takes every stage from 7
    // up.
    waitingFor_ = WAITS[stage_ < 7 ? stage_ : 7];
    switch (stage_) {
    case 0:
        if (Tap(HomeFrameLogic::RES_ID, STORE_BUTTON)) NextStage(now);
        return false;
    case 1: {
        StoreLogic* store = StoreLogic::Live();
        // A Ready frame is not enough, since the page names printed below need at least one page.
        if (store == nullptr || ReadyFrame(StoreLogic::RES_ID) == nullptr || store->PageCount() == 0)
            return false;
        std::string names;
        for (const std::string& n : store->PageNames())
            names += (names.empty() ? "" : ", ") + n;
        print_("pilot: store opened (" + std::to_string(store->PageCount()) + " pages: " + names + ")");
        NextStage(now);
        return false;
    }
    case 2: {
        // Counted from the moment the pages were seen: pages at 12.0 s mean a tap from 12.5 s on.
        // A press during the tween would use a position the cell is just leaving.
        if (now - stageAt_ < STORE_SETTLE_SECONDS) return false;
        const auto* conf = seams::FirstModel<StoreModel>();
        // The configured item supplies the price text and the good whose balance is watched, while
        // the tap goes to the first regular cell found. The two have to be the same item, or stage
        // 5 would wait for a balance that does not move.
        const proto::StoreConfItem* item = conf != nullptr ? conf->GetItemByID(STORE_ITEM) : nullptr;
        const auto* goods = seams::FirstModel<StoreGoodsModel>();
        const proto::StoreGoods* good =
            item != nullptr && goods != nullptr ? goods->GetItem(item->goodsid()) : nullptr;
        eng::SceneObject* cell = RegularCell();
        if (good == nullptr || good->redeemers_size() == 0 || cell == nullptr) return false;
        const RedeemerData bp(&good->redeemers(0));
        bpId_ = bp.ID;
        bpType_ = bp.Type();
        // Read before the press, and read again on each retry of this stage, so the later
        // comparison starts from the last values before the purchase.
        goldBefore_ = Gold();
        bpBefore_ = Held(bpType_, bpId_);
        std::string price;
        if (item->priceredeemer_size() > 0)
            price = std::to_string(item->priceredeemer(0).quantity()) + " " + item->priceredeemer(0).id();
        storeLine_ = std::string("store: bought ") + STORE_ITEM + " for " + price;
        eng::Host* host = eng::Host::CurrentOrNull();
        // Pressed directly, because Tap takes a frame and a path while this cell was found by a
        // search; releasePending_ is therefore set by hand below.
        if (host == nullptr ||
            !eng::TouchDriver::Of(*host).Press(FINGER, QuickMatchPilot::ScreenOf(*cell->transform())))
            return false;
        releasePending_ = true;
        NextStage(now);
        return false;
    }
    case 3:
        if (ShownChild(CommonDialogLogic::RES_ID, DIALOG_PURCHASE) != nullptr &&
            Tap(CommonDialogLogic::RES_ID, DIALOG_PURCHASE))
            NextStage(now);
        return false;
    case 4:
        if (TapResultConfirm()) NextStage(now);
        return false;
    case 5: {
        // The resync has landed once both balances moved.
        const std::int64_t gold = Gold();
        const std::int64_t bp = Held(bpType_, bpId_);
        // The two balances need not change on the same tick: gold going from 500 to 450 while the
        // other still reads its old amount keeps the stage waiting. The dialog must have left
        // Ready too, before the top bar is tapped.
        if (gold == goldBefore_ || bp == bpBefore_ || ReadyFrame(CommonDialogLogic::RES_ID) != nullptr)
            return false;
        print_(storeLine_ + "; gold " + std::to_string(goldBefore_) + " -> " + std::to_string(gold) + "; " +
               bpId_ + " " + std::to_string(bpBefore_) + " -> " + std::to_string(bp));
        NextStage(now);
        return false;
    }
    case 6:
        if (Tap(HomeView::TOP_BAR_FRAME_ID, BACK_BUTTON)) NextStage(now);
        return false;
    default:
        return AtHome() && ReadyFrame(StoreLogic::RES_ID) == nullptr;
    }
}

} // namespace skarn

namespace skarn {

// Sets a flag and nothing more; the stage that waits for it does its checks and prints on its own
// tick, outside the event's dispatch.
void HomeTourPilot::OnUpgraded(const orn::Event&) {
    upgraded_ = true;
}

void HomeTourPilot::Unsubscribe() {
    subscribed_.Unregister();
}

// Upgrades the tank the garage has selected and waits for both the game's event and the changed
// models before it prints. The subscription lives from just before the price tap until the success
// is confirmed, or until the destructor if the step times out.
bool HomeTourPilot::GarageStep(double now) {
    static constexpr const char* WAITS[] = {"the garage button",          "the garage's upgrade button",
                                            "the upgrade's price button", "the upgrade's success",
                                            "the top bar's back",         "the home screen"};
    waitingFor_ = WAITS[stage_ < 5 ? stage_ : 5];
    switch (stage_) {
    case 0:
        if (Tap(HomeFrameLogic::RES_ID, GARAGE_BUTTON)) NextStage(now);
        return false;
    case 1:
        if (Tap(GarageFrameLogic::RES_ID, UPGRADE_BUTTON)) NextStage(now);
        return false;
    case 2: {
        orn::GUIFrame* f = ReadyFrame(TankUpgradeFrameLogic::RES_ID);
        auto* popup = f != nullptr ? dynamic_cast<TankUpgradeFrameLogic*>(f->Logic()) : nullptr;
        const auto* garage = seams::FirstModel<UserGarageModel>();
        CarInfoPtr car =
            popup != nullptr && garage != nullptr ? garage->GetCarInfoById(popup->CurTankID()) : nullptr;
        TankUpgradeController* ctl = TankUpgradeController::Instance();
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        if (car == nullptr || ctl == nullptr || fm == nullptr ||
            ShownChild(TankUpgradeFrameLogic::RES_ID, UPGRADE_PRICE) == nullptr)
            return false;
        RedeemerDataList resources;
        RedeemerDataList materials;
        // The cost is asked for the level above the current one, so a tank at level 4 asks for 5.
        // At the largest int32 the sum yields no value and the stage waits instead of wrapping
        // round.
        const std::optional<std::int32_t> nextLevel = orn::CheckedAdd(car->Level, std::int32_t{1});
        // The first resource and the first material are both read for the printed line, so each
        // must exist and be non-null.
        if (!nextLevel || !ctl->GetUpgradeTankCost(car->ID, *nextLevel, resources, materials) ||
            resources.empty() || materials.empty() || !resources[0] || !materials[0])
            return false;
        carId_ = car->ID;
        levelBefore_ = car->Level;
        goldBefore_ = Gold();
        storeLine_ = " for " + std::to_string(resources[0]->Quantity) + " " + resources[0]->ID + " and " +
                     std::to_string(materials[0]->Quantity) + " " + materials[0]->ID;
        // The flag is cleared and the handler registered before the tap, so a success raised
        // straight away is not missed and an older one does not count. The earlier registration is
        // dropped first, as this stage can run many times.
        upgraded_ = false;
        Unsubscribe();
        subscribed_.Register({{GGE::GARAGE_TANK_UPGRAGE_SUCCEEDED, {this, &HomeTourPilot::OnUpgraded}}});
        // A refused tap takes the registration back, and the next tick repeats the whole stage
        // with fresh level, cost and gold.
        if (!Tap(TankUpgradeFrameLogic::RES_ID, UPGRADE_PRICE)) {
            Unsubscribe();
            return false;
        }
        NextStage(now);
        return false;
    }
    case 3: {
        const auto* garage = seams::FirstModel<UserGarageModel>();
        CarInfoPtr car = garage != nullptr ? garage->GetCarInfoById(carId_) : nullptr;
        const std::int64_t gold = Gold();
        // The event, the new level and the new gold may arrive on different ticks; printing on the
        // event alone could show the old numbers.
        if (!upgraded_ || car == nullptr || car->Level == levelBefore_ || gold == goldBefore_) return false;
        Unsubscribe();
        print_("garage: upgraded " + carId_ + " level " + std::to_string(levelBefore_) + " -> " +
               std::to_string(car->Level) + storeLine_ + "; gold " + std::to_string(goldBefore_) + " -> " +
               std::to_string(gold));
        NextStage(now);
        return false;
    }
    case 4:
        // The top bar is tapped after the upgrade popup has left Ready; this step sends no tap to
        // close it.
        if (ReadyFrame(TankUpgradeFrameLogic::RES_ID) == nullptr &&
            Tap(HomeView::TOP_BAR_FRAME_ID, BACK_BUTTON))
            NextStage(now);
        return false;
    default:
        return AtHome() && ReadyFrame(GarageFrameLogic::RES_ID) == nullptr;
    }
}

} // namespace skarn

namespace skarn {

// Takes the chest in slot 0 from locked to opened: start the unlock, wait for the claim button, go
// through the show. chestLine_ grows along the way and is printed once, at the end.
bool HomeTourPilot::ChestStep(double now) {
    static constexpr const char* SLOT_ICON = "left_container/chest_container/ui_chest_item_0/Icon";
    using Popup = OpenChestPopupLogic;
    using Show = OpenChestFrameLogic;
    static constexpr const char* WAITS[] = {"slot 0's icon",     "the popup's StartOpening",
                                            "the popup's claim", "the show's press area",
                                            "flip_all_cards",    "finish",
                                            "the show's close"};
    waitingFor_ = WAITS[stage_ < 6 ? stage_ : 6];
    switch (stage_) {
    case 0: {
        const auto* chests = seams::FirstModel<ChestModel>();
        // An empty list or an empty slot 0 is waited on, not skipped, so a tour without a chest
        // there ends in the time-out.
        if (chests == nullptr || chests->ChestList().empty() || !chests->ChestList()[0]) return false;
        const ChestData& c = *chests->ChestList()[0];
        chestLine_ = "chest: slot 0 " + c.Box.ID + " unlocked (" + std::to_string(c.Duration) + " s)";
        goldBefore_ = Gold();
        if (Tap(HomeFrameLogic::RES_ID, SLOT_ICON)) {
            // Taken between the press and its release, which the next Tick sends; an open asked
            // for on that release lifts the count above this value, which PopupState compares
            // with.
            slotTapped_ = Popup::OpenCount();
            NextStage(now);
        } else if (ScreenBlocked()) {
            waitingFor_ = std::string(WAITS[0]) + "; the screen is blocked by a request";
        }
        return false;
    }
    case 1:
        if (Tap(Popup::ID, "Buttons/StartOpening")) {
            unlockAt_ = now;
            NextStage(now);
            return false;
        }
        // Said at a time-out: whether the tap reached the slot, and where the popup's open stands.
        waitingFor_ = std::string(WAITS[1]) + "; " + PopupState(Popup::ID, Popup::LAYER, slotTapped_);
        return false;
    case 2:
        // Tap refuses while the claim button is hidden or not interactable, so this stage lasts as
        // long as the unlock. Started at 20.0 s and claimed at 30.4 s, the line gets "ready after
        // 10.4 s".
        if (Tap(Popup::ID, "Buttons/ClaimReward")) {
            char buf[48];
            std::snprintf(buf, sizeof buf, ", ready after %.1f s", now - unlockAt_);
            chestLine_ += buf;
            NextStage(now);
        }
        return false;
    case 3:
    case 4:
    case 5: {
        std::string cards;
        // Stages 3 to 5 belong to ShowStage, which moves stage_ on itself and fills cards just
        // when it returns true, so the text is added once.
        if (ShowStage(3, now, cards)) chestLine_ += "; opened: " + cards;
        return false;
    }
    default: {
        const std::int64_t gold = Gold();
        // Changed gold is part of being done: a chest whose rewards left the gold as it was would
        // wait here until the time-out.
        if (!AtHome() || ReadyFrame(Show::FRAME_ID) != nullptr || gold == goldBefore_) return false;
        print_(chestLine_ + "; gold " + std::to_string(goldBefore_) + " -> " + std::to_string(gold));
        return true;
    }
    }
}

} // namespace skarn

namespace skarn {

// The three taps of the chest show, shared by the mail and chest steps. `first` is the caller's
// stage number for the press area, so stage 5 with first 3 is the finish tap. It advances the
// caller's stage_, and it writes cards and returns true just on that last tap.
bool HomeTourPilot::ShowStage(int first, double now, std::string& cards) {
    using Show = OpenChestFrameLogic;
    switch (stage_ - first) {
    case 0: {
        if (Tap(Show::FRAME_ID, "chest_area")) {
            NextStage(now);
            return false;
        }
        // Said at a time-out: where the show stands.
        orn::GUIFrame* f = FrameOf(Show::FRAME_ID);
        auto* show = f != nullptr ? dynamic_cast<Show*>(f->Logic()) : nullptr;
        waitingFor_ = std::string("the show's press area; show ") + StateName(f);
        if (show != nullptr)
            waitingFor_ += ", its state " + std::to_string(static_cast<int>(show->CurState())) +
                           ", press area " +
                           (ShownChild(Show::FRAME_ID, "chest_area") != nullptr ? "shown" : "hidden");
        waitingFor_ += "; " + HomeScreenState();
        return false;
    }
    case 1:
        if (Tap(Show::FRAME_ID, "bottom_btns/flip_all_cards")) NextStage(now);
        return false;
    default: {
        orn::GUIFrame* f = ReadyFrame(Show::FRAME_ID);
        auto* show = f != nullptr ? dynamic_cast<Show*>(f->Logic()) : nullptr;
        if (show == nullptr || ShownChild(Show::FRAME_ID, "bottom_btns/finish") == nullptr) return false;
        std::string list;
        // Gathered while the show is still Ready. A null reward is left out of the names but
        // counted in the size, so 3 rewards with one null read as "3 cards" with two names.
        for (const RedeemerDataPtr& r : show->RewardList())
            if (r) list += (list.empty() ? "" : ", ") + r->ID + " x" + std::to_string(r->Quantity);
        if (!Tap(Show::FRAME_ID, "bottom_btns/finish")) return false;
        cards = std::to_string(show->RewardList().size()) + " cards [" + list + "]";
        NextStage(now);
        return true;
    }
    }
}

// Notes which popups open, in order, in opened_. Without a frame manager recordingOn_ stays null
// and Tick tries again on its next run.
void HomeTourPilot::RecordOpens() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    recordingOn_ = fm;
    recorder_ = fm->AddStateChangedHandler([this](const orn::GUIFrameInfoPtr& info,
                                                  orn::GUIFrame::FrameState st) {
        // One state is picked out of those a frame passes through, so an open adds one entry and
        // not one per change.
        if (!info || st != orn::GUIFrame::FrameState::TransitionIn) return;
        std::string name = info->ID;
        if (name == SysMailPopupFrameLogic::ID) {
            if (auto* popup = dynamic_cast<SysMailPopupFrameLogic*>(info->Logic.get()))
                name += " " + popup->Data().setid();
            // A home popup opens over the home alone: the panel it came over.
            orn::GUIFrameMgr* mgr = seams::FrameMgr();
            const orn::GUIFrameLayer* panel = mgr != nullptr ? mgr->GetGUIFrameLayer("ui_panel") : nullptr;
            const orn::GUIFrame* top = panel != nullptr ? mgr->GetTopFrame(panel) : nullptr;
            name +=
                std::string(" over ") + (top != nullptr && top->FrameInfo() ? top->FrameInfo()->ID : "none");
        } else if (name != CommonDialogLogic::RES_ID && name != OpenChestFrameLogic::FRAME_ID) {
            return;
        }
        // Entries read in order of opening, such as a mail popup with its set ID and panel, then "
        // > " and the dialog that followed it.
        opened_ += (opened_.empty() ? "" : " > ") + name;
    });
}

void HomeTourPilot::StopRecording() {
    // The frame manager may be gone at shut-down: only a live one is touched.
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // The handle belongs to the manager it was added to, so another manager that has since taken
    // its place is left alone.
    if (recordingOn_ != nullptr && fm == recordingOn_) fm->RemoveStateChangedHandler(recorder_);
    recordingOn_ = nullptr;
}

// Claims the first gift mail that pops up at home, with two presses in one tick, then closes the
// other home popups so that the next step finds the home screen free.
bool HomeTourPilot::MailStep(double now) {
    using Popup = SysMailPopupFrameLogic;
    static constexpr const char* WAITS[] = {"the mail list",
                                            "the gift's popup and its claim",
                                            "the result dialog's confirm",
                                            "the show's press area",
                                            "flip_all_cards",
                                            "finish",
                                            "the show's close and the next home popup's close",
                                            "the home screen"};
    waitingFor_ = WAITS[stage_ < 7 ? stage_ : 7];
    // The pointer leads into the open popup's own data, so it is used within the same tick and not
    // stored.
    auto popupMail = [](const char* id) -> const proto::SysMail* {
        orn::GUIFrame* f = ReadyFrame(id);
        auto* popup = f != nullptr ? dynamic_cast<Popup*>(f->Logic()) : nullptr;
        return popup != nullptr ? &popup->Data() : nullptr;
    };
    switch (stage_) {
    case 0: {
        const auto* mails = seams::FirstModel<SysMailModel>();
        if (mails == nullptr) return false;
        const std::optional<SysMailModel::MailList>& list = mails->SysMails();
        if (!list) return false;
        // Read already when its popup opened before this step.
        const auto gift = std::find_if(list->begin(), list->end(), [](const proto::SysMail& m) {
            return m.popupinhome() && !m.claimed() && m.attachment_size() > 0;
        });
        if (gift == list->end()) {
            // No gift in this world: nothing to claim, and no line.
            StopRecording();
            // Done in the same tick as the stop: next_ moves past 1, so Tick does not start
            // recording again.
            return true;
        }
        mailId_ = gift->setid();
        // The popups still to be closed after the gift. With three unread home mails, one of them
        // the gift, this is 2; a mail already read is not expected to pop up and is not counted.
        otherPopups_ =
            static_cast<int>(std::count_if(list->begin(), list->end(), [&](const proto::SysMail& m) {
                return m.popupinhome() && !m.readed() && m.setid() != mailId_;
            }));
        goldBefore_ = Gold();
        NextStage(now);
        return false;
    }
    case 1: {
        const proto::SysMail* shown = popupMail(Popup::ID);
        // The set ID is compared first, so another mail's popup on top is not tapped by mistake;
        // the stage waits for the gift's own.
        if (shown == nullptr || shown->setid() != mailId_ || !TapTwice(Popup::ID, "Body/Bottom/Button"))
            return false;
        NextStage(now);
        return false;
    }
    case 2:
        if (TapResultConfirm()) NextStage(now);
        return false;
    case 3:
    case 4:
    case 5: {
        std::string cards;
        // chestLine_ is borrowed for this step's cards; the chest step assigns it anew in its
        // first stage.
        if (ShowStage(3, now, cards)) chestLine_ = cards;
        return false;
    }
    case 6: {
        if (!AtHome() || ReadyFrame(OpenChestFrameLogic::FRAME_ID) != nullptr) return false;
        if (otherPopups_ <= 0) {
            NextStage(now);
            return false;
        }
        const proto::SysMail* shown = popupMail(Popup::ID);
        // The counter drops with each accepted close tap, and at 0 the stage ends. The gift's own
        // popup is left out by its ID, since it was not counted.
        if (shown != nullptr && shown->setid() != mailId_ && Tap(Popup::ID, "Title/CloseButton"))
            --otherPopups_;
        return false;
    }
    default: {
        // Looked up with FrameOf, because a popup in transition is not Ready and yet not gone.
        // Waiting opens must be zero as well, or a queued popup could come up over the store step.
        const orn::GUIFrame* popup = FrameOf(Popup::ID);
        const bool popupGone = popup == nullptr || popup->State() == orn::GUIFrame::FrameState::Closed ||
                               popup->State() == orn::GUIFrame::FrameState::Hide;
        if (!AtHome() || !popupGone || frames::WaitingOpens() > 0) {
            waitingFor_ = std::string(WAITS[7]) + "; " + HomeScreenState() + ", mail popup " +
                          StateName(popup) + ", " + std::to_string(frames::WaitingOpens()) +
                          " open(s) waiting; shown " + opened_;
            return false;
        }
        StopRecording();
        // The gold is just reported here: unlike in the store and chest steps, nothing waits for
        // it to change.
        print_("mail: " + mailId_ + " claimed with 2 taps in one frame; shown " + opened_ + "; opened: " +
               chestLine_ + "; gold " + std::to_string(goldBefore_) + " -> " + std::to_string(Gold()));
        return true;
    }
    }
}

} // namespace skarn

/*
 * Shows one map slot beside the tapped point and turns a click into room settings and an opened
 * garage. Open stores the slot and point, in the live logic if there is one and in a new one
 * otherwise; the transition in then places the popup and fills it. UpdateUI reads the slot afresh
 * from the schedule model, and runs again when the schedule changes or a countdown ends. Both
 * click handlers close the popup, write the room model, clear the match info and ask for the
 * garage.
 */
#include "game/rooms/ui/GameModePopupFrameLogic.h"

#include <vector>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/rooms/CounterpartTableModel.h"
#include "game/rooms/MapScheduleModel.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/Timer.h"
#include "game/ui/UiFind.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

namespace {

using seams::Gm;

// Null without a game manager, so callers test the result before use.
MapScheduleModel* Schedule() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<MapScheduleModel>() : nullptr;
}

CounterpartTableModel* RoomModel() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<CounterpartTableModel>() : nullptr;
}

// The context is the address of the std::function held by onMapDataChanged, so that function must
// outlive the registration. An empty function is skipped, since calling one would throw.
void CallContext(void* context, const orn::Event&) {
    const auto& fn = *static_cast<const std::function<void()>*>(context);
    if (fn) fn();
}

void ClearAllianceAndEnemy() {
    if (IMatchInfoSink* battle = seams::MatchInfoSink()) {
        battle->ClearAllianceAndEnemy();
    } else {
        orn::Logger::LogWarning("no match info sink");
    }
}

} // namespace

GameModePopupFrameLogic::GameModePopupFrameLogic(std::int32_t slot, eng::Vector2 point)
    : slotNum(slot), screenPoint(point), garageController(seams::GarageOpener()),
      scheduleHandlers(&seams::ModelBus<MapScheduleModel>) {
    // The raw pointer cannot tell when its object is gone, so a weak handle to the same object is
    // kept beside it. A null or untracked controller casts to null, and OpenGarage then declines.
    garageAlive = dynamic_cast<const eng::Tracked*>(garageController);
}

GameModePopupFrameLogic::~GameModePopupFrameLogic() {
    UnregisterSchedule();
}

void GameModePopupFrameLogic::Open(std::int32_t slot, eng::Vector2 point) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (orn::GUIFrame* frame = fm->GetFrame(ID)) {
        if (auto* logic = dynamic_cast<GameModePopupFrameLogic*>(frame->Logic())) {
            // Set before the frame is opened, because the transition in reads both values to place
            // and fill the popup.
            logic->slotNum = slot;
            logic->screenPoint = point;
        }
        fm->Open(ID);
        return;
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->Logic = std::make_shared<GameModePopupFrameLogic>(slot, point);
    fm->Open(info);
}

void GameModePopupFrameLogic::Close() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(ID, nullptr, true);
}

void GameModePopupFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // After a failed load the widget handles stay empty; the other methods test each one before
    // use.
    if (err != 0 || root == nullptr) return;
    titleIcon = ui::FindComp<orn::OrnImage>(root, "Title/Icon");
    titleTxt = ui::FindComp<eng::Text>(root, "Title/Text");
    desc = ui::FindComp<eng::Text>(root, "DescText");
    timerToBegin = ui::FindComp<Timer>(root, "TimerContainer/Timer");
    timerToEnd = ui::FindComp<Timer>(root, "Timer");
    practiceBtn = ui::FindComp<eng::Button>(root, "Buttons/Practice");
    battleBtn = ui::FindComp<eng::Button>(root, "Buttons/Battle");
    if (eng::Button* b = battleBtn.Get()) {
        if (ITutorialTargets* tutorial = seams::TutorialTargets()) {
            tutorial->RegisterTarget("game_mode_battle_btn", b->sceneObject());
        }
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnBattleBtnClicked(); }));
    }
    if (eng::Button* b = practiceBtn.Get()) {
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnPracticeBtnClicked(); }));
    }
    // An earlier handler must go before the next assignment, which frees the function that handler
    // points to.
    UnregisterSchedule();
    onMapDataChanged =
        std::make_unique<std::function<void()>>(orn::SafeAction::Wrap<>(this, [this] { UpdateUI(); }));
    // The handler takes the function's raw address, so the function is made first. If the
    // registration is refused nothing needs it, and it is dropped.
    if (!scheduleHandlers.Register({{orn::GameGeneralEvents::MAP_SCHEDULE_DATA_CHANGED,
                                     {onMapDataChanged.get(), &CallContext}}}))
        onMapDataChanged.reset();
}

// The order matters: the handler goes first, then the function it points to. Runs from
// OnRootLoaded, OnDestroy and the destructor, so it may find nothing left to remove.
void GameModePopupFrameLogic::UnregisterSchedule() {
    scheduleHandlers.Unregister();
    onMapDataChanged.reset();
}

void GameModePopupFrameLogic::OnTransitionInBegin() {
    orn::GUIFrameLogic::OnTransitionInBegin();
    SetPosition();
    UpdateUI();
}

void GameModePopupFrameLogic::OnTransitionInEnd() {
    orn::GUIFrameLogic::OnTransitionInEnd();
    if (ITutorialTargets* tutorial = seams::TutorialTargets())
        tutorial->Emit("game_mode_popup_transition_in_end");
}

void GameModePopupFrameLogic::OnDestroy() {
    orn::GUIFrameLogic::OnDestroy();
    if (eng::Button* b = practiceBtn.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = battleBtn.Get()) b->onClick.RemoveAllListeners();
    // Both timers are cleared, because a slot that went from waiting to running while the popup
    // was up has used each of them in turn.
    for (Timer* t : {timerToBegin.Get(), timerToEnd.Get()}) {
        if (t != nullptr) t->SetCountDownEndCallback(nullptr);
    }
    UnregisterSchedule();
}

// Converts the stored screen point into the space of the popup's parent, using the camera of the
// layer's root canvas. Without a parent, a camera or a hit on the plane, the popup keeps its
// former place.
void GameModePopupFrameLogic::SetPosition() {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    auto* rect = root ? dynamic_cast<eng::RectTransform*>(root->transform()) : nullptr;
    if (rect == nullptr) return;
    auto* parent = dynamic_cast<eng::RectTransform*>(rect->parent());
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrameLayer* layer = fm ? fm->GetGUIFrameLayer(LAYER) : nullptr;
    eng::Canvas* canvas =
        layer && layer->LayerTransform ? eng::Canvas::Of(layer->LayerTransform->sceneObject()) : nullptr;
    if (canvas != nullptr) canvas = canvas->rootCanvas();
    const eng::Camera* cam = canvas ? canvas->worldCamera() : nullptr;
    if (parent == nullptr || cam == nullptr) {
        orn::Logger::LogWarning("no canvas camera to place:{0}", ID);
        return;
    }
    eng::Vector2 local;
    if (!eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, screenPoint, cam, local)) {
        orn::Logger::LogWarning("screen point off the popup's plane:{0}", ID);
        return;
    }
    // Shifts the popup left and down from the point: a local point of (600, 100) gives an anchored
    // position of (70, 30).
    rect->SetAnchoredPosition({local.x - OFFSET_X, local.y - OFFSET_Y});
}

// Redraws from the model's current data and restarts the matching countdown. Without a model or a
// valid slot, the popup keeps what it last showed.
void GameModePopupFrameLogic::UpdateUI() {
    MapScheduleModel* model = Schedule();
    if (model == nullptr) return;
    // A list of its own, so the reference e below stays valid whatever the calls in between do to
    // the model.
    const std::vector<GameMapData> list = model->GetCurMapData();
    if (slotNum < 0 || static_cast<std::size_t>(slotNum) >= list.size()) return;
    const GameMapData& e = list[static_cast<std::size_t>(slotNum)];
    const map_list::Ptr map = e.MapConfig();
    const game_mode::Ptr mode = e.GameModeConfig();
    // A missing map or mode config leaves the related widgets as they were.
    if (orn::OrnImage* icon = titleIcon.Get(); icon && mode) icon->SetAssetName(mode->home_icon);
    if (eng::Text* t = titleTxt.Get(); t && map) t->SetText(map->title);
    if (eng::Text* d = desc.Get(); d && mode) d->SetText(mode->desc_long);

    Timer* toBegin = timerToBegin.Get();
    Timer* toEnd = timerToEnd.Get();
    // The waiting timer sits in a container of its own, which is switched together with it; the
    // running timer has none to switch.
    eng::Transform* container = toBegin ? toBegin->sceneObject()->transform()->parent() : nullptr;
    auto show = [](Timer* t, bool on) {
        if (t != nullptr) t->sceneObject()->SetActive(on);
    };
    if (container != nullptr) container->sceneObject()->SetActive(!e.IsActive);
    show(toBegin, !e.IsActive);
    show(toEnd, e.IsActive);
    Timer* running = e.IsActive ? toEnd : toBegin;
    if (running != nullptr) {
        // Set before the countdown starts, so its end is not missed. The callback comes back here
        // and reads IsActive again, which swaps the timers once the model reports the slot as
        // running.
        running->SetCountDownEndCallback(orn::SafeAction::Wrap<>(this, [this] { UpdateUI(); }));
        running->SetCountDownAndStart(e.IsActive ? e.EndTime : e.StartTime, "");
    }
    // A ranked battle is offered only while the slot runs; practice is offered for a waiting slot
    // too.
    if (eng::Button* b = battleBtn.Get()) b->sceneObject()->SetActive(e.IsActive);
    if (eng::Button* b = practiceBtn.Get()) b->sceneObject()->SetActive(true);
}

void GameModePopupFrameLogic::OnBattleBtnClicked() {
    Close();
    MapScheduleModel* model = Schedule();
    if (model == nullptr) return;
    const std::vector<GameMapData> list = model->GetCurMapData();
    // With no such slot the popup is already closed, and neither the room model nor the garage is
    // touched.
    if (slotNum < 0 || static_cast<std::size_t>(slotNum) >= list.size()) return;
    const map_list::Ptr map = list[static_cast<std::size_t>(slotNum)].MapConfig();
    if (CounterpartTableModel* room = RoomModel()) {
        if (map) room->MatchMode = map->game_mode;
        room->SetMatchType("rank");
        // Undoes what an earlier practice click left in the shared room model.
        room->IsPractice = false;
        room->PracticeMapSlotNum = 0;
    } else {
        orn::Logger::LogWarning("no room model");
    }
    ClearAllianceAndEnemy();
    OpenGarage();
}

// Needs no schedule lookup: the slot number itself goes to the room model, and MatchMode is left
// alone.
void GameModePopupFrameLogic::OnPracticeBtnClicked() {
    Close();
    if (CounterpartTableModel* room = RoomModel()) {
        room->SetMatchType("practice");
        room->IsPractice = true;
        room->PracticeMapSlotNum = slotNum;
    } else {
        orn::Logger::LogWarning("no room model");
    }
    ClearAllianceAndEnemy();
    OpenGarage();
}

void GameModePopupFrameLogic::OpenGarage() {
    // The weak handle is asked before the raw pointer is used, as the controller may have gone
    // since the constructor ran.
    if (garageController == nullptr || garageAlive.Get() == nullptr) {
        orn::Logger::LogWarning("no garage controller");
        return;
    }
    garageController->OpenGarageFrame(true);
}

} // namespace skarn

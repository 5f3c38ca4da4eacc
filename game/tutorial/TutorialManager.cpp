/*
 * Leads the player through the home screen one tap at a time. A named event goes from Emit over
 * the manager's own bus to OnTutorialEvent and on to the active machine, which compares it with
 * the one step it waits for. On a match that step looks up its target in the registry and points
 * the overlay at it. EndCurrentState later closes the step and has the controller record it, and
 * the last step also ends the machine, whose OnEnd reports the finish. Init must have built the
 * machine, and a target must be registered before the event that needs it arrives.
 */
#include "game/tutorial/TutorialManager.h"

#include <any>
#include <utility>

#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/tutorial/TutorialSeams.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {
namespace {

// One step as plain text: the event that starts it, the registry id of the object to tap, and the
// name recorded when it ends.
struct StepRow {
    const char* event;
    const char* object;
    const char* step;
};

// The order is the logic, because the machine compares an event only with the row it has reached.
// That is how "ui_home_ready" can open both row 0 (the chest) and row 7 (the game mode), and
// "garage_transition_in_end" both row 9 and row 13.
constexpr StepRow kUnlockTankSteps[] = {
    {"ui_home_ready", "home_chest_0", "chest2_clicked"},
    {"chest_popup_transition_in_end", "home_chest_unlock", "chest2_unlock_clicked"},
    {"chest_unlocked", "home_chest_open", "chest2_claimed"},
    {"chest_drop_down_finished", "chest_open_box", "chest2_opened"},
    {"chest_flip_0_start", "chest_flip_0", ""},
    {"chest_flip_1_start", "chest_flip_1", "blueprint_claimed"},
    {"chest_back_btn_ready", "chest_back_home", "back_to_home"},
    {"ui_home_ready", "home_game_mode_0", "game_mode_clicked"},
    {"game_mode_popup_transition_in_end", "game_mode_battle_btn", "rank_battle_clicked"},
    {"garage_transition_in_end", "garage_tank_defender", "defender_selected"},
    {"garage_unlock_btn_ready", "garage_unlock_btn", "defender_info_btn_clicked"},
    {"tank_upgrade_popup_transition_in_end", "tank_upgrade_popup_btn", "defender_unlock_btn_clicked"},
    {"show_tank_transition_in_end", "show_tank_back_btn", "back_to_garage"},
    {"garage_transition_in_end", "garage_matching_btn", "select_btn_clicked"},
};

ITutorialScreens* Overlay() {
    return TutorialScreensFor(ITutorialScreens::OVERLAY_ID);
}

// Without screens no overlay was opened: nothing to close, nothing to report.
void CloseOverlay() {
    if (ITutorialScreens* screens = InstalledTutorialScreens()) screens->CloseOverlay();
}

} // namespace

TutorialState::TutorialState(std::string eventName, std::string objectId, std::string stepName,
                             std::int32_t hand)
    : EventName(std::move(eventName)), objectId_(std::move(objectId)), stepName_(std::move(stepName)),
      hand_(hand) {}

// All checks come before started_ is set, so a refused step stays unstarted. Without installed
// screens the step still counts as started, and the sequence can go on.
bool TutorialState::Start() {
    orn::Logger::LogMsg("start: {0}", EventName);
    if (started_) {
        orn::Logger::LogMsg("state already started");
        return false;
    }
    eng::SceneObject* target = TutorialManager::GetInstance().GetSceneObject(objectId_);
    if (target == nullptr) {
        orn::Logger::LogWarning("obj is null:{0}", objectId_);
        return false;
    }
    // An object that is itself active still fails here when one of its parents is inactive, since
    // the player could not see or tap it.
    if (!target->activeInHierarchy()) {
        orn::Logger::LogWarning("obj not activeInHierarchy");
        return false;
    }
    if (ITutorialScreens* screens = Overlay()) screens->PointOverlayAt(target, hand_);
    started_ = true;
    return true;
}

// ended_ guards against a second tap: the repeat returns before RecordStep, so a step is recorded
// at most once. A missing controller costs only the record, not the progress.
bool TutorialState::End() {
    orn::Logger::LogMsg("end: {0}", EventName);
    if (ended_) {
        orn::Logger::LogMsg("state already ended");
        return false;
    }
    if (ITutorialScreens* screens = Overlay()) screens->EndOverlayStep();
    ended_ = true;
    if (!stepName_.empty()) {
        if (auto* c = seams::FirstController<TutorialController>()) {
            c->RecordStep(stepName_);
        } else {
            orn::Logger::LogWarning("no TutorialController to record:{0}", stepName_);
        }
    }
    return true;
}

// Next holds a reference into states_ while a step starts, and growing the vector then could move
// the steps away from under it.
void TutorialStateMechine::AddState(TutorialState state) {
    if (started_) {
        orn::Logger::LogWarning("state mechine has started, cannot add state");
        return;
    }
    states_.push_back(std::move(state));
}

// The first matching event is used twice: it opens the overlay, and once that is open it is handed
// to Next. So "ui_home_ready" sets started_, waits, then starts row 0 and leaves nextIndex_ at 1.
// Later events go straight to Next.
void TutorialStateMechine::Update(const std::string& eventName) {
    if (ended_) {
        orn::Logger::LogWarning("state mechine has ended, abort update");
        return;
    }
    if (started_) {
        // The first step starts once the overlay is open, not on an event that comes before.
        if (waitingOverlay_) {
            orn::Logger::LogMsg("overlay opening, ignore:{0}", eventName);
            return;
        }
        Next(eventName);
        return;
    }
    // Init may destroy this machine while the overlay is still loading, so the callback holds it
    // weakly and keeps its own copy of the event name.
    eng::Weak<TutorialStateMechine> self(this);
    Start(eventName, [self, eventName] {
        TutorialStateMechine* m = self.Get();
        // Ended (or replaced) while the overlay was loading: its close then found no frame ready to close.
        if (m == nullptr || m->ended_) {
            CloseOverlay();
            return;
        }
        m->waitingOverlay_ = false;
        m->Next(eventName);
    });
}

// A wrong first event changes nothing, so the right one can still start the machine later.
void TutorialStateMechine::Start(const std::string& eventName, std::function<void()> callback) {
    if (nextIndex_ != 0 || states_.empty() || states_.front().EventName != eventName) {
        orn::Logger::LogMsg("cannot start state mechine");
        return;
    }
    // Both flags must be set before OpenOverlay: if the overlay called back at once, setting
    // waitingOverlay_ afterwards would block every later event.
    started_ = true;
    waitingOverlay_ = true;
    if (ITutorialScreens* screens = Overlay()) screens->OpenOverlay(std::move(callback));
}

// A mismatched event leaves nextIndex_ alone and the machine keeps waiting for the same step. A
// step that cannot start ends the whole walkthrough instead of leaving the overlay without a
// target.
void TutorialStateMechine::Next(const std::string& eventName) {
    // After the last step has started only its tap moves the machine on.
    if (nextIndex_ < 0 || static_cast<std::size_t>(nextIndex_) >= states_.size()) return;
    TutorialState& state = states_[static_cast<std::size_t>(nextIndex_)];
    if (state.EventName != eventName) {
        orn::Logger::LogMsg("eventName mismatch:{0}!={1}", state.EventName, eventName);
        return;
    }
    if (!state.Start()) {
        // OnEnd may replace this machine, so no member may be touched after End returns.
        End();
        return;
    }
    ++nextIndex_;
}

// nextIndex_ counts the started steps, so the current one is at nextIndex_ - 1. With the 14 rows
// above, starting row 13 makes it 14; the tap then ends row 13 and, as 14 reaches the size, the
// machine too. Before the first step has started there is nothing to end.
void TutorialStateMechine::EndCurrentState() {
    if (nextIndex_ <= 0 || static_cast<std::size_t>(nextIndex_) > states_.size()) return;
    states_[static_cast<std::size_t>(nextIndex_ - 1)].End();
    if (static_cast<std::size_t>(nextIndex_) >= states_.size()) End();
}

void TutorialStateMechine::End() {
    if (ended_) return;
    // Set before anything is called, so that a call coming back into End from the overlay or from
    // OnEnd returns at once and OnEnd runs a single time.
    ended_ = true;
    CloseOverlay();
    if (OnEnd) {
        // OnEnd may start work that replaces this machine; run a copy.
        auto onEnd = OnEnd;
        onEnd();
    }
}

TutorialManager& TutorialManager::GetInstance() {
    static TutorialManager instance;
    return instance;
}

TutorialManager::TutorialManager() : eventMgr_(std::make_unique<orn::EventMgr>()) {}

// Defined here because the header only declares EventMgr, and unique_ptr needs the complete type
// to delete it.
TutorialManager::~TutorialManager() = default;

// Replaces the machine with a fresh one at step 0 but keeps the registered scene objects and the
// bus.
void TutorialManager::Init() {
    orn::Logger::LogMsg("tutorial manager init");
    stateMechines_.clear();
    auto m = std::make_unique<TutorialStateMechine>(UNLOCK_TANK);
    m->OnEnd = [] {
        if (auto* c = seams::FirstController<TutorialController>()) {
            c->FinishUnlockTank();
        } else {
            orn::Logger::LogWarning("no TutorialController to finish:{0}", UNLOCK_TANK);
        }
    };
    for (const StepRow& row : kUnlockTankSteps)
        m->AddState(TutorialState(row.event, row.object, row.step));
    stateMechines_[UNLOCK_TANK] = std::move(m);
    const orn::EventMgr::EventHandler handler(this, &TutorialManager::OnTutorialEvent);
    if (eventMgr_->HandlerCount(EVENT_NAME) == 0) eventMgr_->RegisterHandler(EVENT_NAME, handler);
}

void TutorialManager::Emit(const std::string& eventName) {
    // The body must hold a std::string, since OnTutorialEvent casts to exactly that type; a char
    // pointer would not be recognised.
    eventMgr_->EmitEvent(orn::GeneralEvent(EVENT_NAME, std::any(eventName)));
}

void TutorialManager::OnTutorialEvent(const orn::Event& e) {
    const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
    // The pointer form of any_cast gives null instead of throwing on another type. Such an event
    // goes on with an empty name, which no row waits for.
    const std::string* name = g != nullptr ? std::any_cast<std::string>(&g->body) : nullptr;
    TutorialStateMechine* m = GetActiveStateMechine();
    if (m == nullptr) {
        orn::Logger::LogMsg("no active stateMechine");
        return;
    }
    m->Update(name != nullptr ? *name : std::string());
}

// The latest object wins. Registering the same one again is silent, while a destroyed one reads as
// null and is replaced like a duplicate, log line included.
void TutorialManager::SetSceneObject(const std::string& id, eng::SceneObject* object) {
    auto it = sceneObjectMap_.find(id);
    if (it == sceneObjectMap_.end()) {
        sceneObjectMap_.emplace(id, eng::Weak<eng::SceneObject>(object));
        return;
    }
    if (it->second.Get() == object) return;
    it->second = object;
    orn::Logger::LogMsg("duplilcate object id");
}

eng::SceneObject* TutorialManager::GetSceneObject(const std::string& id) const {
    auto it = sceneObjectMap_.find(id);
    return it != sceneObjectMap_.end() ? it->second.Get() : nullptr;
}

void TutorialManager::RemoveSceneObject(const std::string& id) {
    sceneObjectMap_.erase(id);
}

TutorialStateMechine* TutorialManager::GetActiveStateMechine() const {
    const auto* model = seams::FirstModel<TutorialModel>();
    // The progress key "fte_unlock_tank" and the machine's name "unlock_tank" are different
    // strings. A key absent from the log-in data counts as unfinished, so the machine stays
    // active.
    if (model == nullptr || model->IsTutorialFinished(TutorialModel::FTE_UNLOCK_TANK)) return nullptr;
    return GetStateMechine(UNLOCK_TANK);
}

void TutorialManager::EndActiveStateMechine() {
    // A failure before the walkthrough began (the avatar choice, the tutorial match, the finish's own
    // refusal) must not skip it for good.
    TutorialStateMechine* m = GetActiveStateMechine();
    if (m != nullptr && m->Started()) m->End();
}

TutorialStateMechine* TutorialManager::GetStateMechine(const std::string& name) const {
    auto it = stateMechines_.find(name);
    return it != stateMechines_.end() ? it->second.get() : nullptr;
}

} // namespace skarn

/*
 * Drives a new player from choosing an avatar through the first chest to the home screen, and
 * reports progress to the server. curState_ holds the current step: HandleCurState opens what
 * belongs to it, and ProceedToNextState advances it, called after a successful avatar answer and
 * again when the chest closes. Finished flags live in TutorialModel, which is looked up at each
 * use and may be absent, as may the router, the frame manager and the screens. The requests are
 * asynchronous, so flags that depend on the server's agreement are set in the answer handlers.
 */
#include "game/tutorial/TutorialController.h"

#include <any>
#include <functional>
#include <optional>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/economy/ChestController.h"
#include "game/services/HandlerChain.h"
#include "game/social/user/UserController.h"
#include "game/social/user/UserModel.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/TutorialSeams.h"
#include "game/ui/SeamLookup.h"
#include "protocol/user.pb.h"

namespace skarn {
namespace {

TutorialModel* Model() {
    return seams::FirstModel<TutorialModel>();
}

// `path` serves the log line alone. Callers must stop on null, since nothing has been sent then.
orn::HttpRouter* Router(const char* path) {
    orn::HttpRouter* r = seams::HttpRouter();
    if (r == nullptr) orn::Logger::LogError("no http router for:{0}", path);
    return r;
}

// The controller's own answer handler, bound weakly.
orn::HttpHandler Own(const TutorialController* self, std::function<void(const orn::HttpResponse&)> own) {
    auto safe = orn::SafeAction::Wrap<const orn::HttpResponse&>(self, std::move(own));
    return [safe = std::move(safe)](orn::HttpRequest&, orn::HttpResponse& rsp) { safe(rsp); };
}

// Looks the model up when called, so answer handlers need not hold a model pointer while a request
// is under way.
void MarkFinished(const char* key) {
    if (TutorialModel* m = Model()) m->SetTutorialFinished(key, true);
}

// Describes a non-persistent frame that refuses backward navigation. Without a frame manager the
// layer stays null, and OpenFrame then logs a warning instead of opening it.
orn::GUIFrameInfoPtr FrameInfo(const char* id, const char* layer, orn::GUIFrameClosedType closed,
                               std::shared_ptr<orn::GUIFrameLogic> logic) {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    info->Layer = fm != nullptr ? fm->GetGUIFrameLayer(layer) : nullptr;
    info->Persistent = false;
    info->ClosedType = closed;
    info->BackwardForbidden = true;
    info->Logic = std::move(logic);
    return info;
}

void OpenFrame(const orn::GUIFrameInfoPtr& info) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) {
        fm->Open(info);
    } else {
        orn::Logger::LogWarning("no frame manager for:{0}", info->ID);
    }
}

// The frame `id` with a logic of the installed screens; nothing without them.
void OpenScreen(const char* id, const char* layer, orn::GUIFrameClosedType closed,
                std::shared_ptr<orn::GUIFrameLogic> (ITutorialScreens::*make)()) {
    // The logic is created through `make` after the screens are found, so nothing is constructed
    // for a screen that isn't installed.
    if (ITutorialScreens* screens = TutorialScreensFor(id))
        OpenFrame(FrameInfo(id, layer, closed, (screens->*make)()));
}

} // namespace

void TutorialController::OnStart() {
    IsInTutorial = false;
    orn::NetHooks::SetTutorial(this);
}

void TutorialController::OnDestroy() {
    // Unhooks only itself: if another controller has been installed in the meantime, its hook must
    // survive this one's destruction.
    if (&orn::NetHooks::Tutorial() == this) orn::NetHooks::SetTutorial(nullptr);
}

// Without a model every tutorial counts as unfinished.
bool TutorialController::IsTutorialFinished(const std::string& key) const {
    const TutorialModel* m = Model();
    return m != nullptr && m->IsTutorialFinished(key);
}

// The unlock-tank tutorial stands for the whole set: its flag alone decides, whatever the others
// say.
bool TutorialController::IsAllTutorialFinished() const {
    return IsTutorialFinished(TutorialModel::FTE_UNLOCK_TANK);
}

// Null when the match loading screen isn't installed; callers have to check.
std::shared_ptr<orn::GUIFrameLogic> TutorialController::MakeTutorialMatchLoadingLogic() {
    ITutorialScreens* screens = TutorialScreensFor(ITutorialScreens::MATCH_LOADING_ID);
    return screens ? screens->MakeMatchLoading() : nullptr;
}

// Entry point of the flow. It sets the step back to ChooseAvatar whatever came before, then opens
// that step's screen.
void TutorialController::ChooseAvatarForNewUser() {
    curState_ = TutorialState::ChooseAvatar;
    IsInTutorial = true;
    HandleCurState();
}

void TutorialController::RegisterTarget(const std::string& id, eng::SceneObject* object) {
    TutorialManager::GetInstance().SetSceneObject(id, object);
}

void TutorialController::Emit(const std::string& name) {
    TutorialManager::GetInstance().Emit(name);
}

void TutorialController::EndActiveStateMechine() {
    TutorialManager::GetInstance().EndActiveStateMechine();
}

// Raises the flag without keeping which tutorial was started; FinishTutorial is given its key
// again.
void TutorialController::StartTutorial(const std::string& key) {
    (void)key;
    IsInTutorial = true;
}

// Ends the running tutorial in either case. `finished` decides what is stored for the key, so
// false records it as not finished.
void TutorialController::FinishTutorial(const std::string& key, bool finished) {
    IsInTutorial = false;
    if (TutorialModel* m = Model()) m->SetTutorialFinished(key, finished);
}

// Opens the screens of the current step without changing the step, so calling it twice opens them
// twice.
void TutorialController::HandleCurState() {
    switch (curState_) {
    case TutorialState::ChooseAvatar:
        OpenScreen(ITutorialScreens::CHOOSE_AVATAR_ID, ITutorialScreens::CHOOSE_AVATAR_LAYER,
                   orn::GUIFrameClosedType::Deactive, &ITutorialScreens::MakeChooseAvatar);
        break;
    case TutorialState::OpenFirstChest:
        OpenFirstChest();
        break;
    case TutorialState::FinishTutorial:
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) {
            fm->Open("ui_top_bar");
            fm->Open("ui_home");
        }
        break;
    }
}

// Opens the chest screen, then gives ChestController the box and its rewards. Without that
// controller the closing callback is never handed over, and the flow stays at this step.
void TutorialController::OpenFirstChest() {
    OpenScreen(ITutorialScreens::OPEN_CHEST_ID, ITutorialScreens::OPEN_CHEST_LAYER,
               orn::GUIFrameClosedType::Destroy, &ITutorialScreens::MakeOpenChest);
    auto* chests = seams::FirstController<ChestController>();
    if (chests == nullptr) {
        orn::Logger::LogWarning("no ChestController for the first chest");
        return;
    }
    const TutorialModel* m = Model();
    // A missing model or box gives an empty id, and a missing model an empty reward list; the
    // chest is still set with them.
    const std::string boxId = m != nullptr && m->Box1 ? m->Box1->ID : std::string();
    RedeemerDataList rewards = m != nullptr ? m->Box1RewardList : RedeemerDataList{};
    // Closing the chest is what moves the flow on, from OpenFirstChest to FinishTutorial, which
    // opens the top bar and home.
    auto closed = orn::SafeAction::Wrap<>(this, [this] {
        ProceedToNextState();
        RecordStep("chest1_opened");
    });
    chests->SetChest(boxId, "", std::move(rewards), std::move(closed), false, false);
}

// Steps run ChooseAvatar, OpenFirstChest, FinishTutorial. The last has no successor, so a further
// call leaves the step alone and opens the top bar and home again.
void TutorialController::ProceedToNextState() {
    if (curState_ == TutorialState::ChooseAvatar) {
        curState_ = TutorialState::OpenFirstChest;
    } else if (curState_ == TutorialState::OpenFirstChest) {
        curState_ = TutorialState::FinishTutorial;
    }
    HandleCurState();
}

// Sends the chosen avatar; the flow advances once the server accepts it. `handler` is chained
// behind the controller's own one. On an empty id, a request under way or no router, the method
// returns without calling `handler`.
void TutorialController::ChooseAvatar(const std::string& avatarId, orn::HttpHandler handler) {
    if (avatarId.empty()) {
        orn::Logger::LogWarning("Avatar Id is empty.");
        return;
    }
    // A second confirm before the answer would move the flow on twice.
    if (avatarInFlight_) {
        orn::Logger::LogWarning("choose avatar in flight:{0}", avatarId);
        return;
    }
    orn::HttpRouter* r = Router(CHOOSE_AVATAR_PATH);
    if (r == nullptr) return;
    proto::FteChooseAvatarReq req;
    req.set_avatar(avatarId);
    // Raised after the router check, so a missing router can't leave it set, and before the post,
    // so that an answer arriving during the call would still clear it.
    avatarInFlight_ = true;
    r->PostPbMsg(CHOOSE_AVATAR_PATH, req,
                 ChainHandlers(Own(this,
                                   [this](const orn::HttpResponse& rsp) {
                                       // Cleared before the result is examined, so the player can
                                       // confirm again after a refused choice.
                                       avatarInFlight_ = false;
                                       HandleChooseAvatarResult(rsp);
                                   }),
                               std::move(handler)));
}

// Applies the accepted avatar to the user and tutorial models. An error or an undecodable answer
// returns early, leaving the flow at ChooseAvatar.
void TutorialController::HandleChooseAvatarResult(const orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    std::optional<proto::FteChooseAvatarRes> res = rsp.PbMsg<proto::FteChooseAvatarRes>();
    if (!res) {
        orn::Logger::LogError("decode choose avatar failed");
        return;
    }
    UserController::OnRefreshBaseProperty(&res->base());
    if (auto* user = seams::FirstModel<UserModel>()) {
        user->UserName = res->name();
        user->SetUserPortraitURL(res->pic());
        user->SetAvatarID(res->avatar());
    } else {
        orn::Logger::LogWarning("no UserModel");
    }
    // Stored before ProceedToNextState below, because OpenFirstChest reads its box and rewards
    // from this model.
    if (TutorialModel* m = Model()) m->SetData(&*res);
    FinishTutorial(TutorialModel::FTE_AVATAR, true);
    ProceedToNextState();
}

// Reports one step to the server, and nothing once IsAllTutorialFinished holds. The first and last
// step names set the start and complete marks; a step in between, with a name of its own, carries
// neither.
void TutorialController::RecordStep(const std::string& stepName) {
    if (IsAllTutorialFinished()) return;
    orn::HttpRouter* r = Router(RECORD_PATH);
    if (r == nullptr) return;
    proto::RecordTutorialStepReq req;
    req.set_name(stepName);
    req.set_start(stepName == FirstStepName);
    req.set_complete(stepName == LastStepName);
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    // Counts requests posted, not those accepted: a failed answer is logged and leaves the number
    // as it is.
    ++recordsSent_;
    // The handler captures the step name by value and not the controller, so it needs nothing from
    // this object when the answer comes.
    r->PostPbMsg(
        RECORD_PATH, req,
        [stepName](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!rsp.OK())
                orn::Logger::LogError("record tutorial step failed:{0} {1} {2}", stepName, rsp.ErrorCode,
                                      rsp.StringMsg());
        },
        false, RECORD_TIMEOUT_MS, std::move(userData));
}

// Asks the server to skip the tutorials. The three finished flags are set after a successful
// answer, whereas SkipAllTutorials below is set at once, even when no router was found.
void TutorialController::SkipTutorial() {
    IsInTutorial = false;
    if (orn::HttpRouter* r = Router(SKIP_PATH)) {
        r->PostEmpty(SKIP_PATH, Own(this, [](const orn::HttpResponse& rsp) {
                         if (!rsp.OK()) {
                             orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                             return;
                         }
                         std::optional<proto::SkipTutorialRes> res = rsp.PbMsg<proto::SkipTutorialRes>();
                         // An undecodable body skips just this refresh; the success status is
                         // enough to mark the tutorials and destroy the avatar screen.
                         if (res) UserController::OnRefreshBaseProperty(&res->base());
                         MarkFinished(TutorialModel::FTE_AVATAR);
                         MarkFinished(TutorialModel::FTE_BATTLE);
                         MarkFinished(TutorialModel::FTE_UNLOCK_TANK);
                         if (orn::GUIFrameMgr* fm = seams::FrameMgr())
                             fm->Destroy(ITutorialScreens::CHOOSE_AVATAR_ID);
                     }));
    }
    // Set before the answer: from now on every tutorial counts as finished.
    if (TutorialModel* m = Model()) m->SkipAllTutorials = true;
}

// Marks the unlock-tank tutorial after the server agrees. IsAllTutorialFinished reads that flag,
// so from then on RecordStep sends nothing.
void TutorialController::FinishUnlockTank() {
    orn::HttpRouter* r = Router(FINISH_UNLOCK_TANK_PATH);
    if (r == nullptr) return;
    r->PostEmpty(FINISH_UNLOCK_TANK_PATH, Own(this, [](const orn::HttpResponse& rsp) {
                     if (!rsp.OK()) {
                         orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
                         return;
                     }
                     MarkFinished(TutorialModel::FTE_UNLOCK_TANK);
                 }));
}

} // namespace skarn

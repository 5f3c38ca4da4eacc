#pragma once
// The first-time experience of a new player (avatar choice, first chest, back home) and the server's
// tutorial requests. ID "TutorialController". Main thread only; answers come through the router.
// - The tutorial seams of the shared screens and of the HTTP stack (its request-failure hook, set at start
//   and cleared at destroy while it is this controller's) all lead to the walkthrough's manager.
// - Requests other than "/fte/record" block the screen; their failures go to the shared error handler.
//   A failed record is only logged.
// - Virtual where tests script or record what the battle and the match result call.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpRequest.h"
#include "game/tutorial/TutorialModel.h"
#include "game/ui/UiSeams.h"

namespace skarn {

class TutorialController : public orn::Controller,
                           public ITutorialBridge,
                           public ITutorialTargets,
                           public orn::ITutorialHook {
public:
    enum class TutorialState : std::int32_t { ChooseAvatar = 0, OpenFirstChest = 1, FinishTutorial = 2 };

    static constexpr const char* FirstStepName = "avatar_selected";
    static constexpr const char* LastStepName = "select_btn_clicked";
    static constexpr const char* UNLOCK_TANK = TutorialModel::FTE_UNLOCK_TANK;
    static constexpr const char* CHOOSE_AVATAR_PATH = "/fte/choose_avatar";
    static constexpr const char* RECORD_PATH = "/fte/record";
    static constexpr const char* SKIP_PATH = "/fte/skip_tutorial";
    static constexpr const char* FINISH_UNLOCK_TANK_PATH = "/fte/finish_unlock_tank";
    static constexpr int RECORD_TIMEOUT_MS = 5000;

    std::string ID() const override { return "TutorialController"; }
    void OnStart() override;
    void OnDestroy() override;

    // ITutorialBridge: the model's answers (false without it).
    bool IsTutorialFinished(const std::string& key) const override;
    bool IsAllTutorialFinished() const override;
    std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() override;
    void ChooseAvatarForNewUser() override;
    // ITutorialTargets.
    void RegisterTarget(const std::string& id, eng::SceneObject* object) override;
    void Emit(const std::string& name) override;
    // orn::ITutorialHook.
    void EndActiveStateMechine() override;

    bool ShouldStartTutorial() const { return IsTutorialFinished(TutorialModel::FTE_AVATAR); }
    void StartTutorial(const std::string& key);
    // Local only.
    void FinishTutorial(const std::string& key, bool finished = true);

    void HandleCurState();
    void ProceedToNextState();

    // The controller's answer handler runs first, then `handler`. One choice is in flight at a time: another
    // before its answer posts nothing ("choose avatar in flight:").
    void ChooseAvatar(const std::string& avatarId, orn::HttpHandler handler = {});
    // Nothing once every tutorial counts as finished.
    virtual void RecordStep(const std::string& stepName);
    // How many step records this controller has posted.
    int RecordsSent() const { return recordsSent_; }
    void SkipTutorial();
    void FinishUnlockTank();

    bool IsInTutorial = false;
    TutorialState CurState() const { return curState_; }

private:
    int recordsSent_ = 0;
    void HandleChooseAvatarResult(const orn::HttpResponse& rsp);
    void OpenFirstChest();

    TutorialState curState_ = TutorialState::ChooseAvatar;
    bool avatarInFlight_ = false;
};

} // namespace skarn

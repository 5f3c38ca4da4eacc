#include "game/battle/ui/MatchResultFrameLogic.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "game/battle/ui/MatchResultController.h"

namespace skarn {
namespace {

void PressContinue() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    auto* c = gm ? gm->GetController<MatchResultController>() : nullptr;
    if (c != nullptr) c->DoQuitMatchResult();
}

} // namespace

MatchResultFrameLogic::~MatchResultFrameLogic() {
    orn::CoroutineMgr::ClearTimeout(quitJob_);
}

void MatchResultFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::CoroutineMgr::ClearTimeout(quitJob_);
    quitJob_ =
        orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [] { PressContinue(); }), QUIT_AFTER_MS);
}

void MatchResultFrameLogic::OnDestroy() {
    orn::CoroutineMgr::ClearTimeout(quitJob_);
}

void MatchResultFrameLogic::SetLoadingStatus(bool loading) {
    loading_ = loading;
    ++loadingCalls_;
}

void MatchResultFrameLogic::FadeInButtons() {
    ++fadeIns_;
}

} // namespace skarn

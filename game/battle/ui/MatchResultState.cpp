#include "game/battle/ui/MatchResultState.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/Clock.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/placeholders/HomeState.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

} // namespace

MatchResultState::MatchResultState() = default;

MatchResultState::~MatchResultState() {
    StopTimers();
}

void MatchResultState::StopTimers() {
    orn::CoroutineMgr::ClearTimeout(preloadPoll_);
    orn::CoroutineMgr::ClearTimeout(homeTimer_);
}

void MatchResultState::Preload(const PreloadHandler& handler) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) {
        if (handler) handler(this, false);
        return;
    }
    if (fm->GetFrame(RES_ID) == nullptr) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = RES_ID;
        info->Layer = fm->GetGUIFrameLayer(LAYER);
        info->Logic = std::make_shared<orn::GUIFrameLogic>();
        info->ClosedType = orn::GUIFrameClosedType::Destroy;
        fm->Load(info);
    }
    orn::CoroutineMgr::ClearTimeout(preloadPoll_);
    const double deadline = orn::App::Clock().FrameTimeSec() + PRELOAD_TIMEOUT_SECONDS;
    auto answered = std::make_shared<bool>(false);
    auto poll = [this, handler, deadline, answered] {
        if (*answered) return;
        orn::GUIFrameMgr* f = seams::FrameMgr();
        orn::GUIFrame* frame = f != nullptr ? f->GetFrame(RES_ID) : nullptr;
        const bool loaded = frame != nullptr && frame->IsRootLoaded();
        if (!loaded && orn::App::Clock().FrameTimeSec() < deadline) return;
        *answered = true;
        orn::CoroutineMgr::ClearTimeout(preloadPoll_);
        if (handler) handler(this, loaded);
    };
    poll();
    if (!*answered) preloadPoll_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, poll));
}

void MatchResultState::OnStart() {
    ++starts_;
    if (orn::GameMgr* gm = Gm()) {
        if (auto* m = gm->GetModel<BattleModel>()) {
            result_ = m->MatchResult;
            rewards_ = m->MatchRewards;
            image_ = m->BattleScreenSnapshot;
        }
    }
    orn::Logger::LogMsg("match result state");
    orn::CoroutineMgr::ClearTimeout(homeTimer_);
    homeTimer_ = orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap<>(this,
                                [] {
                                    orn::GameMgr* gm = Gm();
                                    auto* home = gm != nullptr ? gm->GetState<HomeState>() : nullptr;
                                    if (home != nullptr) home->EnterHome();
                                }),
        static_cast<int>(HOME_AFTER_SECONDS * 1000));
}

void MatchResultState::OnEnd() {
    StopTimers();
}

} // namespace skarn

#include "game/battle/ui/BattleCountdownFrameLogic.h"

#include <functional>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/BattleEvents.h"

namespace skarn {

BattleCountdownFrameLogic::BattleCountdownFrameLogic() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    if (gm == nullptr) return;
    bus_ = &gm->EventMgr();
    using H = orn::EventMgr::EventHandler;
    bus_->RegisterHandler(BattleStartCountDownTxtEvent::NAME,
                          H(this, &BattleCountdownFrameLogic::OnCountDown));
    bus_->RegisterHandler(BattleEndTxtOverEvent::NAME, H(this, &BattleCountdownFrameLogic::OnEndTxtOver));
}

BattleCountdownFrameLogic::~BattleCountdownFrameLogic() {
    Unregister();
}

void BattleCountdownFrameLogic::OnDestroy() {
    Unregister();
}

void BattleCountdownFrameLogic::Unregister() {
    if (bus_ == nullptr) return;
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    if (gm != nullptr && &gm->EventMgr() == bus_) {
        using H = orn::EventMgr::EventHandler;
        bus_->UnRegisterHandler(BattleStartCountDownTxtEvent::NAME,
                                H(this, &BattleCountdownFrameLogic::OnCountDown));
        bus_->UnRegisterHandler(BattleEndTxtOverEvent::NAME,
                                H(this, &BattleCountdownFrameLogic::OnEndTxtOver));
    }
    bus_ = nullptr;
}

void BattleCountdownFrameLogic::OnCountDown(const orn::Event& e) {
    auto* cd = dynamic_cast<const BattleStartCountDownTxtEvent*>(&e);
    if (cd == nullptr || !cd->Fn) return;
    std::function<void()> fn = cd->Fn;
    const int ms = cd->Duration > 0 ? orn::SaturateCast<int>(cd->Duration * 1000.0f + 0.5f) : 0;
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [fn] { fn(); }), ms);
}

void BattleCountdownFrameLogic::OnEndTxtOver(const orn::Event&) {
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                          [] {
                                                              orn::AnimationEventDispatcher::Instance().Emit(
                                                                  orn::AnimationEvents::BATTLE_END_ANIM_END);
                                                          }),
                                  END_CLIP_MS);
}

} // namespace skarn

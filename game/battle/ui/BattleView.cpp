#include "game/battle/ui/BattleView.h"

#include <cmath>

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/battle/flow/BattleInputActions.h"
#include "game/battle/ui/BattleCountdownFrameLogic.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/ui/UiSeams.h"

namespace skarn {

namespace {

constexpr const char* kFrames[] = {BattleView::HUD, BattleView::COUNTDOWN};

orn::GUIFrameInfoPtr Info(const char* id, std::shared_ptr<orn::GUIFrameLogic> logic) {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    info->Layer = fm != nullptr ? fm->GetGUIFrameLayer(BattleView::LAYER) : nullptr;
    info->Logic = std::move(logic);
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    return info;
}

} // namespace

void BattleView::RegisterTemplates() {
    BattleTemplates::Register();
}

void BattleView::OnStart() {
    RegisterTemplates();
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (fm->GetFrame(HUD) == nullptr) fm->Load(Info(HUD, std::make_shared<orn::NullGUIFrameLogic>()));
    if (fm->GetFrame(COUNTDOWN) == nullptr)
        fm->Load(Info(COUNTDOWN, std::make_shared<BattleCountdownFrameLogic>()));
}

void BattleView::OnDestroy() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr())
        for (const char* id : kFrames)
            fm->Destroy(id);
}

int BattleView::LoadedFrames() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return 0;
    int n = 0;
    for (const char* id : kFrames) {
        orn::GUIFrame* f = fm->GetFrame(id);
        if (f != nullptr && f->IsRootLoaded()) ++n;
    }
    return n;
}

bool BattleView::IsReady() const {
    return LoadedFrames() == 2;
}

float BattleView::LoadingPercent() const {
    // MatchLoadingWeight::BATTLE_UI over the frames listed: exactly 10 once both have loaded.
    return 10.0f * static_cast<float>(LoadedFrames()) / 2.0f;
}

void BattleView::OnMatchInfoFetchedEvent(const MatchInfoFetchedEvent&) {
    ++snapshots_;
}

void BattleView::CaptureInputAction(const std::shared_ptr<orn::InputAction>& action,
                                    const MoveParamFn& addParam) {
    if (!action) return;
    eng::Vector2 dir{};
    if (action->id == BattleInputActionID::IA_BATTLE_ROLL_START) {
        rollOrigin_ = static_cast<const BattleRollStartAction&>(*action).pos;
        return;
    }
    if (action->id != BattleInputActionID::IA_BATTLE_ROLL_MOVE) return;
    const auto& move = static_cast<const BattleRollMoveAction&>(*action);
    if (move.inputSource == InputSourceDef::JOYSTICK) {
        dir = move.pos;
    } else {
        dir = (move.pos - rollOrigin_) * (1.0f / ROLL_RADIUS);
    }
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    if (len > 1.0f) dir = dir * (1.0f / len);
    BattleContext::InputActionParam p;
    p.Id = 2;
    p.arg0 = dir.x;
    p.arg1 = dir.y;
    if (addParam) addParam(p);
    roller_.NoteMoved();
}

} // namespace skarn

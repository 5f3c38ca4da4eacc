/*
 * Keeps a target arrow on its target and takes it off the screen again. Each Update projects the
 * followed transform through the scene camera and moves the frame's root there; FadeOut starts the
 * fade clip and a timer whose callback closes the frame.
 */
#include "game/battle/ui/BattleArrowFrameLogic.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

std::optional<eng::Vector3> BattleArrowFrameLogic::ScreenPoint(eng::Vector3 world) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
    // The camera is asked only after the app, the game manager and the camera itself are known to
    // exist.
    if (gm == nullptr || !gm->SceneMgr().Camera().IsCameraAlive()) return std::nullopt;
    return gm->SceneMgr().Camera().WorldToScreenPoint(world);
}

void BattleArrowFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f != nullptr ? f->Root() : nullptr;
    // Starts beneath its siblings; the first Ready Update raises it to the top.
    if (root != nullptr) root->transform()->SetAsFirstSibling();
}

bool BattleArrowFrameLogic::IsReady() const {
    orn::GUIFrame* f = Owner();
    return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready && f->Root() != nullptr;
}

void BattleArrowFrameLogic::Update() {
    if (!IsReady()) return;
    // Owner and root need no further check, since IsReady has just tested both.
    eng::Transform* root = Owner()->Root()->transform();
    if (eng::Transform* target = FollowTarget.Get()) {
        // Only x and y are taken, with z held at 0. Without a screen point the root keeps its last
        // position.
        if (auto s = ScreenPoint(target->position() + FollowOffset)) root->SetPosition({s->x, s->y, 0});
    }
    root->SetAsLastSibling();
}

void BattleArrowFrameLogic::FadeOut() {
    if (!IsReady()) return;
    if (auto* a = Owner()->Root()->GetComponent<eng::Animator>()) a->SetTrigger(FADE_OUT);
    // The delay is a fixed 300 ms, not read from the clip, so the frame closes even when its root
    // has no animator.
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this] { CloseAfterFade(); }), FADE_OUT_MS);
}

void BattleArrowFrameLogic::CloseAfterFade() {
    orn::GUIFrame* f = Owner();
    if (f == nullptr || f->FrameInfo() == nullptr || !f->IsDisplayed()) return;
    // A copy, so the ID does not depend on the frame while Close works on it.
    const std::string id = f->FrameInfo()->ID;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
}

} // namespace skarn

/*
 * Owns the frame, message and actor managers and forwards each life-cycle call to them in a set
 * order.
 */
#include "framework/ui/frames/GUIMgr.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"

namespace orn {

GUIMgr::GUIMgr() : GUIMgr(nullptr, nullptr) {}

GUIMgr::GUIMgr(std::unique_ptr<orn::GUIMsgMgr> msgMgr, std::unique_ptr<orn::GUIActorMgr> actorMgr)
    : frameMgr_(std::make_unique<orn::GUIFrameMgr>()),
      msgMgr_(msgMgr ? std::move(msgMgr) : std::make_unique<orn::GUIMsgMgr>()),
      actorMgr_(actorMgr ? std::move(actorMgr) : std::make_unique<orn::GUIActorMgr>()) {}

GUIMgr::~GUIMgr() = default;

void GUIMgr::Start() {
    frameMgr_->Start();
    actorMgr_->Start();
}

void GUIMgr::Update() {
    // Messages go first, so what their handlers change is seen by the frame and actor updates of
    // the same pass.
    msgMgr_->Update();
    frameMgr_->Update();
    actorMgr_->Update();
}

void GUIMgr::OnGUI() {
    frameMgr_->OnGUI();
    actorMgr_->OnGUI();
}

void GUIMgr::Shutdown() {
    msgMgr_->Shutdown();
    actorMgr_->Shutdown();
    frameMgr_->Shutdown();
}

GUIMgr* GUIMgr::Instance() {
    App* app = App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    // The cast gives null when the game manager holds another IGUIMgr implementation.
    return dynamic_cast<GUIMgr*>(&app->GetGameMgr()->GUIMgr());
}

} // namespace orn

#include "game/battle/skills/GetItemEffect.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

GetItemEffect::GetItemEffect(eng::Transform* attachedTarget) : attachedTarget_(attachedTarget) {}

void GetItemEffect::SetPos() {
    eng::SceneObject* go = Go();
    if (go == nullptr) return;
    if (eng::Transform* t = attachedTarget_.Get()) cachedPos = t->position();
    eng::Vector3 p = cachedPos;
    p.y = 1.5f;
    go->transform()->SetPosition(p);
}

void GetItemEffect::OnResLoaded(orn::ActorLoader& loader, eng::SceneObject* go, int err) {
    (void)loader;
    (void)err;
    if (go == nullptr) return;
    SetPos();
    pList_.clear();
    for (eng::ParticleSystem* ps : go->GetComponentsInChildren<eng::ParticleSystem>(false)) {
        ps->Simulate(0, false, true);
        ps->Play(false);
        pList_.emplace_back(ps);
    }
    loaded_ = true;
}

void GetItemEffect::Update() {
    if (!Active() || Go() == nullptr || !loaded_) return;
    bool playing = false;
    for (const auto& w : pList_) {
        if (eng::ParticleSystem* ps = w.Get(); ps != nullptr && ps->isPlaying()) playing = true;
    }
    if (playing) {
        SetPos();
        return;
    }
    loaded_ = false;
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr; gm != nullptr && Owner() != nullptr) {
        gm->SceneMgr().RemoveActor(std::string_view(Owner()->ID()));
    }
}

void GetItemEffect::OnDestroy() {
    pList_.clear();
    loaded_ = false;
}

} // namespace skarn

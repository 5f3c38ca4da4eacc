/*
 * Plays a burst over a target and ends its actor when the particles are done. Loading places the
 * object and collects its particle systems into pList_; each update then either follows the target
 * or, with nothing playing, removes the actor.
 */
#include "game/battle/skills/GetItemEffect.h"

#include "game/battle/skills/EffectActorUtil.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {

GetItemEffect::GetItemEffect(eng::Transform* attachedTarget) : attachedTarget_(attachedTarget) {}

// cachedPos remembers the target's last position, so the burst stays there if the target goes
// away. Only the height is replaced: (3,0,4) becomes (3,1.5,4).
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
    loaded_ = true;
    // A pooled object handed out before the actor starts arrives inactive: collect on the first update.
    collectPending_ = !go->activeInHierarchy();
    if (!collectPending_) CollectParticles(*go);
}

void GetItemEffect::CollectParticles(eng::SceneObject& go) {
    for (eng::ParticleSystem* ps : go.GetComponentsInChildren<eng::ParticleSystem>(false)) {
        // Rewinds the system before playing it, since a pooled one may be left partway through.
        // Children are excluded because the loop visits them itself.
        ps->Simulate(0, false, true);
        ps->Play(false);
        pList_.emplace_back(ps);
    }
}

void GetItemEffect::Update() {
    if (!Active() || Go() == nullptr || !loaded_) return;
    if (collectPending_ && Go()->activeInHierarchy()) {
        collectPending_ = false;
        CollectParticles(*Go());
    }
    // Destroyed systems count as finished, and an empty list ends the actor straight away.
    bool playing = false;
    for (const auto& w : pList_) {
        if (eng::ParticleSystem* ps = w.Get(); ps != nullptr && ps->isPlaying()) playing = true;
    }
    if (playing) {
        SetPos();
        return;
    }
    loaded_ = false;
    RemoveOwnActor(*this);
}

void GetItemEffect::OnDestroy() {
    pList_.clear();
    loaded_ = false;
}

} // namespace skarn

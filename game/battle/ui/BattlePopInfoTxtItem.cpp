/*
 * Shows short buff and damage texts over an actor, each kind with its own pool, container and
 * queue. An event takes a text from the pool, fills it and queues it hidden; Update then starts at
 * most one queued text of each kind per call, so a burst appears one after another. When a text's
 * clip ends, its animator hook puts it back into the pool. Clear empties queues and containers,
 * and Release also gives up the pools.
 */
#include "game/battle/ui/BattlePopInfoTxtItem.h"

#include <cmath>

#include "framework/ui/pool/ObjectPool.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

namespace {

// Without a template there is no pool, and OnActorInfoEvent then drops events of that kind.
std::shared_ptr<orn::ObjectPool> MakePool(eng::SceneObject* tpl, int capacity, eng::Transform* root) {
    if (tpl == nullptr) return nullptr;
    return std::make_shared<orn::ObjectPool>(tpl, capacity, root != nullptr ? root->sceneObject() : nullptr,
                                             orn::ObjectPool::HideType::Deactive);
}

} // namespace

BattlePopInfoTxtItem::BattlePopInfoTxtItem(eng::Transform* buffCon, eng::Transform* dmgCon,
                                           eng::SceneObject* buffTpl, eng::SceneObject* dmgTpl)
    : conBuffInfo(buffCon), conDmgInfo(dmgCon) {
    buffInfoPool = MakePool(buffTpl, BUFF_CAPACITY, buffCon);
    damageInfoPool = MakePool(dmgTpl, DAMAGE_CAPACITY, dmgCon);
}

BattlePopInfoTxtItem::~BattlePopInfoTxtItem() {
    Release();
}

void BattlePopInfoTxtItem::OnActorInfoEvent(const ActorInfoEvent& e) {
    const bool damage = e.Cat == ActorInfoEvent::Category::Damage;
    if (!damage && e.Cat != ActorInfoEvent::Category::Buff) return;
    orn::ObjectPool* pool = (damage ? damageInfoPool : buffInfoPool).get();
    eng::Transform* con = (damage ? conDmgInfo : conBuffInfo).Get();
    // Checked before Get, so no text is taken from the pool without a container to hold it.
    if (pool == nullptr || con == nullptr) return;
    eng::SceneObject* go = pool->Get(true);
    if (go == nullptr) return;
    go->transform()->SetParent(con, false);
    // Stays hidden until its turn; Start skips a text that is already active.
    go->SetActive(false);
    if (auto* rt = dynamic_cast<eng::RectTransform*>(go->transform())) rt->SetAnchoredPosition({0, 0});
    go->transform()->SetAsLastSibling();
    // The search must include inactive objects, since the text was hidden just above.
    if (eng::Text* t = go->GetComponentInChildren<eng::Text>(true)) {
        t->SetText(e.Info);
        // An alpha of about zero counts as no colour given, and the text keeps the one it has; an
        // alpha of 0.5 is applied.
        if (!(std::fabs(e.Color.a) < 1e-5f)) t->SetColor(e.Color);
    }
    (damage ? damageInfos : buffInfos).emplace_back(go);
}

// Handles one entry per call: three queued texts need three Updates. A destroyed or already active
// entry is dropped and uses up that turn.
void BattlePopInfoTxtItem::Start(Queue& queue, const std::shared_ptr<orn::ObjectPool>& pool) {
    if (queue.empty()) return;
    eng::SceneObject* go = queue.front().Get();
    queue.pop_front();
    if (go == nullptr || go->activeSelf()) return;
    go->SetActive(true);
    // A pooled text plays its clip from the start each time it shows.
    if (auto* a = go->GetComponent<eng::Animator>(); a != nullptr && a->script() != nullptr)
        a->Play(a->script()->defaultState);
    if (auto* hook = go->GetComponent<PopInfoAnimatorHook>()) {
        // The callback is stored on a pooled object, so a strong pointer would keep the pool alive
        // after Release. With weak ones, a clip that ends after the pool or the text is gone does
        // nothing.
        std::weak_ptr<orn::ObjectPool> weakPool = pool;
        eng::Weak<eng::SceneObject> self(go);
        hook->OnAnimEndFn = [weakPool, self] {
            std::shared_ptr<orn::ObjectPool> p = weakPool.lock();
            if (p && self.Get() != nullptr) p->Put(self.Get());
        };
    }
}

void BattlePopInfoTxtItem::Update() {
    Start(buffInfos, buffInfoPool);
    Start(damageInfos, damageInfoPool);
}

void BattlePopInfoTxtItem::PutBack(Queue& queue, orn::ObjectPool* pool, bool destroy) {
    Queue taken;
    // Swapped out first, so the queue is already empty while texts go back. When destroying, the
    // entries are just forgotten, as ClearContainer destroys the objects themselves.
    taken.swap(queue);
    if (destroy || pool == nullptr) return;
    for (const eng::Weak<eng::SceneObject>& w : taken)
        if (eng::SceneObject* go = w.Get()) pool->Put(go);
}

void BattlePopInfoTxtItem::ClearContainer(eng::Transform* con, orn::ObjectPool* pool, bool destroy) {
    if (con == nullptr) return;
    // From the last child down: a text put back or destroyed moves or removes only children already seen.
    for (int i = con->childCount() - 1; i >= 0; --i) {
        // Removing one child may take others with it, so the index is checked against the current
        // count.
        if (i >= con->childCount()) continue;
        eng::SceneObject* c = con->GetChild(i)->sceneObject();
        if (destroy) {
            // Destroys every child, pooled or not, so the container must hold nothing that should
            // survive.
            eng::DestroyImmediate(c);
        } else if (c->activeSelf() && pool != nullptr) {
            // Inactive children are skipped: the container is also the pool's root, and queued
            // texts were handled by PutBack.
            pool->Put(c);
        }
    }
}

void BattlePopInfoTxtItem::Clear(bool destroy) {
    // Queued texts are taken from the pool but not shown yet: they go back too (a second Put is ignored).
    PutBack(buffInfos, buffInfoPool.get(), destroy);
    PutBack(damageInfos, damageInfoPool.get(), destroy);
    ClearContainer(conBuffInfo.Get(), buffInfoPool.get(), destroy);
    ClearContainer(conDmgInfo.Get(), damageInfoPool.get(), destroy);
}

// Includes texts still waiting in a queue, because they leave the pool when the event arrives.
std::size_t BattlePopInfoTxtItem::TextsInUse() const {
    return (buffInfoPool ? buffInfoPool->UsedCount() : 0) +
           (damageInfoPool ? damageInfoPool->UsedCount() : 0);
}

// The pools go first, so Clear only destroys what is left in the containers, which it still needs
// and which are therefore reset last. A second call finds everything null and does nothing.
void BattlePopInfoTxtItem::Release() {
    if (buffInfoPool) buffInfoPool->Release();
    if (damageInfoPool) damageInfoPool->Release();
    buffInfoPool.reset();
    damageInfoPool.reset();
    Clear(true);
    conBuffInfo = nullptr;
    conDmgInfo = nullptr;
}

} // namespace skarn

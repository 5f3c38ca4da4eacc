#pragma once
// The buff and damage texts that pop above an overhead item: two pools of their templates (2 buff, 5
// damage texts), queued texts started at most one of each kind per frame, each back in its pool when its
// clip ends (PopInfoAnimatorHook) or at Clear.
// - Main thread only. Update is called once per frame by the owning item. A text's end callback holds the
//   pool weakly, so a text that ends after Release does nothing.
#include <cstddef>
#include <deque>
#include <memory>

#include "platform/engine/scene/Object.h"

namespace orn {
class ObjectPool;
}

namespace eng {
class SceneObject;
class Transform;
} // namespace eng

namespace skarn {

class ActorInfoEvent;

class BattlePopInfoTxtItem {
public:
    static constexpr int BUFF_CAPACITY = 2;
    static constexpr int DAMAGE_CAPACITY = 5;

    BattlePopInfoTxtItem(eng::Transform* conBuffInfo, eng::Transform* conDmgInfo,
                         eng::SceneObject* buffTemplate, eng::SceneObject* damageTemplate);
    ~BattlePopInfoTxtItem();
    BattlePopInfoTxtItem(const BattlePopInfoTxtItem&) = delete;
    BattlePopInfoTxtItem& operator=(const BattlePopInfoTxtItem&) = delete;

    void OnActorInfoEvent(const ActorInfoEvent& e);
    void Update();
    // Empties both queues; destroys every text in the containers (`destroy`) or puts the shown ones back.
    void Clear(bool destroy);
    void Release();

    std::size_t QueuedBuffs() const { return buffInfos.size(); }
    std::size_t QueuedDamages() const { return damageInfos.size(); }
    // Texts taken from both pools and not yet given back.
    std::size_t TextsInUse() const;

private:
    using Queue = std::deque<eng::Weak<eng::SceneObject>>;
    static void Start(Queue& queue, const std::shared_ptr<orn::ObjectPool>& pool);
    static void PutBack(Queue& queue, orn::ObjectPool* pool, bool destroy);
    static void ClearContainer(eng::Transform* con, orn::ObjectPool* pool, bool destroy);

    eng::Weak<eng::Transform> conBuffInfo, conDmgInfo;
    Queue buffInfos, damageInfos;
    std::shared_ptr<orn::ObjectPool> buffInfoPool, damageInfoPool;
};

} // namespace skarn

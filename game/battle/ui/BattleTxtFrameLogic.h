#pragma once
// The battle text frame "ui_battle_txt": the kill and goal feed (one notice on screen at a time, from a pool
// of reused items), the upper title, the game mode's block at the start of a match and the drag hint.
// - A lone notice stays MAX_SHOW seconds; while others wait each stays MIN_SHOW and the next replaces it in
//   the same frame. An item's root goes inactive only when its own hide clip ends.
// - A notice naming a player without data or a match record is not shown ("no player for feed:").
// - Nicknames are shown with rich text off.
// - Main thread only. Handlers live between the in-transition and the out-transition (and go on destroy);
//   OnDestroy destroys every item, pooled or queued, which removes its hide-end listener.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/battle/flow/BattleModel.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class EventMgr;
class IAssetHandle;
class LocalizationText;
} // namespace orn

namespace eng {
class Animator;
class Image;
class SceneObject;
class Text;
class Transform;
} // namespace eng

namespace skarn {

class PlayerPortrait;

class BattleTxtInfoItem : public eng::Tracked {
    ORN_ANIM_EVENT_METHODS(BattleTxtInfoItem, eng::Tracked, (OnHideEnd))
public:
    enum class Cat : std::int32_t { Kill = 0, Goal = 1 };
    static constexpr const char* SHOW = "show";
    static constexpr const char* HIDE = "hide";

    BattleTxtInfoItem(eng::SceneObject* root, std::int32_t camp, Cat cat);
    ~BattleTxtInfoItem() override;
    BattleTxtInfoItem(const BattleTxtInfoItem&) = delete;
    BattleTxtInfoItem& operator=(const BattleTxtInfoItem&) = delete;

    virtual void CacheReference();
    bool Active() const;
    void Show();
    void Hide();
    void Update(float dt);
    void OnHideEnd(eng::SceneObject* obj);
    void Destroy();

    eng::SceneObject* Root() const { return root.Get(); }
    std::int32_t Camp() const { return camp; }
    Cat ItemCat() const { return cat; }
    float ShowTimer = 0;

protected:
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Animator> animator;
    std::int32_t camp;
    Cat cat;
    std::shared_ptr<orn::AnimationEventListener> hideEndListener;
};

class BattleTxtKillInfoItem : public BattleTxtInfoItem {
public:
    BattleTxtKillInfoItem(eng::SceneObject* root, std::int32_t camp);
    void CacheReference() override;
    void SetData(const std::string& killer, const std::string& dead,
                 const BattleModel::MatchUserInfo& killerInfo, const BattleModel::MatchUserInfo& deadInfo);

    eng::Weak<eng::Text> txtKiller, txtDead;
    eng::Weak<PlayerPortrait> killerPortrait, deadPortrait;
};

class BattleTxtGoalInfoItem : public BattleTxtInfoItem {
public:
    static constexpr const char* GOAL = "ID_BATTLE_GOAL";
    static constexpr const char* OWN_GOAL = "ID_BATTLE_OWN_GOAL";

    BattleTxtGoalInfoItem(eng::SceneObject* root, std::int32_t camp);
    void CacheReference() override;
    void SetData(const std::string& goaler, std::int32_t goalerCamp, const BattleModel::MatchUserInfo& info);

    eng::Weak<eng::Text> txtGoaler;
    eng::Weak<orn::LocalizationText> txtInfo;
    eng::Weak<PlayerPortrait> goalerPortrait;
};

class BattleTxtFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_battle_txt";
    static constexpr const char* SHOW = "show";
    static constexpr const char* HIDE = "hide";
    static constexpr std::size_t MAX_IN_QUEUE = 2;
    static constexpr float MIN_SHOW = 0.7f;
    static constexpr float MAX_SHOW = 1.0f;
    static constexpr std::size_t POOL_ROUNDS = 2;

    BattleTxtFrameLogic();
    ~BattleTxtFrameLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override;
    void OnDestroy() override;
    void Update() override;

    std::unique_ptr<BattleTxtInfoItem> CreateInfoItem(BattleTxtInfoItem::Cat cat, std::int32_t camp) const;
    std::unique_ptr<BattleTxtInfoItem> GetUnUsedItem(BattleTxtInfoItem::Cat cat, std::int32_t camp);
    void PutUnUsedItem(std::unique_ptr<BattleTxtInfoItem> item);

    const std::deque<std::unique_ptr<BattleTxtInfoItem>>& Queue() const { return txtInfoQueue; }
    const std::vector<std::unique_ptr<BattleTxtInfoItem>>& Pool() const { return unUsedItems; }
    orn::IAssetHandle* GameModeImg() const { return imgGameModeRef; }

private:
    using Handler = void (BattleTxtFrameLogic::*)(const orn::Event&);
    static const std::vector<std::pair<std::string_view, Handler>>& Handlers();
    void Register();
    void Unregister();
    void RunQueue(float dt);
    void Enqueue(std::unique_ptr<BattleTxtInfoItem> item);
    void ReleaseImg();
    void OnUpTitle(const orn::Event& e);
    void OnGameMode(const orn::Event& e);
    void OnGoal(const orn::Event& e);
    void OnKill(const orn::Event& e);
    void OnDrag(const orn::Event& e);
    void OnGameModeImg(const std::string& name, orn::IAssetHandle* handle, int err);

    eng::Weak<eng::Transform> conUpTitle, conGameMode, conGameModeName, conInfo, conDrag;
    eng::Weak<orn::LocalizationText> txtUpTitle, txtGameModeName, txtGameModeDesc;
    eng::Weak<eng::Image> imgGameMode;
    eng::Weak<eng::SceneObject> campAllianceKillPfb, campEnemyKillPfb, campAllianceGoalPfb, campEnemyGoalPfb;
    orn::IAssetHandle* imgGameModeRef = nullptr;
    std::deque<std::unique_ptr<BattleTxtInfoItem>> txtInfoQueue;
    std::vector<std::unique_ptr<BattleTxtInfoItem>> unUsedItems;
    orn::HandlerSet handlers_;
};

} // namespace skarn

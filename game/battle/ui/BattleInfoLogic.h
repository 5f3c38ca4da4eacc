#pragma once
// The battle info frame "ui_battle_info" (layer "ui_scene"): one overhead item above every tank
// (PlayerCompInfoItem), every base (BaseCompInfoItem) and every skill summon that asked for one
// (BattleSkillSummonInfoItem), moved each frame to the screen point above its actor and drawn in depth
// order: items are ordered by the previous frame's ScreenZ, ascending, so a farther item is drawn over a
// nearer one; equal depths keep their list order.
// - Player and base items are built from the match model at each in-transition (none for the local player
//   in the tutorial); summon items come and go with "AddSkillSummonInfoEvent" / "RemoveSkillSummonInfoEvent"
//   (a repeated id, an unknown id or a bad one changes nothing). "BattleInfoEvent" shows or hides the frame.
// - An item is shown while its actor is active, alive and within the viewport widened by OFFSET_VIEW_PORT
//   on each side, in front of the camera; names from other players are shown as typed (no rich text).
// - Main thread only. Items register on the game bus when made and unregister in Release; OnDestroy
//   releases every item. Per-frame work allocates nothing once the pop-text pools are warm.
// - BattleMiniPlayerItem (a mini-map dot following a player) and BattleItemData are built here but made by
//   nothing yet.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/battle/ui/BattleSceneHPItem.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Actor;
class Event;
class EventMgr;
} // namespace orn

namespace eng {
class Image;
class SceneObject;
class Text;
class Transform;
} // namespace eng

namespace skarn {

class BattlePopInfoTxtItem;
class PlayerComp;
struct BattlePlayerData;

struct BattleItemData {
    std::string ItemId;
    std::string ItemConfId;
};

class PlayerCompInfoItem : public eng::Tracked {
public:
    static constexpr const char* ALLIANCE_NAME_COLOR = "0x59fdffff";
    static constexpr const char* ENEMY_NAME_COLOR = "0xff6b6aff";
    static constexpr float OFFSET_VIEW_PORT = 0.1f;
    static constexpr float ANCHOR_HEIGHT = 2.8f;

    PlayerCompInfoItem(eng::SceneObject* root, std::int32_t index);
    ~PlayerCompInfoItem() override;
    PlayerCompInfoItem(const PlayerCompInfoItem&) = delete;
    PlayerCompInfoItem& operator=(const PlayerCompInfoItem&) = delete;

    void Update();
    void SetZOrder(int index);
    void Release();
    void SetCDFocusId(std::int32_t skillId);

    // The player's record in the match model, or null when the model no longer has it.
    const BattlePlayerData* PlayerData() const;
    PlayerComp* Player() const;
    bool IsLocalPlayer() const;
    bool CanUseSpecialSkill() const;
    float ScreenZ = 0;

    std::int32_t Index() const { return index; }
    eng::SceneObject* Root() const { return root.Get(); }
    std::int32_t CdFocusId() const { return _cdFocusId; }
    // The overhead cool-down ring (the local tank's).
    eng::Transform* CdRoot() const { return cdRoot.Get(); }
    BattleSceneHPItem* HpItem() const { return hpItem.get(); }
    BattlePopInfoTxtItem* PopItem() const { return popItem.get(); }
    bool showFlag = true;

private:
    void OnFocusSkill(const orn::Event& e);
    void OnSkillCoolDown(const orn::Event& e);
    void OnGemChange(const orn::Event& e);
    void OnActorInfo(const orn::Event& e);
    void OnHPChange(const orn::Event& e);
    void RefreshGemScore();
    std::int32_t ActorId() const;
    void Unregister();

    std::int32_t index = 0;
    std::int32_t actorId_ = 0;
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Transform> other;
    eng::Weak<eng::Text> txtName;
    eng::Weak<eng::Transform> cdRoot;
    eng::Weak<eng::Image> cdPro;
    eng::Weak<eng::Text> txtGemScore;
    eng::Weak<eng::Transform> allianceBall, enemyBall;
    std::unique_ptr<BattlePopInfoTxtItem> popItem;
    eng::Weak<eng::Transform> scaleRoot;
    std::unique_ptr<BattleSceneHPItem> hpItem;
    std::int32_t _cdFocusId = 0;
    orn::HandlerSet handlers_;
    bool local_ = false;
    bool gemMode_ = false;
};

class BattleSkillSummonInfoItem : public eng::Tracked {
public:
    static constexpr float OFFSET_VIEW_PORT = 0.1f;
    static constexpr float ANCHOR_HEIGHT = 3.5f;

    // A summon id as the add event carries it: decimal over the whole text, in range; else none.
    static std::optional<std::int32_t> ParseId(std::string_view text);

    BattleSkillSummonInfoItem(eng::SceneObject* root, std::int32_t id);
    ~BattleSkillSummonInfoItem() override;
    BattleSkillSummonInfoItem(const BattleSkillSummonInfoItem&) = delete;
    BattleSkillSummonInfoItem& operator=(const BattleSkillSummonInfoItem&) = delete;

    void Update();
    void SetZOrder(int index);
    void Release();
    float ScreenZ = 0;

    std::int32_t Id() const { return id; }
    eng::SceneObject* Root() const { return root.Get(); }
    BattleSceneHPItem* HpItem() const { return hpItem.get(); }
    BattlePopInfoTxtItem* PopItem() const { return popItem.get(); }

private:
    void OnHPChange(const orn::Event& e);
    void OnActorInfo(const orn::Event& e);
    void Unregister();

    std::int32_t id = 0;
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Transform> scaleRoot;
    std::unique_ptr<BattlePopInfoTxtItem> popItem;
    std::unique_ptr<BattleSceneHPItem> hpItem;
    orn::HandlerSet handlers_;
    bool missingLogged_ = false;
};

class BaseCompInfoItem : public eng::Tracked {
public:
    static constexpr float OFFSET_VIEW_PORT = 0.1f;
    static constexpr float ANCHOR_HEIGHT = 3.5f;

    BaseCompInfoItem(eng::SceneObject* root, std::int32_t index);
    ~BaseCompInfoItem() override;
    BaseCompInfoItem(const BaseCompInfoItem&) = delete;
    BaseCompInfoItem& operator=(const BaseCompInfoItem&) = delete;

    void Update();
    void SetZOrder(int index);
    void Release();
    float ScreenZ = 0;

    std::int32_t Index() const { return index; }
    std::int32_t Camp() const { return camp_; }
    eng::SceneObject* Root() const { return root.Get(); }
    BattleSceneHPItem* HpItem() const { return hpItem.get(); }
    BattlePopInfoTxtItem* PopItem() const { return popItem.get(); }

private:
    void OnBaseHPChange(const orn::Event& e);
    void OnActorInfo(const orn::Event& e);
    void Unregister();

    std::int32_t index = 0;
    eng::Weak<eng::SceneObject> root;
    std::int32_t actorId = 0;
    std::string actorKey_;
    std::int32_t camp_ = 0;
    eng::Weak<eng::Transform> scaleRoot;
    std::unique_ptr<BattlePopInfoTxtItem> popItem;
    std::unique_ptr<BattleSceneHPItem> hpItem;
    orn::HandlerSet handlers_;
    bool missingLogged_ = false;
};

class BattleMiniPlayerItem {
public:
    BattleMiniPlayerItem(eng::SceneObject* root, std::int32_t index, float mapRatio);
    void Update();
    void Release();

private:
    std::int32_t index = 0;
    eng::Weak<eng::SceneObject> root;
    float mapRatio = 0;
};

class BattleInfoLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_battle_info";
    static constexpr const char* SHOW = "show";
    static constexpr const char* HIDE = "hide";

    BattleInfoLogic();
    ~BattleInfoLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    // What OnRootLoaded does with the frame's root: finds the templates and containers, registers.
    void BindRoot(eng::SceneObject* root);
    void OnTransitionInBegin() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override {}

    void InitViewFromModel();
    void AddSkillSummonInfo(const std::string& id);
    void RemoveSkillSummonInfo(const std::string& id);

    const std::vector<std::unique_ptr<PlayerCompInfoItem>>& PlayerItems() const { return playerInfoItems; }
    const std::vector<std::unique_ptr<BaseCompInfoItem>>& BaseItems() const { return baseInfoItems; }
    const std::vector<std::unique_ptr<BattleSkillSummonInfoItem>>& SummonItems() const {
        return skillSummonInfoItems;
    }

private:
    void OnAddSummon(const orn::Event& e);
    void OnRemoveSummon(const orn::Event& e);
    void OnBattleInfo(const orn::Event& e);
    void ReleaseAll();
    void Unregister();
    eng::SceneObject* Clone(eng::SceneObject* tpl, eng::Transform* con) const;

    eng::Weak<eng::SceneObject> root_;
    eng::Weak<eng::SceneObject> playerTpl, baseTpl, summonTpl;
    eng::Weak<eng::Transform> conPlayerInfo, conBaseInfo, conSkillSummonInfo;
    std::vector<std::unique_ptr<PlayerCompInfoItem>> playerInfoItems;
    std::vector<std::unique_ptr<BaseCompInfoItem>> baseInfoItems;
    std::vector<std::unique_ptr<BattleSkillSummonInfoItem>> skillSummonInfoItems;
    std::map<std::string, BattleSkillSummonInfoItem*, std::less<>> skillSummonInfoDic;
    orn::HandlerSet handlers_;
};

} // namespace skarn

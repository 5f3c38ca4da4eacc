#pragma once
// Hit-point widgets of the battle HUD. Both jump their front fill to a new value, flash their highlight and
// slide their back fill after a delay, on routines of the engine's frame time:
// - BattleSceneHPItem, the overhead bar and number of a player, base or summon item: one bar per category
//   under its scale root ("local_pro_hp", "alliance_pro_hp", "enemy_pro_hp", each with "front" and "back"),
//   "txt_hp" and "highlight". A new change stops the running routines of its kind first; with the low-level
//   shader every change is immediate and the back fill and highlight stay hidden.
// - BaseHPBarItem, a base's bar on the base score board ("scale_root" with "pro_hp/front", "pro_hp/back"
//   and "highlight"): keeps no routine handles, so the slides of close changes overlap.
// - Main thread only. Routines hold weak handles to their images and end once those are gone; Release stops
//   the routines an item holds.
#include <cstdint>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
}

namespace eng {
class Image;
class SceneObject;
class Text;
class Transform;
} // namespace eng

namespace skarn {

class BattleSceneHPItem : public eng::Tracked {
public:
    enum class Category : std::int32_t { Local = 0, Alliance = 1, Enemy = 2 };
    static constexpr float HP_ANIM_DURATIO = 0.2f;
    static constexpr float HP_BACK_ANIM_DELAY = 0.2f;
    static constexpr float MAX_HIGHLIGHT = 0.2f;

    BattleSceneHPItem(eng::Transform* scaleRoot, Category category);
    ~BattleSceneHPItem() override;
    BattleSceneHPItem(const BattleSceneHPItem&) = delete;
    BattleSceneHPItem& operator=(const BattleSceneHPItem&) = delete;

    void SetHpTxt(const std::string& text);
    void SetHpProRatio(float ratio, bool anim);
    void Release();

    Category GetCategory() const { return category; }
    eng::Transform* Bar() const { return hpProRoot.Get(); }
    eng::Image* Front() const { return hpFrontPro.Get(); }
    eng::Image* Back() const { return hpBackPro.Get(); }
    eng::Image* Highlight() const { return highlight.Get(); }
    eng::Text* HpText() const { return txtHp.Get(); }

    static const char* BarName(Category c);

private:
    static eng::Routine FrontRoutine(eng::Weak<BattleSceneHPItem> self, float to);

    Category category;
    eng::Weak<eng::Transform> scaleRoot;
    eng::Weak<eng::Text> txtHp;
    eng::Weak<eng::Transform> hpProRoot;
    eng::Weak<eng::Image> hpFrontPro, hpBackPro, highlight;
    eng::RoutineHandle hpRatioCFront, hpRatioCBack, highlightC;
};

class BaseHPBarItem {
public:
    static constexpr float HP_ANIM_DURATIO = 0.2f;
    static constexpr float HP_BACK_ANIM_DELAY = 0.2f;
    static constexpr float MAX_HIGHLIGHT = 0.2f;

    BaseHPBarItem(eng::SceneObject* root, std::int32_t camp);
    ~BaseHPBarItem();
    BaseHPBarItem(const BaseHPBarItem&) = delete;
    BaseHPBarItem& operator=(const BaseHPBarItem&) = delete;

    void SetHpProRatio(float ratio, bool anim);
    void SetZOrder(int index);
    void Release();

    std::int32_t Camp() const { return camp; }
    eng::SceneObject* Root() const { return root.Get(); }
    eng::Image* Front() const { return hpFrontPro.Get(); }
    eng::Image* Back() const { return hpBackPro.Get(); }
    eng::Image* Highlight() const { return highlight.Get(); }

private:
    void OnBaseHPChange(const orn::Event& e);
    void Unregister();

    std::int32_t camp = 0;
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Transform> scaleRoot;
    eng::Weak<eng::Image> hpFrontPro, hpBackPro, highlight;
    orn::HandlerSet registered_;
};

} // namespace skarn

#pragma once
// One skill button of the battle input frame, bound to a slot of the local player's skills. A press and a
// release turn, by the skill's trigger ("once", "charge", "hold", "burst", "immediate"), into aiming events
// for the frame and cast or stop operations for the stage server; the server's confirmation starts the
// cool-down. It shows the icon, the cool-down sweep, a "hold" skill's energy and whether the special weapon
// has its mana. BattleInputFrameSpecialSkillManaItem is the special button's mana gauge.
// - Main thread only. The button owns its root object (built on a clone of a button template) and its icon
//   handle; Release (or destruction) gives both up and unregisters every handler. Callbacks it hands to the
//   frame reach it through a weak handle: a released button is never called.
// - A press that started ends exactly once: at the lift even if the button was locked meanwhile (a locked
//   once/charge release stops instead of casting), at hiding, or at Release (the stop alone).
// - The icon falls back once to "skill_default.png"; when that fails too the icon stays empty ("skill icon
//   failed:" once per skill) and the visibility step still runs.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/HandlerSet.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Image;
class RectTransform;
class SceneObject;
class Transform;
struct PointerEvent;
} // namespace eng

namespace orn {
class Event;
class EventMgr;
class OrnPressButton;
} // namespace orn

namespace skarn {

struct BattleSkillStatus;
struct SkillData;

class BattleInputFrameSkillItem : public eng::Tracked {
public:
    static constexpr std::int32_t INDEX_RESET = -1;
    static constexpr const char* DEFAULT_ICON = "skill_default.png";

    explicit BattleInputFrameSkillItem(eng::SceneObject* root);
    ~BattleInputFrameSkillItem() override;
    BattleInputFrameSkillItem(const BattleInputFrameSkillItem&) = delete;
    BattleInputFrameSkillItem& operator=(const BattleInputFrameSkillItem&) = delete;

    void SetIndex(std::int32_t slot);
    void ResetIndex() { Index = INDEX_RESET; }
    void SetActive(bool active);
    void SetTutorialCursorActive(bool active);
    void UpdateDisplay();
    void ReleaseAssetRef();
    void UpdateActive(bool flag);
    void ChangeBtnSkillInteractable(bool flag);
    void Lock() { ChangeBtnSkillInteractable(false); }
    void Unlock() { ChangeBtnSkillInteractable(true); }
    void DurationLock(float seconds);
    void SetInfo(const BattleSkillStatus& status);
    void OnLocalPlayerEndCastSkill(std::int32_t skillId);
    void OnLocalPlayerStopSkill(std::int32_t skillId);
    void Update();
    void Release();

    // Null pointer data: a new one, pressed on the root.
    void OnPressDown(const eng::PointerEvent* data);
    void OnPressUp(const eng::PointerEvent* data);

    // The direction callbacks the frame calls with the aiming guide's output.
    void StopChooseSkillDirCallback(eng::Vector2 dir, const std::vector<std::string>& targets, float charge);
    void OnHoldTriggerSkillCheckValidDirCallback(eng::Vector2 dir, bool changed);
    void OnHoldTriggerSkillCheckInvalidDirCallback();
    void OnBurstTriggerSkillCheckValidDirCallback(eng::Vector2 dir, bool changed);

    bool Incd() const { return incd; }
    void SetIncd(bool flag);
    float CountCoolDown() const { return countCoolDown; }
    void SetCountCoolDown(float seconds);

    // Read from the model and tables each time; empty or zero when unbound or unknown.
    SkillData Skill() const;
    std::int32_t SkillId() const;
    std::string Category() const;
    std::string Trigger() const;
    std::string EffectType() const;
    float CoolDown() const;
    float SkillFreeze() const;
    bool IsSpecial() const { return Category() == "special_weapon"; }
    bool EnoughSpecialMana() const;
    bool Interactable() const;

    eng::SceneObject* Root() const { return root.Get(); }
    eng::SceneObject* DisableOverlay() const { return disable.Get(); }

    bool CheckTutorialCursor = false;
    std::int32_t Index = INDEX_RESET;

private:
    struct SkillRows;
    SkillRows Rows() const;
    void EmitCancelFlag();
    void RequestIcon(const std::string& name);
    void OnLoadSkillIconFinish(const std::string& name, orn::IAssetHandle* handle, int err);
    void OnEnergyChange(const orn::Event& e);
    void OnOverHeat(const orn::Event& e);
    void OnManaChange(const orn::Event& e);
    void ApplyInteractable();
    void Unregister();

    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::SceneObject> disable;
    eng::Weak<eng::Image> img_energy;
    eng::Weak<orn::OrnPressButton> btn_skill;
    eng::Weak<eng::Image> img_skill;
    eng::Weak<eng::RectTransform> img_skill_rect;
    eng::Weak<eng::Image> img_cool_down;
    eng::Weak<eng::Transform> tutorialCursor;
    eng::Weak<eng::Transform> cdAnim;
    orn::IAssetHandle* skill_img_ref = nullptr;
    float countCoolDown = 0;
    bool burstSkillEmitFreeze = false;
    bool holdSkillIgnoreCheckChanged = false;
    bool burstSkillIgnoreCheckChanged = false;
    bool firstBurstSkillCheck = false;
    bool incd = false;
    bool skillInteractable = false;
    bool pressed_ = false; // a press that started and has not sent its release yet
    bool iconFailLogged = false;
    eng::ListenerId downId_ = 0;
    eng::ListenerId upId_ = 0;
    orn::HandlerSet handlers_;
};

class BattleInputFrameSpecialSkillManaItem : public eng::Tracked {
public:
    explicit BattleInputFrameSpecialSkillManaItem(eng::SceneObject* root);
    ~BattleInputFrameSpecialSkillManaItem() override;
    BattleInputFrameSpecialSkillManaItem(const BattleInputFrameSpecialSkillManaItem&) = delete;
    BattleInputFrameSpecialSkillManaItem& operator=(const BattleInputFrameSpecialSkillManaItem&) = delete;

    void UpdateDisplay();
    void RegisterEventHandlers();
    void UnregisterEventHandlers();
    void Release();
    float Fill() const;
    bool FullShown() const;

private:
    void OnManaChange(const orn::Event& e);
    void SetFill(float fill);

    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Image> activatePower;
    eng::Weak<eng::Image> activatePowerBg;
    eng::Weak<eng::SceneObject> full;
    orn::HandlerSet handlers_;
};

} // namespace skarn

#pragma once
// Skill state events for the skill buttons and markers, on the game manager's bus; each is named after its
// class and carries an empty body.
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/events/EventMgr.h"

namespace skarn {

class HoldTriggerSkillEnergyChangeEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "HoldTriggerSkillEnergyChangeEvent";
    explicit HoldTriggerSkillEnergyChangeEvent(std::int32_t id) : GeneralEvent(std::string(NAME)), skillId(id) {}
    std::int32_t skillId = 0;
};

class HoldTriggerSkillOverHeatEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "HoldTriggerSkillOverHeatEvent";
    HoldTriggerSkillOverHeatEvent(std::int32_t id, float left)
        : GeneralEvent(std::string(NAME)), skillId(id), leftRatio(left) {}
    std::int32_t skillId = 0;
    float leftRatio = 0;
};

class SpecialSkillManaChangeEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SpecialSkillManaChangeEvent";
    SpecialSkillManaChangeEvent(std::int32_t actorId, std::int32_t skillId)
        : GeneralEvent(std::string(NAME)), ActorId(actorId), SkillId(skillId) {}
    std::int32_t ActorId = 0;
    std::int32_t SkillId = 0;
};

// A skill button's cool-down: while it runs `cd` is true with the time left and the whole cool-down; at its
// end `cd` is false and both times 0.
class SkillCoolDownEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SkillCoolDownEvent";
    SkillCoolDownEvent(std::int32_t id, bool coolingDown, float left, float total)
        : GeneralEvent(std::string(NAME)), skillId(id), cd(coolingDown), leftTime(left), totalTime(total) {}
    std::int32_t skillId = 0;
    bool cd = false;
    float leftTime = 0;
    float totalTime = 0;
};

// The skill button's word on whether its skill can be cast now: set while it is blocked (cooling down, or a
// special weapon short of mana).
class SkillInstructorCancelFlagEvent : public orn::GeneralEvent {
public:
    static constexpr std::string_view NAME = "SkillInstructorCancelFlagEvent";
    SkillInstructorCancelFlagEvent(std::int32_t id, bool flag)
        : GeneralEvent(std::string(NAME)), SkillId(id), CancelFlag(flag) {}
    std::int32_t SkillId = 0;
    bool CancelFlag = false;
};

} // namespace skarn

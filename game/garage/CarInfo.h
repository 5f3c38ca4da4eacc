#pragma once
// One car of the garage: the server's car data joined with its table rows. Records are built once and then
// only read (the garage replaces a record, never changes it). Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/Tables.h"

namespace proto {
class CarInfo;
class CarSlotInfo;
} // namespace proto

namespace skarn {

// Physics property slots of a car; no rule of the garage reads them.
enum class CarPropertyDef : std::int32_t {
    MASS = 0,
    FRICTION_MU = 1,
    FRICTION_K = 2,
    RADIUS = 3,
    ENGINE = 4,
    SIZE = 5
};

struct CarSkin {
    std::string ID;
    tank_skin::Ptr Config;
    void SetData(const std::string& id);
};

struct CarPaint {
    std::string ID;
    tank_paint::Ptr Config;
    void SetData(const std::string& id);
};

struct CarSkillSlot {
    enum class SlotType : std::int32_t {
        SlotMainWeapon = 0,
        SlotSpecialWeapon = 1,
        SlotAbility = 2,
        SlotUpgradeHp = 3
    };

    SlotType Type = SlotType::SlotMainWeapon;
    std::int32_t Level = 0;
    skill_basic::Ptr SkillConfig;

    void SetData(const proto::CarSlotInfo& info, const tank::Ptr& car);
    // Sets Type from a slot name; false (and the warning) for a missing or unknown name.
    bool SetType(const std::string& slotName);
    // The `tank` column naming the slot's skill.
    static const std::string& SkillOf(const tank& row, SlotType type);
};

struct CarInfo {
    static constexpr std::int32_t SKILL_INIT_LV = 1;

    std::string ID;
    bool IsUnlocked = false;
    std::int32_t Level = 0;
    CarSkin CurSkin;
    CarPaint CurPaint;
    std::vector<CarSkillSlot> Skills;
    tank::Ptr Config;

    // An owned car.
    void SetData(const proto::CarInfo& info);
    // A car not owned, from its row.
    void SetData(const tank::Ptr& row);
    void AddSkill(const std::string& slotName, std::int32_t level, const tank::Ptr& row);
};

using CarInfoPtr = std::shared_ptr<const CarInfo>;

} // namespace skarn

/*
 * Builds garage car records, either from the server's data for an owned car or from a `tank` row
 * alone for one not owned. Both ways end in CarSkillSlot::SetData, which turns a slot name into a
 * type, the type into a `tank` column, and that column into the skill's row.
 */
#include "game/garage/CarInfo.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "protocol/car_chest.pb.h"

namespace skarn {

namespace {

struct SlotName {
    std::string_view name;
    CarSkillSlot::SlotType type;
};
// Kept in the order of SlotType: an unowned car's skills are added by walking this array and are
// not sorted afterwards.
constexpr std::array<SlotName, 4> SLOT_NAMES = {
    {{"main_weapon", CarSkillSlot::SlotType::SlotMainWeapon},
     {"special_weapon", CarSkillSlot::SlotType::SlotSpecialWeapon},
     {"ability", CarSkillSlot::SlotType::SlotAbility},
     {"upgrade_hp", CarSkillSlot::SlotType::SlotUpgradeHp}}};

} // namespace

void CarSkin::SetData(const std::string& id) {
    ID = id;
    // An empty id means no skin, so the table isn't asked for it.
    Config = id.empty() ? nullptr : tank_skin::GetById(id);
}

void CarPaint::SetData(const std::string& id) {
    ID = id;
    Config = id.empty() ? nullptr : tank_paint::GetById(id);
}

bool CarSkillSlot::SetType(const std::string& slotName) {
    for (const SlotName& s : SLOT_NAMES) {
        if (s.name == slotName) {
            Type = s.type;
            return true;
        }
    }
    orn::Logger::LogWarning("unknown skill slot type. {0}", slotName);
    // Type still gets a defined value, but the false result makes SetData leave SkillConfig null,
    // so the slot doesn't pass for a real main weapon.
    Type = SlotType::SlotMainWeapon;
    return false;
}

// Returns a reference into the row, so the row must outlive its use. The return after the switch
// serves the main weapon.
const std::string& CarSkillSlot::SkillOf(const tank& row, SlotType type) {
    switch (type) {
    case SlotType::SlotSpecialWeapon:
        return row.skill_special_weapon;
    case SlotType::SlotAbility:
        return row.skill_ability;
    case SlotType::SlotUpgradeHp:
        return row.skill_upgrade_hp;
    case SlotType::SlotMainWeapon:
        break;
    }
    return row.skill_main_weapon;
}

void CarSkillSlot::SetData(const proto::CarSlotInfo& info, const tank::Ptr& car) {
    Level = info.level();
    SkillConfig = nullptr;
    // Level is already set at this point, so a slot with an unknown name or without a car row
    // keeps its level and only lacks a skill.
    if (!SetType(info.slotname()) || !car) return;
    const std::string& skill = SkillOf(*car, Type);
    if (!skill.empty()) SkillConfig = skill_basic::GetById(skill);
}

void CarInfo::SetData(const proto::CarInfo& info) {
    ID = info.carid();
    IsUnlocked = true;
    Level = info.tanklevel();
    CurSkin.SetData(info.skininuse());
    CurPaint.SetData(info.paintinuse());
    // Must be set before the slot loop, which finds each skill through this row.
    Config = tank::GetById(ID);
    Skills.clear();
    Skills.reserve(static_cast<std::size_t>(info.slots_size()));
    for (const proto::CarSlotInfo& s : info.slots()) {
        CarSkillSlot slot;
        slot.SetData(s, Config);
        Skills.push_back(std::move(slot));
    }
    // Slots follow the SlotType order whatever order the server sent; those of equal type keep the
    // server's order.
    std::stable_sort(Skills.begin(), Skills.end(),
                     [](const CarSkillSlot& a, const CarSkillSlot& b) { return a.Type < b.Type; });
}

void CarInfo::SetData(const tank::Ptr& row) {
    Config = row;
    IsUnlocked = false;
    Level = 1;
    Skills.clear();
    // A null row leaves ID, skin and paint as they were.
    if (!row) return;
    ID = row->id;
    CurSkin.SetData(row->default_skin);
    CurPaint.SetData(row->default_paint);
    for (const SlotName& s : SLOT_NAMES) {
        // An empty column means that the car has no such slot, so none is added.
        if (!CarSkillSlot::SkillOf(*row, s.type).empty()) AddSkill(std::string(s.name), SKILL_INIT_LV, row);
    }
}

// Goes through a CarSlotInfo message so that both kinds of car resolve their slots by the same
// code.
void CarInfo::AddSkill(const std::string& slotName, std::int32_t level, const tank::Ptr& row) {
    proto::CarSlotInfo info;
    info.set_slotname(slotName);
    info.set_level(level);
    CarSkillSlot slot;
    slot.SetData(info, row);
    Skills.push_back(std::move(slot));
}

} // namespace skarn

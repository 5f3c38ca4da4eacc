#pragma once
// Fixture of the aiming guide tests: the skill fixture's match with the local tank (player 1 at the origin,
// the kit car with its fire points) carrying the skills below from real skill rows, its guide with the
// shipped "skill_instructor.prefab" loaded, and helpers for obstacles and camera offsets.
#include <memory>
#include <string>
#include <vector>

#include "game/battle/collision/ClientPhxCollider.h"
#include "game/battle/collision/ClientPhxCollisionMask.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/battle/render/SectorMesh.h"
#include "game/battle/actors/HeroSkillInstructorComp.h"
#include "game/battle/skills/SkillEvents.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/Renderer.h"
#include "server/content/TableBlobWriter.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn::test {

struct AimSkill {
    std::int32_t id;
    const char* conf;
    const char* type;
    const char* params;
    const char* category = "main_weapon";
    std::vector<std::string> points = {"Main1", "Main2"};
    const char* aim = R"({"camera_lift":1.5,"camera_forward":2,"camera_delay":0.5})";
};

// The skills of the local player, by id.
enum AimSkillId : std::int32_t {
    GUN = 101,
    FAN = 102,
    FLAME = 103,
    SNIPER = 104,
    BOUNCE = 105,
    CHARGE = 106,
    SLING = 107,
    FLAG = 108,
    AIR = 109,
    SPECIAL = 110,
    BARE = 111,
    SHORT = 112,
    FLAT_SLING = 113,
    EVEN_SLING = 114,
    FRONT = 115,
    WIDE = 116,
};

inline const std::vector<AimSkill>& AimSkills() {
    static const std::vector<AimSkill> s = {
        {GUN, "aim_gun", "machine_gun_common", R"({"range":10,"fan_angle":0})"},
        {FAN, "aim_fan", "machine_gun_common", R"({"range":8,"fan_angle":30})"},
        {FLAME, "aim_flame", "flame_thrower", R"({"range":5})"},
        {SNIPER, "aim_sniper", "sniper_common", R"({"range":10})"},
        {BOUNCE, "aim_bounce", "sniper_bounce", R"({"range":10})"},
        {CHARGE, "aim_charge", "sniper_charge", R"({"min_range":4,"range":10,"charge_time":2})"},
        {SLING, "aim_sling", "grenade",
         R"({"throw_min_velocity":4,"throw_max_velocity":10,"throw_angle":45,"gravity":10,"radius":0.2})"},
        {FLAG, "aim_flag", "flag_missile",
         R"({"min_range":2,"range":10,"explode_radius":2.5,"flying_height":4})"},
        {AIR, "aim_air", "air_strike", R"({"min_range":3,"range":12,"center_radius":1.5,"flying_height":6})"},
        {SPECIAL, "aim_special", "sniper_common", R"({"range":6})", "special_weapon"},
        {BARE, "aim_bare", "sniper_common", R"({"range":6})", "ability", {}, ""},
        {SHORT, "aim_short", "sniper_common", R"({"range":1})"},
        {FLAT_SLING, "aim_flat", "grenade", R"({"throw_angle":45})"},
        {EVEN_SLING, "aim_even", "grenade",
         R"({"throw_min_velocity":10,"throw_max_velocity":10,"throw_angle":45,"gravity":10})"},
        {FRONT, "aim_front", "sniper_common", R"({"range":6})", "ability", {"Main1"}},
        {WIDE, "aim_wide", "machine_gun_dual", R"({"range":6,"fan_angle":200})"},
    };
    return s;
}

class AimGuideFixture : public SkillFixture {
protected:
    using W = TableBlobWriter;
    AimGuideFixture() {
        auto basic = W::fromSchema("skill_basic");
        auto levels = W::fromSchema("skill_level_up");
        BattlePlayerData& me = model->LocalPlayerData();
        for (const AimSkill& s : AimSkills()) {
            basic.row({{"id", std::string(s.conf)},
                       {"category", std::string(s.category)},
                       {"aim_params", std::string(s.aim)},
                       {"binding_points", s.points}});
            levels.row({{"id", std::string(s.conf) + "_lv1"},
                        {"level", std::int32_t(1)},
                        {"effect_type", std::string(s.type)},
                        {"effect_params", std::string(s.params)}});
            me.skills.push_back({s.id, std::string(s.conf), 1});
        }
        skill_basic::Reset(basic.bytes());
        skill_level_up::Reset(levels.bytes());
        tank = &AddTank(1);
        guide = tank->Owner()->CompMgr().AddComp(std::make_unique<HeroSkillInstructorComp>());
        bus().RegisterHandler(SquintCamChangeOffsetEvent::NAME, orn::EventMgr::EventHandler(this, &OnOffset));
        th().StepUntil([&] { return guide->Get(HeroSkillInstructorComp::Part::Root) != nullptr; }, 10);
    }
    ~AimGuideFixture() override {
        if (orn::App::Instance() != nullptr)
            bus().UnRegisterHandler(SquintCamChangeOffsetEvent::NAME,
                                    orn::EventMgr::EventHandler(this, &OnOffset));
    }

    static void OnOffset(void* self, const orn::Event& e) {
        if (const auto* o = dynamic_cast<const SquintCamChangeOffsetEvent*>(&e))
            static_cast<AimGuideFixture*>(self)->offsets.push_back(*o);
    }

    using Part = HeroSkillInstructorComp::Part;
    eng::SceneObject* P(Part p) const { return guide->Get(p); }
    static bool Shown(const eng::SceneObject* o) { return o != nullptr && o->activeInHierarchy(); }
    // The part's renderer material (the guide's own copy once it has tinted or culled).
    static std::shared_ptr<eng::Material> Mat(eng::SceneObject* o) {
        auto* r = o != nullptr ? o->GetComponentInChildren<eng::Renderer>(true) : nullptr;
        return r != nullptr ? r->material() : nullptr;
    }
    static float Ratio(eng::SceneObject* o) { return Mat(o)->GetFloat("_ratio"); }
    SectorMesh* Sector() const { return P(Part::Sector)->GetComponent<SectorMesh>(); }

    // An aim of `skill` with the stick at `dir` (one direction event of the local player).
    void Aim(std::int32_t skill, eng::Vector2 dir) {
        guide->ActiveInstructor(skill);
        Move(dir);
    }
    void Move(eng::Vector2 dir) { bus().EmitEvent(ChoosingSkillDirEvent(dir, model->LocalPlayerId)); }

    // The mean of the named fire points of the local tank.
    eng::Vector3 FirePointsMean(const std::vector<std::string>& names) {
        eng::Vector3 sum;
        for (const auto& n : names)
            sum += tank->HangingPoint()->GetFireTransform(n)->position();
        return sum / static_cast<float>(names.size());
    }
    eng::Vector3 Cast() { return FirePointsMean({"Main1", "Main2"}); }

    // A static box obstacle of `mask` (barriers 4 or 8, bases 32, walls 512), in the world from the next
    // collider update.
    void Box(const std::string& id, int mask, eng::Vector3 centre, eng::Vector3 size) {
        auto c = std::make_shared<ClientAABBPhxCollider>(id);
        c->SetMask(mask);
        c->SetBounds(eng::Bounds(centre, size));
        colliders.AddStaticCollider(id, c);
        colliders.Update();
    }
    void Unbox(const std::string& id) {
        colliders.RemoveStaticCollider(id);
        colliders.Update();
    }
    // A one-unit barrier across +x from the cast point whose near face is `d` ahead of it.
    void BarrierAhead(const std::string& id, float d, int mask = ClientPhxCollisionMask::STATIC_BARRIER) {
        const eng::Vector3 c = Cast();
        Box(id, mask, {c.x + d + 0.5f, c.y, c.z}, {1, 2, 1});
    }

    PlayerComp* tank = nullptr;
    HeroSkillInstructorComp* guide = nullptr;
    std::vector<SquintCamChangeOffsetEvent> offsets;
};

} // namespace skarn::test

// The summon templates: the trace mine, the explode trap and the machine-gun turret, each with its scripted
// animation controller.
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/TemplateParts.h"
#include "game/battle/actors/MachineGunSummonParts.h"
#include "game/battle/skills/TrapLogicHangingPoint.h"
#include "game/battle/ui/BattleTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"

namespace skarn {
namespace {

using orn::tmpl::Node;
using P = eng::AnimatorControllerParameterType;
using E = eng::AnimatorScript::Event;
using orn::tmpl::Param;

// A skinned body whose own material fades ("_alpha") and flashes ("_fresnelColor", "_fre").
eng::SceneObject* Body(eng::SceneObject& root) {
    // Made once, on the first call, and shared by the bodies built here. The material below is new
    // for each body, so fading or flashing one summon leaves the others alone.
    static const auto shader = eng::Shader::Create("summon", {{"_alpha", eng::ShaderPropertyType::Float},
                                                              {"_fresnelColor", eng::ShaderPropertyType::Color},
                                                              {"_fre", eng::ShaderPropertyType::Float}});
    eng::SceneObject* body = &Node(root, "body");
    body->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(std::make_shared<eng::Material>(shader));
    return body;
}

void Particles(eng::SceneObject& root) { Node(root, "ps").AddComponent<eng::ParticleSystem>(); }

} // namespace

// Opening is one-way in this script: the bool "open" takes closed to open, the 0.4 s clip runs on
// into idle, and no transition leads back to closed.
std::shared_ptr<eng::AnimatorScript> BattleTemplates::TurretScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    Param(*s, "open", P::Bool);
    Param(*s, "atk", P::Trigger);
    Param(*s, "atk_blend", P::Float);
    Param(*s, "dead", P::Trigger);
    // Each state gives its name, its length in seconds, whether it loops and the state that
    // follows it. dead has no follower, so the turret stays there.
    s->states = {{"closed", 1.0f, true, "", {}},
                 {"open", 0.4f, false, "idle", {E{-1, 0.4f, "OnOpened", {}}}},
                 {"idle", 1.0f, true, "", {}},
                 {"attack", 0.3f, false, "idle", {E{-1, 0.3f, "OnAtkEnd", {}}}},
                 {"dead", 1.0f, false, "", {E{-1, 1.0f, "OnDeadEnd", {}}}}};
    // dead names no source state, while attack is listed from idle alone, so a shot plays out its
    // 0.3 s and returns to idle before the next "atk" can start another.
    s->transitions = {{"", "dead", "", true, "dead"},
                      {"closed", "", "open", true, "open"},
                      {"idle", "atk", "", true, "attack"}};
    s->defaultState = "closed";
    return s;
}

eng::TemplateBuilder BattleTemplates::Turret() {
    return [](eng::SceneObject& root) {
        root.AddComponent<eng::Animator>()->SetScript(TurretScript());
        root.AddComponent<MachineGunSummonAnimatorCompHook>();
        auto* hp = root.AddComponent<MachineGunSummonLogicHangingPoint>();
        hp->RendererBody = Body(root)->transform();
        // Both muzzles hang under "move_up", so whatever moves or turns that node carries them
        // along. They mirror each other at x 0.25 and -0.25.
        eng::SceneObject* up = &Node(root, "move_up");
        eng::SceneObject* m1 = &Node(*up, "main1");
        eng::SceneObject* m2 = &Node(*up, "main2");
        m1->transform()->SetLocalPosition({0.25f, 0.8f, 0.6f});
        m2->transform()->SetLocalPosition({-0.25f, 0.8f, 0.6f});
        hp->MoveUp = up->transform();
        hp->FirePoints.Main1 = m1->transform();
        hp->FirePoints.Main2 = m2->transform();
        Particles(root);
    };
}

eng::TemplateBuilder BattleTemplates::Mine() {
    return [](eng::SceneObject& root) {
        auto s = std::make_shared<eng::AnimatorScript>();
        Param(*s, "moving", P::Bool);
        s->states = {{"idle", 1.0f, true, "", {}}, {"run", 0.5f, true, "", {}}};
        // The two transitions follow one bool: true takes idle to run, false takes run back. Both
        // clips loop, so each holds until the bool changes.
        s->transitions = {{"idle", "", "moving", true, "run"}, {"run", "", "moving", false, "idle"}};
        s->defaultState = "idle";
        root.AddComponent<eng::Animator>()->SetScript(s);
        Body(root);
        Particles(root);
    };
}

eng::TemplateBuilder BattleTemplates::Trap() {
    return [](eng::SceneObject& root) {
        auto s = std::make_shared<eng::AnimatorScript>();
        Param(*s, "open", P::Bool);
        Param(*s, "close", P::Trigger);
        s->states = {{"closed", 1.0f, true, "", {}}, {"opened", 1.0f, true, "", {}}, {"closing", 0.5f, false, "", {}}};
        // opened is reached from closed alone, but "close" names no source state, so it also
        // applies to a trap that has not opened. The 0.5 s closing clip has no follower.
        s->transitions = {{"closed", "", "open", true, "opened"}, {"", "close", "", true, "closing"}};
        s->defaultState = "closed";
        root.AddComponent<eng::Animator>()->SetScript(s);
        root.AddComponent<TrapLogicHangingPoint>()->trapRendererT = Body(root)->transform();
        Particles(root);
    };
}

// Three stems times two colours give six names, "fx_mine_blue.prefab" first. Register hands each
// to Summon, so the stems here and the prefixes tested there must match.
std::vector<std::string> BattleTemplates::SummonNames() {
    std::vector<std::string> out;
    for (const char* stem : {"fx_mine_", "fx_trap_", "fx_turret_"})
        for (const char* colour : {"blue", "red"})
            out.push_back(std::string(stem) + colour + ".prefab");
    return out;
}

// rfind from position 0 can match only at the start, so these are prefix tests that ignore the
// colour. Any other name gets the turret, so a new stem needs its own test before the last return.
eng::TemplateBuilder BattleTemplates::Summon(const std::string& name) {
    if (name.rfind("fx_mine_", 0) == 0) return Mine();
    if (name.rfind("fx_trap_", 0) == 0) return Trap();
    return Turret();
}

} // namespace skarn

/*
 * Builds the battle's scene objects in code and puts their builders into the built-in template
 * catalogue. Register pairs asset names with builders and Names lists the same names, so a new
 * template has to be added to both. A builder makes nothing until it is run on a root; it then
 * adds child nodes, components and animator scripts, and often stores child transforms in a
 * hanging-point component. The aiming guide is put together from small mesh, material and
 * projector helpers, while the result dialog and its items are described as Tpl objects and turned
 * into builders in Register.
 */
#include "game/battle/ui/BattleTemplates.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "framework/ui/frames/TemplateParts.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/battle/actors/AnimatorCompHooks.h"
#include "game/battle/actors/CarAppearance.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/actors/TankLogicHangingPoint.h"
#include "game/battle/cameras/CameraShake.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "game/battle/render/SectorMesh.h"
#include "game/battle/skills/CommonSfx.h"
#include "game/battle/ui/BattleHudTemplates.h"
#include "game/battle/ui/BattleInputTemplate.h"
#include "game/battle/ui/MatchResultDialogFrameLogic.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/UiTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Tpl.h"

namespace skarn {
namespace {

using orn::tmpl::Node;
using P = eng::AnimatorControllerParameterType;
using E = eng::AnimatorScript::Event;
using orn::tmpl::Param;

// Names and Register both loop over this list, so a skin added here is listed and registered
// together.
constexpr const char* kCars[] = {"tank_skin_a.prefab", "tank_skin_b.prefab"};
constexpr const char* kDriver = "avatar_a_battle.prefab";

// The car clips: death with its effect moment and end, birth with its landing, a short hurt; every attack
// trigger the car answers plays a short clip that ends with OnAtkEnd.
std::shared_ptr<eng::AnimatorScript> CarScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    for (const char* n : {"moving", "birth_pre", "loop_atk"})
        Param(*s, n, P::Bool);
    for (const char* n : {"atk_blend", "dual_atk"})
        Param(*s, n, P::Float);
    // One list feeds both the parameter loop and the transition loop below, so an attack added
    // here is declared and also wired from idle to the shared attack clip.
    const char* attacks[] = {"sling_atk",  "flag_missile_atk", "sniper_air_atk",
                             "air_strike", "sniper_atk",       "machine_gun_atk"};
    for (const char* n : attacks)
        Param(*s, n, P::Trigger);
    for (const char* n : {"birth", "dead", "hurt", "down_shake"})
        Param(*s, n, P::Trigger);
    s->states.push_back({"idle", 1.0f, true, "", {}});
    // The effect event comes halfway through the 1 s clip and the end event at its close. With no
    // follower the car stays in dead; "birth", which names no source state, is a way out again.
    s->states.push_back(
        {"dead",
         1.0f,
         false,
         "",
         {E{-1, 0.5f, "OnDeadAnimationTriggerGFX", {}}, E{-1, 1.0f, "OnDeadAnimationEnd", {}}}});
    // OnBirthPre is placed by the first number of its event and has -1 in the seconds field; the
    // other events of this script do the reverse. The landing comes at 0.3 s, halfway through the
    // 0.6 s clip.
    s->states.push_back(
        {"birth", 0.6f, false, "idle", {E{1, -1, "OnBirthPre", {}}, E{-1, 0.3f, "OnBirthAnimOnGround", {}}}});
    s->states.push_back({"hurt", 0.2f, false, "idle", {}});
    s->states.push_back({"attack", 0.3f, false, "idle", {E{-1, 0.3f, "OnAtkEnd", {}}}});
    s->transitions.push_back({"", "dead", "", true, "dead"});
    s->transitions.push_back({"", "birth", "", true, "birth"});
    // hurt and the attacks start from idle alone, so a hit during the 0.3 s attack clip does not
    // cut it off before OnAtkEnd. dead and birth can, as they name no source state.
    s->transitions.push_back({"idle", "hurt", "", true, "hurt"});
    for (const char* n : attacks)
        s->transitions.push_back({"idle", n, "", true, "attack"});
    s->defaultState = "idle";
    return s;
}

// Both sling triggers lead from idle to one 0.3 s clip, which raises OnAtkEnd at its end, the same
// event name the car's attack uses, and then returns to idle.
std::shared_ptr<eng::AnimatorScript> DriverScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    for (const char* n : {"holding", "sling_aim"})
        Param(*s, n, P::Bool);
    for (const char* n : {"dead", "sling_atk", "sling_ball", "fail", "victory", "idle"})
        Param(*s, n, P::Trigger);
    s->states.push_back({"idle", 1.0f, true, "", {}});
    s->states.push_back({"sling", 0.3f, false, "idle", {E{-1, 0.3f, "OnAtkEnd", {}}}});
    s->transitions.push_back({"idle", "sling_atk", "", true, "sling"});
    s->transitions.push_back({"idle", "sling_ball", "", true, "sling"});
    s->defaultState = "idle";
    return s;
}

// Declares the fields a car material offers. BuildCar makes the body and the track materials from
// it, so both have the same fields while their values are set apart.
std::shared_ptr<eng::Shader> CarShader() {
    return eng::Shader::Create("car", {{"_color01", eng::ShaderPropertyType::Color},
                                       {"_color02", eng::ShaderPropertyType::Color},
                                       {"_color03", eng::ShaderPropertyType::Color},
                                       {"_tiehua", eng::ShaderPropertyType::Texture},
                                       {"_alpha", eng::ShaderPropertyType::Float},
                                       {"_fresnelColor", eng::ShaderPropertyType::Color},
                                       {"_fre", eng::ShaderPropertyType::Float}});
}

void BuildCar(eng::SceneObject& root) {
    const auto shader = CarShader();
    // The body material is shared by the body and its lid, so a change to it shows on both, while
    // the track can be changed on its own. Both are made while building, so two cars do not share
    // them.
    const auto body = std::make_shared<eng::Material>(shader);
    const auto track = std::make_shared<eng::Material>(shader);
    eng::SceneObject* tankRoot = &Node(root, "tank_root");
    // The nesting decides what moves together: body, lid, seat and fire points hang below
    // "move_up", itself below "move_down", so either pivot carries them. "track" and "smoke" are
    // direct children of "tank_root" and do not follow the pivots.
    eng::SceneObject* moveDown = &Node(*tankRoot, "move_down");
    eng::SceneObject* moveUp = &Node(*moveDown, "move_up");
    eng::SceneObject* bodyObj = &Node(*moveUp, "body");
    bodyObj->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(body);
    Node(*bodyObj, "lid").AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(body);
    eng::SceneObject* trackObj = &Node(*tankRoot, "track");
    trackObj->AddComponent<eng::SkinnedMeshRenderer>()->SetSharedMaterial(track);
    eng::SceneObject* seat = &Node(*moveUp, "seat");
    eng::SceneObject* smoke = &Node(*tankRoot, "smoke");
    // The position is local to the parent: main1 and main2 sit at z 2 and -2 from the origin of
    // "move_up", and these offsets turn with it.
    auto point = [&](eng::SceneObject& parent, const char* name, eng::Vector3 at) {
        eng::SceneObject* p = &Node(parent, name);
        p->transform()->SetLocalPosition(at);
        return p->transform();
    };
    // Filled in once the nodes exist, since it stores their transforms. A node that is replaced or
    // moved in the tree above must still be the one assigned here.
    auto* hp = tankRoot->AddComponent<TankLogicHangingPoint>();
    hp->TankBody = bodyObj->transform();
    hp->Track = trackObj->transform();
    hp->CharacterParent = seat->transform();
    hp->MoveDown = moveDown->transform();
    hp->MoveUp = moveUp->transform();
    hp->PointSmoke = smoke->transform();
    hp->FirePoints.Main1 = point(*moveUp, "main1", {0, 1, 2});
    hp->FirePoints.Main2 = point(*moveUp, "main2", {0, 1, -2});
    hp->FirePoints.Special1 = point(*moveUp, "special1", {1, 0, 0});
    hp->FirePoints.Special2 = point(*moveUp, "special2", {-1, 0, 0});
    hp->FirePoints.Avatar = point(*moveUp, "avatar", {0, 2, 0});
    tankRoot->AddComponent<eng::Animator>()->SetScript(CarScript());
    // The hook sits on the same object as the animator whose script raises the events, as it does
    // for the driver and the base. CarAppearance goes one level higher, on the root.
    tankRoot->AddComponent<TankAnimatorCompHook>();
    root.AddComponent<CarAppearance>();
}

void BuildDriver(eng::SceneObject& root) {
    // "hand_r" carries no component of its own; it is there for its transform, which RightHand
    // keeps.
    eng::SceneObject* hand = &Node(root, "hand_r");
    root.AddComponent<AvatarLogicHangingPoint>()->RightHand = hand->transform();
    root.AddComponent<eng::Animator>()->SetScript(DriverScript());
    root.AddComponent<AvatarAnimatorCompHook>();
}

// Turns a frame or item id into its catalogue name: "match_result_chest_item" becomes
// "match_result_chest_item.prefab". Names and Register both go through it, so the two spell these
// names alike.
std::string FrameName(const char* id) {
    return std::string(id) + ".prefab";
}

} // namespace

// Register gives each of these to Effect with the default half second. None begins with
// "fx_flame_", so none becomes a looping jet; a name added here with that prefix would.
std::vector<std::string> BattleTemplates::EffectNames() {
    return {"fx_p_CommonTankRespawn.prefab",      "fx_P_CommonTankDeath.prefab",
            "fx_p_CommonTankLandingSmoke.prefab", "fx_p_FireballExplosion.prefab",
            "fx_p_FireballRespawn.prefab",        "fx_p_GemPickUp.prefab",
            "fx_p_TutorialMoveTarget.prefab",     "fx_p_ColorPaint_blue.prefab",
            "fx_p_ColorPaint_red.prefab",         "eft_get_item.prefab"};
}

// Register does not loop over this list but adds the four one by one, since their builders differ.
// A name added here needs its own line there.
std::vector<std::string> BattleTemplates::LoopingEffectNames() {
    return {"fx_buff_loop.prefab", "fx_buff_once.prefab", "fx_buff_stage.prefab", "fx_flame_jet.prefab"};
}

std::vector<std::string> BattleTemplates::Names() {
    std::vector<std::string> out(std::begin(kCars), std::end(kCars));
    out.push_back(kDriver);
    for (const char* n : {"me_wall.prefab", "me_grass.prefab", "me_base_blue.prefab", "me_base_red.prefab",
                          "me_goal_blue.prefab", "me_goal_red.prefab", "me_respawner.prefab",
                          "fx_p_Fireball.prefab", "fx_p_Gem.prefab", "fx_bullet_blue.prefab",
                          "fx_bullet_red.prefab", "tank_instructor.prefab", "skill_instructor.prefab"})
        out.push_back(n);
    // The returned list is a temporary that lives until the loop ends, so its strings can be moved
    // out instead of copied.
    for (std::string& n : EffectNames())
        out.push_back(std::move(n));
    for (std::string& n : LoopingEffectNames())
        out.push_back(std::move(n));
    for (std::string& n : SummonNames())
        out.push_back(std::move(n));
    out.push_back(FrameName(MatchResultState::RES_ID));
    // Just the names are wanted here, so the builders that come with them are dropped. Register
    // asks for the frames again and uses both halves.
    for (auto& [name, builder] : BattleHudTemplates::Frames())
        out.push_back(name);
    out.push_back(FrameName(BattleInputTemplate::FRAME));
    // The match result's templates.
    out.push_back(FrameName(MatchResultDialogFrameLogic::RES_ID));
    out.push_back(FrameName(CHEST_ITEM));
    out.push_back(FrameName(RESOURCE_ITEM));
    out.push_back(FrameName(PLAYER_ROW));
    out.push_back(FrameName(VICTORY_EFFECT));
    out.push_back(FrameName(EXP_ITEM));
    out.push_back(FrameName(TIER_ITEM));
    return out;
}

eng::TemplateBuilder BattleTemplates::Car() {
    return BuildCar;
}

eng::TemplateBuilder BattleTemplates::Driver() {
    return BuildDriver;
}

// The arguments are captured by value, so the builder does not depend on the caller once returned.
// With the default count it makes the children "r0" and "r1"; a count of 0 makes none.
eng::TemplateBuilder BattleTemplates::BuffEffect(bool loop, float seconds, int renderers) {
    return [loop, seconds, renderers](eng::SceneObject& root) {
        auto shader = eng::Shader::Create("buff_fx", {{"_alpha", eng::ShaderPropertyType::Float}});
        auto* ps = root.AddComponent<eng::ParticleSystem>();
        ps->main.duration = seconds;
        ps->main.loop = loop;
        ps->main.startLifetime = 0;
        for (int i = 0; i < renderers; ++i) {
            const std::string name = "r" + std::to_string(i);
            auto* r = Node(root, name.c_str()).AddComponent<eng::ParticleSystemRenderer>();
            // The shader is shared within one effect, but each renderer gets its own material, so
            // their "_alpha" values can differ. The value is set to 1 here so that they start
            // opaque.
            auto m = std::make_shared<eng::Material>(shader);
            m->SetFloat("_alpha", 1);
            r->SetSharedMaterial(std::move(m));
        }
    };
}

// The prefix is tested now and just the resulting flag is captured, not the name, because the
// string behind the reference may be gone when the builder runs.
eng::TemplateBuilder BattleTemplates::Effect(const std::string& name, float seconds) {
    const bool jet = name.rfind("fx_flame_", 0) == 0;
    return [seconds, jet](eng::SceneObject& root) {
        auto* ps = root.AddComponent<eng::ParticleSystem>();
        ps->main.duration = seconds;
        ps->main.loop = jet;
        ps->main.startLifetime = 0;
        if (jet) {
            // The visible jet: its length is its lifetime at a constant forward speed.
            eng::SceneObject* flame = &Node(root, "flame");
            auto* body = flame->AddComponent<eng::ParticleSystem>();
            // A particle that moves at 10 units a second for 0.5 s travels 5 units, which is the
            // length given to the controller below. Change one of the three values and the others
            // have to follow.
            body->main.startLifetime = 0.5f;
            body->velocityOverLifetime.enabled = true;
            body->velocityOverLifetime.z = 10;
            flame->AddComponent<ParticlesLengthController>()->length = 5;
        }
    };
}

// Walls, grass and goals share this set of fields but animate different ones: walls "_blink",
// grass "_hit". Each call returns a new material, so the caller decides which renderers share it.
std::shared_ptr<eng::Material> BattleTemplates::ElementMaterial() {
    return std::make_shared<eng::Material>(
        eng::Shader::Create("element", {{"_blink", eng::ShaderPropertyType::Float},
                                        {"_hit", eng::ShaderPropertyType::Float},
                                        {"_alpha", eng::ShaderPropertyType::Float},
                                        {"_specular", eng::ShaderPropertyType::Float}}));
}

eng::TemplateBuilder BattleTemplates::Wall(std::shared_ptr<eng::Material> material, bool withBreak) {
    // The captured pointer keeps the material alive as long as the builder, and each object this
    // builder makes gets that same material. Register calls Wall anew for each build to avoid such
    // sharing.
    return [material = std::move(material), withBreak](eng::SceneObject& root) {
        auto* hp = root.AddComponent<DestructibleBarrierHangingPoint>();
        if (withBreak) {
            // The break effect starts switched off. Without withBreak the node is not made and
            // breakEft keeps its default, so code that uses it has to allow for that.
            eng::SceneObject* br = &Node(root, "break");
            br->SetActive(false);
            hp->breakEft = br->transform();
        }
        eng::SceneObject* body = &Node(root, "body");
        hp->normalBody = body->transform();
        for (const char* n : {"mesh_a", "mesh_b"}) {
            eng::SceneObject* mesh = &Node(*body, n);
            mesh->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(material);
            auto* a = mesh->AddComponent<MatFieldAnimator>();
            a->Field = "_blink";
            // Rises from 0 to 5 at 0.1 s and is back to 0 at 0.2 s, so the field ends where it
            // began.
            a->Curve = eng::AnimationCurve({{0.0f, 0.0f}, {0.1f, 5.0f}, {0.2f, 0.0f}});
        }
    };
}

eng::TemplateBuilder BattleTemplates::Grass(std::shared_ptr<eng::Material> material) {
    return [material = std::move(material)](eng::SceneObject& root) {
        root.AddComponent<eng::MeshRenderer>()->SetSharedMaterial(material);
        auto* a = root.AddComponent<MatFieldAnimator>();
        a->Field = "_hit";
        // Half the wall's timing and a lower peak: 2 at 0.05 s and 0 again at 0.1 s.
        a->Curve = eng::AnimationCurve({{0.0f, 0.0f}, {0.05f, 2.0f}, {0.1f, 0.0f}});
    };
}

eng::TemplateBuilder BattleTemplates::Goal(std::shared_ptr<eng::Material> material) {
    return [material = std::move(material)](eng::SceneObject& root) {
        // The renderer is on "glow", not on the root, and Eft keeps that node's transform, so the
        // glow can be handled apart from the goal itself.
        eng::SceneObject* glow = &Node(root, "glow");
        glow->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(material);
        root.AddComponent<GoalHangingLogic>()->Eft = glow->transform();
    };
}

std::shared_ptr<eng::AnimatorScript> BattleTemplates::BaseScript() {
    auto s = std::make_shared<eng::AnimatorScript>();
    for (const char* t : {"hurt", "shake", "explode"})
        Param(*s, t, P::Trigger);
    // hurt returns to idle by itself after 0.2 s. shake loops and has no follower, so within this
    // script it lasts until another trigger moves the model on.
    s->states = {
        {"idle", 1.0f, true, "", {}},
        {"hurt", 0.2f, false, "idle", {}},
        {"shake", 0.5f, true, "", {}},
        {"explode", 1.0f, false, "", {E{-1, 0.5f, "OnExplodeBurst", {}}, E{-1, 1.0f, "OnExplodeEnd", {}}}}};
    // No transition names a source state, so a hurt can break into a shake, and hurt's follower
    // then brings the model back to idle.
    s->transitions = {{"", "hurt", "", true, "hurt"},
                      {"", "shake", "", true, "shake"},
                      {"", "explode", "", true, "explode"}};
    s->defaultState = "idle";
    return s;
}

eng::TemplateBuilder BattleTemplates::Base(std::shared_ptr<eng::AnimatorScript> script) {
    // Objects made by one builder share the script pointer, which is why Register passes a fresh
    // BaseScript for each build. The trail is a sibling of "model", so it does not move with that
    // node.
    return [script = std::move(script)](eng::SceneObject& root) {
        eng::SceneObject* model = &Node(root, "model");
        model->AddComponent<eng::Animator>()->SetScript(script);
        model->AddComponent<BaseAnimatorCompHook>();
        Node(root, "trail").AddComponent<eng::TrailRenderer>();
    };
}

eng::TemplateBuilder BattleTemplates::Respawner() {
    return [](eng::SceneObject& root) {
        root.AddComponent<GemRespawnerHangingLogic>()->burst = Node(root, "burst").transform();
    };
}

eng::TemplateBuilder BattleTemplates::Ball() {
    return [](eng::SceneObject& root) {
        // The visible ball rolls; the root keeps its heading for the carried effect.
        root.AddComponent<SpeedRotate>()->rotateT = Node(root, "model").transform();
        eng::SceneObject* eft = &Node(root, "eft");
        Node(*eft, "ps").AddComponent<eng::ParticleSystem>();
        root.AddComponent<BallHangingPoint>()->Eft = eft->transform();
    };
}

// The rings are bare nodes without components, so their names are what tells them apart.
eng::TemplateBuilder BattleTemplates::TankInstructor() {
    return [](eng::SceneObject& root) {
        for (const char* ring : {"blue", "white", "red", "special"})
            Node(root, ring);
    };
}

namespace {

// A strip of two rows of `row` vertices along local +x from 0 to 1, at z -0.5 and +0.5.
std::shared_ptr<eng::Mesh> StripMesh(int row) {
    auto mesh = std::make_shared<eng::Mesh>();
    std::vector<eng::Vector3> v;
    std::vector<eng::Vector2> uv;
    // The row at z -0.5 is stored first, then the one at +0.5, so vertex i faces vertex i + row.
    // With row 16, x runs from 0/15 to 15/15 and there are 32 vertices. row must be at least 2, as
    // 1 would divide zero by zero.
    for (float z : {-0.5f, 0.5f}) {
        for (int i = 0; i < row; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(row - 1);
            v.emplace_back(x, 0, z);
            // u runs across the strip, 0 at z -0.5 and 1 at z +0.5, and v follows x, so a texture
            // is laid once over the whole length.
            uv.emplace_back(z + 0.5f, x);
        }
    }
    std::vector<int> tri;
    // Each gap between neighbouring columns gets two triangles, wound the same way. For row 16 the
    // first gap gives 0, 16, 1 and 1, 16, 17, and the 15 gaps give 90 indices. The bound stops i
    // at 14, so the highest index is 31, the last vertex.
    for (int i = 0; i + 1 < row; ++i)
        tri.insert(tri.end(), {i, i + row, i + 1, i + 1, i + row, i + row + 1});
    mesh->SetVertices(std::move(v));
    mesh->SetUV(std::move(uv));
    mesh->SetTriangles(std::move(tri));
    // Marked for frequent vertex updates. Each call makes a new mesh, so reshaping one arrow
    // leaves the others as they are.
    mesh->MarkDynamic();
    return mesh;
}

// The caller names the colour property because the pieces differ: the sling and missile arrows
// take their tint in "_node_8848", the others in "_TintColor". A new material per call keeps each
// piece's values its own.
std::shared_ptr<eng::Material> AimMaterial(const char* prop, eng::Color tint) {
    auto m = std::make_shared<eng::Material>(eng::Shader::Find(eng::AIM_INDICATOR_SHADER));
    m->SetColor(prop, tint);
    m->SetFloat("_ratio", 1);
    return m;
}

// The mesh is optional: without one no MeshFilter is added, as for "fx_msh_arrow" and
// "fx_msh_flame_start". A caller that fetches the filter afterwards, as the sector does, has to
// pass a mesh.
eng::SceneObject* AimPiece(eng::SceneObject& parent, const char* name, const char* prop, eng::Color tint,
                           std::shared_ptr<eng::Mesh> mesh = nullptr) {
    eng::SceneObject* o = &Node(parent, name);
    if (mesh) o->AddComponent<eng::MeshFilter>()->SetSharedMesh(std::move(mesh));
    o->AddComponent<eng::MeshRenderer>()->SetSharedMaterial(AimMaterial(prop, tint));
    o->GetComponent<eng::MeshRenderer>()->shadowCastingMode = eng::ShadowCastingMode::Off;
    return o;
}

// A projector takes its material directly, so unlike AimPiece this needs neither a mesh nor a
// renderer.
void AimProjector(eng::SceneObject& parent, const char* name, eng::Color tint, float size) {
    auto* p = Node(parent, name).AddComponent<eng::Projector>();
    p->orthographicSize = size;
    p->material = AimMaterial("_TintColor", tint);
}

void BuildSkillInstructor(eng::SceneObject& root) {
    const eng::Color rayMain(0.35f, 0.99f, 1, 0.8f), rayEnd(1, 1, 1, 0.8f);
    eng::SceneObject* instructor = &Node(root, "instructor");
    // Both rays get children with the same names, so a piece has to be looked up under its own ray
    // and not by its name alone.
    for (const char* ray : {"general_ray", "general_bounce_ray"}) {
        eng::SceneObject* r = &Node(*instructor, ray);
        AimPiece(*r, "fx_msh_arrowcone", "_TintColor", rayMain, StripMesh(BattleTemplates::AIM_ARROW_ROW));
        AimPiece(*r, "fx_msh_arrow", "_TintColor", rayEnd);
    }
    eng::SceneObject* flame = &Node(*instructor, "flame_ray");
    AimPiece(*flame, "fx_msh_flame_start", "_TintColor", eng::Color(1, 0.6f, 0.2f, 0.8f));
    AimPiece(*flame, "fx_msh_flame_main", "_TintColor", eng::Color(1, 0.4f, 0.1f, 0.6f),
             StripMesh(BattleTemplates::AIM_ARROW_ROW));
    AimProjector(*instructor, "sling_circle", eng::Color(1, 1, 1, 0.5f), 1.5f);
    AimPiece(*instructor, "sling_arrow", "_node_8848", eng::Color(1, 1, 1, 0.7f),
             StripMesh(BattleTemplates::AIM_ARROW_ROW));
    // One constant sets both the slices cut into this fan mesh and data->sectors below. SectorMesh
    // is given that data and the mesh's filter, so the two counts have to stay equal.
    eng::SceneObject* sector = AimPiece(*instructor, "sector", "_TintColor", eng::Color(0.35f, 0.99f, 1, 0.5f),
                                        SectorMesh::MakeFanMesh(BattleTemplates::AIM_SECTOR_SLICES));
    auto* data = sector->AddComponent<OrnSectorMeshData>();
    data->sectors = BattleTemplates::AIM_SECTOR_SLICES;
    auto* shaper = sector->AddComponent<SectorMesh>();
    shaper->SectorData = data;
    shaper->Mesh = sector->GetComponent<eng::MeshFilter>();
    AimProjector(*instructor, "missile_circle", eng::Color(1, 0.5f, 0.3f, 0.5f), 1);
    AimPiece(*instructor, "missile_arrow", "_node_8848", eng::Color(1, 0.9f, 0.3f, 0.7f),
             StripMesh(BattleTemplates::AIM_ARROW_ROW));
}

} // namespace

eng::TemplateBuilder BattleTemplates::SkillInstructor() {
    return BuildSkillInstructor;
}

void BattleTemplates::Register() {
    CameraShakeDataBase::RegisterKind();
    auto cat = eng::TemplateCatalog::Builtin();
    // A name already in the catalogue keeps its entry and the builder passed for it is dropped.
    // This makes a second call harmless and lets a template added earlier take precedence.
    auto add = [&](const std::string& name, eng::TemplateBuilder b) {
        if (!cat->Has(name)) cat->Add(name, std::move(b));
    };
    for (const char* car : kCars)
        add(car, Car());
    add(kDriver, Driver());
    // Each element template makes its own material when built, so no material outlives its host.
    add("me_wall.prefab", [](eng::SceneObject& r) { Wall(ElementMaterial())(r); });
    add("me_grass.prefab", [](eng::SceneObject& r) { Grass(ElementMaterial())(r); });
    // Blue and red get identical builders; at this point the colour is in the name alone.
    for (const char* colour : {"blue", "red"}) {
        add(std::string("me_base_") + colour + ".prefab", [](eng::SceneObject& r) { Base(BaseScript())(r); });
        add(std::string("me_goal_") + colour + ".prefab",
            [](eng::SceneObject& r) { Goal(ElementMaterial())(r); });
    }
    add("me_respawner.prefab", Respawner());
    add("fx_p_Fireball.prefab", Ball());
    // The builder adds nothing, so the gem's name resolves to a bare object.
    add("fx_p_Gem.prefab", [](eng::SceneObject&) {});
    // The machine gun's bullets: a bare object the bullet's flight moves.
    for (const char* colour : {"blue", "red"})
        add(std::string("fx_bullet_") + colour + ".prefab", [](eng::SceneObject&) {});
    add("tank_instructor.prefab", TankInstructor());
    add("skill_instructor.prefab", SkillInstructor());
    for (const std::string& n : EffectNames())
        add(n, Effect(n));
    // The loop and stage effects get the same builder settings. All three use the defaults of 0.5
    // s and two renderers.
    add("fx_buff_loop.prefab", BuffEffect(true));
    add("fx_buff_once.prefab", BuffEffect(false));
    add("fx_buff_stage.prefab", BuffEffect(true));
    // The name is given twice because Effect looks for the jet prefix in its own argument; without
    // it there the effect would neither loop nor get its "flame" child.
    add("fx_flame_jet.prefab", Effect("fx_flame_jet.prefab"));
    for (const std::string& n : SummonNames())
        add(n, Summon(n));
    for (auto& [name, builder] : BattleHudTemplates::Frames())
        add(name, std::move(builder));
    add(FrameName(BattleInputTemplate::FRAME), BattleInputTemplate::Builder());
    add(FrameName(MatchResultState::RES_ID), ResultScreen().Builder());
    // The match result's templates.
    add(FrameName(MatchResultDialogFrameLogic::RES_ID), ResultDialog().Builder());
    add(FrameName(CHEST_ITEM), ChestItem().Builder());
    add(FrameName(RESOURCE_ITEM), ResourceItem().Builder());
    add(FrameName(PLAYER_ROW), PlayerRow().Builder());
    // VictoryEffect already returns a builder, so unlike its neighbours, which return a Tpl, it
    // needs no Builder call.
    add(FrameName(VICTORY_EFFECT), VictoryEffect());
    add(FrameName(EXP_ITEM), ExpItem().Builder());
    add(FrameName(TIER_ITEM), TierItem().Builder());
}

namespace {

// The bar of the experience and rank-point items: "exp_progress_bar" with its fill, label, front fill
// "mask_ft" and the delta with its icons under "con".
void AddRewardBar(eng::Tpl& t) {
    // Adds to whatever the caller has already described in the Tpl. "con" has no entry of its own
    // and appears just as a step in the paths of the delta and its icons.
    t.Child("exp_progress_bar", orn::OrnProgressBar{})
        .Child("exp_progress_bar/fill", eng::Image{})
        .Child("exp_progress_bar/label", eng::Text{})
        .Child("exp_progress_bar/mask_ft", eng::Image{})
        .Child("exp_progress_bar/con/delta", eng::Text{})
        .Child("exp_progress_bar/con/icon_up", eng::Image{})
        .Child("exp_progress_bar/con/icon_down", eng::Image{});
    // The bar's pointers can be set only on real components, so this step works on the built root.
    // It finds "fill" and "label" by the names declared above without a null check, so rename them
    // in both places.
    t.With([](eng::SceneObject& root) {
        eng::Transform* bar = root.transform()->Find("exp_progress_bar");
        auto* pb = bar->sceneObject()->GetComponent<orn::OrnProgressBar>();
        pb->m_Front = bar->Find("fill")->sceneObject()->GetComponent<eng::Image>();
        pb->m_Txt = bar->Find("label")->sceneObject()->GetComponent<eng::Text>();
    });
}

} // namespace

eng::Tpl BattleTemplates::ExpItem() {
    eng::Tpl t(EXP_ITEM);
    t.Root().Child("text", eng::Text{});
    AddRewardBar(t);
    return t;
}

// Differs from ExpItem in what stands beside the bar: an icon here, a text there. A change to
// AddRewardBar reaches both.
eng::Tpl BattleTemplates::TierItem() {
    eng::Tpl t(TIER_ITEM);
    t.Root().Child("icon", orn::OrnImage{});
    AddRewardBar(t);
    return t;
}

eng::Tpl BattleTemplates::PlayerRow() {
    eng::Tpl t(PLAYER_ROW);
    t.Root()
        .Child("player_portrait")
        .Child("player_portrait/crown_img", eng::Image{})
        .Child("add_friend_button", eng::Image{}, eng::Button{})
        .Child("white_frame", eng::Image{})
        .Child("info_container/country", eng::Image{})
        .Child("info_container/name", eng::Text{})
        .Child("data_container/score_container/score", eng::Text{})
        .Child("data_container/kill_container/kill", eng::Text{})
        .Child("data_container/dead_container/dead", eng::Text{});
    // All four icons go into each row, side by side under the score container, and are told apart
    // by name.
    for (const char* icon : {"score_ball", "score_gem", "score_base", "score_turf"})
        t.Child(std::string("data_container/score_container/") + icon, eng::Image{});
    // The portrait node is declared without components, and Attach works on it once the row is
    // built. If the node is not found, the step is skipped.
    t.With([](eng::SceneObject& root) {
        if (eng::Transform* p = root.transform()->Find("player_portrait"))
            PlayerPortrait::Attach(*p->sceneObject(), true);
    });
    return t;
}

eng::Tpl BattleTemplates::ChestItem() {
    eng::Tpl t(CHEST_ITEM);
    // "price_icon" is a child of "price_text", so it moves and hides together with the price.
    t.Root()
        .Child("icon_bg/icon", orn::OrnImage{})
        .Child("icon_bg/full_mask", eng::Image{})
        .Child("icon_bg/full_icon", eng::Image{})
        .Child("count_text", eng::Text{})
        .Child("price_text", eng::Text{})
        .Child("price_text/price_icon", orn::OrnImage{});
    return t;
}

eng::Tpl BattleTemplates::ResourceItem() {
    eng::Tpl t(RESOURCE_ITEM);
    // The count and the icon have the same paths and component types as in ChestItem, so one
    // lookup can serve both items.
    t.Root().Child("count_text", eng::Text{}).Child("icon_bg/icon", orn::OrnImage{});
    return t;
}

eng::Tpl BattleTemplates::ResultDialog() {
    // Uses the dialog logic's own id, as Names and Register do, so the template and its catalogue
    // name cannot drift apart.
    eng::Tpl t(MatchResultDialogFrameLogic::RES_ID);
    t.Root()
        .Child("Title/Text", eng::Text{})
        .Child("Body/Content", eng::Text{})
        .Child("Body/Icon", orn::OrnImage{})
        .Child("BottomButtons/Close", eng::Image{}, eng::Button{})
        .Child("BottomButtons/Close/IconText/Text", eng::Text{});
    // The Ok button comes from the shared price-button helper, which adds it to this Tpl under the
    // given path, next to Close.
    UiTemplates::AddPriceButton(t, "BottomButtons/Ok");
    return t;
}

} // namespace skarn

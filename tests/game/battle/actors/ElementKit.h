#pragma once
// Element, base, goal, ball and gem templates of the battle kit: the shipped builders (BattleTemplates) over
// the kit's materials, the base's model posting through the kit's hook, and the clips of their cues.
// - "me_wall.prefab": a DestructibleBarrierHangingPoint on the root; "break" (breakEft, inactive) and "body"
//   (normalBody) whose "mesh_a" and "mesh_b" carry a mesh renderer and a MatFieldAnimator ("_blink", a 0.2 s
//   curve up to 5 and back). "me_wall_bare.prefab" has only the body (no breakEft).
// - "me_grass.prefab": a mesh renderer and a MatFieldAnimator ("_hit", 0.1 s) on the root.
// - "me_base_blue.prefab" / "me_base_red.prefab": "model" with a scripted animator (triggers hurt, shake,
//   explode; the 1 s "explode" clip calls OnExplodeBurst at 0.5 s and OnExplodeEnd at 1.0 s on the kit's
//   base hook, which posts BASE_EXPLODE_BURST / BASE_EXPLODE_END with the animated object), and "trail"
//   with a trail renderer.
// - "me_goal_blue.prefab" / "me_goal_red.prefab": a GoalHangingLogic whose Eft "glow" has a mesh renderer.
// - "me_respawner.prefab": a GemRespawnerHangingLogic whose burst is "burst". "me_mark.prefab": a bare root.
// - "fx_p_Fireball.prefab": SpeedRotate and BallHangingPoint (Eft "eft", a particle system on "eft/ps").
//   "fx_p_Gem.prefab": a bare root.
#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "game/battle/actors/MapElementArt.h"
#include "game/battle/render/MatFieldAnimator.h"
#include "game/battle/ui/BattleTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/support/uikit/FakeBundleStore.h"

namespace skarn::test {

// Posts the base model's explosion events for its own object, as the base's animation hook does.
class KitBaseHook : public eng::Behaviour {
public:
    KitBaseHook() { Register(); }
    KitBaseHook(const KitBaseHook& o) : eng::Behaviour(o) { Register(); }
    void OnExplodeBurst() { Post(orn::AnimationEvents::BASE_EXPLODE_BURST); }
    void OnExplodeEnd() { Post(orn::AnimationEvents::BASE_EXPLODE_END); }

private:
    static void Register() {
        static const bool once = [] {
            eng::AnimationEvents::Register<KitBaseHook>("OnExplodeBurst", &KitBaseHook::OnExplodeBurst);
            eng::AnimationEvents::Register<KitBaseHook>("OnExplodeEnd", &KitBaseHook::OnExplodeEnd);
            return true;
        }();
        (void)once;
    }
    void Post(std::string_view name) {
        const std::any arg(sceneObject());
        orn::AnimationEventDispatcher::Instance().Emit(name, orn::AnimEventArgs(&arg, 1));
    }
};

// Audio clips by name, for the sound player's registrations (bundle "snd").
class ClipSource : public eng::AssetSource {
public:
    void Add(const std::string& name) { clips_.push_back(std::make_unique<eng::AudioClip>(name, 0.5f)); }
    bool Knows(std::string_view bundle, std::string_view name) const override { return bundle == "snd" && Find(name); }
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        a.asset = Find(name);
        a.status = a.asset ? eng::ASSET_OK : eng::ASSET_NOT_FOUND;
        return a;
    }

private:
    eng::AudioClip* Find(std::string_view name) const {
        for (const auto& c : clips_)
            if (c->name() == name) return c.get();
        return nullptr;
    }
    std::vector<std::unique_ptr<eng::AudioClip>> clips_;
};

struct ElementKit {
    std::shared_ptr<eng::Shader> shader = eng::Shader::Create(
        "element", {{"_blink", eng::ShaderPropertyType::Float},
                    {"_hit", eng::ShaderPropertyType::Float},
                    {"_alpha", eng::ShaderPropertyType::Float},
                    {"_specular", eng::ShaderPropertyType::Float}});
    std::shared_ptr<eng::Material> wallMat = std::make_shared<eng::Material>(shader);
    std::shared_ptr<eng::Material> grassMat = std::make_shared<eng::Material>(shader);
    std::shared_ptr<eng::Material> goalMat = std::make_shared<eng::Material>(shader);
    std::shared_ptr<eng::AnimatorScript> baseScript = MakeBaseScript();

    // The shipped base clips; the kit's base model posts its explosion through KitBaseHook.
    static std::shared_ptr<eng::AnimatorScript> MakeBaseScript() { return BattleTemplates::BaseScript(); }

    static eng::SceneObject* Child(eng::SceneObject& parent, const char* name) {
        return eng::SceneObject::Create(name, parent.transform());
    }

    void Wall(eng::SceneObject& root, bool withBreak) const { BattleTemplates::Wall(wallMat, withBreak)(root); }

    void Register(uikit::FakeBundleStore& store) const {
        const ElementKit kit = *this;
        store.Add("me_wall.prefab", [kit](eng::SceneObject& r) { kit.Wall(r, true); });
        store.Add("me_wall_bare.prefab", [kit](eng::SceneObject& r) { kit.Wall(r, false); });
        store.Add("me_static.prefab", [](eng::SceneObject&) {});
        store.Add("me_mark.prefab", [](eng::SceneObject&) {});
        store.Add("fx_p_Gem.prefab", [](eng::SceneObject&) {});
        store.Add("me_grass.prefab", BattleTemplates::Grass(grassMat));
        for (const char* colour : {"blue", "red"}) {
            store.Add(std::string("me_base_") + colour + ".prefab", [kit](eng::SceneObject& r) {
                auto* model = Child(r, "model");
                model->AddComponent<eng::Animator>()->SetScript(kit.baseScript);
                model->AddComponent<KitBaseHook>();
                Child(r, "trail")->AddComponent<eng::TrailRenderer>();
            });
            store.Add(std::string("me_goal_") + colour + ".prefab", BattleTemplates::Goal(goalMat));
        }
        store.Add("me_respawner.prefab", BattleTemplates::Respawner());
        store.Add("fx_p_Fireball.prefab", BattleTemplates::Ball());
    }

    static std::vector<std::string> Names() {
        return {"me_wall.prefab",      "me_wall_bare.prefab", "me_static.prefab",    "me_mark.prefab",
                "fx_p_Gem.prefab",     "me_grass.prefab",     "me_base_blue.prefab", "me_base_red.prefab",
                "me_goal_blue.prefab", "me_goal_red.prefab",  "me_respawner.prefab", "fx_p_Fireball.prefab"};
    }
};

} // namespace skarn::test

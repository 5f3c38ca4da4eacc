#pragma once
// The visual effects of a tank's buff states. The buff component calls AddBuffSFX for the first buff of a
// state and RemoveBuffSFX when its last one has gone; the state's sfx_type picks how its effect shows:
// - "type_simple_loop": sfx_main until removed; "type_simple_once": sfx_main plays to its own end (never cut
//   short: its entry stays until then); "type_three_stages": sfx_begin for sfx_begin_time, then sfx_loop
//   until removed, then sfx_end for sfx_end_time outside the maps.
// - Each effect is a target-following effect actor on the tank's object; every frame they fade and hide with
//   the tank's transparency (the end effect does not).
// - Records come from the caster's table, then this component's cache, then the buff_states row.
// - Main thread only. The routines hold the component weakly and do nothing once it or the state's entry is
//   gone, except the end-effect one, which removes its actor by id.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/containers/OrderedMap.h"
#include "framework/core/scene/ActorComp.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Material;
class Renderer;
class SceneObject;
} // namespace eng

namespace orn {
class Actor;
}

namespace skarn {

struct BattleBuffMessage;
struct SFXParam;
struct BuffSimpleSFX;
struct BuffThreeStageSFX;

class PlayerBuffSfxComp : public orn::ActorComp {
public:
    struct Record {
        std::int32_t starts = 0;
        std::int32_t ends = 0;
        bool running = false;
    };
    // One owned effect actor, with the renderers under its object (refreshed when components change).
    struct Effect {
        std::string actorId;
        eng::Weak<orn::Actor> actor;
        eng::SceneObject* cachedGo = nullptr;
        std::uint64_t cachedVersion = 0;
        // The renderers under the object, each with the material last seen and whether it has "_alpha".
        struct Fade {
            eng::Renderer* renderer = nullptr;
            eng::Material* material = nullptr;
            bool alpha = false;
        };
        std::vector<Fade> renderers;
    };
    using Effects = orn::OrderedMap<std::string, Effect>;       // by effect resource name
    using StateEffects = orn::OrderedMap<std::string, Effects>; // by buff state id

    std::string ID() const override { return "PlayerBuffSfxComp"; }
    void OnStart() override;
    void OnDestroy() override;
    void Update() override;

    void AddBuffSFX(const BattleBuffMessage& msg);
    void RemoveBuffSFX(const BattleBuffMessage& msg);
    std::shared_ptr<SFXParam> GetBuffSFXParam(const BattleBuffMessage& msg);

    // Shown states (absent before OnStart and after OnDestroy).
    const StateEffects* BuffSFXs() const { return buffSFXs_ ? &*buffSFXs_ : nullptr; }
    // Records this component parsed itself (absent before OnStart and after OnDestroy).
    const orn::OrderedMap<std::string, std::shared_ptr<SFXParam>>* NonSkillBuffSFXs() const {
        return nonSkillBuffSFXs_ ? &*nonSkillBuffSFXs_ : nullptr;
    }
    // The scene's actor of a shown state's effect, or null.
    orn::Actor* EffectActor(const std::string& state, const std::string& res) const;
    // Per buff state, in order of first start: how often the buff component started and ended it.
    const orn::OrderedMap<std::string, Record>& Records() const { return records_; }

    static void SetSFXTransparent(Effect& effect, eng::SceneObject* go, float transparency);

private:
    void AddSimpleLoopBuffSFX(const BattleBuffMessage& msg, const BuffSimpleSFX& rec);
    void AddSimpleOnceBuffSFX(const BattleBuffMessage& msg, const BuffSimpleSFX& rec);
    void AddThreeStagesBuffSFX(const BattleBuffMessage& msg,
                               const std::shared_ptr<const BuffThreeStageSFX>& rec);
    void RemoveSimpleLoopBuffSFX(const BattleBuffMessage& msg, const BuffSimpleSFX& rec);
    void RemoveSimpleOnceBuffSFX(const std::string& state);
    void RemoveThreeStegesBUffSFX(const BattleBuffMessage& msg,
                                  const std::shared_ptr<const BuffThreeStageSFX>& rec);
    static eng::Routine DoAddThreeeStagesBuffSFX(eng::Weak<PlayerBuffSfxComp> self, std::string state,
                                                 std::shared_ptr<const BuffThreeStageSFX> rec);
    static eng::Routine DoRemoveThreeStegesBUffSFX(std::string endActorId, float seconds);
    // A following effect actor on the tank, added to the scene; null without a tank object or a name.
    Effect CreateEffect(const std::string& res, bool autoDestroy, std::function<void()> callback);

    std::optional<StateEffects> buffSFXs_;
    std::optional<orn::OrderedMap<std::string, std::shared_ptr<SFXParam>>> nonSkillBuffSFXs_;
    orn::OrderedMap<std::string, Record> records_;
};

} // namespace skarn

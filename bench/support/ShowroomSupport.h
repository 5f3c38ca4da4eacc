/*
 * Sets up a home map that can be benchmarked without loading bundles or a real scene. The tables
 * are filled from blobs written in memory, the scene objects are created by hand, and assets are
 * answered from memory through the source given to MakeShowroom. That source is passed as a plain
 * pointer, so the caller keeps owning it. The tables are global state, which is why filling them
 * has a matching reset.
 */
#pragma once
// The showroom for benchmarks:
// - CatalogAssetSource answers from the built-in template catalogue at once, as a loaded bundle would in a
//   later frame; the car's upgrade glow is a material made here;
// - FillShowroomTables: the skin "skin_a" (model "tank_skin_a.prefab"), the paint "paint_a" and the avatar
//   "avatar_a"; ResetShowroomTables clears them;
// - MakeShowroom: the exhibition scene's platforms and camera rig and a map over them, the scene loaded.
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/assets/AssetSource.h"
#include "game/battle/render/ArtScripts.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/data/Tables.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "server/content/TableBlobWriter.h"

namespace orn_bench {

// The listener runs inside GetAssetAsync, before it returns, so a caller must be ready for the
// answer during its own request. Handles and the glow material belong to the source and end with
// it.
class CatalogAssetSource : public orn::IAssetSource {
public:
    struct Handle : orn::IAssetHandle {
        std::string name;
        eng::Object* asset = nullptr;
        // Only a tally: reaching zero frees nothing.
        int refs = 0;
        const std::string& Name() const override { return name; }
        eng::Object* Asset() const override { return asset; }
        int RefCount() const override { return refs; }
        void AddRef() override { ++refs; }
        void Release() override { --refs; }
    };
    void GetAssetAsync(const std::string& name, orn::AssetListener listener) override {
        // Each request gets a handle of its own, even for a name asked for before.
        Handle& h = handles_.emplace_back();
        h.name = name;
        if (name == skarn::HomeMap::CAR_UPGRADE_MAT_NAME) {
            glow_ = std::make_unique<eng::Material>(
                eng::Shader::Create("fx_glow", {{"_ramp", eng::ShaderPropertyType::Texture}}));
            h.asset = glow_.get();
        } else {
            h.asset = eng::TemplateCatalog::Builtin()->Get(name);
        }
        // A name without an asset is answered with a null handle and -1, a found one with its
        // handle and 0.
        listener(name, h.asset ? &h : nullptr, h.asset ? 0 : -1);
    }

private:
    // A deque keeps its elements in place when it grows at the end, so handle pointers already
    // given to listeners stay valid; a vector could move them.
    std::deque<Handle> handles_;
    std::unique_ptr<eng::Material> glow_;
};

// Picks the text alternative of the value by its position, 3, instead of leaving the choice to
// conversion.
inline skarn::TableValue Str(const std::string& s) {
    return skarn::TableValue(std::in_place_index<3>, s);
}

inline void FillShowroomTables() {
    using W = skarn::test::TableBlobWriter;
    W s = W::fromSchema("tank_skin");
    s.row({{"id", Str("skin_a")}, {"appearance", Str("tank_skin_a.prefab")}});
    skarn::tank_skin::Reset(std::string_view(s.bytes()));
    W p = W::fromSchema("tank_paint");
    p.row({{"id", Str("paint_a")},
           {"color_1", Str("D04030FF")},
           {"color_2", Str("F0E0C0FF")},
           {"color_3", Str("202020FF")}});
    skarn::tank_paint::Reset(std::string_view(p.bytes()));
    W a = W::fromSchema("avatar");
    // The prefab column holds JSON text that names one prefab for standing and another for sitting
    // in the tank.
    a.row(
        {{"id", Str("avatar_a")},
         {"prefab", Str(R"({"standing":"avatar_a_standing.prefab","in_tank":"avatar_a_in_tank.prefab"})")}});
    skarn::avatar::Reset(std::string_view(a.bytes()));
}

inline void ResetShowroomTables() {
    // The three functions share one signature, so a braced list of their pointers can be looped
    // over.
    for (auto reset :
         {&skarn::tank_skin::ResetForTest, &skarn::tank_paint::ResetForTest, &skarn::avatar::ResetForTest})
        reset();
}

inline std::unique_ptr<skarn::HomeMap> MakeShowroom(orn::IAssetSource* source) {
    skarn::BattleTemplates::Register();
    skarn::HomeTemplates::Register();
    // A null parent makes a top-level object; nested calls build a path from the outside in, such
    // as root/001_taizi_top/mid.
    auto child = [](eng::SceneObject* parent, const char* name) {
        return eng::SceneObject::Create(name, parent ? parent->transform() : nullptr);
    };
    eng::SceneObject* r = child(nullptr, "root");
    child(child(r, "001_taizi_top"), "mid");
    child(child(r, "002_taizi_top"), "mid");
    eng::SceneObject* cam = child(nullptr, "cam");
    cam->AddComponent<eng::Animator>()->SetScript(skarn::HomeTemplates::CameraScript());
    cam->AddComponent<skarn::CameraAnimatorHook>();
    child(child(cam, "point_cam"), "Camera");
    // The fixed seed makes the generator give the map the same sequence in every run, so runs stay
    // comparable.
    auto map = std::make_unique<skarn::HomeMap>(nullptr, eng::RandomGenerator(3), source);
    // Reports the scene as loaded by a direct call, once the platforms and the camera rig exist.
    map->OnSceneLoaded(skarn::HomeMap::SCENE_NAME, 0);
    return map;
}

} // namespace orn_bench

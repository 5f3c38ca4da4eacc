// The outline of an actor's model: bound when the model loads, one level at a time.
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/scene/Actor.h"
#include "game/battle/render/OutlineEffect.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class OutlineEffectTest : public orn::testing::CoreFixture {
protected:
    // The body runs after all the members below are initialised, so it can use model and shared.
    // The mesh sits at "body/outline", the path the component is given.
    OutlineEffectTest() {
        actor.SetActive(true);
        eng::SceneObject* body = eng::SceneObject::Create("body", model->transform());
        mesh = eng::SceneObject::Create("outline", body->transform())->AddComponent<eng::MeshRenderer>();
        mesh->SetSharedMaterial(shared);
    }
    // The actor is shut down while the other members are still alive.
    ~OutlineEffectTest() override { actor.OnDestroy(); }

    // Declared before the material, which is built from it.
    std::shared_ptr<eng::Shader> tankShader = eng::Shader::Create("Orn/Tank", {{"_Color", eng::ShaderPropertyType::Color}});
    std::shared_ptr<eng::Material> shared = std::make_shared<eng::Material>(tankShader);
    eng::SceneObject* model = eng::SceneObject::Create("model");
    eng::MeshRenderer* mesh = nullptr;
    orn::Actor actor;
};

TEST_F(OutlineEffectTest, OnlyTheStartingLevelEndsAnOutline) {
    // Added before the actor has a model, so that an early StartOutline can be tried.
    auto* fx = actor.CompMgr().AddComp(std::make_unique<OutlineEffect>("body/outline"));
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->ID(), "OutlineEffect");
    const eng::Color red(1, 0, 0, 1), blue(0, 0, 1, 1);

    // Before the model: nothing bound, nothing done.
    fx->StartOutline(OutlineLevel::OCCLUSION, red);
    EXPECT_FALSE(fx->IsInOutline());
    EXPECT_EQ(fx->OutlineMesh(), nullptr);

    actor.SetGo(model);
    // Binding happens on this load notice: the component finds its mesh by path under the model
    // just set.
    actor.CompMgr().OnResLoaded(0);
    ASSERT_EQ(fx->OutlineMesh(), mesh);
    const auto own = mesh->material();
    EXPECT_NE(own, shared); // its own material instance, the shared one untouched

    // The early call was dropped, not remembered, so the outline has to be asked for again after
    // binding.
    fx->StartOutline(OutlineLevel::OCCLUSION, red);
    ASSERT_NE(own->shader(), nullptr);
    EXPECT_EQ(own->shader()->name(), "Orn/StandardOutline");
    // The tank shader declares just _Color, so these properties can only come from the swapped
    // shader.
    EXPECT_TRUE(own->HasProperty("_OutlineColor"));
    EXPECT_TRUE(own->HasProperty("_Outline"));
    EXPECT_EQ(own->GetColor("_OutlineColor"), red);
    EXPECT_FLOAT_EQ(own->GetFloat("_Outline"), 0.001f);
    EXPECT_EQ(fx->Level(), OutlineLevel::OCCLUSION);

    fx->StartOutline(OutlineLevel::SKILL_AFFECTED, blue); // ignored while one shows
    EXPECT_EQ(own->GetColor("_OutlineColor"), red);
    EXPECT_EQ(fx->Level(), OutlineLevel::OCCLUSION);
    // Ending with a level other than the one showing does nothing, so one cause cannot switch off
    // another's outline.
    fx->EndOutline(OutlineLevel::SKILL_AFFECTED);
    EXPECT_TRUE(fx->IsInOutline());
    fx->EndOutline(OutlineLevel::OCCLUSION);
    EXPECT_FALSE(fx->IsInOutline());
    EXPECT_EQ(fx->Level(), OutlineLevel::NONE);
    // Ending restores the shader the material had before. The shared material never left it.
    EXPECT_EQ(own->shader(), tankShader);
    EXPECT_EQ(shared->shader(), tankShader);

    // After it ends any level starts again.
    fx->StartOutline(OutlineLevel::SKILL_AFFECTED, blue);
    EXPECT_EQ(fx->Level(), OutlineLevel::SKILL_AFFECTED);
    EXPECT_EQ(own->GetColor("_OutlineColor"), blue);
}

// Here the model is set before the component is added, and the path leads nowhere. StartOutline
// has to do nothing, and the mesh that does exist must keep its shader.
TEST_F(OutlineEffectTest, AModelWithoutTheOutlineMeshBindsNothing) {
    actor.SetGo(model);
    auto* fx = actor.CompMgr().AddComp(std::make_unique<OutlineEffect>("body/missing"));
    ASSERT_NE(fx, nullptr);
    fx->StartOutline(OutlineLevel::OCCLUSION, eng::Color(1, 1, 1, 1));
    EXPECT_FALSE(fx->IsInOutline());
    EXPECT_EQ(fx->OutlineMesh(), nullptr);
    EXPECT_EQ(mesh->sharedMaterial()->shader(), tankShader);
}

} // namespace
} // namespace skarn

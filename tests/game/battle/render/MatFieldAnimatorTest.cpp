/*
 * Checks that MatFieldAnimator drives one float of a renderer's material along a curve when its
 * object is enabled, works on a copy of the material, and holds the last value until Execute
 * restarts it.
 */
#include "game/battle/render/MatFieldAnimator.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn {
namespace {

class MatFieldAnimatorTest : public orn::testing::CoreFixture {};

TEST_F(MatFieldAnimatorTest, PlaysItsCurveOnEnableOnlyWhenEnabledAndKeepsTheLastValue) {
    auto shader = eng::Shader::Create("s", {{"_blink", eng::ShaderPropertyType::Float}});
    for (const bool enable : {true, false}) {
        SCOPED_TRACE(enable);
        auto* so = eng::SceneObject::Create("wall");
        // Inactive while the fields are set, so that activation below already finds the curve,
        // field name and Enable flag.
        so->SetActive(false);
        auto* r = so->AddComponent<eng::MeshRenderer>();
        auto shared = std::make_shared<eng::Material>(shader);
        r->SetSharedMaterial(shared);
        auto* a = so->AddComponent<MatFieldAnimator>();
        a->Enable = enable;
        a->Field = "_blink";
        a->Curve.AddKey(0.0f, 1.0f);
        a->Curve.AddKey(0.05f, 4.0f);
        so->SetActive(true); // created, then enabled
        // The play length is the time of the last key, worked out even for a disabled animator.
        EXPECT_FLOAT_EQ(a->MaxTime, 0.05f);
        EXPECT_EQ(a->playing, enable);
        th().Step();
        if (!enable) {
            th().Step(5);
            EXPECT_EQ(r->materialCopies(), 0) << "a disabled animator leaves the material alone";
            continue;
        }
        EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_blink"), 1.0f); // curve at 0, on the own copy
        EXPECT_FLOAT_EQ(shared->GetFloat("_blink"), 0.0f);
        th().Step(10);
        EXPECT_FALSE(a->playing);
        const float last = r->sharedMaterial()->GetFloat("_blink");
        // The value depends on where the last frame fell, so the test asks just for progress past
        // the first key and then for no further change.
        EXPECT_GT(last, 1.0f);
        th().Step(5);
        EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_blink"), last);
        // Execute plays it again from the start.
        a->Execute();
        th().Step();
        EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_blink"), 1.0f);
    }
}

} // namespace
} // namespace skarn

/*
 * Checks that ground tiling is written to a renderer's own material and not to the shared one, and
 * that a crack effect is set to a small fixed height when it is enabled. Both tests build a fresh
 * object and run on the core fixture, whose warning lines also show whether a divisor was refused.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/battle/render/BattleGroundControl.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

class GroundArtTest : public orn::testing::CoreFixture {
protected:
    bool HasLog(const std::string& text) {
        for (const std::string& l : th().Lines(eng::LogKind::Warning))
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(GroundArtTest, TillingScalesTheOwnMaterialAndABadDivisorKeepsItsScale) {
    struct Case {
        std::int32_t tilling;
        eng::Vector2 till, dir, scale;
    };
    const eng::Vector2 start(7, 7);
    // Each axis is till / tilling * dir: 15 / 3 * 1 = 5 and 33 / 3 * -1 = -11. A divisor of 0 or
    // below leaves the starting scale of 7.
    for (const Case c : {Case{3, {15, 33}, {1, -1}, {5, -11}}, Case{2, {7, 15}, {1, 1}, {3.5f, 7.5f}},
                         Case{0, {15, 33}, {1, -1}, start}, Case{-2, {15, 33}, {1, -1}, start}}) {
        SCOPED_TRACE(c.tilling);
        eng::SceneObject* so = eng::SceneObject::Create("ground");
        auto* r = so->AddComponent<eng::MeshRenderer>();
        auto shared = std::make_shared<eng::Material>(eng::Shader::Create("floor", {}));
        shared->SetTextureScale(BattleGroundControl::DIFF, start);
        r->SetSharedMaterial(shared);
        auto* g = so->AddComponent<BattleGroundControl>();
        g->Tilling = c.tilling;
        g->SetTilling(c.till, c.dir);
        EXPECT_EQ(r->material()->GetTextureScale(BattleGroundControl::DIFF), c.scale);
        EXPECT_EQ(shared->GetTextureScale(BattleGroundControl::DIFF), start)
            << "the shared one is not touched";
        // Warnings stay in the log from case to case, so the text searched for includes the
        // divisor.
        EXPECT_EQ(HasLog("bad ground tilling:" + std::to_string(c.tilling)), c.tilling <= 0);
        eng::Destroy(so);
    }
}

TEST_F(GroundArtTest, CrackEffectSitsJustAboveTheGroundEachTimeItIsEnabled) {
    eng::SceneObject* so = eng::SceneObject::Create("crack");
    so->transform()->SetPosition({4, 2, -7});
    so->AddComponent<CrackEffect>();
    th().Step();
    EXPECT_EQ(so->transform()->position(), eng::Vector3(4, 0.01f, -7));
    so->SetActive(false);
    // Moved while inactive and checked with no step after enabling, so it is the enabling itself
    // that resets y, while x and z are kept.
    so->transform()->SetPosition({1, 5, 1});
    so->SetActive(true);
    EXPECT_EQ(so->transform()->position(), eng::Vector3(1, 0.01f, 1));
}

} // namespace
} // namespace skarn::test

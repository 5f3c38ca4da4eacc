/*
 * Checks how queued splats reach the textures of their targets. Tests put splats into the
 * SplatManagerSystem singleton, and a SplatManager component in the scene takes them out in
 * batches of at most ten per frame and blits them into one splat texture per target. Each frame is
 * driven by th().Step(), the first of which also runs the manager's start, where textures,
 * materials and the world position draws are made. Results are read from the manager's public
 * fields and from the log of operations that Graphics keeps. The queue is shared by the whole
 * process, so it is emptied around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/battle/render/Splat.h"
#include "game/battle/render/SplatManager.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/Shader.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {
namespace {

class SplatManagerTest : public orn::testing::CoreFixture {
protected:
    // The queue outlives any one test; splats left in it would be drawn by the next test's manager
    // and shift its batches.
    SplatManagerTest() { SplatManagerSystem::instance().Clear(); }
    ~SplatManagerTest() override { SplatManagerSystem::instance().Clear(); }

    // Each slot gets a material of its own, so the number of materials stands for the number of
    // submeshes that have to be drawn.
    eng::MeshRenderer* Target(int materials) {
        auto* r = eng::SceneObject::Create("floor")->AddComponent<eng::MeshRenderer>();
        std::vector<std::shared_ptr<eng::Material>> ms;
        for (int i = 0; i < materials; ++i)
            ms.push_back(std::make_shared<eng::Material>(eng::Shader::Create("painted", {})));
        r->SetSharedMaterials(ms);
        return r;
    }
    // The fields are filled after the component is added and before the first Step, because the
    // manager reads them when it starts. The sizes 8, 4, 2 and 3 all differ, so swapped axes show
    // up in the checks.
    SplatManager* Manager(std::vector<eng::Renderer*> targets) {
        auto* m = eng::SceneObject::Create("splats")->AddComponent<SplatManager>();
        m->sizeX = 8;
        m->sizeY = 4;
        m->splatsX = 2;
        m->splatsY = 3;
        m->splatBlitShader = eng::Shader::Create("splat_blit", {});
        m->worldPosUnwrap = eng::Shader::Create("unwrap", {});
        m->targets = std::move(targets);
        return m;
    }
    // Counts the recorded operations of one kind into one destination. The default pass of -2
    // matches any pass.
    static int Ops(eng::RenderOp::Kind kind, const std::shared_ptr<eng::RenderTexture>& dest, int pass = -2) {
        int n = 0;
        for (const eng::RenderOp& op : eng::Graphics::records())
            if (op.kind == kind && op.destination == dest && (pass == -2 || op.pass == pass)) ++n;
        return n;
    }
    // The index travels in the mask's x component, so the order in the queue can be read back from
    // the array handed to the blit.
    static Splat Numbered(int i) {
        Splat s;
        s.channelMask = eng::Vector4(static_cast<float>(i), 0, 0, 1);
        return s;
    }
};

TEST_F(SplatManagerTest, StartClearsTheTexturesAndRendersWorldPositionsOncePerSubmesh) {
    eng::MeshRenderer* three = Target(3);
    eng::MeshRenderer* one = Target(1);
    SplatManager* m = Manager({three, one});
    th().Step();
    ASSERT_EQ(m->targetsCount, 2);
    EXPECT_EQ(SplatManagerSystem::instance().splatsX, 2);
    EXPECT_EQ(SplatManagerSystem::instance().splatsY, 3);
    EXPECT_EQ(eng::Shader::GetGlobalVector("_SplatTexSize"), eng::Vector4(8, 4, 0, 0));
    ASSERT_EQ(m->splatTexs.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(m->splatTexs[i]->width(), 8);
        EXPECT_EQ(m->splatTexs[i]->GetPixel32(3, 2), (eng::Color32{0, 0, 0, 0}));
        for (const auto* axis : {&m->worldPosXTexs, &m->worldPosYTexs, &m->worldPosZTexs})
            EXPECT_EQ((*axis)[i]->GetPixel32(7, 3), (eng::Color32{255, 0, 0, 255}));
        EXPECT_EQ(m->splatBlitMaterials[i]->GetTexture("_SplatTex"), m->splatTexs[i].get());
        EXPECT_EQ(m->splatBlitMaterials[i]->GetTexture("_WorldPosZTex"), m->worldPosZTexs[i].get());
    }
    // Each axis has its own texture and its own shader pass, x 0, y 1 and z 2, and gets one draw
    // per material slot: three for the first target and one for the second.
    const int perAxis[] = {3, 1};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(Ops(eng::RenderOp::Kind::Draw, m->worldPosXTexs[i], 0), perAxis[i]);
        EXPECT_EQ(Ops(eng::RenderOp::Kind::Draw, m->worldPosYTexs[i], 1), perAxis[i]);
        EXPECT_EQ(Ops(eng::RenderOp::Kind::Draw, m->worldPosZTexs[i], 2), perAxis[i]);
    }
    ASSERT_NE(m->rtCamera, nullptr);
    // The camera must stay disabled, or it would also render as part of the ordinary frame.
    EXPECT_FALSE(m->rtCamera->enabled());
    EXPECT_EQ(m->rtCamera->sceneObject()->name(), "rtCameraObject");

    // An empty queue draws nothing and leaves the targets' materials alone.
    th().Step(3);
    EXPECT_EQ(Ops(eng::RenderOp::Kind::Blit, m->splatTexs[0]), 0);
    EXPECT_EQ(three->sharedMaterials()[0]->GetTexture("_SplatTex"), nullptr);
}

// Each frame takes at most ten splats from the front of the queue, so frame 1 draws numbers 10 to
// 19 and frame 2 the remaining 20 to 24.
TEST_F(SplatManagerTest, TwentyFiveSplatsAreDrawnTenTenAndFiveInQueueOrder) {
    eng::MeshRenderer* floor = Target(2);
    SplatManager* m = Manager({floor});
    th().Step(); // start
    for (int i = 0; i < 25; ++i)
        SplatManagerSystem::instance().AddSplat(Numbered(i));
    const int totals[] = {10, 10, 5};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        // The records pile up until cleared, so without this the single blit expected for a frame
        // would be counted together with the earlier ones.
        eng::Graphics::ClearRecords();
        th().Step();
        const eng::Material& blit = *m->splatBlitMaterials[0];
        EXPECT_EQ(blit.GetInt("_TotalSplats"), totals[frame]);
        EXPECT_EQ(Ops(eng::RenderOp::Kind::Blit, m->splatTexs[0], 0), 1);
        EXPECT_EQ(m->SplatChannelMaskArray[0].x, static_cast<float>(frame * 10));
        EXPECT_EQ(m->SplatChannelMaskArray[static_cast<std::size_t>(totals[frame] - 1)].x,
                  static_cast<float>(frame * 10 + totals[frame] - 1));
        // The splat texture has to reach each of the renderer's materials; this floor has two
        // slots, and setting only the first would leave part of it unpainted.
        for (const auto& own : floor->materials())
            EXPECT_EQ(own->GetTexture("_SplatTex"), m->splatTexs[0].get());
    }
    // The last batch wrote 20 to 24 into entries 0 to 4, so entry 9 still holds 19 from the batch
    // before. Only _TotalSplats tells the shader where the valid entries end.
    EXPECT_EQ(m->SplatChannelMaskArray[9].x, 19.0f) << "entries past the count keep earlier values";
    eng::Graphics::ClearRecords();
    th().Step();
    EXPECT_EQ(Ops(eng::RenderOp::Kind::Blit, m->splatTexs[0]), 0);

    // These references keep the textures alive past the manager, so their release counts can still
    // be read. Destroy takes effect with the next step, and each texture must be released exactly
    // once.
    const auto splat = m->splatTexs[0];
    const auto worldY = m->worldPosYTexs[0];
    eng::Destroy(m->sceneObject());
    th().Step();
    EXPECT_EQ(splat->releaseCount(), 1);
    EXPECT_EQ(worldY->releaseCount(), 1);
}

// 1030 splats overflow the queue by six, so numbers 0 to 5 are dropped and 6 to 1029 remain, which
// is 1024 entries. Six drops within one frame give a single warning.
TEST_F(SplatManagerTest, FullQueueDropsTheOldestWithOneWarningPerFrame) {
    SplatManagerSystem& q = SplatManagerSystem::instance();
    for (int i = 0; i < 1030; ++i)
        q.AddSplat(Numbered(i));
    ASSERT_EQ(q.splats.size(), SplatManagerSystem::MAX_QUEUED);
    EXPECT_EQ(q.splats.front().channelMask.x, 6.0f);
    EXPECT_EQ(q.splats.back().channelMask.x, 1029.0f);
    EXPECT_EQ(th().Lines(eng::LogKind::Warning).size(), 1u);
    // No manager exists in this test, so the step drains nothing and only moves on to a new frame.
    // The queue is still full, and the next splat therefore drops one again and may warn again.
    th().Step();
    q.AddSplat(Numbered(2000));
    EXPECT_EQ(th().Lines(eng::LogKind::Warning).size(), 2u);
}

} // namespace
} // namespace skarn::test

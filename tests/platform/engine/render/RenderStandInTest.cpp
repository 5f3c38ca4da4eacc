// The render recording stand-in: material copies, shader tables, temporaries and reading a camera's render.
#include <gtest/gtest.h>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/render/ImageEffects.h"
#include "platform/engine/render/Material.h"
#include "platform/engine/render/RenderTexture.h"
#include "platform/engine/render/Renderer.h"
#include "platform/engine/render/pixels/ReadPixels.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"

namespace {

using namespace eng;

// The property table that both material tests run against. It declares three names and queue 2450;
// "_color04" and "_other" are not in it, which the property test uses for its negative cases.
std::shared_ptr<Shader> CarShader() {
    return Shader::Create("car", {{"_color01", ShaderPropertyType::Color}, {"_tiehua", ShaderPropertyType::Texture},
                                  {"_Cutoff", ShaderPropertyType::Range}},
                          2450);
}

TEST(RenderStandIn, MaterialCopyOnFirstAccessLeavesTheSharedOneUnchanged) {
    TestHost host;
    auto shared = std::make_shared<Material>(CarShader());
    shared->SetColor("_color01", Color{0.5f, 0.5f, 0.5f, 1});
    auto* a = SceneObject::Create("a")->AddComponent<SkinnedMeshRenderer>();
    auto* b = SceneObject::Create("b")->AddComponent<SkinnedMeshRenderer>();
    a->SetSharedMaterial(shared);
    b->SetSharedMaterial(shared);

    // The first material() call swaps a private copy into this renderer. From here
    // sharedMaterial() on a returns that copy as well, while b still points at the original, so a
    // colour written through mine reaches neither shared nor b.
    auto mine = a->material();
    EXPECT_NE(mine, shared);
    EXPECT_EQ(a->material(), mine); // the copy is made once
    EXPECT_EQ(a->materialCopies(), 1);
    EXPECT_EQ(a->sharedMaterial(), mine);
    EXPECT_EQ(mine->GetColor("_color01").r, 0.5f); // values copied
    EXPECT_EQ(mine->renderQueue(), 2450);
    mine->SetColor("_color01", Color{1, 0, 0, 1});
    EXPECT_EQ(shared->GetColor("_color01").r, 0.5f);
    EXPECT_EQ(b->sharedMaterial(), shared);

    a->SetSharedMaterial(shared); // shared again: the next access copies anew
    // Assigning a shared material ends the private state, so the copy counter goes from 1 to 2
    // here.
    EXPECT_NE(a->material(), mine);
    EXPECT_EQ(a->materialCopies(), 2);
}

TEST(RenderStandIn, PropertiesFollowTheShaderTable) {
    TestHost host;
    Material m(CarShader());
    EXPECT_TRUE(m.HasProperty("_color01"));
    EXPECT_TRUE(m.HasProperty("_tiehua"));
    EXPECT_FALSE(m.HasProperty("_color04"));
    // A material without a shader has no table to look in and answers false instead of failing.
    EXPECT_FALSE(Material(nullptr).HasProperty("_color01"));
    m.SetFloat("_Cutoff", 0.25f);
    m.SetTextureOffset("_tiehua", {0.5f, 0});
    m.SetTextureScale("_tiehua", {2, 2});
    auto tex = std::make_shared<RenderTexture>(4, 4);
    m.SetTexture("_tiehua", tex.get());
    EXPECT_EQ(m.GetFloat("_Cutoff"), 0.25f);
    EXPECT_EQ(m.GetTextureOffset("_tiehua").x, 0.5f);
    EXPECT_EQ(m.GetTextureScale("_tiehua").y, 2.0f);
    // A texture name whose scale was never set reads back as 1, the neutral tiling.
    EXPECT_EQ(m.GetTextureScale("_other").x, 1.0f);
    EXPECT_EQ(m.GetTexture("_tiehua"), tex.get());
    m.SetRenderQueue(3000);
    Material copy(m);
    // The copy takes over the queue set on the material, 3000, and not the shader's 2450. The
    // texture is not duplicated: both materials point at the same one.
    EXPECT_EQ(copy.renderQueue(), 3000);
    EXPECT_EQ(copy.GetTexture("_tiehua"), tex.get());

    // The limit belongs to the class and not to a material, so this expectation needs it still at
    // 0 at this point.
    EXPECT_EQ(Shader::globalMaximumLOD(), 0);
    Shader::SetGlobalMaximumLOD(300);
    EXPECT_EQ(Shader::globalMaximumLOD(), 300);
}

TEST(RenderStandIn, TemporariesBalanceAndTrailsRecordClears) {
    TestHost host;
    auto a = RenderTexture::GetTemporary(64, 64);
    auto b = RenderTexture::GetTemporary(32, 32, 24);
    // Counts temporaries handed out and not yet given back. Of the three releases that follow, one
    // changes it: 2 becomes 1, and releasing b brings it to 0.
    EXPECT_EQ(RenderTexture::temporaryCount(), 2);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(a); // twice: counted once
    RenderTexture::ReleaseTemporary(std::make_shared<RenderTexture>(8, 8)); // not a temporary
    EXPECT_EQ(RenderTexture::temporaryCount(), 1);
    RenderTexture::ReleaseTemporary(b);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);

    auto* trail = SceneObject::Create("t")->AddComponent<TrailRenderer>();
    trail->Clear();
    EXPECT_EQ(trail->clearCount(), 1);
    auto* r = SceneObject::Create("m")->AddComponent<MeshRenderer>();
    r->shadowCastingMode = ShadowCastingMode::Off;
    r->receiveShadows = false;
    EXPECT_EQ(r->material(), nullptr); // no material: nothing to copy

    // The texture was released above, but the shared pointer keeps the object alive, so it can
    // still be passed. With null for the other two arguments the record is named "copy".
    ImageEffects::Record(a, nullptr, nullptr);
    ASSERT_EQ(ImageEffects::records().size(), 1u);
    EXPECT_EQ(ImageEffects::records()[0].effect, "copy");
}

TEST(RenderStandIn, CameraRenderedIntoATextureReadsBackAsRgb24) {
    TestHost host;
    auto* cam = SceneObject::Create("shot")->AddComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color{1, 0, 0, 0.5f};
    auto rt = RenderTexture::GetTemporary(1024, 576, 24);
    // The target must be set before Render() for the render to be counted on rt. It is cleared
    // afterwards so that the camera does not keep a temporary that is about to be released.
    cam->targetTexture = rt;
    cam->Render();
    cam->targetTexture = nullptr;
    EXPECT_EQ(rt->renderCount(), 1);
    EXPECT_EQ(cam->renderCount(), 1);

    // ReadPixels takes no source argument; it reads whichever texture is active. The setting is
    // static, so it is put back to null, which the screen read at the end of this test depends on.
    RenderTexture::SetActive(rt);
    Texture2D shot(1024, 576, TextureFormat::RGB24);
    ReadPixels(shot, Rect(0, 0, 1024, 576), 0, 0);
    RenderTexture::SetActive(nullptr);
    RenderTexture::ReleaseTemporary(rt);

    EXPECT_EQ(shot.width(), 1024);
    EXPECT_EQ(shot.height(), 576);
    EXPECT_EQ(shot.format(), TextureFormat::RGB24);
    // Three bytes per pixel with no row padding: 1024 * 576 * 3 = 1769472.
    EXPECT_EQ(shot.GetRawTextureData().size(), 1024u * 576u * 3u);
    // The pixel in the far corner shows that the copy covered the whole rectangle. The
    // background's alpha of 0.5 does not survive the format.
    const Color32 c = shot.GetPixel32(1023, 575);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.a, 255); // RGB24 has no alpha
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);

    // Without an active render texture the (black) screen is read; the rectangle is clipped.
    Texture2D screen(4, 4, TextureFormat::RGBA32);
    screen.SetPixel(0, 0, Color{0, 1, 0, 1});
    screen.SetPixel(3, 3, Color{0, 1, 0, 1});
    // The rectangle covers source coordinates -2 to 1 on both axes, of which 0 and 1 exist.
    // Clipping keeps the offset to the rectangle's corner, so source (0, 0) lands on (2, 2) and
    // source (1, 1) on (3, 3), while (0, 0) would come from (-2, -2) and keeps its green.
    ReadPixels(screen, Rect(-2, -2, 4, 4), 0, 0);
    EXPECT_EQ(screen.GetPixel32(0, 0).g, 255); // from outside the source: untouched
    EXPECT_EQ(screen.GetPixel32(3, 3).g, 0);   // from the screen: opaque black
    EXPECT_EQ(screen.GetPixel32(3, 3).a, 255);
}

} // namespace

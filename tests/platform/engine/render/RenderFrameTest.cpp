// The render phase and the rest of the recording stand-in: shaders by name, meshes, blits, command buffers,
// camera image handlers, immediate-mode lines, quality settings, noise, smoothing and particle timing.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/camera/Camera.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/render/CommandBuffer.h"
#include "platform/engine/render/GL.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/render/ImageEffects.h"
#include "platform/engine/render/Mesh.h"
#include "platform/engine/render/ParticleSystem.h"
#include "platform/engine/render/QualitySettings.h"
#include "platform/engine/render/ShaderVariants.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/Texture2D.h"

namespace {

using namespace eng;

// HasProperty answers from the current shader's declared list, while the values belong to the
// material and are kept by name. A value set before its shader declares it is therefore still
// there after the swap.
TEST(RenderShaders, SwappedShaderChangesHasPropertyAndKeepsValues) {
    TestHost host;
    auto plain = Shader::Find(PLAIN_COLOR_SHADER);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Shader::Find(PLAIN_COLOR_SHADER), plain); // one per name
    EXPECT_EQ(Shader::Find("no/such"), nullptr);
    EXPECT_EQ(plain->GetTag("RenderType"), "Opaque");
    EXPECT_EQ(plain->GetTag("Queue"), "");

    auto other = Shader::Create("other", {{"_Power", ShaderPropertyType::Int},
                                          {"_Bones", ShaderPropertyType::MatrixArray},
                                          {"_Color", ShaderPropertyType::Color}});
    Material m(plain);
    m.SetColor("_Color", Color{0, 1, 0, 1});
    // The plain shader doesn't declare this name, so HasProperty is false below, yet the 3 is
    // stored and reads back once the other shader is in place.
    m.SetInt("_Power", 3);
    Matrix4x4 t = Matrix4x4::Translate({1, 2, 3});
    m.SetMatrixArray("_Bones", {t, t});
    // Neither shader declares _Points or _Weights; they still read back, because the getters don't
    // depend on the declared list.
    m.SetVectorArray("_Points", {Vector4(1, 2, 3, 4)});
    m.SetFloatArray("_Weights", {0.5f});
    EXPECT_TRUE(m.HasProperty("_Color"));
    EXPECT_FALSE(m.HasProperty("_Power"));
    m.SetShader(other);
    EXPECT_TRUE(m.HasProperty("_Power"));
    EXPECT_TRUE(m.HasProperty("_Bones"));
    EXPECT_EQ(m.GetColor("_Color").g, 1.0f);
    EXPECT_EQ(m.GetInt("_Power"), 3);
    EXPECT_EQ(m.GetMatrixArray("_Bones").size(), 2u);
    EXPECT_EQ(m.GetVectorArray("_Points")[0].w, 4.0f);
    EXPECT_EQ(m.GetFloatArray("_Weights")[0], 0.5f);
    // A matrix that was never set reads as identity, not as zeros.
    EXPECT_TRUE(m.GetMatrix("_Unset").isIdentity());

    Shader::SetGlobalVector("_Wind", Vector4(1, 0, 0, 2));
    EXPECT_EQ(Shader::GetGlobalVector("_Wind").w, 2.0f);
    EXPECT_EQ(Shader::GetGlobalVector("_Other").x, 0.0f);
}

// The first call to mesh() copies the shared mesh and puts the copy in the filter, so later calls
// return that copy and sharedMesh() does too. Edits through it must not reach the original, which
// other filters could be using.
TEST(RenderMeshes, MeshThroughTheFilterWhilePlayingIsAnInstance) {
    TestHost host;
    auto shared = std::make_shared<Mesh>();
    shared->SetName("ground");
    shared->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {5, 5, 5}});
    // Index 9 is past the four vertices, so that triangle must be ignored when normals are
    // computed.
    shared->SetTriangles({0, 2, 1, 0, 9, 1}); // the second triangle is out of range
    auto* filter = SceneObject::Create("g")->AddComponent<MeshFilter>();
    filter->SetSharedMesh(shared);

    auto mine = filter->mesh();
    EXPECT_NE(mine, shared);
    EXPECT_EQ(filter->mesh(), mine);
    EXPECT_EQ(filter->sharedMesh(), mine);
    mine->SetColors32({Color32{1, 2, 3, 4}});
    mine->SetUV({{0, 0}});
    // The write counter counts calls, not changes in size, so two SetUV calls give 2.
    mine->SetUV({{1, 1}});
    mine->RecalculateNormals();
    EXPECT_EQ(mine->writes().uv, 2);
    EXPECT_EQ(mine->writes().colors32, 1);
    EXPECT_TRUE(shared->colors32().empty());
    EXPECT_EQ(shared->writes().colors32, 0);
    ASSERT_EQ(mine->normals().size(), 4u);
    // Triangle 0, 2, 1 has edges (0, 0, 1) and (1, 0, 0), whose cross product is (0, 1, 0).
    EXPECT_NEAR(mine->normals()[0].y, 1.0f, 1e-6f); // counter-clockwise seen from above
    // No valid triangle uses vertex 3, so its normal stays zero instead of becoming NaN from
    // normalizing a zero vector.
    EXPECT_EQ(mine->normals()[3].sqrMagnitude(), 0.0f);

    filter->SetSharedMesh(shared); // shared again: the next access copies anew
    EXPECT_NE(filter->mesh(), mine);
}

// Follows one list of records through a clear, a blit and a camera's command buffer. The list must
// hold exactly four entries, so neither the skipped draw nor the second Render may add one.
TEST(RenderRecord, BlitsAndCommandBufferDrawsAreRecordedWithMaterialPassAndTarget) {
    TestHost host;
    auto mat = std::make_shared<Material>(Shader::Find(PLAIN_COLOR_SHADER));
    mat->SetName("paint");
    auto src = RenderTexture::GetTemporary(8, 8);
    RenderTexture dstDesc(RenderTextureDescriptor{8, 8, RenderTextureFormat::ARGB32, 0, 1, false});
    auto dst = std::make_shared<RenderTexture>(dstDesc.descriptor());
    EXPECT_FALSE(dst->IsCreated());
    EXPECT_TRUE(dst->Create());
    // GL::Clear works on the active texture, so src is made active just for the clear. Its red is
    // what the blit has to carry over.
    RenderTexture::SetActive(src);
    GL::Clear(false, true, Color{1, 0, 0, 1});
    RenderTexture::SetActive(nullptr);
    Graphics::Blit(src, dst, mat.get(), 2);
    EXPECT_EQ(dst->GetPixel32(3, 3).r, 255); // the blit copied the cleared source

    auto* cam = SceneObject::Create("cam")->AddComponent<Camera>();
    auto* r = SceneObject::Create("tank")->AddComponent<MeshRenderer>();
    auto* gone = SceneObject::Create("gone")->AddComponent<MeshRenderer>();
    auto target = std::make_shared<RenderTexture>(16, 16);
    cam->targetTexture = target;
    auto cb = std::make_shared<CommandBuffer>();
    // The last two arguments are submesh and pass. No target has been set in the buffer yet, so
    // this draw goes to the camera's texture.
    cb->DrawRenderer(r, mat, 1, 0); // the camera's target
    // Holds for the draws queued after it, so the last draw lands in dst and not in the camera's
    // target.
    cb->SetRenderTarget(dst);
    cb->DrawRenderer(gone, mat, 0, 1); // destroyed before it runs: skipped
    cb->DrawRenderer(r, mat, 0, 1);
    cam->AddCommandBuffer(CameraEvent::AfterForwardOpaque, cb);
    // The buffer was filled while this renderer was alive, so the check for a destroyed renderer
    // has to happen when the buffer runs, not when the draw is queued.
    DestroyImmediate(gone->sceneObject());
    cam->Render();
    cam->RemoveCommandBuffers(CameraEvent::AfterForwardOpaque);
    // The buffer has been removed by now, so this render must leave its execute count at 1.
    cam->Render();
    EXPECT_EQ(cb->executeCount(), 1);

    const auto& ops = Graphics::records();
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0].kind, RenderOp::Kind::Clear);
    EXPECT_EQ(ops[0].destination, src);
    EXPECT_EQ(ops[1].kind, RenderOp::Kind::Blit);
    EXPECT_EQ(ops[1].effect, "paint");
    EXPECT_EQ(ops[1].pass, 2);
    EXPECT_EQ(ops[1].source, src);
    EXPECT_EQ(ops[1].destination, dst);
    EXPECT_EQ(ops[2].kind, RenderOp::Kind::Draw);
    EXPECT_EQ(ops[2].renderer, r);
    EXPECT_EQ(ops[2].submesh, 1);
    EXPECT_EQ(ops[2].destination, target);
    EXPECT_EQ(ops[3].pass, 1);
    EXPECT_EQ(ops[3].destination, dst);
    RenderTexture::ReleaseTemporary(src);
    dst->Release();
    // Releasing an already released texture does nothing, so the count stays at 1.
    dst->Release();
    EXPECT_EQ(dst->releaseCount(), 1);
}

// Records what it was handed, then passes the image on.
struct Recorder : Behaviour, RenderImageHandler, PostRenderHandler {
    // Must be set before the first frame: OnRenderImage writes through it without a null check.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    bool throws = false;
    std::vector<std::pair<int, int>> sizes;
    void OnRenderImage(const std::shared_ptr<RenderTexture>& s,
                       const std::shared_ptr<RenderTexture>& d) override {
        // Logged before the possible throw, so a failing handler still shows up as having been
        // called.
        log->push_back(tag);
        sizes.emplace_back(s->width(), s->height());
        if (throws) {
            throw std::runtime_error("effect failed");
        }
        Graphics::Blit(s, d);
    }
    // Vertices pair up into lines and take the colour set last. The four here give a green line
    // from (0, 0, 0) to (1, 0, 0) and a red one from (0, 1, 0) to (0, 2, 0).
    void OnPostRender() override {
        GL::Begin(GL::LINES);
        GL::Color(Color{0, 1, 0, 1});
        GL::Vertex3(0, 0, 0);
        GL::Vertex3(1, 0, 0);
        GL::Color(Color{1, 0, 0, 1});
        GL::Vertex(Vector3(0, 1, 0));
        GL::Vertex(Vector3(0, 2, 0));
        GL::End();
    }
};

// Three handlers share one camera: the first throws, the second is disabled and the third must
// still get its image. The failure may not stop the chain or keep a temporary texture.
TEST(RenderCameraImage, EnabledHandlersOnlyInOrderWithTheCameraSizeAndNoLeak) {
    TestHost host;
    Screen::SetResolution(640, 360);
    std::vector<std::string> log;
    auto* go = SceneObject::Create("cam");
    auto* cam = go->AddComponent<Camera>();
    auto add = [&](const char* tag) {
        auto* h = go->AddComponent<Recorder>();
        h->log = &log;
        h->tag = tag;
        return h;
    };
    auto* a = add("a");
    auto* off = add("off");
    auto* b = add("b");
    off->SetEnabled(false);
    a->throws = true;
    auto lineMat = std::make_shared<Material>(Shader::Find(PLAIN_COLOR_SHADER));
    lineMat->SetName("lines");
    // Makes this the current material, whose name the immediate-mode lines then record. It has to
    // come before the frame that draws them.
    ASSERT_TRUE(lineMat->SetPass(0));
    host.Step();

    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(b->sizes.size(), 1u);
    EXPECT_EQ(b->sizes[0], std::make_pair(cam->pixelWidth(), cam->pixelHeight()));
    EXPECT_EQ(b->sizes[0].first, 640);
    EXPECT_EQ(RenderTexture::temporaryCount(), 0); // the throw leaked nothing
    // Two were taken and none is outstanding, so the one in use during the throw was given back as
    // well.
    EXPECT_EQ(RenderTexture::temporariesTaken(), 2);
    const auto& lines = GL::lines();
    ASSERT_EQ(lines.size(), 4u); // two handlers with post-render drew two lines each
    EXPECT_EQ(lines[0].color.g, 1.0f);
    EXPECT_EQ(lines[1].color.r, 1.0f);
    EXPECT_EQ(lines[1].to.y, 2.0f);
    EXPECT_EQ(lines[0].material, "lines");

    // With the object inactive its camera doesn't render: the line list is emptied for the new
    // frame and the log stays at two entries.
    go->SetActive(false);
    host.Step();
    EXPECT_TRUE(GL::lines().empty()); // a new frame, no camera
    EXPECT_EQ(log.size(), 2u);
}

// Destroys its own camera's object from inside the image callback.
struct Destroyer : Behaviour, RenderImageHandler {
    int* calls = nullptr;
    void OnRenderImage(const std::shared_ptr<RenderTexture>&,
                       const std::shared_ptr<RenderTexture>&) override {
        // Counted first, because the next call destroys the object this handler sits on and no
        // member should be touched after that.
        ++*calls;
        DestroyImmediate(sceneObject());
    }
};

// The lower depth renders first, so camera a is destroyed while b is still waiting in the same
// frame. The handler behind the destroyer must not run, and b must render as usual in both frames.
TEST(RenderCameraImage, AHandlerThatDestroysItsCameraEndsThatCameraOnly) {
    TestHost host;
    std::vector<std::string> log;
    int destroyed = 0;
    auto* a = SceneObject::Create("a");
    a->AddComponent<Camera>()->depth = 0;
    a->AddComponent<Destroyer>()->calls = &destroyed;
    auto* later = a->AddComponent<Recorder>();
    later->log = &log;
    later->tag = "after destroy";
    auto* b = SceneObject::Create("b");
    b->AddComponent<Camera>()->depth = 1;
    auto* other = b->AddComponent<Recorder>();
    other->log = &log;
    other->tag = "other camera";
    host.Step();
    host.Step();
    EXPECT_EQ(destroyed, 1);
    // One entry per frame from b; "after destroy" would show up here if the chain went on after
    // its camera was gone.
    EXPECT_EQ(log, (std::vector<std::string>{"other camera", "other camera"}));
    // Two frames were drawn, but the lines start over each frame, so only the last frame's pair
    // remains.
    EXPECT_EQ(GL::lines().size(), 2u); // only the other camera's post-render lines
    EXPECT_EQ(RenderTexture::temporaryCount(), 0);
}

// The effects stand in for real ones by copying the source and recording a blit under their name.
// The name list must match exactly, so each effect may record only one operation.
TEST(RenderImageEffects, EachCopiesItsSourceAndRecordsItsName) {
    TestHost host;
    auto* go = SceneObject::Create("fx");
    std::vector<ImageEffectBase*> fx = {go->AddComponent<Bloom>(), go->AddComponent<ColorCorrectionCurves>(),
                                        go->AddComponent<BlurOptimized>(),
                                        go->AddComponent<VignetteAndChromaticAberration>()};
    auto src = std::make_shared<RenderTexture>(4, 4);
    // Clearing the texture directly leaves no record, unlike GL::Clear, so the list below holds
    // the effects alone.
    src->Clear(Color{0, 0, 1, 1});
    for (auto* e : fx) {
        auto dst = std::make_shared<RenderTexture>(4, 4);
        e->OnRenderImage(src, dst);
        EXPECT_EQ(dst->GetPixel32(0, 0).b, 255) << e->effectName();
    }
    std::vector<std::string> names;
    for (const auto& op : Graphics::records())
        names.push_back(op.effect);
    EXPECT_EQ(names, (std::vector<std::string>{"Bloom", "ColorCorrectionCurves", "BlurOptimized",
                                               "VignetteAndChromaticAberration"}));
}

TEST(RenderQuality, SettingsReadBackAndTexturesCountApplies) {
    TestHost host;
    QualitySettings::SetPixelLightCount(7);
    QualitySettings::SetAntiAliasing(4);
    QualitySettings::SetShadows(ShadowQuality::HardOnly);
    QualitySettings::SetShadowResolution(ShadowResolution::High);
    // Zero cascades must read back as 0 and not be raised to a minimum.
    QualitySettings::SetShadowCascades(0);
    QualitySettings::SetShadowDistance(30);
    QualitySettings::SetMasterTextureLimit(2);
    QualitySettings::SetBlendWeights(BlendWeights::FourBones);
    EXPECT_EQ(QualitySettings::pixelLightCount(), 7);
    EXPECT_EQ(QualitySettings::antiAliasing(), 4);
    EXPECT_EQ(QualitySettings::shadows(), ShadowQuality::HardOnly);
    EXPECT_EQ(QualitySettings::shadowResolution(), ShadowResolution::High);
    EXPECT_EQ(QualitySettings::shadowCascades(), 0);
    EXPECT_EQ(QualitySettings::shadowDistance(), 30.0f);
    EXPECT_EQ(QualitySettings::masterTextureLimit(), 2);
    EXPECT_EQ(QualitySettings::blendWeights(), BlendWeights::FourBones);

    EXPECT_TRUE(Screen::fullScreen());
    Screen::SetResolution(1280, 720, false, 60);
    EXPECT_EQ(Screen::width(), 1280);
    EXPECT_FALSE(Screen::fullScreen());
    EXPECT_EQ(Screen::refreshRate(), 60);

    // Facts() gives writable access to the device data that SystemInfo reports, so a test can pose
    // as other hardware.
    Device::Facts().processorType = "cpu x";
    Device::Facts().graphicsShaderLevel = 45;
    EXPECT_EQ(SystemInfo::processorType(), "cpu x");
    EXPECT_EQ(SystemInfo::graphicsShaderLevel(), 45);

    auto* variants = ShaderVariantSource::Builtin()->Add("fx/variants", 12);
    // Loading by name must return the very object that was added, not a copy.
    EXPECT_EQ(Assets::LoadBuiltin("fx/variants"), variants);
    variants->WarmUp();
    EXPECT_TRUE(variants->isWarmedUp());
    Assets::UnloadUnusedAssets();
    EXPECT_EQ(Assets::unloadCount(), 1);

    // The raw data has 2 x 1 pixels of 4 bytes, 8 in all, so the mipmap flag adds no further
    // levels to it.
    Texture2D tex(2, 1, TextureFormat::ARGB32, true);
    EXPECT_TRUE(tex.mipmap());
    tex.wrapMode = TextureWrapMode::Clamp;
    tex.filterMode = FilterMode::Point;
    // The colour passes through floats on its way in, and the bytes must still come back exact: 40
    // for alpha, then 10 for red.
    tex.SetPixel(0, 0, Color(Color32{10, 20, 30, 40}));
    tex.Apply();
    tex.Apply();
    EXPECT_EQ(tex.applyCount(), 2);
    const auto raw = tex.GetRawTextureData();
    ASSERT_EQ(raw.size(), 8u);
    EXPECT_EQ(raw[0], 40); // alpha first
    EXPECT_EQ(raw[1], 10);
}

TEST(RenderMaths, PerlinNoiseIsDeterministicVariedAndInRange) {
    // Starting from the far ends of the range, the first sample replaces both bounds.
    float lo = 1.0f;
    float hi = 0.0f;
    for (int i = -200; i < 200; ++i) {
        const float x = static_cast<float>(i) * 0.37f;
        const float y = static_cast<float>(i) * -0.11f + 3.5f;
        const float n = Mathf::PerlinNoise(x, y);
        EXPECT_EQ(n, Mathf::PerlinNoise(x, y));
        ASSERT_GE(n, 0.0f);
        ASSERT_LE(n, 1.0f);
        lo = std::min(lo, n);
        hi = std::max(hi, n);
    }
    // A constant function would pass the range checks above; the spread rules that out.
    EXPECT_GT(hi - lo, 0.3f);
    EXPECT_EQ(Mathf::PerlinNoise(2.0f, 3.0f), 0.5f); // lattice points are zero crossings
    EXPECT_EQ(Mathf::PerlinNoise(std::nanf(""), 1.0f), 0.5f);
    // NaN never equals itself, so this also fails if huge coordinates produce NaN.
    EXPECT_EQ(Mathf::PerlinNoise(1e30f, -1e30f), Mathf::PerlinNoise(1e30f, -1e30f));
}

TEST(RenderMaths, SmoothDampRisesWithoutOvershootAndZeroTimeLandsAtOnce) {
    float v = 0.0f;
    float x = 0.0f;
    float prev = 0.0f;
    for (int i = 0; i < 300; ++i) {
        // The velocity is passed by reference and carries the motion from call to call, so the
        // same variable has to be used throughout. The 300 steps of 1/60 s make 5 s, many times
        // the 0.3 s smoothing time.
        x = Mathf::SmoothDamp(x, 1.0f, v, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        ASSERT_GE(x, prev);
        ASSERT_LE(x, 1.0f);
        prev = x;
    }
    EXPECT_NEAR(x, 1.0f, 1e-3f);

    // Zero, negative and NaN smoothing times all jump straight to the target and reset the
    // velocity, here from 5 to 0, so no leftover speed affects the next call.
    for (float t : {0.0f, -1.0f, std::nanf("")}) {
        float vel = 5.0f;
        EXPECT_EQ(Mathf::SmoothDamp(0.0f, 2.0f, vel, t, Mathf::Infinity, 0.016f), 2.0f);
        EXPECT_EQ(vel, 0.0f);
    }
    Vector2 v2;
    const Vector2 p = Vector2::SmoothDamp({0, 0}, {1, -1}, v2, 0.0f, Mathf::Infinity, 0.016f);
    EXPECT_EQ(p, Vector2(1, -1));
    EXPECT_EQ(v2, Vector2(0, 0));
}

// A system that doesn't loop plays for its duration plus one lifetime, 1.0 + 0.5 = 1.5 s.
// Switching emission off at 0.2 s leaves only the lifetime to run, so that system ends at about
// 0.7 s.
TEST(RenderParticles, NonLoopingStopsAfterLifetimeAndEmissionOffPlaysOnForTheLifetime) {
    TestHost host;
    host.SetFrameDelta(0.01);
    auto make = [](const char* name) {
        auto* p = SceneObject::Create(name)->AddComponent<ParticleSystem>();
        p->main.duration = 1.0f;
        p->main.loop = false;
        p->main.startLifetime = 0.5f;
        p->main.startSize3D = true;
        p->main.startSizeY = 2.0f;
        p->velocityOverLifetime.enabled = true;
        p->velocityOverLifetime.z = 3.0f;
        return p;
    };
    auto* full = make("full");
    auto* cut = make("cut");
    host.Step(); // starts both
    // The first Step already used one 0.01 s frame, so this brings the clock to 0.2 s.
    host.StepFor(0.2 - 0.01);
    cut->emission.enabled = false;
    EXPECT_FALSE(cut->isEmitting());
    // Reaches about 0.69 s, just short of the cut system's end; the next 0.03 s takes it past.
    host.StepFor(0.49);
    EXPECT_TRUE(cut->isPlaying());
    host.StepFor(0.03);
    EXPECT_FALSE(cut->isPlaying()); // about 0.7 s
    EXPECT_TRUE(full->isPlaying());
    host.StepFor(0.75);
    EXPECT_TRUE(full->isPlaying()); // about 1.47 s
    host.StepFor(0.04);
    EXPECT_FALSE(full->isPlaying());

    full->Play();
    // StopEmitting leaves live particles alone, while a plain Stop also clears them. The second
    // call must clear even though emission has already stopped.
    full->Stop(true, ParticleSystemStopBehavior::StopEmitting);
    EXPECT_EQ(full->clearCount(), 0);
    full->Stop();
    EXPECT_EQ(full->clearCount(), 1);
}

} // namespace

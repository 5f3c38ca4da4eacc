/*
 * Carries a camera image through its effects and builds the templates those effects come from. A
 * camera proxy passes source and destination to its bound instance, which chains the enabled
 * effects through temporaries and copies the result out; where no instance or effect applies, the
 * image is copied unchanged so the destination is still written. RegisterRenderTemplates has to
 * run before InstantiateKept can find the templates by path, and StartManual needs the proxy's
 * instance object to be set first.
 */
#include "game/render/PostFxScripts.h"

#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/render/Graphics.h"
#include "platform/engine/render/ShaderVariants.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

// Temporaries of one camera image, released however the callback ends.
class Temporaries {
public:
    // Only the size is taken from the source; the temporaries are made with depth 0 and ARGB32
    // whatever the source's format.
    explicit Temporaries(const eng::RenderTexture& like) : w_(like.width()), h_(like.height()) {}
    Temporaries(const Temporaries&) = delete;
    Temporaries& operator=(const Temporaries&) = delete;
    // Runs on early return and on an exception from an effect as well, which is why the release
    // sits in a destructor.
    ~Temporaries() {
        for (const auto& t : taken_)
            eng::RenderTexture::ReleaseTemporary(t);
    }
    std::shared_ptr<eng::RenderTexture> Take() {
        auto t = eng::RenderTexture::GetTemporary(w_, h_, 0, eng::RenderTextureFormat::ARGB32);
        // The old contents are of no use, since the texture is about to be written as an effect's
        // destination.
        t->DiscardContents();
        taken_.push_back(t);
        return t;
    }

private:
    int w_;
    int h_;
    std::vector<std::shared_ptr<eng::RenderTexture>> taken_;
};

// Gives an empty reference when the component has no object or the object lacks a T; callers test
// for that before running the effect.
template <class T> eng::Weak<T> Find(const eng::Component& self) {
    eng::SceneObject* so = self.sceneObject();
    return eng::Weak<T>(so != nullptr ? so->GetComponent<T>() : nullptr);
}

} // namespace

void PostFxInstance::FindEffects() {
    Bloom = Find<eng::Bloom>(*this);
    ColorCorrection = Find<eng::ColorCorrectionCurves>(*this);
    Vignette = Find<eng::VignetteAndChromaticAberration>(*this);
    Blur = Find<eng::BlurOptimized>(*this);
}

void PostFxInstance::OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                                   const std::shared_ptr<eng::RenderTexture>& destination) {
    // Without a source there is no size for the temporaries, so this case leaves before they are
    // set up.
    if (!source) {
        eng::Graphics::Blit(source, destination);
        return;
    }
    Temporaries temps(*source);
    std::shared_ptr<eng::RenderTexture> current = source;
    // Each effect that runs reads the previous result and writes a new temporary. With bloom and
    // blur on, bloom goes from source to the first temporary, blur from the first to the second,
    // and the second is copied to destination. A skipped effect takes no temporary and leaves
    // current as it was.
    auto run = [&](bool on, eng::ImageEffectBase* effect) {
        if (!on || effect == nullptr) return;
        auto next = temps.Take();
        effect->OnRenderImage(current, next);
        current = next;
    };
    run(EnableBloom, Bloom.Get());
    run(EnableColorCorrection, ColorCorrection.Get());
    run(EnableBlur, Blur.Get());
    run(EnableVignette, Vignette.Get());
    eng::Graphics::Blit(current, destination);
}

void UIPostFxInstance::FindEffects() {
    blur = Find<eng::BlurOptimized>(*this);
}

void UIPostFxInstance::OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                                     const std::shared_ptr<eng::RenderTexture>& destination) {
    eng::BlurOptimized* b = blur.Get();
    // Decided before any temporary is taken, so an image without blur costs only the copy.
    if (!EnableBlur || b == nullptr || !source) {
        eng::Graphics::Blit(source, destination);
        return;
    }
    Temporaries temps(*source);
    auto t = temps.Take();
    b->OnRenderImage(source, t);
    eng::Graphics::Blit(t, destination);
}

namespace {
// The instance component on the instance object, when there is one.
template <class I> eng::Weak<I> Bind(const eng::Weak<eng::SceneObject>& go) {
    eng::SceneObject* o = go.Get();
    return eng::Weak<I>(o != nullptr ? o->GetComponent<I>() : nullptr);
}
// The bound instance runs its effects; without one the image passes unchanged.
template <class I>
void HandOn(const eng::Weak<I>& instance, const std::shared_ptr<eng::RenderTexture>& source,
            const std::shared_ptr<eng::RenderTexture>& destination) {
    if (I* i = instance.Get()) {
        i->OnRenderImage(source, destination);
        return;
    }
    eng::Graphics::Blit(source, destination);
}
} // namespace

void PostFxCameraProxy::StartManual() {
    // Runs directly when a manager attaches the proxy and again through Start; the second run
    // looks up the same object. Without an instance object, Instance keeps its value.
    if (PostFxInstanceGo.Get() != nullptr) Instance = Bind<skarn::PostFxInstance>(PostFxInstanceGo);
}

void PostFxCameraProxy::OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                                      const std::shared_ptr<eng::RenderTexture>& destination) {
    HandOn(Instance, source, destination);
}

void UIPostFxCameraProxy::StartManual() {
    if (UIPostFxInstanceGo.Get() != nullptr) Instance = Bind<skarn::UIPostFxInstance>(UIPostFxInstanceGo);
}

void UIPostFxCameraProxy::OnRenderImage(const std::shared_ptr<eng::RenderTexture>& source,
                                        const std::shared_ptr<eng::RenderTexture>& destination) {
    HandOn(Instance, source, destination);
}

eng::SceneObject* InstantiateKept(std::string_view templatePath) {
    // The cast also yields null for an asset that is not a scene object, so callers get null for a
    // wrong kind of template as for an unknown one.
    auto* tpl = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(templatePath));
    if (tpl == nullptr) return nullptr;
    eng::SceneObject* go = eng::Instantiate(tpl);
    if (go != nullptr) go->KeepAcrossSceneLoads();
    return go;
}

eng::Camera* GameEngineCamera() {
    orn::App* app = orn::App::Instance();
    return app != nullptr ? app->GetGameMgr()->SceneMgr().Camera().EngineCamera() : nullptr;
}

void RegisterRenderTemplates() {
    auto cat = eng::TemplateCatalog::Builtin();
    // This one entry stands for the whole set: if it is present, nothing below is added again.
    if (cat->Has("rendermgr/PostFxMgrProxy")) return;
    cat->Add("rendermgr/PostFxInstance", [](eng::SceneObject& root) {
        root.AddComponent<eng::Bloom>();
        root.AddComponent<eng::ColorCorrectionCurves>();
        root.AddComponent<eng::BlurOptimized>();
        root.AddComponent<eng::VignetteAndChromaticAberration>();
        // The effects are added before this call because FindEffects looks them up on the same
        // object and would leave the references empty otherwise.
        root.AddComponent<skarn::PostFxInstance>()->FindEffects();
    });
    cat->Add("rendermgr/UIPostFxInstance", [](eng::SceneObject& root) {
        root.AddComponent<eng::BlurOptimized>();
        auto* i = root.AddComponent<skarn::UIPostFxInstance>();
        // The flag is set for good in the template, since the UI blur is switched by enabling or
        // disabling the camera proxy and not through this flag.
        i->EnableBlur = true;
        i->FindEffects();
    });
    cat->Add("rendermgr/PostFxMgrProxy", [](eng::SceneObject& root) {
        // Refers to the instance template by path, so this string must match the name it was added
        // under above.
        root.AddComponent<PostFxMgrProxy>()->PostFxInstance =
            eng::Weak<eng::SceneObject>(eng::TemplateCatalog::Builtin()->Get("rendermgr/PostFxInstance"));
    });
    cat->Add("rendermgr/UIPostFxMgrProxy", [](eng::SceneObject& root) {
        root.AddComponent<UIPostFxMgrProxy>()->UIPostFxInstance =
            eng::Weak<eng::SceneObject>(eng::TemplateCatalog::Builtin()->Get("rendermgr/UIPostFxInstance"));
    });
    eng::ShaderVariantSource::Builtin()->Add("rendermgr/GlobalShaderVariants", 24);
}

} // namespace skarn

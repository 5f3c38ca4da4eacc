/*
 * Binds one clip name and its settings to an audio source and drives that source. The constructors
 * either add a source to the caller's object or build an own object with one; from then on
 * playing, muting and volume all go through Source, which is null once the engine part is gone.
 * PlayClip copies the stored settings to the source and starts it. Release undoes what the
 * constructor made and clears the name, so an owner that files entities by name must take the
 * entity off its list first.
 */
#include "framework/core/sound/SoundEntity.h"

#include <algorithm>
#include <cmath>

#include "framework/core/log/Logger.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

SoundEntity::SoundEntity(const eng::Weak<eng::SceneObject>& go, std::string name, float volume, bool loop,
                         float spatialBlend, float minDis, float maxDis, Curve curve)
    : name_(std::move(name)), volume_(volume), loop_(loop), spatialBlend_(spatialBlend), minDis_(minDis),
      maxDis_(maxDis), curve_(std::move(curve)), cachedGo_(go) {
    // Raw separates no object from an object that is gone. In the second case the entity stays
    // bound to the caller's object and has no source, so later calls on it do nothing audible.
    if (go.Raw() == nullptr) {
        MakeOwnObject();
    } else {
        onCallerObject_ = true;
        if (eng::SceneObject* o = go.Get()) source_ = o->AddComponent<eng::AudioSource>();
    }
}

// Wraps the plain pointer and delegates, so a null pointer leads to an own object as well.
SoundEntity::SoundEntity(eng::SceneObject* go, std::string name, float volume, bool loop, float spatialBlend,
                         float minDis, float maxDis, Curve curve)
    : SoundEntity(eng::Weak<eng::SceneObject>(go), std::move(name), volume, loop, spatialBlend, minDis,
                  maxDis, std::move(curve)) {}

SoundEntity::SoundEntity(eng::Vector3 pos, std::string name, float volume, bool loop, float spatialBlend,
                         float minDis, float maxDis, Curve curve)
    : name_(std::move(name)), volume_(volume), loop_(loop), spatialBlend_(spatialBlend), minDis_(minDis),
      maxDis_(maxDis), curve_(std::move(curve)) {
    MakeOwnObject();
    if (eng::SceneObject* o = go_.Get()) o->transform()->SetPosition(pos);
}

SoundEntity::SoundEntity(std::string name, float volume, bool loop, float spatialBlend, float minDis,
                         float maxDis)
    : name_(std::move(name)), volume_(volume), loop_(loop), spatialBlend_(spatialBlend), minDis_(minDis),
      maxDis_(maxDis) {
    MakeOwnObject();
    // These values are set here because PlayClip sets the distances only for a blend of at least
    // 0.5.
    if (eng::AudioSource* s = source_.Get()) {
        s->SetSpatialBlend(spatialBlend_);
        s->SetMinDistance(minDis_);
        s->SetMaxDistance(maxDis_);
    }
}

SoundEntity::~SoundEntity() = default;

void SoundEntity::MakeOwnObject() {
    eng::SceneObject* o = eng::SceneObject::Create("snd_ent_" + name_);
    go_ = o;
    source_ = o->AddComponent<eng::AudioSource>();
}

bool SoundEntity::IsPlaying() const {
    eng::AudioSource* s = Source();
    return s != nullptr && s->isPlaying();
}

bool SoundEntity::Mute() const {
    eng::AudioSource* s = Source();
    return s != nullptr && s->mute();
}

void SoundEntity::SetMute(bool mute) {
    if (eng::AudioSource* s = Source()) s->SetMute(mute);
}

void SoundEntity::SetGlobalVolume(float v) {
    // NaN is stored as 0; the range is not limited here, the player passes in a clamped value.
    globalVolume_ = std::isnan(v) ? 0.0f : v;
    ApplyVolume();
}

void SoundEntity::ApplyVolume() {
    // With a global volume of 0.5 and an own volume of 0.8 the source gets 0.4.
    if (eng::AudioSource* s = Source()) s->SetVolume(globalVolume_ * volume_);
}

void SoundEntity::SetGoContainer(eng::SceneObject* container) {
    // go_ is empty for a sound on the caller's object, which is why that object keeps its parent.
    eng::SceneObject* o = go_.Get();
    if (o == nullptr || container == nullptr) return;
    o->transform()->SetParent(container->transform(), true);
}

void SoundEntity::PlayClip(eng::AudioClip* clip) {
    if (clip == nullptr) {
        Logger::LogWarning("clip is null: {0}", name_);
        return;
    }
    if (!clip->IsLoaded()) {
        Logger::LogWarning("clip is not ready to play: {0}", name_);
        return;
    }
    eng::AudioSource* s = Source();
    // The object may already be marked for destruction while its source still answers, so both are
    // tested before the source is touched.
    if (s == nullptr || s->sceneObject() == nullptr || s->sceneObject()->IsDestroyPending()) {
        Logger::LogWarning("audio go is already destroyed.");
        return;
    }
    // On an inactive object nothing is started and nothing is logged.
    if (!s->sceneObject()->activeInHierarchy()) return;
    s->SetLoop(loop_);
    s->SetVolume(globalVolume_ * volume_);
    s->SetClip(clip);
    s->SetSpatialBlend(spatialBlend_);
    // Only mostly spatial sounds get the custom roll-off: 0.5 and 1 do, 0.4 leaves the source's
    // roll-off settings as they are. Without a curve the mode is still Custom, but none is handed
    // over.
    if (spatialBlend_ >= 0.5f) {
        s->SetRolloffMode(eng::AudioRolloffMode::Custom);
        s->SetMinDistance(minDis_);
        s->SetMaxDistance(maxDis_);
        if (curve_) s->SetCustomRolloffCurve(curve_.get());
        s->SetDopplerLevel(0.0f);
    }
    s->Play();
}

void SoundEntity::Release() {
    if (eng::AudioSource* s = Source()) {
        s->Stop();
        s->SetClip(nullptr);
    }
    // On the caller's object only the added source is destroyed, as the object is not the
    // entity's. An own object is destroyed whole and takes its source with it.
    if (onCallerObject_) {
        if (eng::AudioSource* cs = source_.Get()) eng::Destroy(cs);
    } else if (eng::SceneObject* o = go_.Get()) {
        eng::Destroy(o);
    }
    source_.Reset();
    // cachedGo_ is left alone, so cachedGoRaw still identifies the caller's object after the
    // release.
    go_.Reset();
    name_.clear();
    released_ = true;
}

} // namespace orn

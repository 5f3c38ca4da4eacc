/*
 * Turns a play request into a sound entity after a wait, and stops listed sounds by clip name and
 * object. Play hands the coroutine made by DoPlay to CoroutineMgr; after the wait it builds a
 * SoundEntity and passes it to the inherited Play, which does the listing and starting. The
 * roll-off curve sits in a host extension filled by the constructor, so SharedRollOffCurve has
 * nothing to return before a player was constructed on that host.
 */
#include "framework/core/sound/MultiSoundPlayer.h"

#include <cmath>

#include "framework/core/assets/BuiltinText.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/SoundEntity.h"
#include "framework/core/sound/SoundRollOffCurves.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

constexpr float MULTI_MIN_DIS = 0.0f;
constexpr float MULTI_MAX_DIS = 25.0f;

struct RollOffState : eng::HostExtensionBase {
    bool loaded = false;
    std::shared_ptr<const eng::AnimationCurve> curve;
};

void EnsureRollOff() {
    auto& st = eng::Host::Current().Extension<RollOffState>();
    if (st.loaded) return;
    // Set before the load is tried, so a missing or unparsable resource is reported once and not
    // tried again by later players on this host.
    st.loaded = true;
    TextAsset* asset = BuiltinText::Load(SoundRollOffCurves::PATH);
    if (asset == nullptr) {
        Logger::LogWarning("no snd rolloff config");
        return;
    }
    std::unique_ptr<SoundRollOffCurves> conf = SoundRollOffCurves::Parse(asset->text);
    BuiltinText::Unload(SoundRollOffCurves::PATH);
    if (!conf) {
        Logger::LogWarning("bad snd rolloff config");
        return;
    }
    // The parsed configuration dies with this function; the shared copy lets an entity hold the
    // curve for as long as it needs it.
    st.curve = std::make_shared<const eng::AnimationCurve>(conf->curve);
}

// Reaches the player only through its weak handles once the wait is over.
eng::Routine DoPlayRoutine(eng::Weak<MultiSoundPlayer> player, eng::Weak<eng::SceneObject> box,
                           MultiPlaySoundData request) {
    // NaN and negative delays become 0: -2 waits like 0, while 1.5 stays 1.5.
    const float d = std::isnan(request.delay) || request.delay < 0.0f ? 0.0f : request.delay;
    co_await eng::WaitSeconds(d);
    MultiSoundPlayer* p = player.Get();
    // The player must also still use the container it had when the request was made.
    if (p == nullptr || box.Get() == nullptr || p->container() != box.Get()) co_return;
    auto curve = MultiSoundPlayer::SharedRollOffCurve();
    std::shared_ptr<SoundEntity> s;
    // Raw tells whether an object was given, even one destroyed during the wait. Such a request
    // still takes this branch and gets an entity without a source; it does not fall back to pos.
    if (request.cachedGo.Raw() != nullptr) {
        s = std::make_shared<SoundEntity>(request.cachedGo, request.name, request.volume, request.loop, 1.0f,
                                          MULTI_MIN_DIS, MULTI_MAX_DIS, curve);
    } else {
        s = std::make_shared<SoundEntity>(request.pos, request.name, request.volume, request.loop, 1.0f,
                                          MULTI_MIN_DIS, MULTI_MAX_DIS, curve);
        s->SetGoContainer(p->container());
    }
    p->Play(s);
}

} // namespace

MultiSoundPlayer::MultiSoundPlayer() : SoundPlayer("multi_splayer_container") {
    EnsureRollOff();
}

std::shared_ptr<const eng::AnimationCurve> MultiSoundPlayer::SharedRollOffCurve() {
    auto* st = eng::Host::Current().FindExtension<RollOffState>();
    return st != nullptr ? st->curve : nullptr;
}

eng::Routine MultiSoundPlayer::DoPlay(MultiPlaySoundData request) {
    return DoPlayRoutine(eng::Weak<MultiSoundPlayer>(this), eng::Weak<eng::SceneObject>(container()),
                         std::move(request));
}

eng::RoutineHandle MultiSoundPlayer::Play(const MultiPlaySoundData& request) {
    return CoroutineMgr::RunCo(DoPlay(request));
}

MultiSoundPlayer::EntityList MultiSoundPlayer::GetSoundEntity(const std::string& name,
                                                              const eng::SceneObject* go) const {
    EntityList out;
    const EntityList* list = GetPlayingSoundEntities(name);
    if (list == nullptr) return out;
    for (const auto& s : *list)
        if (go == nullptr || s->cachedGoRaw() == go) out.push_back(s);
    return out;
}

void MultiSoundPlayer::Stop(const MultiStopSoundData& request) {
    // By identity, so sounds bound to an object destroyed meanwhile are found too.
    const EntityList copy = GetSoundEntity(request.name, request.cachedGo.Raw());
    // Stopping erases from the player's live list, so the loop runs over the copy.
    for (const auto& s : copy)
        SoundPlayer::Stop(s);
}

} // namespace orn

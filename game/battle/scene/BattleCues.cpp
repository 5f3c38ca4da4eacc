/*
 * Turns short calls from battle objects into requests for the battle sound player and events on
 * the game bus. The play functions all end in one private Play, which fills the request from the
 * cue; stopping builds its own request from a name and an object. Player and bus are looked up on
 * each call, so nothing is cached between battles.
 */
#include "game/battle/scene/BattleCues.h"

#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn::battle_cues {

namespace {
void Play(const orn::AFXControlParam& cue, eng::SceneObject* go, eng::Vector3 pos, bool loop) {
    if (cue.name.empty()) return;
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (player == nullptr) return;
    orn::MultiPlaySoundData req;
    // Held weakly, so a queued request does not keep the object alive. PlayAt passes null here and
    // relies on the position; PlayOn passes the object and a zero position.
    req.cachedGo = eng::Weak<eng::SceneObject>(go);
    req.pos = pos;
    req.name = cue.name;
    req.loop = loop;
    req.volume = cue.volume;
    req.delay = cue.delay;
    player->Play(req);
}
} // namespace

void PlayAt(const orn::AFXControlParam& cue, eng::Vector3 pos) { Play(cue, nullptr, pos, false); }

void PlayOn(const orn::AFXControlParam& cue, eng::SceneObject* go, bool loop) { Play(cue, go, {}, loop); }

void StopOn(std::string_view name, eng::SceneObject* go) {
    if (name.empty()) return;
    orn::MultiSoundPlayer* player = orn::SoundPlayerHelper::GetBattleSoundPlayer();
    if (player == nullptr) return;
    orn::MultiStopSoundData req;
    req.cachedGo = eng::Weak<eng::SceneObject>(go);
    req.name = std::string(name);
    player->Stop(req);
}

// A configured cue with an empty name ends silently in Play.
void PlayKeyAt(std::string_view key, eng::Vector3 pos) {
    PlayAt(orn::GlobalConfigAFXHelper::GetGlobalAFXControlParam(key), pos);
}

void Emit(const orn::Event& e) {
    orn::App* app = orn::App::Instance();
    if (orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr) gm->EventMgr().EmitEvent(e);
}

void EmitGeneral(std::string_view name) { Emit(orn::GeneralEvent(std::string(name))); }

} // namespace skarn::battle_cues

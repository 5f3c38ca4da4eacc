/*
 * Connects interface events to sound cues. Starting creates the player, parses the cues, registers
 * their clips and then subscribes the handlers; destroying takes the subscriptions back. Each
 * handler ends in PlaySound, which looks up the player and the cue afresh at each call, so no
 * pointer to the player is kept here.
 */
#include "framework/core/sound/GlobalSoundService.h"

#include <any>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/events/IGUILayer.h"

namespace orn {

namespace {

GameMgr* Game() {
    App* app = App::Instance();
    return app != nullptr ? app->GetGameMgr() : nullptr;
}

// Null while there is no application or game manager.
EventMgr* FrameBus() {
    GameMgr* g = Game();
    return g != nullptr ? &g->GUIMgr().GUIFrameMgr().EventMgr() : nullptr;
}

} // namespace

// Hands over the function rather than a bus pointer, as the bus depends on an application that may
// not exist yet.
GlobalSoundService::GlobalSoundService() : handlers_(&FrameBus) {
    id = ID_NAME;
}
GlobalSoundService::~GlobalSoundService() = default;

SingleSoundPlayer* GlobalSoundService::Player() {
    GameMgr* g = Game();
    return g != nullptr ? dynamic_cast<SingleSoundPlayer*>(g->SoundMgr().GetSoundPlayer(PLAYER_KEY))
                        : nullptr;
}

void GlobalSoundService::PlaySound(std::string_view key, PlayMode mode) {
    SingleSoundPlayer* p = Player();
    if (p == nullptr) return;
    const AFXControlParam param = GlobalConfigAFXHelper::GetGlobalAFXControlParam(key);
    p->Play(param.name, param.volume, param.loop, param.delay, mode);
}

void GlobalSoundService::OnStart() {
    GameMgr* g = Game();
    if (g == nullptr) return;
    // The player must be added before Player() can find it, and Init must fill the cue table
    // before the loop below reads it.
    g->SoundMgr().AddSoundPlayer(PLAYER_KEY, std::make_unique<SingleSoundPlayer>());
    GlobalConfigAFXHelper::Init();
    if (SingleSoundPlayer* p = Player()) {
        for (const auto& [key, param] : GlobalConfigAFXHelper::AFXControlParams()) {
            // The table is keyed by cue, so two keys naming the same clip register it twice. The
            // callback captures nothing and so does not depend on this service's lifetime.
            p->Register(param.name, [](const std::string& clip, std::int32_t err) {
                if (err != 0) Logger::LogError("register global sound failed:{0},{1}", clip, err);
            });
        }
    }
    handlers_.Register({{BUTTON_CLICK_EVENT, {this, &GlobalSoundService::OnButtonClick}},
                        {BLOCKER_CLICK_EVENT, {this, &GlobalSoundService::OnBlockerClick}}});
    // The method is given by name as text, so renaming it means changing this string and the list
    // in the class's ORN_ANIM_EVENT_METHODS.
    tankLand_ = std::make_shared<AnimationEventListener>(this, "OnTankBirthLand");
    AnimationEventDispatcher::Instance().Register(AnimationEvents::TANK_BIRTH_LAND, tankLand_);
}

void GlobalSoundService::OnDestroy() {
    // Null when OnStart returned early for lack of a game manager, or after an earlier OnDestroy.
    // The reset comes last because unregistering needs the same listener pointer.
    if (tankLand_) {
        AnimationEventDispatcher::Instance().UnRegister(AnimationEvents::TANK_BIRTH_LAND, tankLand_);
        tankLand_.reset();
    }
    handlers_.Unregister();
}

void GlobalSoundService::OnButtonClick(const Event&) {
    PlaySound(MENU_CLICK, PlayMode::PlayAdditively);
}

void GlobalSoundService::OnBlockerClick(const Event& e) {
    const auto* ge = dynamic_cast<const GeneralEvent*>(&e);
    if (ge == nullptr) return;
    // The pointer form of any_cast returns null on a type mismatch instead of throwing. The match
    // is exact: a body holding a non-const IGUILayer* is ignored. The next line tests both the
    // cast and the stored pointer.
    const auto* layer = std::any_cast<const IGUILayer*>(&ge->body);
    if (layer == nullptr || *layer == nullptr) return;
    const std::string& name = (*layer)->Name();
    if (name == "ui_popup" || name == "ui_dialog") PlaySound(MENU_CLICK, PlayMode::PlayAdditively);
}

void GlobalSoundService::OnTankBirthLand(std::any animated) {
    (void)animated;
    GameMgr* g = Game();
    // A landing reported in another state stays silent.
    if (g != nullptr && g->GetActiveState().ID() == HOME_STATE_ID)
        PlaySound(TANK_DROP, PlayMode::PlayAdditively);
}

} // namespace orn

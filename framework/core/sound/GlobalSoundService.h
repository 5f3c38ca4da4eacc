#pragma once
// The game's interface sounds: owns the global single player ("GlobalSoundPlayer" in the sound manager),
// registers every configured clip when it starts, and plays the cues of button clicks, of clicks on the
// blocker behind popups and dialogs, and of the tank landing on the home screen.
// - Main thread only; a service of the running application's game manager.
// - A cue key without configuration plays nothing (its registration logs "register no name snd").
#include <any>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/events/HandlerSet.h"
#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/app/Modules.h"
#include "framework/core/sound/SingleSoundPlayer.h"

namespace orn {

class Event;
class EventMgr;

class GlobalSoundService : public Service {
    ORN_ANIM_EVENT_METHODS(GlobalSoundService, Service, (OnTankBirthLand))

public:
    static constexpr const char* ID_NAME = "GlobalSoundService";
    static constexpr const char* PLAYER_KEY = "GlobalSoundPlayer";
    static constexpr const char* BUTTON_CLICK_EVENT = "OrnButtonClickEvent";
    static constexpr const char* BLOCKER_CLICK_EVENT = "GUIGeneralEvent.GUI_LAYER_CLICKED_BLOCKER";
    static constexpr const char* MENU_CLICK = "afx_ui_menu_click";
    static constexpr const char* TANK_DROP = "afx_battle_tank_drop";
    static constexpr const char* HOME_STATE_ID = "HomeState";

    GlobalSoundService();
    ~GlobalSoundService() override;

    std::string ID() const override { return ID_NAME; }
    void OnStart() override;
    void OnDestroy() override;

    // The sound manager's "GlobalSoundPlayer" when it is a single player, else null.
    static SingleSoundPlayer* Player();
    static void PlaySound(std::string_view key, PlayMode mode);

    // The hook passes the landing car's object; the sound does not need it.
    void OnTankBirthLand(std::any animated);

private:
    void OnButtonClick(const Event& e);
    void OnBlockerClick(const Event& e);

    HandlerSet handlers_; // on the frame manager's bus
    std::shared_ptr<AnimationEventListener> tankLand_;
};

} // namespace orn

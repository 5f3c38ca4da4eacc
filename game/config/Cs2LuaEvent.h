#pragma once
// The names of the events the client sends to scripts (the script host's EmitEvent).
namespace skarn {

struct Cs2LuaEvent {
    static constexpr const char* SYS_PUSHERROR = "sys_pusherror";
    static constexpr const char* SYS_CHATERROR = "sys_chaterror";
    static constexpr const char* SYS_APPERROR = "sys_apperror";
    static constexpr const char* SYS_GAMELAUNCH = "sys_gamelaunch";
    static constexpr const char* GAME_BATTLE_START = "battle_start";
    static constexpr const char* GAME_BATTLE_QUIT = "battle_quit";
    static constexpr const char* GUIFRAME_UPDATE = "guiframe_update";
    static constexpr const char* GUIFRAME_ONGUI = "guiframe_ongui";
    static constexpr const char* GUIFRAME_ONROOTLOADED = "guiframe_onrootloaded";
    static constexpr const char* GUIFRAME_INITIALIZE = "guiframe_initialize";
    static constexpr const char* GUIFRAME_TRANSITION_IN_BEGIN = "guiframe_transition_in_begin";
    static constexpr const char* GUIFRAME_TRANSITION_IN_END = "guiframe_transition_in_end";
    static constexpr const char* GUIFRAME_READY = "guiframe_ready";
    static constexpr const char* GUIFRAME_TRANSITION_OUT_BEGIN = "guiframe_transition_out_begin";
    static constexpr const char* GUIFRAME_TRANSITION_OUT_END = "guiframe_transition_out_end";
    static constexpr const char* GUIFRAME_CLOSE_COMPLETE = "guiframe_close_complete";
};

} // namespace skarn

/*
 * Holds the event strings as compile-time constants and lists them again in ALL, paired with their
 * identifiers, so that code can walk the whole set. The table takes its values from the constants,
 * so a changed string follows by itself, while a new constant needs its own row.
 */
#pragma once
// The names of the events the client sends to scripts (through LuaMgr::EmitEvent). Kept here until the
// start-up configuration's Cs2LuaEvent lands; the values are the scripts' interface.
namespace skarn::luaevt {

inline constexpr const char* SYS_PUSHERROR = "sys_pusherror";
inline constexpr const char* SYS_CHATERROR = "sys_chaterror";
inline constexpr const char* SYS_APPERROR = "sys_apperror";
inline constexpr const char* SYS_GAMELAUNCH = "sys_gamelaunch";
// The two battle values lack the "game_" of their identifiers, while the other values are their
// identifiers in lower case. A name can therefore not be derived from its constant by
// lower-casing.
inline constexpr const char* GAME_BATTLE_START = "battle_start";
inline constexpr const char* GAME_BATTLE_QUIT = "battle_quit";
inline constexpr const char* GUIFRAME_UPDATE = "guiframe_update";
inline constexpr const char* GUIFRAME_ONGUI = "guiframe_ongui";
inline constexpr const char* GUIFRAME_ONROOTLOADED = "guiframe_onrootloaded";
inline constexpr const char* GUIFRAME_INITIALIZE = "guiframe_initialize";
inline constexpr const char* GUIFRAME_TRANSITION_IN_BEGIN = "guiframe_transition_in_begin";
inline constexpr const char* GUIFRAME_TRANSITION_IN_END = "guiframe_transition_in_end";
inline constexpr const char* GUIFRAME_READY = "guiframe_ready";
inline constexpr const char* GUIFRAME_TRANSITION_OUT_BEGIN = "guiframe_transition_out_begin";
inline constexpr const char* GUIFRAME_TRANSITION_OUT_END = "guiframe_transition_out_end";
inline constexpr const char* GUIFRAME_CLOSE_COMPLETE = "guiframe_close_complete";

// Both pointers refer to string literals, so nothing has to be freed.
struct Named {
    const char* constant;
    const char* name;
};
// Rows follow the order of the constants: ALL[4] is "GAME_BATTLE_START" with "battle_start". The
// length comes from the initializer.
inline constexpr Named ALL[] = {
    {"SYS_PUSHERROR", SYS_PUSHERROR},
    {"SYS_CHATERROR", SYS_CHATERROR},
    {"SYS_APPERROR", SYS_APPERROR},
    {"SYS_GAMELAUNCH", SYS_GAMELAUNCH},
    {"GAME_BATTLE_START", GAME_BATTLE_START},
    {"GAME_BATTLE_QUIT", GAME_BATTLE_QUIT},
    {"GUIFRAME_UPDATE", GUIFRAME_UPDATE},
    {"GUIFRAME_ONGUI", GUIFRAME_ONGUI},
    {"GUIFRAME_ONROOTLOADED", GUIFRAME_ONROOTLOADED},
    {"GUIFRAME_INITIALIZE", GUIFRAME_INITIALIZE},
    {"GUIFRAME_TRANSITION_IN_BEGIN", GUIFRAME_TRANSITION_IN_BEGIN},
    {"GUIFRAME_TRANSITION_IN_END", GUIFRAME_TRANSITION_IN_END},
    {"GUIFRAME_READY", GUIFRAME_READY},
    {"GUIFRAME_TRANSITION_OUT_BEGIN", GUIFRAME_TRANSITION_OUT_BEGIN},
    {"GUIFRAME_TRANSITION_OUT_END", GUIFRAME_TRANSITION_OUT_END},
    {"GUIFRAME_CLOSE_COMPLETE", GUIFRAME_CLOSE_COMPLETE},
};

} // namespace skarn::luaevt

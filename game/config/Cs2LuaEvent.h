/*
 * Expands one macro list twice inside a struct, so the string constants and the table of pairs
 * cannot drift apart. A row added to the list becomes both a constant and a table entry with no
 * other edit here. Everything is a compile-time constant, so there is no state and no start-up
 * order to respect.
 */
#pragma once
// The names of the events the client sends to scripts (the script host's EmitEvent), one constant per event;
// ALL pairs each constant's name with its value, as scripts see them in Orn.Game.Cs2LuaEvent.
#include <array>

namespace skarn {

// X(name, value)
#define SKARN_CS2LUA_EVENTS(X)                                                                               \
    X(SYS_PUSHERROR, "sys_pusherror")                                                                        \
    X(SYS_CHATERROR, "sys_chaterror")                                                                        \
    X(SYS_APPERROR, "sys_apperror")                                                                          \
    X(SYS_GAMELAUNCH, "sys_gamelaunch")                                                                      \
    X(GAME_BATTLE_START, "battle_start")                                                                     \
    X(GAME_BATTLE_QUIT, "battle_quit")                                                                       \
    X(GUIFRAME_UPDATE, "guiframe_update")                                                                    \
    X(GUIFRAME_ONGUI, "guiframe_ongui")                                                                      \
    X(GUIFRAME_ONROOTLOADED, "guiframe_onrootloaded")                                                        \
    X(GUIFRAME_INITIALIZE, "guiframe_initialize")                                                            \
    X(GUIFRAME_TRANSITION_IN_BEGIN, "guiframe_transition_in_begin")                                          \
    X(GUIFRAME_TRANSITION_IN_END, "guiframe_transition_in_end")                                              \
    X(GUIFRAME_READY, "guiframe_ready")                                                                      \
    X(GUIFRAME_TRANSITION_OUT_BEGIN, "guiframe_transition_out_begin")                                        \
    X(GUIFRAME_TRANSITION_OUT_END, "guiframe_transition_out_end")                                            \
    X(GUIFRAME_CLOSE_COMPLETE, "guiframe_close_complete")

struct Cs2LuaEvent {
// Turns a row into a class constant: the second battle row gives GAME_BATTLE_QUIT the text
// "battle_quit".
#define SKARN_C2L_CONST(name, value) static constexpr const char* name = value;
    SKARN_CS2LUA_EVENTS(SKARN_C2L_CONST)
#undef SKARN_C2L_CONST

    struct Entry {
        // Both pointers refer to string literals, so entries can be copied freely and nothing has
        // to be freed.
        const char* name;
        const char* value;
    };
// The # operator turns the identifier itself into text. The name cannot be had by upper-casing the
// value: "battle_quit" belongs to GAME_BATTLE_QUIT.
#define SKARN_C2L_ENTRY(name, value) Entry{#name, value},
    // The length is deduced from the rows, which keep the list's order; the comma ending the last
    // expansion is a legal trailing comma.
    static constexpr std::array ALL = {SKARN_CS2LUA_EVENTS(SKARN_C2L_ENTRY)};
#undef SKARN_C2L_ENTRY
};

} // namespace skarn

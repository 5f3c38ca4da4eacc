/*
 * Keeps the event names in one macro table and expands it twice: into a string constant per event,
 * and into the array ALL, which also records each row's bus. A new event therefore needs one new
 * row, and the constant and the array entry cannot get out of step. The per-row helper macros are
 * undefined right after use, while the table macro stays defined for code that includes this
 * header. Events that depend on a redeemer type get their full name at run time from
 * RedeemerDictChanged.
 */
#pragma once
// The names of the game's general events, one constant per event, and the bus each travels on.
// - Every value is "GameGeneralEvents." + the constant's name; REDEEMER_DICT_CHANGED_TYPE_FORMAT is a
//   composite format taking the redeemer type ({0}). Misspelt names are the names listeners use: keep them.
// - The bus column says where emitters raise the event and listeners register: the game manager's bus,
//   the frame manager's bus (Gui), or the emitting model's own bus (OwnModel). Nothing checks it at run
//   time.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orn {

// The table's third column uses these enumerator names without qualification, and the expansion
// into ALL puts GameEventBus:: in front of them. A misspelt bus in a row therefore fails to
// compile, and renaming an enumerator means changing every row that uses it.
enum class GameEventBus : std::uint8_t { Game = 0, Gui = 1, OwnModel = 2 };

// X(name, value, bus)
#define ORN_GAME_GENERAL_EVENTS(X)                                                                           \
    X(MATCH_LOGIN, "GameGeneralEvents.MATCH_LOGIN", Game)                                                    \
    X(MATCH_START, "GameGeneralEvents.MATCH_START", Game)                                                    \
    X(MATCH_LATE_START, "GameGeneralEvents.MATCH_LATE_START", Game)                                          \
    X(MATCH_OVER, "GameGeneralEvents.MATCH_OVER", Game)                                                      \
    X(MATCH_RESOLVED, "GameGeneralEvents.MATCH_RESOLVED", Game)                                              \
    X(MATCH_STAT_RT, "GameGeneralEvents.MATCH_STAT_RT", Game)                                                \
    X(MATCH_RT_AND_RD, "GameGeneralEvents.MATCH_RT_AND_RD", Game)                                            \
    X(MATCH_LOADING_PERCENT, "GameGeneralEvents.MATCH_LOADING_PERCENT", Game)                                \
    X(ENTER_TUTORIAL, "GameGeneralEvents.ENTER_TUTORIAL", Game)                                              \
    X(OPEN_BATTLE_GUI_FRAMES, "GameGeneralEvents.OPEN_BATTLE_GUI_FRAMES", Game)                              \
    X(ACTIVE_TANK_SMOKE, "GameGeneralEvents.ACTIVE_TANK_SMOKE", Game)                                        \
    X(FORCE_DEACTIVE_COUNT_DOWN, "GameGeneralEvents.FORCE_DEACTIVE_COUNT_DOWN", Game)                        \
    X(TURF_SCORE_CHANGE, "GameGeneralEvents.TURF_SCORE_CHANGE", Game)                                        \
    X(LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER, "GameGeneralEvents.LOCAL_PLAYER_CATCH_BALL_TWEEN_OVER", Game)      \
    X(SHOW_INPUT_MOVE_AND_SKILL, "GameGeneralEvents.SHOW_INPUT_MOVE_AND_SKILL", Game)                        \
    X(HIDE_INPUT_MOVE_AND_SKILL, "GameGeneralEvents.HIDE_INPUT_MOVE_AND_SKILL", Game)                        \
    X(BATTLE_KILLER_VIEW, "GameGeneralEvents.BATTLE_KILLER_VIEW", Game)                                      \
    X(BATTLE_NORMAL_VIEW, "GameGeneralEvents.BATTLE_NORMAL_VIEW", Game)                                      \
    X(SHOW_DARK_CORNER, "GameGeneralEvents.SHOW_DARK_CORNER", Game)                                          \
    X(HIDE_DARK_CORNER, "GameGeneralEvents.HIDE_DARK_CORNER", Game)                                          \
    X(SHOW_RED_CORNER, "GameGeneralEvents.SHOW_RED_CORNER", Game)                                            \
    X(HIDE_RED_CORNER, "GameGeneralEvents.HIDE_RED_CORNER", Game)                                            \
    X(BATTLE_ARROW_UI_FADE_OUT, "GameGeneralEvents.BATTLE_ARROW_UI_FADE_OUT", Game)                          \
    X(BATTLE_ARROW_UI_CLOSE, "GameGeneralEvents.BATTLE_ARROW_UI_CLOSE", Game)                                \
    X(BATTLE_BALL_ARROW_UI_FADE_OUT, "GameGeneralEvents.BATTLE_BALL_ARROW_UI_FADE_OUT", Game)                \
    X(BATTLE_BALL_ARROW_UI_CLOSE, "GameGeneralEvents.BATTLE_BALL_ARROW_UI_CLOSE", Game)                      \
    X(UPDATE_TANK_INSTRUCTOR_ACTIVE, "GameGeneralEvents.UPDATE_TANK_INSTRUCTOR_ACTIVE", Game)                \
    X(BATTLE_TUTORIAL_END, "GameGeneralEvents.BATTLE_TUTORIAL_END", Game)                                    \
    X(MATCH_ACTIVATED, "GameGeneralEvents.MATCH_ACTIVATED", Game)                                            \
    X(MATCH_GROUP_INFO_UPDATED, "GameGeneralEvents.MATCH_GROUP_INFO_UPDATED", Game)                          \
    X(ROOM_INFO_UPDATED, "GameGeneralEvents.ROOM_INFO_UPDATED", Game)                                        \
    X(ROOM_DESTROY, "GameGeneralEvents.ROOM_DESTROY", Game)                                                  \
    X(ROOM_KICKED, "GameGeneralEvents.ROOM_KICKED", Game)                                                    \
    X(MATCH_ROOM_KICKED, "GameGeneralEvents.MATCH_ROOM_KICKED", Game)                                        \
    X(MATCH_ROOM_FAILED, "GameGeneralEvents.MATCH_ROOM_FAILED", Game)                                        \
    X(ROOM_INVITE, "GameGeneralEvents.ROOM_INVITE", Game)                                                    \
    X(ROOM_CREATE_SUCCESS, "GameGeneralEvents.ROOM_CREATE_SUCCESS", Game)                                    \
    X(ROOM_ACCEPT_SUCCESS, "GameGeneralEvents.ROOM_ACCEPT_SUCCESS", Game)                                    \
    X(MATCH_GROUP_CREATE_SUCCESS, "GameGeneralEvents.MATCH_GROUP_CREATE_SUCCESS", Game)                      \
    X(CURRENT_RID_CHANGED, "GameGeneralEvents.CURRENT_RID_CHANGED", Game)                                    \
    X(MAP_SCHEDULE_DATA_CHANGED, "GameGeneralEvents.MAP_SCHEDULE_DATA_CHANGED", OwnModel)                    \
    X(GARAGE_MY_GARAGE_LIST_CHANGED, "GameGeneralEvents.GARAGE_MY_GARAGE_LIST_CHANGED", Game)                \
    X(GARAGE_CAR_ITEM_CLICKED, "GameGeneralEvents.GARAGE_CAR_ITEM_CLICKED", Game)                            \
    X(GARAGE_TANK_UPGRAGE_SUCCEEDED, "GameGeneralEvents.GARAGE_TANK_UPGRAGE_SUCCEEDED", Gui)                 \
    X(TOP_BAR_BACK_CLICK_EVENT, "GameGeneralEvents.TOP_BAR_BACK_CLICK_EVENT", Gui)                           \
    X(USER_LEVEL_UP, "GameGeneralEvents.USER_LEVEL_UP", Game)                                                \
    X(REDEEMER_DICT_CHANGED_TYPE_FORMAT, "GameGeneralEvents.REDEEMER_DICT_CHANGED_TYPE_FORMAT_{0}", Game)    \
    X(CHEST_DATA_CHANGED, "GameGeneralEvents.CHEST_DATA_CHANGED", Game)                                      \
    X(ECONOMY_PLAYER_LEVEL_CHANGED, "GameGeneralEvents.ECONOMY_PLAYER_LEVEL_CHANGED", OwnModel)              \
    X(ECONOMY_PLAYER_EXP_CHANGED, "GameGeneralEvents.ECONOMY_PLAYER_EXP_CHANGED", OwnModel)                  \
    X(ECONOMY_GOLD_CHANGED, "GameGeneralEvents.ECONOMY_GOLD_CHANGED", OwnModel)                              \
    X(ECONOMY_HARD_CURRENCY_CHANGED, "GameGeneralEvents.ECONOMY_HARD_CURRENCY_CHANGED", OwnModel)            \
    X(ECONOMY_RANK_BATTLE_POINT_CHANGED, "GameGeneralEvents.ECONOMY_RANK_BATTLE_POINT_CHANGED", OwnModel)    \
    X(USER_PROFILE_FLAG_CHANGED, "GameGeneralEvents.USER_PROFILE_FLAG_CHANGED", Game)                        \
    X(USER_PROFILE_NICKNAME_CHANGED, "GameGeneralEvents.USER_PROFILE_NICKNAME_CHANGED", Game)                \
    X(USER_PROFILE_PORTRAIT_CHANGED, "GameGeneralEvents.USER_PROFILE_PORTRAIT_CHANGED", OwnModel)            \
    X(USER_PROFILE_PLAYER_AVATAR_CHANGED, "GameGeneralEvents.USER_PROFILE_PLAYER_AVATAR_CHANGED", Game)      \
    X(USER_PROFILE_DISPLAY_AVATAR_CHANGED, "GameGeneralEvents.USER_PROFILE_DISPLAY_AVATAR_CHANGED", Game)    \
    X(FRIEND_SYSTEM_FRIEND_LIST_CHANGED, "GameGeneralEvents.FRIEND_SYSTEM_FRIEND_LIST_CHANGED", Game)        \
    X(FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED, "GameGeneralEvents.FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED",      \
      Game)                                                                                                  \
    X(FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED, "GameGeneralEvents.FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED",  \
      Game)                                                                                                  \
    X(FRIEND_SYSTEM_BLACK_LIST_CHANGED, "GameGeneralEvents.FRIEND_SYSTEM_BLACK_LIST_CHANGED", Game)          \
    X(LEADERBOARD_USER_CHAGED, "GameGeneralEvents.LEADERBOARD_USER_CHAGED", Game)                            \
    X(LEADERBOARD_ALLIANCE_CHAGED, "GameGeneralEvents.LEADERBOARD_ALLIANCE_CHAGED", Game)                    \
    X(ACHIEVEMENT_USER_CHAGED, "GameGeneralEvents.ACHIEVEMENT_USER_CHAGED", Game)                            \
    X(BATTLE_CAM_SHAKE, "GameGeneralEvents.BATTLE_CAM_SHAKE", Game)                                          \
    X(ACTOR_DESTROY_RECORD, "GameGeneralEvents.ACTOR_DESTROY_RECORD", Game)                                  \
    X(ACTOR_RESPAWN_RECORD, "GameGeneralEvents.ACTOR_RESPAWN_RECORD", Game)                                  \
    X(CURRENT_MID_CHANGED, "GameGeneralEvents.CURRENT_MID_CHANGED", Game)                                    \
    X(SEND_QUICK_MATCH_START, "GameGeneralEvents.SEND_QUICK_MATCH_START", Game)                              \
    X(SEND_QUICK_MATCH_START_SUCC, "GameGeneralEvents.SEND_QUICK_MATCH_START_SUCC", Game)                    \
    X(SEND_QUICK_MATCH_START_FAIL, "GameGeneralEvents.SEND_QUICK_MATCH_START_FAIL", Game)                    \
    X(SEND_QUICK_MATCH_CANCEL, "GameGeneralEvents.SEND_QUICK_MATCH_CANCEL", Game)                            \
    X(SEND_QUICK_MATCH_CANCEL_SUCC, "GameGeneralEvents.SEND_QUICK_MATCH_CANCEL_SUCC", Game)                  \
    X(SEND_QUICK_MATCH_CANCEL_FAIL, "GameGeneralEvents.SEND_QUICK_MATCH_CANCEL_FAIL", Game)                  \
    X(LANGUAGE_CHANGED, "GameGeneralEvents.LANGUAGE_CHANGED", Game)

// Holds static members only, so it is used through its name and needs no instance. Two rows with
// the same name fail to compile as a redeclared member, but two rows with the same value compile,
// and both constants would then stand for one event. The value is typed by hand rather than
// derived from the name, so a slip in it is not caught by the compiler either.
class GameGeneralEvents {
public:
// Turns a row into a constant, so MATCH_LOGIN becomes a string_view over
// "GameGeneralEvents.MATCH_LOGIN". The bus argument is dropped here. The view refers to a string
// literal, which lives as long as the program, so it can be kept without copying; turning it into
// a std::string needs an explicit conversion.
#define ORN_GGE_CONST(name, value, bus) static constexpr std::string_view name = value;
    // Each row becomes a member at class scope, so an event cannot share a name with another
    // member such as ALL or Entry. The semicolons come from the helper macro, which is why none
    // follows the table here. Static constexpr members are implicitly inline, so the constants
    // need no definition in a .cpp file.
    ORN_GAME_GENERAL_EVENTS(ORN_GGE_CONST)
#undef ORN_GGE_CONST

    struct Entry {
        // The constant's identifier as text, without the prefix: "MATCH_LOGIN" for the first row.
        // It is taken from the row itself, so unusual spellings such as "LEADERBOARD_USER_CHAGED"
        // appear here exactly as in the constant.
        std::string_view name;
        // The same text as the constant of that name. For the redeemer row it is the pattern with
        // {0} still in it, so searching ALL for a name returned by RedeemerDictChanged finds no
        // equal value. Compare by content, as string_view's == does, since equal literals need not
        // share an address.
        std::string_view value;
        // The bus is kept only here, as the constants carry just the text; code that has an event
        // name must find its row to learn the bus. OwnModel says that the emitting model's bus is
        // used, but not which model that is.
        GameEventBus bus;
    };
// #name makes the identifier a string, and the parameter bus is replaced after the scope operator,
// so Game gives GameEventBus::Game. The comma at the end separates the rows; the one left after
// the last row is allowed in a braced list.
#define ORN_GGE_ENTRY(name, value, bus) Entry{#name, value, GameEventBus::bus},
    // The element type and the length are deduced from the rows, so no count has to be kept up to
    // date. Naming Entry in each element is what makes that deduction possible. Entries follow the
    // table's order, with MATCH_LOGIN at index 0, and are not sorted by name: finding one takes a
    // scan, and a row inserted in the middle moves the index of all those after it.
    static constexpr std::array ALL = {ORN_GAME_GENERAL_EVENTS(ORN_GGE_ENTRY)};
#undef ORN_GGE_ENTRY

    // The inventory event of one redeemer type: the format filled with the type.
    static std::string RedeemerDictChanged(std::string_view type);
};

} // namespace orn

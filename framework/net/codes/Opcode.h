#pragma once
// Opcodes of the push, chat and stage stream connections.
// - Opcode: the named opcodes. Stage opcodes from client to server are even, their answers odd.
// - ConnOpcode: the connection-level and chat opcodes the client uses; these travel as their values only.
// - Negative values are connection-level (-1 to -11), chat (-101 to -103) and server-AI debug (-104 to -109);
//   1001 to 1041 and 20000 to 20200 are push opcodes; 10200 to 10404 and 11000 to 11133 are stage opcodes.
#include "framework/net/codes/CodeTable.h"

// clang-format off
#define ORN_OPCODE_LIST(X) \
    X(CS_MATCH_LOGIN, 10200) \
    X(SC_MATCH_LOGIN, 10201) \
    X(SC_MATCH_START, 10203) \
    X(SC_MATCH_RESUME, 10205) \
    X(SC_MATCH_OVER, 10207) \
    X(CS_MATCH_LOADING, 10210) \
    X(SC_MATCH_LOADING, 10211) \
    X(SC_MATCH_START_COUNT_DOWN, 10219) \
    X(SC_MATCH_RESOLVED, 10221) \
    X(CS_ENTER_TUTORIAL_MATCH, 10222) \
    X(SC_TUTORIAL_MATCH_TIMEOUT, 10225) \
    X(CS_TUTORIAL_TANK_RESPAWN, 10400) \
    X(CS_TUTORIAL_TANK_MOVE, 10404) \
    X(CS_ACTOR_MOVE_OPERATION, 11000) \
    X(CS_ACTOR_STOP_MOVE, 11002) \
    X(CS_ACTOR_END_CAST_SKILL, 11042) \
    X(CS_ACTOR_STOP_SKILL, 11044) \
    X(CS_ACTOR_CHANGE_BARREL, 11082) \
    X(CS_ACTOR_FETCH_INFO, 11084) \
    X(SC_ACTOR_FETCH_INFO, 11085) \
    X(SC_ACTOR_THROW_BALL, 11099) \
    X(SC_ACTOR_CATCH_BALL, 11101) \
    X(SC_ACTOR_DROP_BALL, 11103) \
    X(SC_BALL_GOAL, 11105) \
    X(SC_GEM_RESPAWN, 11107) \
    X(SC_ACTOR_PICK_GEM, 11109) \
    X(SC_ACTOR_DROP_GEM, 11111) \
    X(SC_BALL_RESPAWN, 11113) \
    X(SC_GEM_MOVE, 11127) \
    X(SC_SERVER_UPDATE, 11133) \
    X(SCPushMatchActivate, 1001) \
    X(SCPushMatchGroupUpdate, 1003) \
    X(SCPushMatchFail, 1004) \
    X(SCPushMatchStop, 1005) \
    X(SCPushRoomUpdate, 1006) \
    X(SCPushRoomKicked, 1007) \
    X(SCPushRoomInvite, 1008) \
    X(SCPushMatchInvite, 1009) \
    X(SCPushMatchKicked, 1010) \
    X(SCUserBanned, 1021) \
    X(SCRedeemerUpdate, 1031) \
    X(SCUserLevelUp, 1032) \
    X(SCUserKickedOut, 1041) \
    X(SC_FRIEND_NEW_REQUEST, 20000) \
    X(SC_FRIEND_ACCEPT_REQUEST, 20001) \
    X(SC_USER_OFFERS, 20200) \
    X(CS_CHAT_TO_REALM, 2000) \
    X(SC_CHAT_TO_REALM, 2001) \
    X(CS_CHAT_TO_USER, 2002) \
    X(SC_CHAT_TO_USER, 2003) \
    X(CSM_AICONFIG_FETCH, -104) \
    X(SCM_AICONFIG_FETCH, -105) \
    X(SCM_MAP_BTREE_STATUS, -107) \
    X(CSM_MATCH_INFO, -108) \
    X(SCM_MATCH_INFO, -109)
// clang-format on

// clang-format off
#define ORN_CONN_OPCODE_LIST(X) \
    X(Ping, -1) \
    X(Pong, -2) \
    X(Login, -10) \
    X(RoundTrip, -11) \
    X(ChatToUser, -101) \
    X(ChatAck, -102) \
    X(ChatNewMessages, -103)
// clang-format on

namespace orn {

struct Opcode {
#define ORN_X(name, value) static constexpr std::int32_t name = value;
    ORN_OPCODE_LIST(ORN_X)
#undef ORN_X
};

struct ConnOpcode {
#define ORN_X(name, value) static constexpr std::int32_t name = value;
    ORN_CONN_OPCODE_LIST(ORN_X)
#undef ORN_X
};

#define ORN_X(name, value) CodeName{#name, value},
inline constexpr CodeName kOpcodeNames[] = {ORN_OPCODE_LIST(ORN_X)};
inline constexpr CodeName kConnOpcodeNames[] = {ORN_CONN_OPCODE_LIST(ORN_X)};
#undef ORN_X

constexpr std::string_view OpcodeName(std::int32_t op) {
    return CodeTableName(kOpcodeNames, op);
}
constexpr std::optional<std::int32_t> OpcodeValue(std::string_view name) {
    return CodeTableValue(kOpcodeNames, name);
}
constexpr std::string_view ConnOpcodeName(std::int32_t op) {
    return CodeTableName(kConnOpcodeNames, op);
}
constexpr std::optional<std::int32_t> ConnOpcodeValue(std::string_view name) {
    return CodeTableValue(kConnOpcodeNames, name);
}

} // namespace orn

/*
 * Expands three lists of numeric codes into integer constants and searchable name tables, so each
 * code is written once. The structs and the arrays pass the same list through different
 * definitions of ORN_X, and the small functions search the arrays by number or by name. Adding a
 * code takes one new line in its list; the constant, the table entry and both lookups follow from
 * it.
 */
#pragma once
// Error codes of the request API beyond the transport codes of HttpResponse.
// - Errcode: feature codes of the server; the constant names are also the keys of their texts.
// - SysErrCode: server system codes. ClientErrCode: codes the client makes up itself.
#include "framework/net/codes/CodeTable.h"

// clang-format off
#define ORN_ERRCODE_LIST(X) \
    X(WERR_FEATURE_NOT_SUPPORTED, 1021) \
    X(WERR_GDS_NOT_FOUND, 1023) \
    X(WERR_GDS_CONFIG_FAULT, 1024) \
    X(WERR_OTA_NOT_FOUND, 1028) \
    X(WERR_NOT_ENOUGH_RESOURCES, 1029) \
    X(WERR_ROOM_FULL, 1140) \
    X(WERR_ROOM_STARTED, 1143) \
    X(WERR_ROOM_LESS_PLAYER, 1145) \
    X(WERR_ROOM_NOT_READY, 1146) \
    X(WERR_ROOM_TANK_NOT_FOUND, 1148) \
    X(WERR_ROOM_USER_NOT_FOUND, 1150) \
    X(WERR_ROOM_USER_HAS_READY, 1152) \
    X(WERR_ROOM_HASH_NOT_MATCH, 1153) \
    X(WERR_ROOM_INVALID_LOC, 1154) \
    X(WERR_MATCH_IN_GAME, 1155) \
    X(WERR_MATCH_IN_TUTORIAL, 1156) \
    X(WERR_GROUP_STARTED, 1159) \
    X(WERR_GROUP_FULL, 1160) \
    X(WERR_GROUP_NOT_READY, 1161) \
    X(WERR_GROUP_USER_NOT_FOUND, 1162) \
    X(WERR_GROUP_TANK_NOT_FOUND, 1163) \
    X(WERR_GROUP_HASH_NOT_MATCH, 1164) \
    X(WERR_ACTION_NOT_PERMISSION, 1167) \
    X(WERR_INVALID_STATE, 1168) \
    X(WERR_INVALID_MATCH_TYPE, 1169) \
    X(WERR_FIND_OPPONENT_ERROR, 1170) \
    X(WERR_FRIEND_NOT_JOIN_MATCH, 1171) \
    X(WERR_FRIEND_REQ_BLOCKED_BY_RECEIVER, 1300) \
    X(WERR_FRIEND_REQ_BLOCKED, 1301) \
    X(WERR_FRIEND_REQ_LIMIT, 1302) \
    X(WERR_FRIEND_REQ_DAILY_SEND_LIMIT, 1303) \
    X(WERR_FRIEND_REQ_ACCEPT_LIMIT, 1310) \
    X(WERR_FRIEND_REQ_ACCEPT_LIMIT_SENDER, 1311) \
    X(WERR_FRIEND_REQ_ACCEPT_BLOCKED_BY_SENDER, 1312) \
    X(WERR_FRIEND_REQ_ACCEPT_BLOCKED, 1313) \
    X(WERR_FRIEND_REQ_ACCEPT_EXPIRED, 1314) \
    X(WERR_FRIEND_USER_NOT_FOUND, 1320) \
    X(WERR_FRIEND_INVALID_QR_CODE, 1321) \
    X(WERR_FRIEND_NOT_FRIEND, 1330) \
    X(WERR_FRIEND_AMOUNT_LIMIT, 1331) \
    X(WERR_FRIEND_RECEIVE_GIFT_LIMIT, 1332) \
    X(WERR_TANK_LEVEL_NOT_REACH, 1401) \
    X(WERR_TANK_HAS_OWNED, 1402) \
    X(WERR_TANK_SKILL_LEVEL_NOT_REACH, 1404) \
    X(WERR_TANK_NOT_VALID_ID, 1406) \
    X(WERR_TANK_NOT_FOUND, 1407) \
    X(WERR_TANK_NOT_VALID_SKILL, 1408) \
    X(WERR_TANK_NOT_VALID_COMPONENT, 1409) \
    X(WERR_PROFILE_NOT_FOUND, 1500) \
    X(WERR_PROFILE_NICKNAME_TOO_LONG, 1501) \
    X(WERR_PROFILE_REACH_LIKE_LIMIT, 1502) \
    X(WERR_NOT_VALID_LOCATION, 1503) \
    X(WERR_PROFILE_NICKNAME_CHANGE_LIMIT, 1504) \
    X(WERR_PROFILE_INFO_TOO_LONG, 1505) \
    X(WERR_PROFILE_UPLOADING, 1506) \
    X(WERR_PROFILE_UPLOAD_FAIL, 1507) \
    X(WERR_PROFILE_NICKNAME_TOO_SHORT, 1508) \
    X(WERR_USER_BANNED, 1509) \
    X(WERR_USER_SILENCED, 1510) \
    X(WERR_PROFILE_NICKNAME_DIRTY_WORD, 1511) \
    X(WERR_PROFILE_CHANGE_LOC_LIMIT, 1513) \
    X(WERR_AVATAR_HAS_OWNED, 1520) \
    X(WERR_CHEST_CONFIG_EXPIRED, 1600) \
    X(WERR_MARLO_ACCOUNT_LOGIN_FAILED, 1700)

// These values run from 1 to 31, below the feature codes that start at 1021, so a number from
// these lists belongs to one of them. The lookups do not cross over: ErrcodeName(2) is empty,
// while SysErrCodeName(2) gives WERR_MAINTENANCE.
#define ORN_SYS_ERRCODE_LIST(X) \
    X(WERR_INTERNAL, 1) \
    X(WERR_MAINTENANCE, 2) \
    X(WERR_SYS_TIMEOUT, 11) \
    X(WERR_AUTH_ERR, 12) \
    X(WERR_ILLEAGAL_PARAMS, 13) \
    X(WERR_USER_NOT_FOUND, 14) \
    X(WERR_METADATA_UNKNOWN, 20) \
    X(WERR_METADATA_INVALID, 21) \
    X(WERR_REDEEM_ERROR, 30) \
    X(WERR_REDEEMER_NOT_FOUND, 31)

// Kept as a list even with one entry, so its struct, table and lookups are generated like the
// others. The value lies above the highest feature code, 1700.
#define ORN_CLIENT_ERRCODE_LIST(X) \
    X(WERR_HOME_SERVER_CALL_FAILED, 10001)
// clang-format on

namespace orn {

// The struct serves as a scope for plain 32-bit integers, so Errcode::WERR_ROOM_FULL compares with
// a received code without a cast.
struct Errcode {
// X(WERR_ROOM_FULL, 1140) becomes a constant of that name with value 1140. A repeated name fails
// to compile here, but a repeated value does not, and the name lookup would then return the first
// entry.
#define ORN_X(name, value) static constexpr std::int32_t name = value;
    ORN_ERRCODE_LIST(ORN_X)
#undef ORN_X
};

struct SysErrCode {
#define ORN_X(name, value) static constexpr std::int32_t name = value;
    ORN_SYS_ERRCODE_LIST(ORN_X)
#undef ORN_X
};

struct ClientErrCode {
#define ORN_X(name, value) static constexpr std::int32_t name = value;
    ORN_CLIENT_ERRCODE_LIST(ORN_X)
#undef ORN_X
};

// #name turns the identifier into its text, so renaming a constant also changes the string that
// lookups return and accept. The text is a literal, so the view stored in CodeName stays valid for
// the whole run.
#define ORN_X(name, value) CodeName{#name, value},
// Being inline, the array is one object shared by the source files that include this header. Its
// length follows from the list.
inline constexpr CodeName kErrcodeNames[] = {ORN_ERRCODE_LIST(ORN_X)};
inline constexpr CodeName kSysErrCodeNames[] = {ORN_SYS_ERRCODE_LIST(ORN_X)};
inline constexpr CodeName kClientErrCodeNames[] = {ORN_CLIENT_ERRCODE_LIST(ORN_X)};
#undef ORN_X

// An empty result means the number is not a feature code; it may still be in the system or client
// table.
constexpr std::string_view ErrcodeName(std::int32_t code) {
    return CodeTableName(kErrcodeNames, code);
}
// The result is optional so that an unknown name cannot be mistaken for a code. "WERR_ROOM_FULL"
// gives 1140.
constexpr std::optional<std::int32_t> ErrcodeValue(std::string_view name) {
    return CodeTableValue(kErrcodeNames, name);
}
constexpr std::string_view SysErrCodeName(std::int32_t code) {
    return CodeTableName(kSysErrCodeNames, code);
}
constexpr std::optional<std::int32_t> SysErrCodeValue(std::string_view name) {
    return CodeTableValue(kSysErrCodeNames, name);
}
constexpr std::string_view ClientErrCodeName(std::int32_t code) {
    return CodeTableName(kClientErrCodeNames, code);
}
// For the single entry, "WERR_HOME_SERVER_CALL_FAILED" gives 10001 and other text gives no value.
constexpr std::optional<std::int32_t> ClientErrCodeValue(std::string_view name) {
    return CodeTableValue(kClientErrCodeNames, name);
}

} // namespace orn

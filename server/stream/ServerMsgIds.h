#pragma once
// The stage and world message numbers the test server sends and reads. The server keeps its own table, apart
// from the client's: a test peer that shared the client's codes would agree with any mistake in them.
// Stage messages from client to server are even, their answers odd.
#include <cstdint>

namespace skarn::test::msgids {

// stage: log-in, start and end of a match
constexpr std::int32_t CS_MATCH_LOGIN = 10200;
constexpr std::int32_t SC_MATCH_LOGIN = 10201;
constexpr std::int32_t SC_MATCH_START = 10203;
constexpr std::int32_t SC_MATCH_RESUME = 10205;
constexpr std::int32_t SC_MATCH_OVER = 10207;
constexpr std::int32_t CS_MATCH_LOADING = 10210;
constexpr std::int32_t SC_MATCH_START_COUNT_DOWN = 10219;
constexpr std::int32_t SC_MATCH_RESOLVED = 10221;
// stage: the tutorial match
constexpr std::int32_t CS_ENTER_TUTORIAL = 10222;
constexpr std::int32_t CS_TANK_RESPAWN = 10400;
constexpr std::int32_t CS_TANK_MOVE = 10404;
// stage: the player's actor
constexpr std::int32_t CS_MOVE = 11000;
constexpr std::int32_t CS_STOP_MOVE = 11002;
constexpr std::int32_t CS_END_CAST_SKILL = 11042;
constexpr std::int32_t CS_STOP_SKILL = 11044;
constexpr std::int32_t CS_CHANGE_BARREL = 11082;
constexpr std::int32_t CS_FETCH_INFO = 11084;
constexpr std::int32_t SC_FETCH_INFO = 11085;
// stage: the ball of a football match
constexpr std::int32_t SC_THROW_BALL = 11099;
constexpr std::int32_t SC_CATCH_BALL = 11101;
constexpr std::int32_t SC_BALL_GOAL = 11105;
constexpr std::int32_t SC_BALL_RESPAWN = 11113;
constexpr std::int32_t SC_SERVER_UPDATE = 11133;
// world pushes
constexpr std::int32_t SC_USER_OFFERS = 20200;

} // namespace skarn::test::msgids

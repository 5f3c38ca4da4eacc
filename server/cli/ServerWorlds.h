#pragma once
// The worlds skarn-test-server serves ("default", "new-account"), for its command line and the data checks.
#include <cstdint>
#include <string>
#include <vector>

#include "server/ServerCli.h"
#include "server/battle/BattleWorld.h"

namespace skarn::test {

// `capture`: the file the match is written to as the world stops (none when empty); `chestDuration`: the
// first chest slot's unlock time in seconds; `giftMail`: the default world's home popup mails.
std::vector<ServerWorldEntry> SkarnServerWorlds(const BattleWorldConfig& match, const std::string& capture,
                                                std::int64_t chestDuration, bool giftMail = false);

} // namespace skarn::test

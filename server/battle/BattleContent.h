#pragma once
// The default world's data blobs with the battle kit's tables in, so the world and the battle tests share one
// source: a table both hold has the generic rows and then the kit's (the map elements and the level ladder
// only the kit's: a match loads the cues of every element row, and foreign levels would break the ladder),
// the others are either one's; the kit's buff re-hashes and map layouts are added; in "kvconf" each key the
// kit sets replaces the generic value. The home kit's garage rows and "tank_conf" section go in with the
// battle kit's (HomeTables::AddGarageRows).
// - Install puts the four blobs ("gds", "mapconf", "kvconf", "redeemer"; under fresh hashes) on the world's
//   metadata routes and into its user log-in reply, and returns that reply (to build on: a reply set later
//   must keep its blobs). Call it before the client signs in.
#include <functional>
#include <string>

#include "protocol/login.pb.h"
#include "server/content/BattleKitTables.h"

namespace skarn::test {

class LoginWorld;

// The match times the blobs state; the defaults are the kit's.
struct BattleContentTimes {
    float regularSeconds = 180.0f; // the maps' "duration"
    float startAnimSeconds = 2.0f;
    float countdownSeconds = 3.0f;
};

// `edit` changes the rows last, once the kit's and the garage's are in (a world's own columns).
std::string BattleGdsBlob(const std::function<void(BattleKitTables::TableRows&)>& edit = {});
std::string BattleMapConfBlob(const BattleContentTimes& times = {});
std::string BattleKvconfBlob(const BattleContentTimes& times = {});
std::string BattleRedeemerBlob();
proto::AuthUserLoginResult InstallBattleContent(LoginWorld& world, const BattleContentTimes& times = {});

} // namespace skarn::test

/*
 * Keeps leaderboard answers in nested maps, board type first and region second, and tells the UI
 * when one changes. An update passes through Store, which replaces the shared answer, and then
 * Announce, which emits an event carrying just the two keys, so a listener reads the board back
 * through User or Alliance. The configuration takes a separate path: InitMetadata hands Rebuild
 * over as a callback, and Rebuild swaps in a freshly parsed block.
 */
#include "game/social/leaderboard/LeaderboardModel.h"

#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/services/ModelMetadata.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Does nothing while the app or its GameMgr does not exist; the stored answer stays readable all
// the same.
void Announce(std::string_view name, const std::string& type, const std::string& region) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm != nullptr) gm->EventMgr().EmitEvent(LeaderboardModelChangeEvent(std::string(name), type, region));
}

template <typename T, typename Answer>
void Store(LeaderboardModel::Boards<T>& boards, const std::string& type, const std::string& region,
           Answer answer) {
    // Three ranked rows are stored as four, the last with rank -1, so list_size() counts one more
    // than the ranked players or alliances.
    if (answer.list_size() > 0) answer.add_list()->set_rank(-1);
    boards[type][region] = std::make_shared<const T>(std::move(answer));
}

template <typename T>
std::shared_ptr<const T> Find(const LeaderboardModel::Boards<T>& boards, const std::string& type,
                              const std::string& region) {
    // Looks up with find rather than operator[], so asking for an unknown board adds no empty
    // entry.
    auto t = boards.find(type);
    if (t == boards.end()) return nullptr;
    auto r = t->second.find(region);
    return r == t->second.end() ? nullptr : r->second;
}

} // namespace

LeaderboardModel::LeaderboardModel() = default;
LeaderboardModel::~LeaderboardModel() = default;

void LeaderboardModel::OnStart() {
    UserData.clear();
    AllianceData.clear();
}

void LeaderboardModel::UpdateUserData(const std::string& type, const std::string& region,
                                      proto::LeaderboardUser answer) {
    // Stored before announcing, because the screen's handler fetches the board from this model.
    Store(UserData, type, region, std::move(answer));
    Announce(orn::GameGeneralEvents::LEADERBOARD_USER_CHAGED, type, region);
}

void LeaderboardModel::UpdateAllianceData(const std::string& type, const std::string& region,
                                          proto::LeaderboardAlliance answer) {
    Store(AllianceData, type, region, std::move(answer));
    Announce(orn::GameGeneralEvents::LEADERBOARD_ALLIANCE_CHAGED, type, region);
}

std::shared_ptr<const proto::LeaderboardUser> LeaderboardModel::User(const std::string& type,
                                                                     const std::string& region) const {
    return Find(UserData, type, region);
}

std::shared_ptr<const proto::LeaderboardAlliance> LeaderboardModel::Alliance(const std::string& type,
                                                                             const std::string& region) const {
    return Find(AllianceData, type, region);
}

void LeaderboardModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void LeaderboardModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild leaderboard config");
    std::optional<proto::LeaderboardConfig> conf = metadata.PbValue<proto::LeaderboardConfig>();
    // Without a parsed block the previous Config stays in force.
    if (!conf) return;
    Config = std::make_shared<const proto::LeaderboardConfig>(std::move(*conf));
}

} // namespace skarn

/*
 * Holds what is known about one match and answers lookups on it: the map data with its players and
 * elements, the camp scores, the matched users split into allied and enemy cards, and the final
 * result. Server messages overwrite this state, and the getters scan it linearly on each call.
 * Several getters return pointers or references into the stored data, so these must not be kept
 * across a Reset or a newer message. Lookups that must return a reference share one blank player
 * record for misses. Finding the local side needs the local uid or LocalPlayerId to be set first.
 */
#include "game/battle/flow/BattleModel.h"

#include <charconv>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/data/TableGroups.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"

namespace skarn {

namespace {
void EmitOnGameBus(orn::GeneralEvent& e) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm) gm->EventMgr().EmitEvent(e);
}
MatchLoadingUser ToLoadingUser(const BattleModel::MatchUserInfo& c) {
    return {c.Nick, c.Pic, c.PicFrame, c.Flag, c.Paint};
}
} // namespace

// CampIndex is not part of the message; UpdateAllianceAndEnemy assigns it from the list order.
BattleModel::MatchUserInfo::MatchUserInfo(const proto::MatchPlayer& p)
    : Mid(p.memid()), CarId(p.carid()), Nick(p.nickname()), PicFrame(p.picframe()), Pic(p.picture()),
      Flag(p.flag()), Paint(p.paint()), Avatar(p.avatar()) {}

BattleModel::BattleModel() = default;

BattleModel::~BattleModel() {
    // The callback captures this, so it has to be removed before the model goes away.
    if (rebuildId_) GdsTable::OnRebuild().Remove(*rebuildId_);
}

std::string BattleModel::LocalUid() const {
    return localUid_ ? localUid_() : std::string();
}

// Clears scores, map data and the local player only. The match info, user cards and match result
// stay until their own updates replace them.
void BattleModel::Reset() {
    MatchTime = 0;
    Camp1BallScore = Camp2BallScore = Camp1TurfScore = Camp2TurfScore = 0;
    MapData.reset();
    LocalPlayerId = NONE;
}

void BattleModel::Rebuild(const proto::GdsResp& resp) {
    if (!BuffReHashDic) BuffReHashDic.emplace();
    BuffReHashDic->clear();
    for (const auto& r : resp.rehash())
        BuffReHashDic->insert_or_assign(r.reid(), r.buffstate());
}

void BattleModel::SubscribeRebuild() {
    // A second subscription would overwrite the stored id, and the destructor could then remove
    // only one of the two callbacks.
    if (rebuildId_) return;
    rebuildId_ = GdsTable::OnRebuild().Add([this](const proto::GdsResp& r) { Rebuild(r); });
}

std::int32_t BattleModel::GetBallScoreByCamp(std::int32_t camp) const {
    return camp == 2 ? Camp2BallScore : camp == 1 ? Camp1BallScore : 0;
}

void BattleModel::AddBallScoreByCamp(std::int32_t camp) {
    if (camp == 2)
        ++Camp2BallScore;
    else if (camp == 1)
        ++Camp1BallScore;
}

std::int32_t BattleModel::GetTurfScoreByCamp(std::int32_t camp) const {
    return camp == 2 ? Camp2TurfScore : camp == 1 ? Camp1TurfScore : 0;
}

void BattleModel::SetTurfScoreByCamp(std::int32_t camp, std::int32_t score) {
    if (camp == 2)
        Camp2TurfScore = score;
    else if (camp == 1)
        Camp1TurfScore = score;
    // Sent after the score is stored, so a listener that reads it back sees the new value. It goes
    // out even if the score is unchanged or the camp is neither 1 nor 2.
    orn::GeneralEvent e{std::string(orn::GameGeneralEvents::TURF_SCORE_CHANGE)};
    EmitOnGameBus(e);
}

std::int32_t BattleModel::GetGemScoreByCamp(std::int32_t camp) const {
    // Summed in 64 bits because two scores of 2,000,000,000 already make 4,000,000,000, more than
    // an int32 holds.
    std::int64_t sum = 0;
    if (MapData)
        for (const auto& p : MapData->playerDatas)
            if (p.camp == camp) sum += p.gemScore;
    return SaturateToInt32(sum);
}

void BattleModel::ChangeGemScoreByActorId(std::int32_t actorId, std::int32_t change) {
    // For an unknown actor the change lands in the blank record and is lost at the next miss.
    GetPlayerDataByActorId(actorId).ChangeGemScore(change);
}

// The three parts are independent, and a part missing from the event leaves its old values in
// place. Ball scores are taken only when the map has a ball.
void BattleModel::SetInfo(const MatchInfoFetchedEvent& e) {
    if (e.BallInfo && MapData && MapData->ballData) {
        MapData->ballData->CatcherId = e.BallInfo->holding() ? e.BallInfo->holderactorid() : NONE;
        Camp1BallScore = e.BallInfo->campascore();
        Camp2BallScore = e.BallInfo->campbscore();
    }
    if (e.GemInfo && MapData) {
        // Gem scores are recounted from the gems held now, not added up. Gems held by actors 3, 3
        // and 5 give player 3 a score of 2, player 5 a score of 1 and the others 0.
        orn::OrderedMap<std::int32_t, std::int32_t> held;
        for (const auto& g : e.GemInfo->gems())
            if (g.holding()) ++held.try_emplace(g.holder(), 0).first->second;
        for (auto& p : MapData->playerDatas) {
            auto it = held.find(p.actorId);
            p.gemScore = it == held.end() ? 0 : it->second;
        }
    }
    if (e.ColorInfo) {
        SetTurfScoreByCamp(1, e.ColorInfo->campa());
        SetTurfScoreByCamp(2, e.ColorInfo->campb());
    }
}

void BattleModel::UpdateMatchInfo(const proto::MatchInfo& info) {
    // The message is copied, so the caller's may go away. Pointers from GetMatchPlayer point into
    // the copy being replaced here.
    MatchInfo = std::make_shared<proto::MatchInfo>(info);
    UpdateAllianceAndEnemy(MatchInfo->campa(), MatchInfo->campb());
}

// The list that contains the local uid becomes the allied side; if a does not contain it, b does.
// Cards are numbered from 0 in list order, separately for each side, and that number is what the
// card lookups compare.
void BattleModel::UpdateAllianceAndEnemy(const google::protobuf::RepeatedPtrField<proto::MatchPlayer>& a,
                                         const google::protobuf::RepeatedPtrField<proto::MatchPlayer>& b) {
    ClearAllianceAndEnemy();
    const std::string uid = LocalUid();
    bool inA = false;
    for (const auto& p : a)
        if (p.memid() == uid) inA = true;
    const auto& ally = inA ? a : b;
    const auto& enemy = inA ? b : a;
    std::int32_t i = 0;
    for (const auto& p : ally) {
        MatchUserInfo c(p);
        c.CampIndex = i++;
        AllianceQuickMatchUsers.push_back(std::move(c));
    }
    i = 0;
    for (const auto& p : enemy) {
        MatchUserInfo c(p);
        c.CampIndex = i++;
        EnemyQuickMatchUsers.push_back(std::move(c));
    }
}

void BattleModel::ClearAllianceAndEnemy() {
    AllianceQuickMatchUsers.clear();
    EnemyQuickMatchUsers.clear();
}

// The pointer is good until the lists are next rebuilt or cleared; null when no card has this
// index.
const BattleModel::MatchUserInfo* BattleModel::GetMatchAllianceCard(std::int32_t index) const {
    for (const auto& c : AllianceQuickMatchUsers)
        if (c.CampIndex == index) return &c;
    return nullptr;
}

const BattleModel::MatchUserInfo* BattleModel::GetMatchEnemyCard(std::int32_t index) const {
    for (const auto& c : EnemyQuickMatchUsers)
        if (c.CampIndex == index) return &c;
    return nullptr;
}

const BattleModel::MatchUserInfo* BattleModel::GetMatchUserInfo(std::int32_t camp, std::int32_t index) {
    // The side is chosen by comparing with the local player's camp, so LocalPlayerId must already
    // name a player in the map data.
    return camp == LocalPlayerData().camp ? GetMatchAllianceCard(index) : GetMatchEnemyCard(index);
}

const proto::MatchPlayer* BattleModel::GetMatchPlayer(const std::string& uid) const {
    if (!MatchInfo) return nullptr;
    for (const auto& p : MatchInfo->campa())
        if (p.memid() == uid) return &p;
    for (const auto& p : MatchInfo->campb())
        if (p.memid() == uid) return &p;
    return nullptr;
}

namespace {
bool SplitAddr(const std::string& addr, std::string& host, std::string& port) {
    // Exactly one colon is accepted: "host:7000" splits into "host" and "7000", while "host" and
    // "a:b:1" are refused. Either part may come out empty.
    const auto colon = addr.find(':');
    if (colon == std::string::npos || addr.find(':', colon + 1) != std::string::npos) return false;
    host = addr.substr(0, colon);
    port = addr.substr(colon + 1);
    return true;
}
} // namespace

std::string BattleModel::GetStageUrl() const {
    std::string host, port;
    if (!MatchInfo || !SplitAddr(MatchInfo->stageaddr(), host, port)) return {};
    return host;
}

std::uint16_t BattleModel::GetStagePort() const {
    std::string host, port;
    if (!MatchInfo || !SplitAddr(MatchInfo->stageaddr(), host, port)) return 0;
    std::uint16_t v = 0;
    const auto r = std::from_chars(port.data(), port.data() + port.size(), v);
    // The whole text must be a number that fits 16 bits. "7000" gives 7000, while an empty port,
    // "80x" (text left over) and "70000" (above 65535) give 0.
    return r.ec == std::errc() && r.ptr == port.data() + port.size() ? v : 0;
}

bool BattleModel::IsReadyForBattle() const {
    orn::Logger::LogError("AllianceQuickMatchUsers:{0}", AllianceQuickMatchUsers.size());
    orn::Logger::LogError("EnemyQuickMatchUsers:{0}", EnemyQuickMatchUsers.size());
    return MatchInfo && !AllianceQuickMatchUsers.empty() && !EnemyQuickMatchUsers.empty();
}

const BattlePlayerData* BattleModel::FindPlayer(std::int32_t actorId) const {
    if (!MapData) return nullptr;
    for (const auto& p : MapData->playerDatas)
        if (p.actorId == actorId) return &p;
    return nullptr;
}

// Casting const away is allowed because the players themselves are not const objects. On a miss
// the blank record is reset first, so values written by an earlier caller do not show up; that
// also wipes any reference still held from an earlier miss.
BattlePlayerData& BattleModel::LocalPlayerData() {
    if (auto* p = FindPlayer(LocalPlayerId)) return const_cast<BattlePlayerData&>(*p);
    orn::Logger::LogError("can not get local player data");
    empty_ = BattlePlayerData{};
    return empty_;
}

BattlePlayerData& BattleModel::GetPlayerDataByActorId(std::int32_t actorId) {
    if (auto* p = FindPlayer(actorId)) return const_cast<BattlePlayerData&>(*p);
    empty_ = BattlePlayerData{};
    return empty_;
}

// Returns copies, so changes to them do not reach the match data.
std::vector<BattlePlayerData> BattleModel::GetPlayerDatasByCamp(std::int32_t camp) const {
    std::vector<BattlePlayerData> out;
    if (MapData)
        for (const auto& p : MapData->playerDatas)
            if (p.camp == camp) out.push_back(p);
    return out;
}

std::int32_t BattleModel::GetCampIndexCount(std::int32_t camp) const {
    std::int32_t n = 0;
    if (MapData)
        for (const auto& p : MapData->playerDatas)
            if (p.camp == camp) ++n;
    return n;
}

BattlePlayerData& BattleModel::GetPlayerDataByCampAndCampIndex(std::int32_t camp, std::int32_t campIndex) {
    if (MapData)
        for (auto& p : MapData->playerDatas)
            if (p.camp == camp && p.campIndex == campIndex) return p;
    empty_ = BattlePlayerData{};
    return empty_;
}

std::int32_t BattleModel::GetActorIdByCampAndCampIndex(std::int32_t camp, std::int32_t campIndex) const {
    if (MapData)
        for (const auto& p : MapData->playerDatas)
            if (p.camp == camp && p.campIndex == campIndex) return p.actorId;
    // A miss gives 0 here, whereas GetCasterIdBySkillId gives NONE.
    return 0;
}

void BattleModel::UpdatePlayerLoadingInfo(const proto::SCBattleMatchLoading& m) {
    // The local player's own progress comes from UpdateLocalPlayerLoadingPercent, so the server's
    // echo must not overwrite it.
    if (m.playerid() == LocalPlayerId) return;
    GetPlayerDataByActorId(m.playerid()).loadingPercent = m.loadingpercent();
}

void BattleModel::UpdateLocalPlayerLoadingPercent(float percent) {
    LocalPlayerData().loadingPercent = percent;
}

BattleMapElementData* BattleModel::GetMapElementData(std::int32_t actorId) {
    if (!MapData) return nullptr;
    // Element ids are kept as text, so the number is converted once before the scan: 7 matches "7"
    // but not "07".
    const std::string id = std::to_string(actorId);
    for (auto& e : MapData->mapElementDatas)
        if (e.ActorId == id) return &e;
    return nullptr;
}

void BattleModel::UpdateMapElement(const MapElementChange& change) {
    // Only HP changes, MAX_HP stays; an unknown element is ignored.
    if (auto* e = GetMapElementData(change.ActorId)) e->HP = change.HP;
}

std::int32_t BattleModel::GetCasterIdBySkillId(std::int32_t skillId) const {
    if (MapData)
        for (const auto& p : MapData->playerDatas)
            for (const auto& s : p.skills)
                if (s.SkillId == skillId) return p.actorId;
    return NONE;
}

void BattleModel::UpdateMatchResult(std::shared_ptr<proto::SCBattleMatchOver> result) {
    MatchResult = std::move(result);
    // Both pointers refer into the old result, so they are cleared and found again on the next
    // request.
    myTeamResult_ = opponentTeamResult_ = nullptr;
}

// If the local uid is in camp A's statistics, A is the local team; otherwise B is. Without a
// result or without camp A both pointers stay null, and the getters try again on their next call.
void BattleModel::AssignTeamResult() {
    if (!MatchResult || !MatchResult->has_campa()) return;
    const std::string uid = LocalUid();
    for (const auto& s : MatchResult->campa().statisdatas())
        if (s.uid() == uid) {
            myTeamResult_ = &MatchResult->campa();
            opponentTeamResult_ = &MatchResult->campb();
        }
    if (!myTeamResult_) {
        myTeamResult_ = &MatchResult->campb();
        opponentTeamResult_ = &MatchResult->campa();
    }
}

const proto::BattleCampResult* BattleModel::GetMyTeamResult() {
    if (!myTeamResult_) AssignTeamResult();
    return myTeamResult_;
}

const proto::BattleCampResult* BattleModel::GetOpponentTeamResult() {
    if (!opponentTeamResult_) AssignTeamResult();
    return opponentTeamResult_;
}

const proto::BattleStatis* BattleModel::GetMyBattleResult() {
    const proto::BattleCampResult* mine = GetMyTeamResult();
    if (!mine) return nullptr;
    const std::string uid = LocalUid();
    for (const auto& s : mine->statisdatas())
        if (s.uid() == uid) return &s;
    return nullptr;
}

// Looks through both camps, comparing the numeric actor id as text.
const proto::BattleStatis* BattleModel::GetMatchStatisByActorId(const std::string& actorId) const {
    if (!MatchResult) return nullptr;
    for (const auto& s : MatchResult->campa().statisdatas())
        if (std::to_string(s.actorid()) == actorId) return &s;
    for (const auto& s : MatchResult->campb().statisdatas())
        if (std::to_string(s.actorid()) == actorId) return &s;
    return nullptr;
}

bool BattleModel::IsTutorialMap() const {
    return MapData && MapData->IsTutorial();
}

// Unlike LocalPlayerData this leaves the blank record alone, so it can be const; a missing player
// is logged and gives camp 0.
std::int32_t BattleModel::LocalPlayerCamp() const {
    const BattlePlayerData* p = FindPlayer(LocalPlayerId);
    if (!p) orn::Logger::LogError("can not get local player data");
    return p ? p->camp : 0;
}

std::optional<MatchLoadingUser> BattleModel::GetMatchAllianceByCampIndex(std::int32_t campIndex) const {
    const MatchUserInfo* c = GetMatchAllianceCard(campIndex);
    return c ? std::optional<MatchLoadingUser>(ToLoadingUser(*c)) : std::nullopt;
}

std::optional<MatchLoadingUser> BattleModel::GetMatchEnemyByCampIndex(std::int32_t campIndex) const {
    const MatchUserInfo* c = GetMatchEnemyCard(campIndex);
    return c ? std::optional<MatchLoadingUser>(ToLoadingUser(*c)) : std::nullopt;
}

// An unknown actor counts as 0 percent loaded, without a log line.
float BattleModel::LoadingPercentOf(std::int32_t actorId) const {
    const BattlePlayerData* p = FindPlayer(actorId);
    return p ? p->loadingPercent : 0.0f;
}

float BattleModel::LocalPlayerLoadingPercent() const {
    return LoadingPercentOf(LocalPlayerId);
}

} // namespace skarn

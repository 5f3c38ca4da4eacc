/*
 * Keeps the known rooms and match groups by id, together with the current id and the matching
 * time-outs. Server records come in through the two update methods, each of which stores a freshly
 * built info, and the lookups then find seats in that info's teams. A group update also makes the
 * group current, while a room update leaves the current id alone. The time-outs arrive separately,
 * through the metadata handler that InitMetadata registers, so that has to run before they can be
 * filled from the service.
 */
#include "game/rooms/CounterpartTableModel.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/MetadataService.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/AppDef.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/ServiceHelper.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"

namespace skarn {

namespace {

// Searches TeamA, then TeamB, and skips null seats before calling the predicate; the first match
// wins. The returned shared pointer keeps the seat alive even after its table is replaced.
CounterpartTableInfo::MemberPtr FindIn(const CounterpartTableInfo* info, auto pred) {
    if (info == nullptr) return nullptr;
    for (const auto* team : {&info->TeamA, &info->TeamB}) {
        for (const auto& m : *team) {
            if (m && pred(*m)) return m;
        }
    }
    return nullptr;
}

void EmitGame(std::string_view name) {
    orn::App* app = orn::App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return;
    app->GetGameMgr()->EventMgr().EmitEvent(orn::GeneralEvent(std::string(name)));
}

} // namespace

void CounterpartTableModel::OnDestroy() {
    tableDic.clear();
    orn::Model::OnDestroy();
}

void CounterpartTableModel::SetCurrentTID(const std::string& id) {
    const bool changed = id != currentTID;
    currentTID = id;
    // The id is already stored here, so a listener that reads CurrentTID during the event gets the
    // new one. Setting "A" over "A" emits nothing, and neither does going from "A" to empty.
    if (changed && !id.empty()) EmitGame(orn::GameGeneralEvents::CURRENT_RID_CHANGED);
}

void CounterpartTableModel::InitMetadata() {
    tableDic.clear();
    orn::MetadataService* service = ServiceHelper::MetadataService();
    if (service == nullptr) {
        orn::Logger::LogError("no metadata service to init:{0}", METADATA_NAME);
        return;
    }
    auto md = std::make_shared<orn::Metadata>(METADATA_NAME, AppDef::MetadataDefaultRefreshPeriod);
    // The handler is attached before the metadata is handed to the service, so it is in place for
    // the first update. An update that fails to decode leaves the previous config in use.
    md->AddMDUpdatedHandler(orn::SafeAction::Wrap<orn::Metadata&>(this, [this](orn::Metadata& m) {
        orn::Logger::LogMsg("rebuild matching config");
        std::optional<proto::MatchingConfig> conf = m.PbValue<proto::MatchingConfig>();
        if (!conf) {
            orn::Logger::LogError("decode matching config failed");
            return;
        }
        matchingConf = std::make_shared<const proto::MatchingConfig>(std::move(*conf));
    }));
    service->AddMetadata(std::move(md));
}

CounterpartTableModel::InfoPtr CounterpartTableModel::GetTableInfo(const std::string& id) const {
    const InfoPtr* p = tableDic.try_get(id);
    return p ? *p : nullptr;
}

void CounterpartTableModel::UpdateTableByRoomInfo(const proto::RoomInfo& room, const std::string& where) {
    if (room.rid().empty()) {
        orn::Logger::LogWarning("table record without id:{0}", where);
        return;
    }
    tableDic.insert_or_assign(room.rid(), std::make_shared<CounterpartTableInfo>(&room));
}

void CounterpartTableModel::UpdateTableByMatchGroupInfo(const proto::MatchGroup& group, const std::string& where) {
    if (group.gid().empty()) {
        orn::Logger::LogWarning("table record without id:{0}", where);
        return;
    }
    tableDic.insert_or_assign(group.gid(), std::make_shared<CounterpartTableInfo>(&group));
    // Must follow the insert: the change event can fire inside this call, and its listeners may
    // look the group up at once.
    SetCurrentTID(group.gid());
}

void CounterpartTableModel::RemoveTableInfo(const std::string& id) {
    tableDic.erase(id);
}

void CounterpartTableModel::ClearCurrent() {
    if (InfoPtr info = GetTableInfo(currentTID)) {
        // Clear acts on the shared object, so anyone still holding this info is affected too,
        // whereas RemoveTableInfo merely drops the entry.
        info->Clear();
        tableDic.erase(currentTID);
    }
    SetCurrentTID("");
}

// Returns the first rule with this match type. A result of 0 means either no config yet or an
// unknown type; the log tells them apart.
std::int32_t CounterpartTableModel::GetMaxMatchingTime(const std::string& type) const {
    if (!matchingConf) {
        orn::Logger::LogError("matching config is null");
        return 0;
    }
    for (const auto& rule : matchingConf->rules()) {
        if (rule.matchtype() == type) return rule.matchingtimeoutduration();
    }
    orn::Logger::LogError("match type unknown:{0}", type);
    return 0;
}

CounterpartTableModel::MemberPtr CounterpartTableModel::GetTableMember(const std::string& tid,
                                                                       std::int32_t loc) const {
    const InfoPtr info = GetTableInfo(tid);
    return FindIn(info.get(), [loc](const CounterpartTableMember& m) { return m.Location == loc; });
}

CounterpartTableModel::MemberPtr CounterpartTableModel::GetLocalMember() const {
    return CounterpartTableHelper::GetCurMember(GetCurrentTableInfo().get());
}

bool CounterpartTableModel::IsCurrentTableOwner() const {
    const InfoPtr info = GetCurrentTableInfo();
    const MemberPtr local = GetLocalMember();
    // The local player needs a seat in the table as well as the leader's id;
    // IsCurCounterpartTableLeader compares the id alone.
    return info && local && local->UID == info->Leader;
}

bool CounterpartTableHelper::IsCurCounterpartTableLeader(const CounterpartTableInfo* info) {
    if (info == nullptr) return false;
    ILocalUser* user = seams::LocalUser();
    return user != nullptr && user->LocalUid() == info->Leader;
}

CounterpartTableInfo::MemberPtr CounterpartTableHelper::GetCurMember(const CounterpartTableInfo* info) {
    ILocalUser* user = seams::LocalUser();
    if (user == nullptr) return nullptr;
    const std::string uid = user->LocalUid();
    return FindIn(info, [&uid](const CounterpartTableMember& m) { return m.UID == uid; });
}

} // namespace skarn

/*
 * Rebuilds the game tables from metadata blobs. Init registers an entry whose handler calls the
 * group's Rebuild; that runs RebuildGroup, which decodes the message, passes each named payload to
 * its table's Reset and then raises OnRebuild. Refresh asks the service for the blob by the same
 * name that Init registered. The groups differ in message type, table list and log texts, so one
 * macro defines their members and the shared work sits in the functions above it. The service is
 * resolved on each call, with an explicitly set one taking precedence.
 */
#include "game/data/TableGroups.h"

#include <span>
#include <string_view>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/data/Tables.h"
#include "protocol/metadata_tables.pb.h"

namespace skarn {

namespace {

// Not owned here; null means that the service is looked up through the app.
orn::MetadataService* g_service = nullptr;

using ResetFn = int (*)(std::string_view data);
// Links a table name as it appears in the payload to the function that reloads that table. A
// negative result from `reset` means the data was refused.
struct Entry {
    std::string_view name;
    ResetFn reset;
};

// The name is the spelling of the C++ table type, so renaming a type also changes the payload name
// it answers to. The lambda captures nothing, which lets it convert to a plain function pointer in
// a constexpr array.
#define SKARN_ENTRY(table)                                                                                   \
    Entry {                                                                                                  \
#table, [](std::string_view d) { return table::Reset(d); }                                           \
    }
// A table has to be listed here to be reloaded. The order has no effect on the reset order, which
// follows the payload.
constexpr Entry kGds[] = {
    SKARN_ENTRY(country_code), SKARN_ENTRY(resource),       SKARN_ENTRY(task),
    SKARN_ENTRY(badge),        SKARN_ENTRY(avatar),         SKARN_ENTRY(player_level_up),
    SKARN_ENTRY(rarity),       SKARN_ENTRY(tank),           SKARN_ENTRY(tank_level_up),
    SKARN_ENTRY(tank_skin),    SKARN_ENTRY(tank_blueprint), SKARN_ENTRY(tank_paint),
    SKARN_ENTRY(effect_types), SKARN_ENTRY(buff_types),     SKARN_ENTRY(buff_states),
    SKARN_ENTRY(skill_basic),  SKARN_ENTRY(skill_level_up), SKARN_ENTRY(skill_property)};
constexpr Entry kMapConf[] = {SKARN_ENTRY(game_mode), SKARN_ENTRY(map_list), SKARN_ENTRY(map_element),
                              SKARN_ENTRY(map_schedule)};
constexpr Entry kRedeemer[] = {SKARN_ENTRY(redeemers)};
#undef SKARN_ENTRY

struct Texts {
    const char* blob;
    const char* rebuilding;
    const char* tableError;
    const char* unknown;
};

// `list` returns the repeated field of the decoded message, and its elements must offer name,
// has_name and data. The entries are searched linearly for each element, by exact name.
template <typename Resp, typename List>
void RebuildGroup(const Texts& texts, std::span<const Entry> entries, orn::Metadata& md, List list,
                  const RebuildEvent<Resp>& event) {
    orn::Logger::LogMsg("{0}{1}", texts.rebuilding, md.Hash().value_or(""));
    const std::optional<Resp> resp = md.PbValue<Resp>();
    if (!resp) {
        orn::Logger::LogError("decode {0} failed", texts.blob);
        // Leaves before the first Reset, so the tables keep the rows they had.
        return;
    }
    for (const auto& info : list(*resp)) {
        const std::string& name = info.name();
        const Entry* entry = nullptr;
        // An absent name skips the search, which leaves `entry` null and leads to the warning
        // below.
        if (info.has_name()) {
            for (const auto& e : entries) {
                if (e.name == name) entry = &e;
            }
        }
        if (entry == nullptr) {
            orn::Logger::LogWarning("{0}{1}", texts.unknown, name);
            continue;
        }
        // A refusal is only logged and the loop goes on, so one bad table does not hold back the
        // rest.
        if (entry->reset(info.data()) < 0) orn::Logger::LogError("{0}{1}", texts.tableError, name);
    }
    // Raised after the loop, so a subscriber that reads several tables of the group finds them all
    // processed.
    event.Raise(*resp);
}

// One handler per group, made on first use and reused by every Init.
template <typename Group> const orn::Metadata::MDUpdatedHandler& HandlerOf() {
    static const orn::Metadata::MDUpdatedHandler handler = [](orn::Metadata& md) { Group::Rebuild(md); };
    return handler;
}

} // namespace

// Nothing is cached: a call made before the app or its game manager exists gives null, and a later
// one can succeed.
orn::MetadataService* GroupMetadataService() {
    if (g_service) return g_service;
    orn::App* app = orn::App::Instance();
    orn::GameMgr* mgr = app ? app->GetGameMgr() : nullptr;
    return mgr ? mgr->GetService<orn::MetadataService>() : nullptr;
}

// Passing null returns to the app lookup. The caller keeps ownership, so a service set here must
// stay alive until it is replaced.
void SetGroupMetadataService(orn::MetadataService* service) {
    g_service = service;
}

namespace detail {

void InitGroup(const char* name, int period, const orn::Metadata::MDUpdatedHandler& handler) {
    orn::MetadataService* service = GroupMetadataService();
    if (service == nullptr) {
        orn::Logger::LogError("no metadata service to init:{0}", name);
        return;
    }
    auto md = std::make_shared<orn::Metadata>(name, period);
    // Subscribed before the entry is handed over, so an update that the service triggers already
    // reaches Rebuild.
    md->AddMDUpdatedHandler(handler);
    service->AddMetadata(std::move(md));
}

void RefreshGroup(const char* name, bool block, orn::Metadata::RefreshCb callback) {
    orn::MetadataService* service = GroupMetadataService();
    if (service == nullptr) {
        orn::Logger::LogError("no metadata service to refresh:{0}", name);
        // The callback is still called, with -1, so that a caller waiting for the refresh gets an
        // answer.
        if (callback) callback(name, -1);
        return;
    }
    service->RefreshMetadata(name, block, std::move(callback));
}

// RebuildEvent calls this from its catch blocks; a null `ex` stands for a thrown object that does
// not derive from std::exception.
void LogRebuildListenerFailure(const std::string& event, const std::exception* ex) {
    if (ex)
        orn::Logger::LogException(*ex, "rebuild listener failed:{0}", event);
    else
        orn::Logger::LogError("rebuild listener failed:{0}", event);
}

} // namespace detail

// `list` is the name of the message's accessor, so the lambda expands to r.gdslist() for GdsTable;
// its `const auto&` return type avoids copying the repeated field. The event is a function-local
// static, built on first use, so code that subscribes during static initialization finds it ready.
// ResetForTest drops the subscribers but leaves the table rows and the service set for the groups
// as they are.
#define SKARN_DEFINE_TABLE_GROUP(Group, Resp, blob, entries, list, rebuilding, tableError, unknown)          \
    const char* const Group::BLOB_NAME = blob;                                                               \
    void Group::Init(int period) {                                                                           \
        detail::InitGroup(BLOB_NAME, period, HandlerOf<Group>());                                            \
    }                                                                                                        \
    void Group::Refresh(bool block, orn::Metadata::RefreshCb callback) {                                     \
        detail::RefreshGroup(BLOB_NAME, block, std::move(callback));                                         \
    }                                                                                                        \
    RebuildEvent<proto::Resp>& Group::OnRebuild() {                                                          \
        static RebuildEvent<proto::Resp> event(#Group ".OnRebuild");                                         \
        return event;                                                                                        \
    }                                                                                                        \
    void Group::Rebuild(orn::Metadata& metadata) {                                                           \
        static constexpr Texts texts{blob, rebuilding, tableError, unknown};                                 \
        RebuildGroup<proto::Resp>(                                                                           \
            texts, entries, metadata, [](const proto::Resp& r) -> const auto& { return r.list(); },          \
            OnRebuild());                                                                                    \
    }                                                                                                        \
    void Group::ResetForTest() {                                                                             \
        OnRebuild().Clear();                                                                                 \
    }

// The blob text serves both as the name registered with the service and in the decode error, here
// "decode gds failed".
SKARN_DEFINE_TABLE_GROUP(GdsTable, GdsResp, "gds", kGds, gdslist,
                         "rebuild gds:", "rebuild gds table err:", "unknown gds to build:")
SKARN_DEFINE_TABLE_GROUP(MapConfTable, MapConfResp, "mapconf", kMapConf, mapconflist,
                         "rebuild mapconf:", "rebuild mapconf table err:", "unknown MapConf to build:")
SKARN_DEFINE_TABLE_GROUP(RedeemerTable, RedeemerResp, "redeemer", kRedeemer, redeemerlist,
                         "rebuild redeemer:", "rebuild gds table err:", "unknown redeemer to build:")

#undef SKARN_DEFINE_TABLE_GROUP

} // namespace skarn

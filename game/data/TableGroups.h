#pragma once
// The table groups of the "gds", "mapconf" and "redeemer" metadata blobs. Each registers its blob with the
// metadata service, and on every updated event decodes the blob's message, resets each named table in list
// order and then raises OnRebuild once with the decoded message.
// - A table whose blob is refused is logged ("rebuild gds table err:<name>") and left empty; the others are
//   still reset and the event still raised. An unknown or absent name is logged as a warning and skipped.
// - A payload that does not decode logs "decode <blob> failed": nothing is reset and no event is raised.
// - Init creates the blob's entry (replacing an earlier one in the service) with the one handler made on the
//   first Init. Main thread only.
#include <functional>
#include <string>

#include "framework/res/metadata/Metadata.h"
#include "game/data/RebuildEvent.h"

namespace orn {
class MetadataService;
}
namespace proto {
class GdsResp;
class MapConfResp;
class RedeemerResp;
} // namespace proto

namespace skarn {

// The service the groups use: the one set here (tests, tools), else the game manager's MetadataService.
orn::MetadataService* GroupMetadataService();
void SetGroupMetadataService(orn::MetadataService* service);

#define SKARN_DECLARE_TABLE_GROUP(Group, Resp)                                                               \
    class Group {                                                                                            \
    public:                                                                                                  \
        using RebuildCb = std::function<void(const proto::Resp&)>;                                           \
        static const char* const BLOB_NAME;                                                                  \
        static orn::MetadataService* MetadataService() { return GroupMetadataService(); }                    \
        static void Init(int period);                                                                        \
        static void Refresh(bool block, orn::Metadata::RefreshCb callback);                                  \
        static void Rebuild(orn::Metadata& metadata);                                                        \
        static RebuildEvent<proto::Resp>& OnRebuild();                                                       \
        static void ResetForTest();                                                                          \
    };

SKARN_DECLARE_TABLE_GROUP(GdsTable, GdsResp)
SKARN_DECLARE_TABLE_GROUP(MapConfTable, MapConfResp)
SKARN_DECLARE_TABLE_GROUP(RedeemerTable, RedeemerResp)

#undef SKARN_DECLARE_TABLE_GROUP

namespace detail {
// Shared by the groups: registers `name` with the service, subscribing `handler`.
void InitGroup(const char* name, int period, const orn::Metadata::MDUpdatedHandler& handler);
void RefreshGroup(const char* name, bool block, orn::Metadata::RefreshCb callback);
} // namespace detail

} // namespace skarn

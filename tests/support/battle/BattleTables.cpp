/*
 * Sets up the static data tables around a private metadata service and takes them down again.
 * Construction clears leftovers, starts the service, hands it to the groups and initialises the
 * tables; the Deliver methods then push blobs through the service's metadata objects. The
 * destructor undoes this in reverse, and since the tables are static, only one instance should be
 * alive at a time.
 */
#include "tests/support/battle/BattleTables.h"

#include "framework/core/time/CoroutineMgr.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/res/metadata/MetadataService.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/map/TileHelper.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/TableGroups.h"
#include "game/data/Tables.h"
#include "protocol/login.pb.h"

namespace skarn::test {

void BattleTables::ResetStatics() {
// Each table listed in the .def file expands to one reset call and its columns to nothing, so a
// table added there is reset without a change here. The calls below cover the holders outside that
// list.
#define SKARN_TABLE_BEGIN(table, group) table::ResetForTest();
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
    GdsTable::ResetForTest();
    MapConfTable::ResetForTest();
    RedeemerTable::ResetForTest();
    KVConfTable::ResetForTest();
    GDSHelper::ResetForTest();
    NetOptimizeHelper::ResetForTest();
    TileHelper::ResetForTest();
}

BattleTables::BattleTables(bool fill) {
    ResetStatics();
    // Asked before Init, which would hide the answer: a coroutine manager that already existed
    // belongs to someone else and must survive the destructor.
    ownsCoroutines_ = orn::CoroutineMgr::Instance() == nullptr;
    orn::CoroutineMgr::Init();
    orn::MetadataServiceConfig conf;
    conf.AppId = "com.test.battle";
    conf.Version = "1.0";
    conf.Router = [] { return static_cast<orn::HttpRouter*>(nullptr); };
    svc_ = std::make_unique<orn::MetadataService>(conf);
    svc_->OnStart();
    SetGroupMetadataService(svc_.get());
    GdsTable::Init(300);
    MapConfTable::Init(300);
    KVConfTable::Init(300);
    RedeemerTable::Init(300);
    if (fill) FillAll();
}

BattleTables::~BattleTables() {
    // The groups hold a plain pointer to the service, so it is withdrawn before the service is
    // destroyed.
    SetGroupMetadataService(nullptr);
    svc_->OnDestroy();
    svc_.reset();
    if (ownsCoroutines_) orn::CoroutineMgr::DeInit();
    ResetStatics();
}

void BattleTables::FillAll() {
    DeliverKvconf(Kvconf());
    DeliverGds(Gds());
    DeliverMapConf(MapConf());
    DeliverRedeemer(Redeemers());
}

void BattleTables::Deliver(const std::string& name, const std::string& data) {
    auto md = svc_->GetMetadata(name);
    if (!md) return;
    proto::MetadataInfoResp info;
    info.set_name(name);
    // The counter makes each hash new ("battle-hash1", then "battle-hash2"), so delivering
    // identical data twice still counts as a change.
    info.set_hash("battle-hash" + std::to_string(++deliveries_));
    info.set_data(data);
    md->InitWithServerMetadata(info);
}

void BattleTables::DeliverGds(const proto::GdsResp& resp) {
    Deliver(GdsTable::BLOB_NAME, resp.SerializeAsString());
}

void BattleTables::DeliverMapConf(const proto::MapConfResp& resp) {
    Deliver(MapConfTable::BLOB_NAME, resp.SerializeAsString());
}

void BattleTables::DeliverKvconf(const std::string& json) {
    Deliver(KVConfTable::BLOB_NAME, json);
}

void BattleTables::DeliverRedeemer(const proto::RedeemerResp& resp) {
    Deliver(RedeemerTable::BLOB_NAME, resp.SerializeAsString());
}

} // namespace skarn::test

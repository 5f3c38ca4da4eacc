/*
 * Keeps the last chat configuration that decoded and replaces it whole when a newer block arrives;
 * starting the model runs the chat store's schema script.
 */
#include "game/chat/ChatModel.h"

#include "framework/core/log/Logger.h"
#include "framework/res/db/DB.h"
#include "framework/res/metadata/Metadata.h"
#include "game/chat/ChatStore.h"
#include "game/services/ModelMetadata.h"

namespace skarn {

// Without a database no script runs, and a script error ends in the log, so the start itself goes
// on either way.
void ChatModel::OnStart() {
    orn::DB* db = chat_store::Db();
    if (db == nullptr) return;
    db->ExecScript2(chat_store::kSchema, [](const orn::SqliteException* e, bool) {
        if (e != nullptr) orn::Logger::LogError("chat store schema failed: {0}", e->what());
    });
}

void ChatModel::InitMetadata() {
    InitModelMetadata(this, METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void ChatModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild chat config");
    // A block that does not decode keeps the last configuration.
    if (auto conf = metadata.PbValue<proto::ChatConf>()) conf_ = std::move(*conf);
}

} // namespace skarn

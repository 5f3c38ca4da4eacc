#include "server/battle/NewAccountWorld.h"

#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "protocol/match_room.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "server/TestServer.h"
#include "server/battle/BattleContent.h"
#include "server/content/BattleKitTables.h"
#include "server/content/HomeTables.h"
#include "server/content/TableBlobWriter.h"
#include "server/economy/EconomyWorld.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/stream/StreamPeer.h"
#include "server/world/LoginWorld.h"

namespace skarn::test {

std::string NewAccountWorld::TutorialConf() {
    // Tiles of 2 units from the map corner (-30, -14); the player starts on tile (2, 5), the grass is the
    // "tutorial" script's tile (5, 3).
    const nlohmann::json conf = {
        {"tutorial_duration_joystick", 0.5},
        {"tutorial_duration_circle", 0.5},
        {"tutorial_position_circle", R"({"x":4,"y":5})"},
        {"tutorial_radius_circle", 3.0},
        {"tutorial_duration_tank_0_fade_in", 0.5},
        {"tutorial_position_camera_zoom_in", R"({"c1_p":{"x":-18,"y":22,"z":-12},"c1_v":30})"},
        {"tutorial_duration_camera_zoom_in", 0.5},
        {"tutorial_duration_tank_0_fade_out", 0.5},
        {"tutorial_duration_tank_1_fade_in", 0.5},
        {"tutorial_position_camera_tank_1",
         R"({"c1_p":{"x":-10,"y":20,"z":-14},"c1_o":{"x":50,"y":0,"z":0},"c1_v":30})"},
        {"tutorial_duration_prepare_to_respawn", 0.5},
        {"tutorial_duration_prepare_to_move", 0.5},
        {"tutorial_position_grass", R"({"x":5,"y":3})"},
        {"tutorial_duration_tank_1_fade_out", 0.5},
        {"tutorial_duration_tank_2_fade_in", 0.5},
        {"tutorial_duration_camera_move_forward", 0.5},
        {"tutorial_position_respawn_tank_2", R"({"x":25,"y":7})"},
        {"tutorial_duration_camera_move_back", 0.5},
        {"tutorial_duration_tank_2_fade_out", 0.5},
        {"tutorial_duration_ending", 0.5}};
    return conf.dump();
}

namespace {

// The generic redeemer payload with a row for the tutorial car's blueprints added to "redeemers", unless
// a row of that id is there already (the economy world's holds every kit car's).
std::string WithTutorialBlueprint(const std::string& payload) {
    auto str = [](const std::string& v) { return TableValue(std::in_place_index<3>, v); };
    const std::string bp = HomeTables::BlueprintId(NewAccountWorld::TUTORIAL_CAR);
    // A blob's strings are little-endian 16-bit lengths, then the bytes.
    const std::string idText = std::string{static_cast<char>(bp.size()), '\0'} + bp;
    TableBlobWriter w = TableBlobWriter::fromSchema("redeemers");
    w.row({{"id", str(bp)},
           {"type", str("tank_blueprint")},
           {"enabled", TableValue(std::in_place_index<0>, true)},
           {"icon_small", str(bp + "_s")},
           {"icon_large", str(bp + "_l")}});
    proto::RedeemerResp r;
    r.ParseFromString(payload);
    for (auto& e : *r.mutable_redeemerlist())
        if (e.name() == "redeemers" && e.data().find(idText) == std::string::npos)
            e.set_data(UnionTableBlob("redeemers", e.data(), w.bytes()));
    return r.SerializeAsString();
}

// Replaces the blob `name` in `reply` and on the world's routes.
void SetBlob(LoginWorld& world, proto::AuthUserLoginResult& reply, const std::string& name,
             const std::string& hash, const std::string& data) {
    world.Metadata().SetBlob(name, hash, data);
    for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist())
        if (m.name() == name) {
            m.set_hash(hash);
            m.set_data(data);
        }
}

TableValue Str(const std::string& v) {
    return TableValue(std::in_place_index<3>, v);
}

std::string Cost(const std::string& id, int q) {
    return R"([{"id":")" + id + R"(","q":)" + std::to_string(q) + "}]";
}

std::string WalkthroughCost() {
    return Cost(HomeTables::BlueprintId(NewAccountWorld::WALKTHROUGH_CAR),
                NewAccountWorld::WALKTHROUGH_BLUEPRINTS);
}

// The map schedule with the kit's map on all week, so home shows a game-mode banner for the walkthrough to
// point at.
std::string WithWeekSchedule(const std::string& payload) {
    proto::MapConfResp r;
    r.ParseFromString(payload);
    proto::MapSchedule* week = r.add_schedulelist();
    week->set_matchmode("game_mode_football"); // map_test's mode
    proto::MapScheduleItem* item = week->add_items();
    item->set_mapid(BattleKitTables::MAP_ID);
    item->set_start(0);
    item->set_duration(168);
    return r.SerializeAsString();
}

} // namespace

void NewAccountWorld::InstallEconomy(EconomyWorld& economy, const std::string& uid) {
    const std::string bp = HomeTables::BlueprintId(WALKTHROUGH_CAR);
    economy.SetHolding(uid, bp, WALKTHROUGH_BLUEPRINTS);
    economy.SetCarRule(WALKTHROUGH_CAR, CarRule{{{bp, WALKTHROUGH_BLUEPRINTS}}, "skin_b", "paint_b", {}});
}

proto::FteChooseAvatarRes NewAccountWorld::FirstChestAnswer() {
    proto::FteChooseAvatarRes a;
    a.set_name("New Player");
    // No picture of its own yet: the avatar shows (a link to a host nobody serves would fail to download).
    a.set_pic("");
    proto::Redeemer* box = a.mutable_box1();
    // A box with a model, so the show drops, opens and bursts it.
    box->set_id(HomeTables::CHEST_BOXES[0]);
    box->set_type("box");
    box->set_quantity(1);
    proto::RedeemerTradeResult* t = a.mutable_base()->add_trades();
    t->set_source("open_box");
    const std::string blueprint = HomeTables::BlueprintId(TUTORIAL_CAR);
    for (auto* list : {t->mutable_redeemresult(), t->mutable_afterchange()}) {
        proto::Redeemer* car = list->Add();
        car->set_id(TUTORIAL_CAR);
        car->set_type("tank");
        car->set_quantity(1);
        proto::Redeemer* bp = list->Add();
        bp->set_id(blueprint);
        bp->set_type("tank_blueprint");
        bp->set_quantity(FIRST_CHEST_BLUEPRINTS);
    }
    return a;
}

proto::AuthUserLoginResult NewAccountWorld::Install(LoginWorld& world, proto::AuthUserLoginResult reply) {
    reply.clear_tutorial();
    for (const char* key : {"fte_avatar", "fte_battle", "fte_unlock_tank"}) {
        auto* e = reply.add_tutorial();
        e->set_key(key);
        e->set_value(false);
    }
    nlohmann::json kv = nlohmann::json::parse(BattleKvconfBlob());
    kv["tutorial_conf"] = nlohmann::json::parse(TutorialConf());
    SetBlob(world, reply, "kvconf", "h3-kvconf", kv.dump());
    // The unlocked car shows its next level in the garage, as every owned car does.
    SetBlob(world, reply, "gds", "h3-gds-new-account", BattleGdsBlob([](BattleKitTables::TableRows& rows) {
                const std::string car = WALKTHROUGH_CAR;
                HomeTables::SetColumns(rows, "tank", car, {{"unlock_items", Str(WalkthroughCost())}});
                HomeTables::SetColumns(rows, "tank_level_up", car + "_lv2",
                                       {{"level", TableValue(std::in_place_index<1>, 2)},
                                        {"rating", TableValue(std::in_place_index<1>, 150)},
                                        {"upgrade_materials", Str(Cost(HomeTables::BlueprintId(car), 20))},
                                        {"upgrade_resources", Str(Cost("resource_gold", 1000))}});
            }));
    for (const auto& m : reply.metadatainfo().metadatalist())
        if (m.name() == "mapconf") {
            SetBlob(world, reply, "mapconf", "h3-mapconf-new-account", WithWeekSchedule(m.data()));
            break;
        }
    // The first chest's blueprints are the tutorial car's: their row joins the kit's.
    for (auto& m : *reply.mutable_metadatainfo()->mutable_metadatalist())
        if (m.name() == "redeemer") {
            m.set_data(WithTutorialBlueprint(m.data()));
            m.set_hash("h3-redeemer-new-account");
            world.Metadata().SetBlob("redeemer", m.hash(), m.data());
        }
    world.SetUserReply(reply);
    return reply;
}

NewAccountWorld::NewAccountWorld(TestServer& server, StreamPeer& push, std::string matchId, int stagePort,
                                 std::string uid)
    : state_(std::make_shared<State>()) {
    proto::SCBattleMatchingActivate a;
    auto* info = a.mutable_matchinfo();
    info->set_matchid(std::move(matchId));
    info->set_matchtype("tutorial");
    info->set_stageaddr("127.0.0.1:" + std::to_string(stagePort));
    // Every player drives with an avatar the tables hold; the computer players carry flags.
    auto* me = info->add_campa();
    me->set_memid(std::move(uid));
    me->set_avatar(BattleKitTables::AVATAR_ID);
    for (int i = 0; i < 3; ++i) {
        auto* bot = info->add_campb();
        bot->set_nickname("Bot " + std::to_string(i + 1));
        bot->set_carid("tank_a");
        bot->set_ai(true);
        bot->set_avatar(BattleKitTables::AVATAR_ID);
        bot->set_flag(BattleKitTables::PlayerFlags()[static_cast<std::size_t>(i)]);
    }
    auto st = state_;
    server.RouteFn("*", START_TUTORIAL_PATH, [st](const RecordedRequest&) {
        {
            std::lock_guard<std::mutex> lk(st->mu);
            ++st->pending;
        }
        st->cv.notify_all();
        return Reply::Code(0);
    });
    announcer_ = std::thread([this, &push, payload = a.SerializeAsString()] { Announce(push, payload); });
}

NewAccountWorld::~NewAccountWorld() {
    {
        std::lock_guard<std::mutex> lk(state_->mu);
        state_->stopping = true;
    }
    state_->cv.notify_all();
    if (announcer_.joinable()) announcer_.join();
}

void NewAccountWorld::Announce(StreamPeer& push, const std::string& payload) {
    std::unique_lock<std::mutex> lk(state_->mu);
    while (!state_->stopping) {
        state_->cv.wait(lk, [this] { return state_->stopping || state_->pending > 0; });
        if (state_->stopping) return;
        --state_->pending;
        // The match is found a moment after the request, as the real server's matching takes.
        if (state_->cv.wait_for(lk, std::chrono::milliseconds(ANNOUNCE_AFTER_MS),
                                [this] { return state_->stopping; }))
            return;
        lk.unlock();
        push.Send(1001, payload);
        lk.lock();
    }
}

} // namespace skarn::test

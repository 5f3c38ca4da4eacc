// skarn-test-server: the local request-API server for the run script and manual tries.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "framework/core/cli/CommandLine.h"
#include "platform/engine/text/Hex.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/user.pb.h"
#include "server/ServerCli.h"
#include "server/battle/BattleContent.h"
#include "server/battle/BattleScripts.h"
#include "server/battle/BattleWorld.h"
#include "server/battle/NewAccountWorld.h"
#include "server/chat/ChatRoutes.h"
#include "server/chat/ChatWorld.h"
#include "server/cli/ServerWorlds.h"
#include "server/content/HomeTables.h"
#include "server/economy/EconomyWorld.h"
#include "server/economy/MailWorld.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/rooms/RankBattleRoutes.h"
#include "server/social/SocialWorld.h"
#include "server/stage/StageMatchPeer.h"
#include "server/stream/StreamPeerSet.h"
#include "server/tutorial/TutorialWorld.h"
#include "server/world/LoginWorld.h"

namespace {

struct MatchOption {
    const char* name;
    const char* help;
    float skarn::test::BattleWorldConfig::*field;
};

// Each of the match's times is above 0 and at most this (run.sh checks the same before building).
[[maybe_unused]] constexpr float MAX_MATCH_SECONDS = 3600;

// Unused where the worlds are built without the command line.
[[maybe_unused]] const MatchOption kMatchOptions[] = {
    {"--regular-seconds", "regular time of the scripted match (M), above 0, at most 3600, default 60",
     &skarn::test::BattleWorldConfig::regularSeconds},
    {"--start-anim-seconds", "start animation (A), above 0, at most 3600, default 2",
     &skarn::test::BattleWorldConfig::startAnimSeconds},
    {"--countdown-seconds", "count-down (K), above 0, at most 3600, default 3", &skarn::test::BattleWorldConfig::countdownSeconds},
};

std::string Sha256Hex(const std::string& text) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (EVP_Digest(text.data(), text.size(), md, &n, EVP_sha256(), nullptr) != 1) return {};
    return eng::LowerHex(std::span<const std::uint8_t>(md, n));
}

class DefaultWorld : public skarn::test::ServerWorld {
public:
    DefaultWorld(skarn::test::TestServer& server, skarn::test::BattleWorldConfig config,
                 std::int64_t chestDuration = 3, bool newAccount = false, bool giftMail = false)
        : host(server), server_(server), config_(std::move(config)), chestDuration_(chestDuration),
          newAccount_(newAccount), giftMail_(giftMail) {}
    bool Start() {
        if (!host.Start()) return false;
        // The client's tables state this world's match times, so its clock and phases agree with the peer.
        proto::AuthUserLoginResult reply = skarn::test::InstallBattleContent(
            host.World(), {config_.regularSeconds, config_.startAnimSeconds, config_.countdownSeconds});
        // The player's name, as the profile directory answers it (the match result's own row shows it).
        reply.mutable_userprofile()->set_name(skarn::test::BattleWorld::LOCAL_NAME);
        chat = std::make_unique<skarn::test::ChatWorld>(host.Peers().Chat());
        reply = chat->Install(host.World(), reply);
        chatRoutes = std::make_unique<skarn::test::ChatRoutes>(server_);
        config_.stageToken = host.Tokens().stage;
        battle = std::make_unique<skarn::test::BattleWorld>(server_, &host.Peers().Push(), config_);
        if (!battle->Start()) return false;
        // After the battle world's rooms world: "/fte/record" is the tutorial world's.
        tutorial = std::make_unique<skarn::test::TutorialWorld>(server_);
        // After the battle world's rooms world: the newer "/chest/open" route is the economy world's.
        economy = std::make_unique<skarn::test::EconomyWorld>(server_, &host.Peers().Push());
        economy->SetChestDuration(0, chestDuration_);
        // The player's ranked record, which the log-in world's catch-all would answer empty.
        rankBattle = std::make_unique<skarn::test::RankBattleRoutes>(server_);
        // The store's pack and the chests give blueprints of a car the tables hold, owned or not.
        economy->SetBlueprintCar("tank_a");
        if (!newAccount_) {
            // The player owns the battle's local car and has done the first-time flow.
            proto::CarInfo car;
            car.set_carid("tank_a");
            car.set_tanklevel(1);
            // As the log-in reply has it: the car shows its model in the home and the garage.
            car.set_skininuse("skin_a");
            car.set_paintinuse("paint_a");
            economy->SetCar("u1", car); // the economy world's default user
            // The store's pack and the chests give that car's blueprints, which its level-2 step (priced as
            // the kit's level row) spends.
            using skarn::test::HomeTables;
            economy->SetBlueprintCar(car.carid());
            economy->SetCarRule(car.carid(),
                                skarn::test::CarRule{
                                    {},
                                    "",
                                    "",
                                    {{2,
                                      {{HomeTables::BlueprintId(car.carid()), HomeTables::LEVEL_2_BLUEPRINTS},
                                       {"resource_gold", HomeTables::LEVEL_2_GOLD}}}}});
            auto* unlocked = reply.add_tutorial();
            unlocked->set_key("fte_unlock_tank");
            unlocked->set_value(true);
        } else {
            // Home's walkthrough unlocks its car in the garage.
            skarn::test::NewAccountWorld::InstallEconomy(*economy, "u1");
        }
        // A read welcome that does not pop up, and no offers: the home tour goes on uninterrupted. A new
        // player's welcome is unread and pops up on the home once the walkthrough is done.
        mail = std::make_unique<skarn::test::MailWorld>(server_, *economy);
        proto::SysMail welcome = skarn::test::MailWorld::Mail(WELCOME_MAIL, !newAccount_, false);
        welcome.set_title("Welcome");
        welcome.set_content("Welcome to the arena.");
        welcome.set_popupinhome(newAccount_);
        std::vector<proto::SysMail> mails{welcome};
        if (giftMail_) {
            // Two home popups: a gift of gold and a chest, then news once the gift's show has closed.
            proto::SysMail gift = skarn::test::MailWorld::Mail(GIFT_MAIL, false, false,
                                                               {{"resource_gold", 250}, {"box_silver", 1}});
            gift.set_title("A gift");
            gift.set_content("A chest and some gold for the arena.");
            gift.set_popupinhome(true);
            gift.set_priority(0);
            proto::SysMail news = skarn::test::MailWorld::Mail(NEWS_MAIL, false, false);
            news.set_title("News");
            news.set_content("A new season starts soon.");
            news.set_popupinhome(true);
            news.set_priority(1);
            mails.push_back(gift);
            mails.push_back(news);
        }
        mail->SetMails(mails);
        reply = mail->Install(reply);
        reply = economy->Install(host.World(), reply);
        reply = skarn::test::InstallSocialContent(host.World(), reply);
        // After the battle world: its routes are newer, so profiles come from the directory.
        social = std::make_unique<skarn::test::SocialWorld>(server_, host.World(), reply);
        social->SetPushPeer(&host.Peers().Push());
        // A chat partner with one message waiting for the player's log-in.
        proto::UserProfile partner;
        partner.set_uid("u2");
        partner.set_name("Rookie Two");
        social->AddPlayer(partner);
        proto::UserProfile third;
        third.set_uid("u3");
        third.set_name("Rookie Three");
        social->AddPlayer(third);
        chat->Push("u1", "u2", "pm", "Good game! Rematch later?"); // the chat world's user
        for (int i = 1; i <= 5; ++i) {                             // the match's other players
            proto::UserProfile bot;
            bot.set_uid("bot" + std::to_string(i));
            bot.set_name("Bot " + std::to_string(i));
            social->AddPlayer(bot);
        }
        if (newAccount_) {
            // No car and no part of the first-time experience done; its match is the "tutorial" script's.
            reply = skarn::test::NewAccountWorld::Install(host.World(), reply);
            tutorial->SetChooseAvatarAnswer(skarn::test::NewAccountWorld::FirstChestAnswer());
            newAccount = std::make_unique<skarn::test::NewAccountWorld>(
                server_, host.Peers().Push(), battle->MatchId(), battle->Peer().Port(), config_.uid);
        }
        if (config_.script.name == "reentry") {
            *reply.mutable_match() =
                skarn::test::ReentryMatch(battle->MatchId(), battle->Peer().Address(), config_.uid);
            host.World().SetUserReply(reply);
        }
        return true;
    }
    std::vector<std::pair<std::string, std::string>> MetadataBlobs() override {
        return host.World().Metadata().Blobs();
    }
    std::map<std::string, int> ClientLimits() override {
        return {{"client_match_seconds", static_cast<int>(config_.ClientMatchSeconds())}};
    }
    std::map<std::string, int> StreamPorts() override {
        auto ports = host.Peers().Ports();
        if (battle) ports["stage"] = battle->Peer().Port();
        return ports;
    }
    ~DefaultWorld() override {
        if (!capturePath_.empty() && battle) WriteCapture();
    }
    void CaptureTo(std::string path) { capturePath_ = std::move(path); }
    static constexpr const char* WELCOME_MAIL = "mail_welcome";
    static constexpr const char* GIFT_MAIL = "mail_gift";
    static constexpr const char* NEWS_MAIL = "mail_news";
    skarn::test::LoginWorldHost host;
    std::unique_ptr<skarn::test::ChatWorld> chat;
    std::unique_ptr<skarn::test::ChatRoutes> chatRoutes;
    std::unique_ptr<skarn::test::EconomyWorld> economy;
    std::unique_ptr<skarn::test::MailWorld> mail; // after the economy it adds claims to
    std::unique_ptr<skarn::test::BattleWorld> battle;
    std::unique_ptr<skarn::test::SocialWorld> social;
    std::unique_ptr<skarn::test::TutorialWorld> tutorial;
    std::unique_ptr<skarn::test::NewAccountWorld> newAccount;
    std::unique_ptr<skarn::test::RankBattleRoutes> rankBattle;

private:
    // Written once, as the server stops: the run's check reads it after the match.
    void WriteCapture() {
        const std::string tmp = capturePath_ + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << battle->CaptureJsonLines();
            if (tutorial) {
                nlohmann::json paths = nlohmann::json::array();
                for (const auto& r : tutorial->Requests())
                    paths.push_back(r.path);
                nlohmann::json steps = nlohmann::json::array();
                for (const auto& r : tutorial->Records())
                    steps.push_back(r.name());
                out << nlohmann::json{{"kind", "tutorial"}, {"paths", paths}, {"steps", steps}}.dump()
                    << "\n";
            }
            if (newAccount_ && economy) {
                // The car home's walkthrough unlocks: how often it was asked for and what the player ends with.
                const auto car = economy->Car("u1", skarn::test::NewAccountWorld::WALKTHROUGH_CAR);
                nlohmann::json owned = nullptr;
                if (car) owned = {{"skin", car->skininuse()}, {"paint", car->paintinuse()}};
                out << nlohmann::json{{"kind", "walkthrough_car"},
                                      {"unlocks", economy->Requests("/tank/unlock").size()},
                                      {"owned", owned}}
                           .dump()
                    << "\n";
            }
            if (mail) {
                // The mails' claim and read requests and the balances the player ends with, for the checks.
                nlohmann::json claims = nlohmann::json::object();
                for (const auto& [id, n] : mail->Claims())
                    claims[id] = n;
                nlohmann::json reads = nlohmann::json::object();
                for (const auto& [id, n] : mail->Reads())
                    reads[id] = n;
                nlohmann::json held = nlohmann::json::object();
                for (const char* id : {"resource_gold", "resource_diamond"})
                    held[id] = economy ? economy->Holding("u1", id).value_or(0) : 0;
                out << nlohmann::json{{"kind", "sysmail"},
                                      {"claims", claims},
                                      {"reads", reads},
                                      {"holdings", held}}
                           .dump()
                    << "\n";
            }
            // The run's tokens as hashes only: a check can find them in a log without the capture holding
            // them.
            const auto& t = host.Tokens();
            out << nlohmann::json{{"kind", "tokens"},
                                  {"sha256",
                                   {Sha256Hex(t.stoken), Sha256Hex(t.push), Sha256Hex(t.chat),
                                    Sha256Hex(t.stage)}}}
                       .dump()
                << "\n";
            if (!out) return;
        }
        std::rename(tmp.c_str(), capturePath_.c_str());
    }

    skarn::test::TestServer& server_;
    skarn::test::BattleWorldConfig config_;
    std::int64_t chestDuration_ = 3;
    bool newAccount_ = false;
    bool giftMail_ = false;
    std::string capturePath_;
};

} // namespace

namespace skarn::test {

std::vector<ServerWorldEntry> SkarnServerWorlds(const BattleWorldConfig& match, const std::string& capture,
                                                std::int64_t chestDuration, bool giftMail) {
    return {
        {"default",
         "the log-in world: from \"/auth/init\" to the home state, with push and chat peers, and a scripted "
         "quick match on a loopback stage peer; user u1 holds gold 5000, diamonds 300, experience 120, "
         "trophies 40 and 30 blueprints of the owned car (\"/redeemer/sync\" answers them); profiles, likes, "
         "nicknames, avatars, settings and the performance profiles over a directory of the match's players, "
         "with the \"profile\", \"prod_info\" and \"faq\" blocks; four chest slots (\"box_silver\" locked "
         "for --chest-duration, \"box_gold\" locked for 3600 s, two empty) with \"/chest/userdata\", "
         "\"/chest/unlock\" and \"/chest/open\", the \"store\", \"store_goods\" and \"rank_battle\" "
         "blobs, and a read welcome mail (with --gift-mail also two unread home popup mails, \"mail_gift\" "
         "of 250 gold and a \"box_silver\", then \"mail_news\")",
         [match, capture, chestDuration,
          giftMail](skarn::test::TestServer& server) -> std::unique_ptr<skarn::test::ServerWorld> {
             auto w = std::make_unique<DefaultWorld>(server, match, chestDuration, false, giftMail);
             w->CaptureTo(capture);
             if (!w->Start()) return nullptr;
             return w;
         }},
        {"new-account",
         "the default world for a player who has done none of the first-time experience and owns no car: "
         "Tutorial entries all false, a short `tutorial_conf`, \"/fte/choose_avatar\" granting the first "
         "chest, \"/fte/start_tutorial\" announcing the \"tutorial\" script's match a second later, a "
         "week-long schedule of \"map_test\", \"tank_defender\" to unlock with the blueprints held, and an "
         "unread welcome mail that pops up on the home",
         [match, capture,
          chestDuration](skarn::test::TestServer& server) -> std::unique_ptr<skarn::test::ServerWorld> {
             skarn::test::BattleWorldConfig tutorialMatch = match;
             tutorialMatch.script.name = "tutorial";
             auto w = std::make_unique<DefaultWorld>(server, tutorialMatch, chestDuration, true);
             w->CaptureTo(capture);
             if (!w->Start()) return nullptr;
             return w;
         }},
    };
}

} // namespace skarn::test

#ifndef SKARN_TEST_SERVER_NO_MAIN
int main(int argc, char** argv) {
    skarn::test::BattleWorldConfig match;
    std::string capture;
    std::int64_t chestDuration = 3;
    bool giftMail = false;
    // Names and helps now; each world is built from the parsed settings when it starts.
    std::vector<skarn::test::ServerWorldEntry> worlds =
        skarn::test::SkarnServerWorlds(match, capture, chestDuration, giftMail);
    // The match's settings: they are read once the command line is parsed, as the world starts.
    // Read and checked as the floats the match keeps.
    float seconds[std::size(kMatchOptions)] = {};
    for (std::size_t i = 0; i < std::size(kMatchOptions); ++i)
        seconds[i] = match.*kMatchOptions[i].field;
    double startDelay = match.startDelayMs / 1000.0;
    long chestSeconds = static_cast<long>(chestDuration);
    std::vector<std::string> scripts;
    std::string scriptHelp = "battle scripts (--battle-script):";
    for (const auto& [name, text] : skarn::test::BattleScriptList()) {
        scripts.push_back(name);
        scriptHelp += "\n  " + name + ": " + text;
    }
    auto options = [&](orn::cli::CommandLine& cl) {
        for (std::size_t i = 0; i < std::size(kMatchOptions); ++i)
            cl.Number(kMatchOptions[i].name, "S", kMatchOptions[i].help, seconds[i], 0.0f, MAX_MATCH_SECONDS, true);
        cl.Number("--start-delay-seconds", "S", "from \"/match/start\" to the match being found, default 3",
                  startDelay, 0, 60)
            .Choice("--battle-script", "NAME",
                    "the scripted match's variant (see below), default \"default\"", match.script.name,
                    scripts)
            .Whole("--chest-duration", "S",
                   "unlock time in seconds of the first chest slot (\"box_silver\"), default 3", chestSeconds,
                   1, 1000000000)
            .Text("--capture", "FILE",
                  "write the match as the stage peer and the match routes saw it, as JSON lines, when the "
                  "server "
                  "stops (no tokens: \"token ok\" instead)",
                  capture)
            .Flag(
                "--gift-mail",
                "the default world's player also has two unread mails that pop up on the home: \"mail_gift\" "
                "(250 gold and a \"box_silver\" to claim), then \"mail_news\"",
                giftMail)
            .Notes(scriptHelp);
    };
    // The worlds read the settings as they start, after the parse.
    auto apply = [&] {
        for (std::size_t i = 0; i < std::size(kMatchOptions); ++i)
            match.*kMatchOptions[i].field = seconds[i];
        match.startDelayMs = static_cast<int>(std::lround(startDelay * 1000));
        chestDuration = chestSeconds;
    };
    for (std::size_t i = 0; i < worlds.size(); ++i) {
        worlds[i].make = [&, i](skarn::test::TestServer& server) {
            apply();
            return skarn::test::SkarnServerWorlds(match, capture, chestDuration, giftMail)[i].make(server);
        };
    }
    return skarn::test::RunServerCli(argc, argv, worlds, options);
}
#endif

// skarn-test-server: the local request-API server for the run script and manual tries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/server/ServerCli.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "tests/server/battle/BattleContent.h"
#include "tests/server/battle/BattleScripts.h"
#include "tests/server/battle/BattleWorld.h"
#include "tests/server/stage/StageMatchPeer.h"
#include "tests/server/stream/StreamPeerSet.h"
#include "tests/server/world/LoginWorld.h"

namespace {

// Ties a command-line flag to the float config field it sets, through a pointer to member, so a
// new option in seconds needs just one more table row.
struct MatchOption {
    const char* name;
    const char* help;
    float skarn::test::BattleWorldConfig::*field;
};

const MatchOption kMatchOptions[] = {
    {"--regular-seconds", "regular time of the scripted match (M), default 60",
     &skarn::test::BattleWorldConfig::regularSeconds},
    {"--start-anim-seconds", "start animation (A), default 2",
     &skarn::test::BattleWorldConfig::startAnimSeconds},
    {"--countdown-seconds", "count-down (K), default 3", &skarn::test::BattleWorldConfig::countdownSeconds},
};

// World behind the default entry: a log-in host plus one scripted battle on the same server. The
// battle exists only once Start has got past the host; until then StreamPorts lists the host's
// ports alone.
class DefaultWorld : public skarn::test::ServerWorld {
public:
    DefaultWorld(skarn::test::TestServer& server, skarn::test::BattleWorldConfig config)
        : host(server), server_(server), config_(std::move(config)) {}
    bool Start() {
        if (!host.Start()) return false;
        skarn::test::InstallBattleContent(host.World());
        // The battle is built from config_, so the host's stage token has to be copied in first.
        config_.stageToken = host.Tokens().stage;
        battle = std::make_unique<skarn::test::BattleWorld>(server_, &host.Peers().Push(), config_);
        if (!battle->Start()) return false;
        // The log-in reply for this script names the running match, so its id and address are read
        // after the battle has started.
        if (config_.script.name == "reentry") {
            proto::AuthUserLoginResult reply = host.World().DefaultUserReply();
            *reply.mutable_match() = skarn::test::ReentryMatch(battle->MatchId(), battle->Peer().Address(),
                                                               config_.uid);
            host.World().SetUserReply(reply);
        }
        return true;
    }
    std::map<std::string, int> StreamPorts() override {
        auto ports = host.Peers().Ports();
        if (battle) ports["stage"] = battle->Peer().Port();
        return ports;
    }
    // Declared before battle and so destroyed after it: the battle was given a pointer to the
    // host's push peer.
    skarn::test::LoginWorldHost host;
    std::unique_ptr<skarn::test::BattleWorld> battle;

private:
    skarn::test::TestServer& server_;
    skarn::test::BattleWorldConfig config_;
};

} // namespace

int main(int argc, char** argv) {
    skarn::test::BattleWorldConfig match;
    // Arguments not consumed here, argv[0] included, go on to RunServerCli in their order.
    std::vector<char*> rest;
    bool help = false;
    for (int i = 0; i < argc; ++i) {
        bool taken = false;
        if (i > 0 && std::strcmp(argv[i], "--battle-script") == 0) {
            // A missing or unknown script name ends the run with exit code 2 before any world is
            // built.
            if (i + 1 >= argc || !skarn::test::IsBattleScript(argv[i + 1])) {
                std::fprintf(stderr, "--battle-script needs one of:");
                for (const auto& [name, text] : skarn::test::BattleScriptList())
                    std::fprintf(stderr, " %s", name.c_str());
                std::fprintf(stderr, "\n");
                return 2;
            }
            match.script.name = argv[++i];
            continue;
        }
        for (const MatchOption& o : kMatchOptions) {
            if (i > 0 && std::strcmp(argv[i], o.name) == 0) {
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "%s needs a number of seconds\n", o.name);
                    return 2;
                }
                char* endp = nullptr;
                const float v = std::strtof(argv[i + 1], &endp);
                // Rejects text without a number, trailing characters as in 60s, and zero or less;
                // writing !(v > 0) also catches NaN, which v <= 0 would let through.
                if (endp == argv[i + 1] || *endp != '\0' || !(v > 0)) {
                    std::fprintf(stderr, "%s needs a positive number of seconds\n", o.name);
                    return 2;
                }
                match.*o.field = v;
                // Skips the value. The inner loop goes on with the remaining flags, but a parsed
                // number cannot equal a flag name.
                ++i;
                taken = true;
            }
        }
        if (!taken) rest.push_back(argv[i]);
        // The help flag stays in rest as well, so RunServerCli also receives it after the match
        // options are printed.
        if (i > 0 && (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)) help = true;
    }
    if (help) {
        std::printf("match options (world default):\n");
        for (const MatchOption& o : kMatchOptions)
            std::printf("  %-22s %s\n", o.name, o.help);
        std::printf("  %-22s the scripted match's variant, default \"default\":\n", "--battle-script <name>");
        for (const auto& [name, text] : skarn::test::BattleScriptList())
            std::printf("    %-20s %s\n", name.c_str(), text.c_str());
    }
    std::vector<skarn::test::ServerWorldEntry> worlds = {
        {"default",
         "the log-in world: from \"/auth/init\" to the home state, with push and chat peers, and a scripted "
         "quick match on a loopback stage peer",
         [match](skarn::test::TestServer& server) -> std::unique_ptr<skarn::test::ServerWorld> {
             // match was captured by value, so each world starts from the same parsed options; a
             // failed start is passed on as null.
             auto w = std::make_unique<DefaultWorld>(server, match);
             if (!w->Start()) return nullptr;
             return w;
         }},
    };
    return skarn::test::RunServerCli(static_cast<int>(rest.size()), rest.data(), worlds);
}

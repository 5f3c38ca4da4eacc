#pragma once
// The parts of the "new-account" world on top of the default world's: a player who has done no part of the
// first-time experience, and the tutorial match it leads to.
// - The log-in reply carries Tutorial {fte_avatar, fte_battle, fte_unlock_tank} all false and a kvconf with a
//   `tutorial_conf` section of short durations (TutorialConf()), and redeemer rows for the tutorial car's
//   blueprints.
// - The walkthrough's car WALKTHROUGH_CAR costs WALKTHROUGH_BLUEPRINTS of its blueprints to unlock (its
// `tank`
//   row's `unlock_items`), which the player holds; "/tank/unlock" grants it with its default skin and paint
//   (InstallEconomy). A week-long schedule puts the kit's map on home's first game-mode banner.
// - "/fte/choose_avatar" grants FirstChestAnswer(): Box1 holds the tutorial car and its blueprints.
// - "/fte/start_tutorial" answers 0; a second later the push peer sends 1001 announcing the "tutorial"
//   match (the battle world's "tutorial" script) on the stage peer.
// Thread-safe: the routes answer on the server's threads; the announcement waits on its own thread, which
// the destructor ends.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "protocol/login.pb.h"
#include "protocol/user.pb.h"

namespace skarn::test {

class EconomyWorld;
class LoginWorld;
class StreamPeer;
class TestServer;

class NewAccountWorld {
public:
    static constexpr const char* START_TUTORIAL_PATH = "/fte/start_tutorial";
    static constexpr int ANNOUNCE_AFTER_MS = 1000;
    // The car the tutorial match is played in, and the blueprints of it the first chest holds.
    static constexpr const char* TUTORIAL_CAR = "tank_a";
    static constexpr int FIRST_CHEST_BLUEPRINTS = 10;
    // The locked car home's walkthrough unlocks in the garage, and the blueprints it costs.
    static constexpr const char* WALKTHROUGH_CAR = "tank_defender";
    static constexpr int WALKTHROUGH_BLUEPRINTS = 10;

    // The `tutorial_conf` section's keys and values (a JSON object).
    static std::string TutorialConf();
    // The choose-avatar answer (Avatar is filled from the request): Box1 the battle kit's chest, redeeming
    // the tutorial car and FIRST_CHEST_BLUEPRINTS of its blueprints.
    static proto::FteChooseAvatarRes FirstChestAnswer();
    // Puts the new player's Tutorial entries and the kvconf with `tutorial_conf` into `reply` and on the
    // world's metadata route; gives the reply to build on.
    static proto::AuthUserLoginResult Install(LoginWorld& world, proto::AuthUserLoginResult reply);
    // `uid`'s blueprints of WALKTHROUGH_CAR and that car's unlock rule. Before the economy's Install.
    static void InstallEconomy(EconomyWorld& economy, const std::string& uid);

    NewAccountWorld(TestServer& server, StreamPeer& push, std::string matchId, int stagePort,
                    std::string uid);
    ~NewAccountWorld();
    NewAccountWorld(const NewAccountWorld&) = delete;
    NewAccountWorld& operator=(const NewAccountWorld&) = delete;

private:
    struct State {
        std::mutex mu;
        std::condition_variable cv;
        bool stopping = false;
        int pending = 0; // announcements asked for and not sent yet
    };
    void Announce(StreamPeer& push, const std::string& payload);

    std::shared_ptr<State> state_;
    std::thread announcer_;
};

} // namespace skarn::test

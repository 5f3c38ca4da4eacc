#pragma once
// The test server's first-time experience: POST "/fte/choose_avatar" (answers Name, Pic, the asked Avatar,
// Box1 and a Base whose one "open_box" trade redeems the first chest's contents), "/fte/record" (every
// record kept in order), "/fte/skip_tutorial" (a Base) and "/fte/finish_unlock_tank" (0).
// - Any of the four paths can be scripted to answer a code or to hold its answer until ReleaseHeld (or the
//   world goes).
// - The routes are the newest on the server when the world is made, so they take over older ones.
// Thread-safe: the server calls the routes on its own threads while the test scripts the world.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/user.pb.h"
#include "server/TestServer.h"

namespace skarn::test {

class TutorialWorld {
public:
    static constexpr const char* CHOOSE_AVATAR_PATH = "/fte/choose_avatar";
    static constexpr const char* RECORD_PATH = "/fte/record";
    static constexpr const char* SKIP_PATH = "/fte/skip_tutorial";
    static constexpr const char* FINISH_UNLOCK_TANK_PATH = "/fte/finish_unlock_tank";
    static const std::vector<std::string>& Paths();

    // Name "New Player", Pic "https://pic.test/new_player.png", Box1 "box_wood" (a "box"), contents 120
    // gold and 10 blueprints "bp_tank_1" (Avatar is filled from the request).
    static proto::FteChooseAvatarRes DefaultChooseAvatarAnswer();

    explicit TutorialWorld(TestServer& server);
    ~TutorialWorld();
    TutorialWorld(const TutorialWorld&) = delete;
    TutorialWorld& operator=(const TutorialWorld&) = delete;

    void SetChooseAvatarAnswer(proto::FteChooseAvatarRes answer);

    void FailPath(const std::string& path, std::int32_t code);
    void HoldPath(const std::string& path, bool hold = true);
    void ReleaseHeld();

    std::vector<RecordedRequest> Requests() const;
    std::vector<RecordedRequest> Requests(const std::string& path) const;
    // The decoded "/fte/record" bodies in order.
    std::vector<proto::RecordTutorialStepReq> Records() const;

private:
    struct State;
    std::shared_ptr<State> state;
};

} // namespace skarn::test

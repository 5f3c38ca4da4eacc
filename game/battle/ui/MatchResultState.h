#pragma once
// The state after a match, in its least form: it loads the frame "ui_match_result", keeps what the match
// left (result, rewards, screen image) for the result screen and whoever reports the match, and goes home
// HOME_AFTER_SECONDS of game time after it starts.
// - Main thread only. Preload answers (state, true) once the frame's root has loaded, (state, false) when it
//   has not within PRELOAD_TIMEOUT_SECONDS or there is no frame manager.
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"

namespace eng {
class Texture2D;
}
namespace proto {
class SCBattleMatchOver;
class BattleMatchingResolve;
} // namespace proto

namespace skarn {

class MatchResultState : public orn::State {
public:
    static constexpr const char* STATE_ID = "MatchResultState";
    static constexpr const char* RES_ID = "ui_match_result";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr float HOME_AFTER_SECONDS = 2.0f;
    static constexpr float PRELOAD_TIMEOUT_SECONDS = 10.0f;

    MatchResultState();
    ~MatchResultState() override;

    std::string ID() const override { return STATE_ID; }
    void Preload(const PreloadHandler& handler) override;
    void OnStart() override;
    void OnEnd() override;

    const std::shared_ptr<proto::SCBattleMatchOver>& Result() const { return result_; }
    const std::shared_ptr<proto::BattleMatchingResolve>& Rewards() const { return rewards_; }
    const std::shared_ptr<eng::Texture2D>& ScreenImage() const { return image_; }
    int Starts() const { return starts_; }

private:
    void StopTimers();

    std::shared_ptr<proto::SCBattleMatchOver> result_;
    std::shared_ptr<proto::BattleMatchingResolve> rewards_;
    std::shared_ptr<eng::Texture2D> image_;
    orn::CoroutineMgr::TimeoutHandle preloadPoll_;
    orn::CoroutineMgr::TimeoutHandle homeTimer_;
    int starts_ = 0;
};

} // namespace skarn

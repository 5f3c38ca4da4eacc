#pragma once
// The state after a match. Preload loads the result frames hidden (MatchResultView) and answers once the
// screen "ui_match_result" is Loaded, polled at the end of each frame; OnStart collects garbage and opens the
// screen; OnEnd closes both frames and collects garbage. It also keeps what the match left (result,
// rewards, screen image) for whoever reports the match.
// - Main thread only. Preload answers (state, true) with "frame is loaded", or (state, false) with "frame is
//   missing" once the screen is still unknown to the frame manager (or there is none) after MISSING_FRAMES
//   polls. A second Preload replaces the first's poll.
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
    static constexpr int MISSING_FRAMES = 2;

    ~MatchResultState() override;

    std::string ID() const override { return STATE_ID; }
    void Preload(const PreloadHandler& handler) override;
    void OnStart() override;
    void OnEnd() override;
    // Preloads the home state; once it is ready (also after a failure) the view shows the buttons.
    void PreloadHomeState();

    const std::shared_ptr<proto::SCBattleMatchOver>& Result() const { return result_; }
    const std::shared_ptr<proto::BattleMatchingResolve>& Rewards() const { return rewards_; }
    const std::shared_ptr<eng::Texture2D>& ScreenImage() const { return image_; }
    int Starts() const { return starts_; }

private:
    void Poll(const PreloadHandler& handler, int counter);

    std::shared_ptr<proto::SCBattleMatchOver> result_;
    std::shared_ptr<proto::BattleMatchingResolve> rewards_;
    std::shared_ptr<eng::Texture2D> image_;
    orn::CoroutineMgr::TimeoutHandle poll_;
    int starts_ = 0;
};

} // namespace skarn

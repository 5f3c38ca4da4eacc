#pragma once
// The state between matches. Its preload loads the showroom scene, the ten home screens, the two lobby
// screens and the reward fly screen, each wait with a deadline; its activation installs the showroom map and
// its input manager, then starts a new player's avatar choice, reopens the lobby when playing again, or opens
// the top bar and the home screen. Leaving closes the lobby and destroys every non-persistent screen.
// - A wait past its deadline logs "HomeState preload timeout: <part>" and shows the network-error dialog;
//   its retry asks for the missing parts again. Nothing is entered until they are all there.
// - Scheduled work holds the state weakly. Main thread only; registered by the log-in delegate.
#include <functional>
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/data/HomeStoreSeams.h"

namespace skarn {

class HomeMap;
class HomeOpMgr;
class SequenceImageController;

class HomeState : public orn::State, public IHomeEntry {
public:
    static constexpr const char* STATE_ID = "HomeState";
    static constexpr int PRELOAD_TIMEOUT_MS = 30000;
    // Makes the showroom map; the default loads it through the application's resources.
    using MapFactory = std::function<std::unique_ptr<HomeMap>()>;

    explicit HomeState(MapFactory makeMap = nullptr);
    ~HomeState() override;

    std::string ID() const override { return STATE_ID; }
    void Preload(const PreloadHandler& handler) override;
    void OnStart() override;
    void OnEnd() override;

    void EnterHome() override;
    void SetEnterToMatch(bool enter) override { EnterToMatch = enter; }

    bool Running() const { return running; }
    HomeMap* Map() const;
    HomeOpMgr* OpMgr() const;
    SequenceImageController* SeqImgController() const;

    bool EnterToMatch = false;

private:
    struct Wait;

    void LoadScene();
    void LoadUIFrames();
    void InitModules();
    void RemoveModules();
    void InstallMap();
    // Runs `then` once `ready` holds (checked now, then at the end of every frame); after the deadline
    // `part` times out and its retry (`again`) runs before waiting anew.
    void WaitFor(std::string part, std::function<bool()> ready, std::function<void()> again,
                 std::function<void()> then);
    void OnWaitTimeout(std::shared_ptr<Wait> w);
    void StopWaits();

    bool running = false;
    bool preloadOk_ = true;
    PreloadHandler handler_;
    MapFactory makeMap_;
    orn::CoroutineMgr::TimeoutHandle poll_;
    orn::CoroutineMgr::TimeoutHandle deadline_;
    orn::CoroutineMgr::TimeoutHandle next_;
};

} // namespace skarn

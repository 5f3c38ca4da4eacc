#pragma once
// "download": puts up the log-in screen "ui_login" in place of the start-up screen, gives maintenance
// replies back to the maintenance filter's own dialog, and runs the asset pre-download with a measured bar
// and a byte counter. A failed file opens the fatal dialog (once); all files done hands on.
// - Main thread only. The screen's open callback is bound weakly to this sub-state.
#include <memory>

#include "game/startup/login/AssetPreDownloader.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/TrackedAssetStep.h"

namespace orn {
class GUIFrameInfo;
}

namespace skarn {

class StateDownload : public LoginSubState {
public:
    static constexpr const char* NAME = "download";
    static constexpr float KB = 1024.0f;
    static constexpr float MB = 1048576.0f;

    StateDownload() : LoginSubState(NAME) {}

    void Init() override;
    void Start() override;
    void Stop() override;
    void Update() override;

    void UpdateProgress();
    void UpdateStatus();

    AssetPreDownloader& Downloader() { return downloader; }
    const std::shared_ptr<orn::GUIFrameInfo>& LoginFrame() const { return loginFrame; }
    bool DownloadStarted() const { return step.Started(); }
    bool DownloadEnded() const { return step.Ended(); }

private:
    void prepareUI();

    std::shared_ptr<orn::GUIFrameInfo> loginFrame;
    AssetPreDownloader downloader;
    TrackedAssetStep step;
};

} // namespace skarn

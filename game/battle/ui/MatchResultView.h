#pragma once
// The match result's two frames, "ui_match_result" (the screen) and "ui_match_result_dialog" (the chest
// dialog), and the home-camera move of the screen's reward half.
// - Main thread only. Each load builds new descriptors and logics; the frame manager owns them. The
//   screen callbacks find the screen through the frame manager and do nothing without it.
#include <array>
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"

namespace orn {
class GUIFrameInfo;
}

namespace skarn {

class IShowroom;
class UserModel;

class MatchResultView : public orn::View {
public:
    static constexpr const char* RESULT_FRAME = "ui_match_result";
    static constexpr const char* DIALOG_FRAME = "ui_match_result_dialog";
    static constexpr std::array<const char*, 2> FRAME_ID_LIST = {RESULT_FRAME, DIALOG_FRAME};

    ~MatchResultView() override;
    std::string ID() const override { return "MatchResultView"; }
    void OnStart() override {}
    void OnDestroy() override;

    void LoadFrames(bool open);
    void OpenMatchResultFrame();
    // A new descriptor of the chest dialog, to load it again once a close destroyed it; null without a
    // frame manager.
    static std::shared_ptr<orn::GUIFrameInfo> DialogFrameInfo();
    void CloseFrames();
    void OnMatchResultReady();
    void OnNextStateReady();
    void MakeCameraFocusOnAvatar();

    IShowroom* homeMap() const;
    UserModel* userModel() const;

private:
    orn::CoroutineMgr::TimeoutHandle fadeJob_;
};

} // namespace skarn

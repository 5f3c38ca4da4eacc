#pragma once
// The main log-in screen "ui_login": version and account id lines, a status line and a progress bar that
// shows measured progress or an endless running strip.
// - Main thread only. One instance per log-in chain (the shared properties hold it); it binds its widgets
//   when the frame's root has loaded, and every operation does nothing for a widget it did not find.
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class RectTransform;
class SceneObject;
class Text;
} // namespace eng

namespace orn {
class OrnProgressBar;
}

namespace skarn {

class LoginFrameLogic : public orn::GUIFrameLogic {
public:
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void Update() override;

    void ShowProgress();
    void ShowLoopProgerss();
    void HideProgress();
    void HideProgressStatus();
    void ShowLoginButtons();
    void HideLoginButtons();
    void UpdateProgress(float percent);
    void SetStatus(const std::string& status);
    std::string GetStatus() const;
    void SetAid(const std::string& aid);

    bool Loop() const { return loop_; }

private:
    void SetGroup(const char* name, bool on);
    void SetStrip(bool on);
    void SetBar(float fill);

    eng::Weak<eng::SceneObject> top_;
    eng::Weak<eng::SceneObject> bottom_;
    eng::Weak<eng::Text> txtVersion_;
    eng::Weak<eng::Text> txtAid_;
    eng::Weak<orn::OrnProgressBar> progressBar_;
    eng::Weak<eng::RectTransform> fakeProgress_;
    eng::Weak<eng::Text> statusText_;
    float minX_ = 0.0f;
    float maxX_ = 0.0f;
    float rangeX_ = 0.0f;
    bool loop_ = false;
};

} // namespace skarn

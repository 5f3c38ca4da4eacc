#pragma once
// The small pages of the settings panel.
// - UserSettingProducersLogic ("ui_user_setting_producers"): the credits text rises 110 units a second of
//   unscaled frame time, in the text's own axes, and the popup closes in the first frame its anchored y
//   exceeds its own height. An empty or missing text stays still.
// - UserSettingAccountLogic ("ui_user_setting_account"): the account id and a log-out that restarts the
//   application.
// - UserSettingTermsLogic: a title and a scrolling text; no frame builds it.
// Closing always closes the popup's own frame and reopens the previous frame of its layer. Main thread only.
#include <cstdint>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng

namespace skarn {

class UserSettingProducersLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_user_setting_producers";
    static constexpr float SPEED = 110.0f;

    void SetText(const std::string& text);
    // Finds the text and the close button under `root`; OnRootLoaded does it for the frame's root.
    void Bind(eng::SceneObject& root);
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;
    void Update() override;

private:
    eng::Weak<eng::Text> names_;
    eng::Weak<eng::Button> close_;
};

class UserSettingAccountLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_user_setting_account";

    void SetAid(const std::string& aid);
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;

private:
    eng::Weak<eng::Button> btnClose_;
    eng::Weak<eng::Button> btnLogout_;
    eng::Weak<eng::Text> textAid_;
};

class UserSettingTermsLogic : public orn::GUIFrameLogic {
public:
    void SetTitle(const std::string& text);
    void SetText(const std::string& text);
    void OnRootLoaded(const std::string& name, std::int32_t err) override;

private:
    eng::Weak<eng::Text> textTitle_;
    eng::Weak<eng::Text> textContent_;
};

namespace settings {
// Closes frame `id` without callback, reopening the previous frame of its layer.
void CloseFrame(const std::string& id);
// Restarts the application on its next frame; nothing without one.
void RestartApp();
} // namespace settings

} // namespace skarn

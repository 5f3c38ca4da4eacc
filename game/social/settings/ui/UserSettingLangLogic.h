#pragma once
// The language popup "ui_user_setting_lang": one row per entry of the language manager's game language
// dictionary, in its order, the current one marked. Another language is taken only after the dialog's
// confirm, which stores it and restarts the application; the current row just closes the popup.
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
}

namespace skarn {

class UserSettingLangLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_user_setting_lang";
    static constexpr const char* CONTENT = "Body/Scroll View/Viewport/Content";

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnDestroy() override;

    void OnRowClicked(const std::string& code, const std::string& name);

private:
    std::vector<eng::Weak<eng::Button>> rows_;
    eng::Weak<eng::Button> close_;
};

} // namespace skarn

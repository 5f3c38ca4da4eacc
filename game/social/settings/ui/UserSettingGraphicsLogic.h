#pragma once
// The graphics-quality popup "ui_user_setting_graphics" and the stored choice behind it.
// - The choice lives in the device-wide preference "GraphicsQuanlity" (never per player) and is saved at
//   once; it is read on every query, nothing keeps it in memory. Absent or unknown, it counts as automatic.
// - A choice is stored only after the server answered with its performance profile; high, medium and low
//   keep the popup open on a refusal, automatic closes it either way. Closing waits 300 ms on this logic's
//   token and does nothing when the logic has no frame by then.
// - Main thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/net/http/HttpRequest.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
} // namespace eng

namespace skarn {

class UserSettingGraphicsLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_user_setting_graphics";
    static constexpr std::string_view PREF_KEY = "GraphicsQuanlity";
    static constexpr int CLOSE_DELAY_MS = 300;

    // The stored choice: the preference's text when the key exists, else "auto".
    static std::string GetQuanlilty();
    static void SetQuanlity(std::string_view quality);
    // The server performance level of the stored quality: "high" 10, "medium" 5, "low" 1, else 0 (automatic).
    static int GetQuanliltyLevel();
    // The label of the stored choice in the current language; unknown values take the automatic one.
    static std::string GetUIText();

    void SetCallback(orn::HttpHandler cb) { callback = std::move(cb); }
    void SelectHigh() { Select(0); }
    void SelectMedium() { Select(1); }
    void SelectLow() { Select(2); }
    void SelectAuto() { Select(3); }
    void setBtnStatus();
    void Close();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;

private:
    void Select(int choice);

    std::array<eng::Weak<eng::Button>, 4> buttons_;
    std::array<eng::Weak<eng::SceneObject>, 4> borders_;
    eng::Weak<eng::Button> btnClose_;
    orn::HttpHandler callback;
};

} // namespace skarn

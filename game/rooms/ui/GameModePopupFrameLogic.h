#pragma once
// The popup "ui_game_mode_popup" on "ui_popup" beside a tapped map slot of the weekly schedule: the slot's
// mode icon, map title, long description and a countdown (to the end of a running slot, or to the start of
// a waiting one), with the ways on: a ranked battle in the slot's mode, or practice on its map. Either
// prepares the room model and opens the garage.
// - Made once and reused (closing deactivates it); a new tap hands the live logic the new slot and point.
// - The countdowns' end callbacks and the schedule handler reach the logic weakly and are removed with it.
// - Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/core/events/HandlerSet.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
} // namespace orn

namespace skarn {

class IGarageOpener;
class MapScheduleModel;
class Timer;

class GameModePopupFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_game_mode_popup";
    static constexpr const char* LAYER = "ui_popup";
    static constexpr float OFFSET_X = 530.0f;
    static constexpr float OFFSET_Y = 70.0f;

    GameModePopupFrameLogic(std::int32_t slot, eng::Vector2 point);
    ~GameModePopupFrameLogic() override;

    static void Open(std::int32_t slot, eng::Vector2 screenPoint);
    static void Close();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;

    void UpdateUI();
    void OnBattleBtnClicked();
    void OnPracticeBtnClicked();

    std::int32_t SlotNum() const { return slotNum; }
    eng::Vector2 ScreenPoint() const { return screenPoint; }

private:
    void SetPosition();
    void OpenGarage();
    void UnregisterSchedule();

    std::int32_t slotNum;
    eng::Vector2 screenPoint;
    IGarageOpener* garageController = nullptr;
    eng::Weak<const eng::Tracked> garageAlive;

    eng::Weak<orn::OrnImage> titleIcon;
    eng::Weak<eng::Text> titleTxt;
    eng::Weak<eng::Text> desc;
    eng::Weak<Timer> timerToBegin;
    eng::Weak<Timer> timerToEnd;
    eng::Weak<eng::Button> practiceBtn;
    eng::Weak<eng::Button> battleBtn;

    // The schedule handler's context: a weak call into this logic, unregistered with it.
    std::unique_ptr<std::function<void()>> onMapDataChanged;
    orn::HandlerSet scheduleHandlers; // on the map schedule model's bus
};

} // namespace skarn

#pragma once
// What the garage and the store, below the home and the screens, need of them: the screens' logics and the
// home map implement these interfaces, and the garage screens' library installs how to make the upgrade
// screen at set-up (GarageScreens::Install). Lookups give null when there is none. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orn {
class GUIFrameLogic;
struct InputAction;
} // namespace orn

namespace skarn {

// The logic of "ui_garage".
class IGarageScreen {
public:
    virtual ~IGarageScreen() = default;
    virtual void SetGarageData(bool isPickingTankToBattle) = 0;
    virtual void EnableGarageChangeListener(bool enable) = 0;
};

// The logic of "ui_upgrade_tank".
class ITankUpgradeScreen {
public:
    virtual ~ITankUpgradeScreen() = default;
    virtual void SetData(const std::string& carId) = 0;
    virtual const std::string& CurTankID() const = 0;
};

// The home scene's input: the scene manager's operation manager in the home state.
class IHomeInput {
public:
    using CaptureInputDelegate = std::function<void(const std::shared_ptr<orn::InputAction>& action)>;
    using Token = std::uint64_t;
    virtual ~IHomeInput() = default;
    virtual Token SubscribeCaptureInput(CaptureInputDelegate listener) = 0;
    virtual void UnsubscribeCaptureInput(Token token) = 0;
};

// The showroom's scene, beside IShowroom on the home map.
class IShowroomScene {
public:
    virtual ~IShowroomScene() = default;
    virtual bool IsSceneLoaded() const = 0;
};

struct GarageScreenSeams {
    // A new logic of "ui_upgrade_tank" that is also an ITankUpgradeScreen.
    std::function<std::shared_ptr<orn::GUIFrameLogic>()> NewTankUpgradeScreen;
};

namespace seams {
IHomeInput* HomeInput();
// Installed once at set-up; a later install replaces it.
void InstallGarageScreens(GarageScreenSeams screens);
const GarageScreenSeams& GarageScreens();
} // namespace seams

} // namespace skarn

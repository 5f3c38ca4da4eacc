#pragma once
// One row of the garage's car list: the car's paint picture (grey with a lock while it cannot be unlocked),
// name, level, rarity plate, selection marker and two red dots. Every row follows every selection through
// "GameGeneralEvents.GARAGE_CAR_ITEM_CLICKED" on the game bus; a tap raises it and selects the row at once.
// - Recycled by the list: data whose car is the very record shown changes nothing.
// - The interface toolkit's images have no material slot: the row keeps the material it draws the picture
//   with (`greyMat` or none) and answers it from PictureMaterial().
// - Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/core/events/HandlerSet.h"
#include "game/garage/CarInfo.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Animator;
class Button;
class Image;
class Material;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
class OrnPoolImage;
} // namespace orn

namespace skarn {

class NotificationItem;

class RoomSelectCarItemData : public orn::ScrollElement {
public:
    RoomSelectCarItemData() = default;
    explicit RoomSelectCarItemData(CarInfoPtr c) : car(std::move(c)) {}
    CarInfoPtr car;
};

class RoomSelectCarCarItem : public orn::OrnDynamicScrollViewItem {
public:
    enum class Status : std::int32_t { Normal = 0, Selected = 1 };
    static constexpr const char* LEVEL_TEXT = "ID_COMMON_LEVEL_FORMAT";
    static constexpr const char* READY_TO_UNLOCK = "ready_to_unlock";
    static constexpr const char* SELECT_TRIGGER = "select";
    static constexpr const char* TUTORIAL_CAR = "tank_defender";
    static constexpr const char* TUTORIAL_TARGET = "garage_tank_defender";

    RoomSelectCarCarItem() = default;
    // A copy finds its own parts and registers its own handlers.
    RoomSelectCarCarItem(const RoomSelectCarCarItem& o);
    ~RoomSelectCarCarItem() override;

    void OnCreated() override;
    // Another element type (or null) counts as none.
    void SetData(const orn::ScrollElement* element) override;
    void SetData(const RoomSelectCarItemData* data);
    void OnEnable() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override {
        orn::OrnDynamicScrollViewItem::VisitRefs(v);
        v(selectAnimator);
    }

    bool Locked() const { return locked; }
    void SetLocked(bool v);
    void SetActive(bool on);
    void OnClick();
    void OnCarItemClicked(const orn::Event& e);

    const RoomSelectCarItemData* Data() const { return carData ? &*carData : nullptr; }
    const std::string& CurSelectCarID() const { return curSelectCarID; }
    Status CurStatus() const { return curStatus; }
    const eng::Material* PictureMaterial() const { return drawnMaterial; }

    // Set by the template.
    std::shared_ptr<eng::Material> greyMat;
    eng::Ref<eng::Animator> selectAnimator;

private:
    void Cache();
    void UpdateView();
    void ShowStatus(Status s);

    std::optional<RoomSelectCarItemData> carData;
    std::string curSelectCarID;
    bool locked = false;
    Status curStatus = Status::Normal;
    bool cached = false;
    orn::HandlerSet listening{&seams::GameBus};
    const eng::Material* drawnMaterial = nullptr;
    eng::ListenerId clickId = 0;
    eng::Weak<eng::Button> button;
    eng::Weak<eng::SceneObject> carObj;
    eng::Weak<orn::OrnImage> carImg;
    eng::Weak<eng::Animator> carAnimator;
    eng::Weak<eng::Image> lockImg;
    eng::Weak<orn::OrnPoolImage> nameBg;
    eng::Weak<eng::SceneObject> arrow;
    eng::Weak<eng::Text> carName;
    eng::Weak<eng::Text> carLevel;
    eng::Weak<NotificationItem> upgradeDot;
    eng::Weak<NotificationItem> unlockDot;
    eng::Weak<eng::SceneObject> bg;
    eng::Weak<eng::SceneObject> bgSelected;
};

} // namespace skarn

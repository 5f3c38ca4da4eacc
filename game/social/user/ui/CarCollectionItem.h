#pragma once
// One car of the profile's car collection: the car's paint icon, grey with a lock when the profile's owner
// does not have it, otherwise with its level. Holding a finger on it shows the car's name beside it.
// - Recycled by the list: SetData sets every part it shows. The press handlers are attached once, by the
//   first SetData, and detached when the item goes. An icon that arrives for an earlier car is dropped.
// - The interface toolkit's images have no material slot: the item keeps the material it draws `carImg`
//   with (`greyMaterial` when locked, none for the image's own) and answers it from CarImgMaterial().
// - Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {
class Image;
class Material;
class Text;
class Texture2D;
} // namespace eng
namespace orn {
class OrnPressButton;
} // namespace orn

namespace skarn {

class CarCollectionItem : public orn::OrnDynamicScrollViewItem {
public:
    static constexpr const char* LEVEL_TEXT = "ID_COMMON_LEVEL_FORMAT";

    class CarData : public orn::ScrollElement {
    public:
        std::string CarID;
        std::string CarPaint;
        bool IsLocked = false;
        std::int32_t CarLevel = 0;
    };

    CarCollectionItem() = default;
    // A copy finds its own parts again and attaches its own handlers.
    CarCollectionItem(const CarCollectionItem& o);
    ~CarCollectionItem() override;

    void OnCreated() override;
    // Another element type (or null) changes nothing.
    void SetData(const orn::ScrollElement* element) override;
    void SetData(const CarData& data);
    void Init();
    void OnDestroy() override;

    void OnPressDown();
    void OnPressUp();

    const CarData& CurData() const { return curData; }
    bool IsInited() const { return isInited; }
    const eng::Material* CarImgMaterial() const { return drawnMaterial; }

    // Set by the template.
    std::shared_ptr<eng::Material> greyMaterial;

private:
    void Lookup();
    void Detach();
    void UpdateView();
    void OnIcon(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code);

    eng::Weak<orn::OrnPressButton> pressBtn;
    eng::Weak<eng::Image> carImg;
    eng::Weak<eng::Image> lockImg;
    eng::Weak<eng::Text> level;
    CarData curData;
    std::string wantedIcon;
    const eng::Material* drawnMaterial = nullptr;
    bool isInited = false;
    bool looked = false;
    eng::ListenerId downId = 0, upId = 0;
};

} // namespace skarn

#pragma once
// One flag of the country popup: the flag image and the mark on the player's current country; a press
// calls the row's callback with its country id. No name is shown.
// - Recycled by the list: every SetData sets the flag and the mark. The press handler is attached by the
//   first SetData. Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "framework/ui/widget/OrnDynamicScrollView.h"

namespace eng {
class Button;
class Image;
} // namespace eng
namespace orn {
class OrnImage;
}

namespace skarn {

class CountryItem : public orn::OrnDynamicScrollViewItem {
public:
    class CountryData : public orn::ScrollElement {
    public:
        std::string countryId;
        std::string countryIcon;
        std::string officialEnName;
        std::function<void(const std::string&)> clickCB;
    };

    CountryItem() = default;
    // A copy finds its own parts again.
    CountryItem(const CountryItem& o) : orn::OrnDynamicScrollViewItem(o) {}

    void OnCreated() override;
    // Another element type (or null) leaves the row without data.
    void SetData(const orn::ScrollElement* element) override;
    void OnButtonClicked();
    void OnDestroy() override;

    const CountryData* CurData() const { return curData ? &*curData : nullptr; }

private:
    void Lookup();

    eng::Weak<orn::OrnImage> countryImg;
    eng::Weak<eng::Image> selectedImg;
    eng::Weak<eng::Button> selectBtn;
    std::optional<CountryData> curData;
    bool isInited = false;
};

} // namespace skarn

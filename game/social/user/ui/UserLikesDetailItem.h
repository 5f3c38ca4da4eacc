#pragma once
// One liker in the likes popup: portrait (no frame), nickname, the number of likes in full, and the row
// colour by the liker's position in the list as received (even: bgColor1, odd: bgColor2).
// - Recycled by the list: every SetData sets every part. Main thread only.
#include <cstdint>
#include <optional>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/math/Color.h"
#include "protocol/user.pb.h"

namespace eng {
class Image;
class Text;
} // namespace eng

namespace skarn {

class PlayerPortrait;

class UserLikesDetailItem : public orn::OrnDynamicScrollViewItem {
public:
    class ItemData : public orn::ScrollElement {
    public:
        proto::LikeInfo likeInfo;
        std::int32_t index = 0;
    };

    eng::Color bgColor1 = eng::Color::white();
    eng::Color bgColor2 = eng::Color::gray();

    UserLikesDetailItem() = default;
    // A copy keeps the colours and finds its own parts again.
    UserLikesDetailItem(const UserLikesDetailItem& o)
        : orn::OrnDynamicScrollViewItem(o), bgColor1(o.bgColor1), bgColor2(o.bgColor2) {}

    void OnCreated() override;
    // Another element type (or null) leaves the row without data.
    void SetData(const orn::ScrollElement* element) override;
    void UpdateView();

    const ItemData* CurData() const { return curData ? &*curData : nullptr; }

private:
    void Lookup();

    eng::Weak<PlayerPortrait> playerPortrait;
    eng::Weak<eng::Text> playerName;
    eng::Weak<eng::Text> likeValue;
    eng::Weak<eng::Image> bgImg;
    std::optional<ItemData> curData;
};

} // namespace skarn

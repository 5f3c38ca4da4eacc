#pragma once
// The reward half's chest and resource items: plain objects over one scene object of the result screen.
// - MatchResultChestItem ("icon_bg/icon", "icon_bg/full_mask", "icon_bg/full_icon", "count_text",
//   "price_text", "price_text/price_icon"): the won chest, with its diamond price when every slot is full.
// - MatchResultResourceItem ("count_text", "icon_bg/icon"): a gold or diamond reward and its amount.
// - Main thread only. Widgets are held weakly: a destroyed root leaves the item inert.
#include <memory>

#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
class Text;
class Image;
} // namespace eng
namespace orn {
class OrnImage;
}
namespace proto {
class Chest;
class Redeemer;
} // namespace proto

namespace skarn {

class MatchResultChestItem {
public:
    MatchResultChestItem() = default;
    explicit MatchResultChestItem(eng::SceneObject* root) : root(root) {}
    ~MatchResultChestItem();

    eng::SceneObject* Root() const { return root.Get(); }
    void SetRoot(eng::SceneObject* r) { root = r; }
    // Stores a copy of `chest`, finds the widgets and shows it.
    void SetChestData(const proto::Chest& chest);
    void UpdateView();
    void Destroy() {}

private:
    void Find();

    eng::Weak<eng::SceneObject> root;
    eng::Weak<orn::OrnImage> chestIcon;
    eng::Weak<eng::Image> chestFullMask;
    eng::Weak<eng::Image> chestFullIcon;
    eng::Weak<eng::Text> chestCount;
    eng::Weak<eng::Text> priceCount;
    eng::Weak<orn::OrnImage> priceIcon;
    std::unique_ptr<proto::Chest> curChest;
};

class MatchResultResourceItem {
public:
    MatchResultResourceItem() = default;
    explicit MatchResultResourceItem(eng::SceneObject* root) : root(root) {}
    ~MatchResultResourceItem();

    eng::SceneObject* Root() const { return root.Get(); }
    void SetRoot(eng::SceneObject* r) { root = r; }
    // Stores a copy of `reward` (null: none), finds the widgets and shows it.
    void SetData(const proto::Redeemer* reward);
    void UpdateView();
    void Destroy() {}

private:
    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Text> rewardText;
    eng::Weak<orn::OrnImage> rewardIcon;
    std::unique_ptr<proto::Redeemer> rewardData;
};

} // namespace skarn

#pragma once
// The two chest confirmation dialogs on "ui_dialog" (closed type Destroy): the honor chest's trade for
// trophies ("ui_honor_chest_dialog") and the store's box purchase ("ui_chest_confirm_dialog"). Both show the
// box's title, picture, gold range, least item count and content rows, filled at each transition in.
// - The purchase button's first click disables the dialog's buttons until the next fill, so a dialog never
//   buys twice. The box dialog's confirm runs 150 ms after its click, once the close is requested; cancel
//   never runs it.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/data/RedeemerData.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/metadata_features.pb.h"

namespace eng {
class Button;
class Text;
} // namespace eng
namespace orn {
class BlueProgressBar;
class OrnImage;
} // namespace orn

namespace skarn {

class PriceButton;

class ChestConfirmDialog : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* LAYER = "ui_dialog";
    static constexpr int CLOSE_DELAY_MS = 150;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override { UpdateUI(); }
    void OnDestroy() override;

    // Closes the frame 150 ms from now (reopening the layer's previous frame), then runs `next`.
    void Close(std::function<void()> next);
    // "min" or "min-max".
    static std::string RangeText(std::int32_t min, std::int32_t max);

protected:
    virtual const char* FrameId() const = 0;
    virtual RedeemerDataPtr Box() const = 0;
    virtual void FillOwn() = 0;
    // The purchase button's caption and price.
    virtual std::string Caption() const = 0;
    virtual RedeemerDataPtr Price() const = 0;
    virtual void OnPurchase() = 0;

    void UpdateUI();
    void EnableButtons(bool on);
    eng::SceneObject* Find(const std::string& path) const;

    eng::Weak<eng::SceneObject> root_;
    bool clicked_ = false;
};

class HonorChestConfirmDialogLogic : public ChestConfirmDialog {
public:
    static constexpr const char* RES_ID = "ui_honor_chest_dialog";

    // Opens with the honor chest model's offer; none: "no honor chest trade item" and nothing opens.
    static void Open();
    void SetData(const proto::HonorChestTradeItem& offer) { tradeItem_ = offer; }
    const proto::HonorChestTradeItem& TradeItem() const { return tradeItem_; }

protected:
    const char* FrameId() const override { return RES_ID; }
    RedeemerDataPtr Box() const override;
    void FillOwn() override;
    std::string Caption() const override;
    RedeemerDataPtr Price() const override;
    void OnPurchase() override;

private:
    proto::HonorChestTradeItem tradeItem_;
};

class BoxConfirmDialogLogic : public ChestConfirmDialog {
public:
    static constexpr const char* RES_ID = "ui_chest_confirm_dialog";

    static void Open(RedeemerDataPtr box, RedeemerDataPtr price, bool isSpecial, std::function<void()> cb);
    void SetData(RedeemerDataPtr box, RedeemerDataPtr price, bool isSpecial, std::function<void()> cb);

protected:
    const char* FrameId() const override { return RES_ID; }
    RedeemerDataPtr Box() const override { return box_; }
    void FillOwn() override;
    std::string Caption() const override;
    RedeemerDataPtr Price() const override { return price_; }
    void OnPurchase() override;

private:
    RedeemerDataPtr box_;
    RedeemerDataPtr price_;
    bool isSpecial_ = false;
    std::function<void()> cb_;
};

} // namespace skarn

#pragma once
// Flies a gold or diamond reward from a screen point to its top-bar counter (registry id
// "SequenceImageController"): 3 to 12 spinning fliers by quantity; the caller hears once, when the first
// one arrives, and each arrival makes the counter glow. Any other reward runs the callback at once.
// Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/app/Modules.h"
#include "game/ui/UiSeams.h"

namespace orn {
class GUIFrameInfo;
class GUIFrameMgr;
} // namespace orn

namespace skarn {

class SeqImgItem;
class SequenceImageFrameLogic;

class SequenceImageController : public orn::Controller, public IRedeemerFlight {
public:
    static constexpr const char* GOLD_SEQ_IMG_PREFIX = "rotation_coin_";
    static constexpr std::int32_t GOLD_SEQ_IMG_NUM = 15;
    static constexpr const char* DIAMOND_SEQ_IMG_PREFIX = "rotation_diamond_";
    static constexpr std::int32_t DIAMOND_SEQ_IMG_NUM = 14;
    static constexpr std::int32_t MIN_GOLD_SEQ_ITEM_COUNT = 3;
    static constexpr std::int32_t MIN_DIAMOND_SEQ_ITEM_COUNT = 3;
    static constexpr std::int32_t MAX_GOLD_SEQ_ITEM_COUNT = 12;
    static constexpr std::int32_t MAX_DIAMOND_SEQ_ITEM_COUNT = 12;
    static constexpr float FLY_DURATION = 0.5f;
    static constexpr const char* RES_ID = "ui_sequence_image";
    static constexpr const char* LAYER = "ui_foreground";
    static constexpr const char* GOLD_ID = "resource_gold";
    static constexpr const char* DIAMOND_ID = "resource_diamond";

    std::string ID() const override { return "SequenceImageController"; }
    void OnStart() override { isPreloadFinished = false; }

    void PlayRedeemerSeqAnim(const RedeemerData& redeemer, eng::Vector3 screenPoint,
                             std::function<void()> done) override;
    void Preload();
    void AnimFinishCallback(SeqImgItem* flier);

    bool IsPreloadFinished() const { return isPreloadFinished; }
    // Fliers for a quantity: 3 up to 100, then quantity / 100 + 2, at most 12.
    static std::int32_t FlierCount(std::int64_t quantity);

private:
    std::shared_ptr<SequenceImageFrameLogic> NewLogic() const;
    std::shared_ptr<orn::GUIFrameInfo> NewInfo(orn::GUIFrameMgr& fm,
                                               std::shared_ptr<SequenceImageFrameLogic> logic) const;

    bool isPreloadFinished = false;
};

} // namespace skarn

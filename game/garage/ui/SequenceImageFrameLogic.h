#pragma once
// The logic of the reward fly frame "ui_sequence_image" (layer "ui_foreground"): a gold and a diamond pool
// of fliers under "seq_img_container", and the requests that wait for the frame to be Ready and both pools
// to have made their clones.
// - Main thread only. Each request's fliers start within OFFSET_X/OFFSET_Y of its point, take up to
//   OFFSET_DURATION longer and start up to OFFSET_DELAY later, drawn from the injected generator.
// - Destroying the frame drops queued and flying requests with a null flier, so each caller still hears
//   once; the pools are released.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "game/garage/ui/SeqImgItem.h"
#include "platform/engine/math/Random.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class RectTransform;
class SceneObject;
} // namespace eng
namespace orn {
class ObjectPool;
} // namespace orn

namespace skarn {

class SequenceImageFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    using SeqImgData = SeqImgItem::SeqImgData;
    using FinishCallback = std::function<void(SeqImgItem*)>;
    static constexpr const char* ITEM_TEMPLATE = "seq_img_item.prefab";
    static constexpr const char* CONTAINER = "seq_img_container";
    static constexpr std::int32_t POOL_CAPACITY = 12;
    static constexpr float OFFSET_X = 130.0f;
    static constexpr float OFFSET_Y = 130.0f;
    static constexpr float OFFSET_DURATION = 0.5f;
    static constexpr float OFFSET_DELAY = 0.4f;

    explicit SequenceImageFrameLogic(eng::RandomGenerator rng);
    ~SequenceImageFrameLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;

    void AddSeqImgAndPlayAnim(const SeqImgData& data, std::int32_t count);
    void PlayFlySeqImgAnim();
    FinishCallback ItemAnimFinishCallbackWrap(FinishCallback cb);

    void OnGoldPoolReady(eng::SceneObject* clone);
    void OnDiamondPoolReady(eng::SceneObject* clone);

    std::size_t QueuedCount() const { return itemDataList.size(); }
    bool PoolsReady() const { return goldMade_ >= POOL_CAPACITY && diamondMade_ >= POOL_CAPACITY; }
    orn::ObjectPool* GoldPool() const { return goldPool.get(); }
    orn::ObjectPool* DiamondPool() const { return diamondPool.get(); }

private:
    bool FrameReady() const;
    orn::ObjectPool* PoolFor(const std::string& prefix) const;
    void OnArrived(SeqImgItem* flier);

    eng::Weak<eng::RectTransform> seqImgContainer;
    std::unique_ptr<orn::ObjectPool> goldPool;
    std::unique_ptr<orn::ObjectPool> diamondPool;
    std::vector<SeqImgData> itemDataList;
    std::vector<std::int32_t> itemNumList;
    std::int32_t goldMade_ = 0;
    std::int32_t diamondMade_ = 0;
    std::vector<eng::Weak<SeqImgItem>> flying_;
    eng::RandomGenerator rng_;
};

} // namespace skarn

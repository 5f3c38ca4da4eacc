/*
 * Holds flight requests until they can be flown, then launches and collects the fliers.
 * OnRootLoaded builds the two pools, and their clones are counted as they arrive. The queue is
 * emptied by PlayFlySeqImgAnim, started by whichever comes last: a new request, the final clone or
 * the end of the frame's transition. Launched fliers are recorded in flying_ and go back to their
 * pool through OnArrived. OnDestroy answers for what is still queued or in the air before it lets
 * the pools go.
 */
#include "game/garage/ui/SequenceImageFrameLogic.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/pool/ObjectPool.h"
#include "game/garage/ui/SequenceImageController.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {
namespace {

using SIC = SequenceImageController;

// Without a container the screen coordinates come back unchanged; z is always set to 0.
eng::Vector3 ToLocal(const eng::RectTransform* container, const eng::Vector3& screen) {
    eng::Vector2 local(screen.x, screen.y);
    if (container != nullptr)
        eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *container, eng::Vector2(screen.x, screen.y), nullptr, local);
    return eng::Vector3(local.x, local.y, 0.0f);
}

} // namespace

SequenceImageFrameLogic::SequenceImageFrameLogic(eng::RandomGenerator rng) : rng_(rng) {}

SequenceImageFrameLogic::~SequenceImageFrameLogic() = default;

bool SequenceImageFrameLogic::FrameReady() const {
    orn::GUIFrame* f = Owner();
    return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready;
}

void SequenceImageFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    auto* container = ui::FindComp<eng::RectTransform>(root, CONTAINER);
    seqImgContainer = eng::Weak<eng::RectTransform>(container);
    // Without the container the clones hang under the root, so the pools can still be built.
    eng::SceneObject* parent = container ? container->sceneObject() : root;
    // The pools differ just in their ready handler. The inner callback copies that member pointer,
    // because clones are reported after this function has returned.
    auto pool = [&](void (SequenceImageFrameLogic::*ready)(eng::SceneObject*)) {
        return std::make_unique<orn::ObjectPool>(
            ITEM_TEMPLATE, POOL_CAPACITY, parent, orn::ObjectPool::HideType::Deactive,
            orn::SafeAction::Wrap<const std::string&, eng::SceneObject*>(
                this, [this, ready](const std::string&, eng::SceneObject* clone) { (this->*ready)(clone); }));
    };
    goldPool = pool(&SequenceImageFrameLogic::OnGoldPoolReady);
    diamondPool = pool(&SequenceImageFrameLogic::OnDiamondPoolReady);
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] {
        // OnDestroy may have reset the pools before the end of the frame, hence the tests.
        if (goldPool) goldPool->Load();
        if (diamondPool) diamondPool->Load();
    }));
}

void SequenceImageFrameLogic::OnGoldPoolReady(eng::SceneObject* clone) {
    if (auto* item = clone ? clone->GetComponent<SeqImgItem>() : nullptr)
        item->PreloadImages(SIC::GOLD_SEQ_IMG_PREFIX, SIC::GOLD_SEQ_IMG_NUM);
    // A null clone, or one without the component, is counted too, so it does not hold PoolsReady
    // at false. With 12 gold and 11 diamond clones made, the queue still waits.
    ++goldMade_;
    if (FrameReady() && PoolsReady()) PlayFlySeqImgAnim();
}

void SequenceImageFrameLogic::OnDiamondPoolReady(eng::SceneObject* clone) {
    if (auto* item = clone ? clone->GetComponent<SeqImgItem>() : nullptr)
        item->PreloadImages(SIC::DIAMOND_SEQ_IMG_PREFIX, SIC::DIAMOND_SEQ_IMG_NUM);
    ++diamondMade_;
    if (FrameReady() && PoolsReady()) PlayFlySeqImgAnim();
}

void SequenceImageFrameLogic::OnTransitionInEnd() {
    // Covers pools that filled before the frame was Ready; if they are still filling, the final
    // clone starts the queue instead.
    if (PoolsReady()) PlayFlySeqImgAnim();
}

void SequenceImageFrameLogic::OnDestroy() {
    // Callers add the rewarded amounts when they hear back: a dropped flight still answers once.
    std::vector<SeqImgData> queued = std::move(itemDataList);
    itemDataList.clear();
    itemNumList.clear();
    for (const SeqImgData& d : queued)
        if (d.FinishCallback) d.FinishCallback(nullptr);
    std::vector<eng::Weak<SeqImgItem>> flying = std::move(flying_);
    flying_.clear();
    for (const auto& w : flying) {
        SeqImgItem* item = w.Get();
        if (item == nullptr) continue;
        // Taken off the flier before it runs, so a tween that still ends afterwards finds no
        // callback. The null argument also keeps the wrapper from calling OnArrived.
        std::function<void(SeqImgItem*)> cb = std::move(item->CurData.FinishCallback);
        item->CurData.FinishCallback = nullptr;
        if (cb) cb(nullptr);
    }
    // Released after the loop above, which still reads the callbacks from the pooled fliers.
    if (goldPool) goldPool->Release();
    if (diamondPool) diamondPool->Release();
    goldPool.reset();
    diamondPool.reset();
    // With the counts at zero PoolsReady is false, so a later request would be queued and not sent
    // to a pool that is gone.
    goldMade_ = 0;
    diamondMade_ = 0;
}

void SequenceImageFrameLogic::AddSeqImgAndPlayAnim(const SeqImgData& data, std::int32_t count) {
    // The lists grow and empty together: itemNumList[i] is the flier count for itemDataList[i].
    itemDataList.push_back(data);
    itemNumList.push_back(count);
    if (FrameReady() && PoolsReady()) PlayFlySeqImgAnim();
}

orn::ObjectPool* SequenceImageFrameLogic::PoolFor(const std::string& prefix) const {
    // Any prefix but gold means the diamond pool; OnArrived chooses the same way, so a flier
    // returns to the pool it came from.
    return prefix == SIC::GOLD_SEQ_IMG_PREFIX ? goldPool.get() : diamondPool.get();
}

SequenceImageFrameLogic::FinishCallback
SequenceImageFrameLogic::ItemAnimFinishCallbackWrap(FinishCallback cb) {
    return [self = eng::Weak<const eng::Tracked>(this), this, cb = std::move(cb)](SeqImgItem* flier) {
        // Arrivals after the frame is gone do nothing.
        if (self.Get() == nullptr) return;
        if (cb) cb(flier);
        // Tested again because the callback just run may have destroyed this logic.
        if (flier != nullptr && self.Get() != nullptr) OnArrived(flier);
    };
}

void SequenceImageFrameLogic::OnArrived(SeqImgItem* flier) {
    // Forgotten before it goes back to the pool, so OnDestroy does not answer again for a flight
    // that has landed. Entries whose flier is gone are swept out as well.
    std::erase_if(flying_, [flier](const eng::Weak<SeqImgItem>& w) { return w.Get() == flier || !w.Get(); });
    const std::string& prefix = flier->CurData.SeqImgPrefix;
    orn::ObjectPool* pool = goldPool.get();
    if (prefix != SIC::GOLD_SEQ_IMG_PREFIX) {
        if (prefix != SIC::DIAMOND_SEQ_IMG_PREFIX)
            orn::Logger::LogError("unknown type. use diamond pool by default.");
        pool = diamondPool.get();
    }
    if (pool != nullptr) pool->Put(flier->sceneObject());
}

void SequenceImageFrameLogic::PlayFlySeqImgAnim() {
    // Taken out first: nothing started here may queue into the lists being walked.
    std::vector<SeqImgData> data = std::move(itemDataList);
    std::vector<std::int32_t> nums = std::move(itemNumList);
    itemDataList.clear();
    itemNumList.clear();
    const eng::RectTransform* container = seqImgContainer.Get();
    for (std::size_t i = 0; i < data.size(); ++i) {
        SeqImgData req = data[i];
        // Converted once per request; the random offsets below are therefore in the container's
        // local units.
        req.From = ToLocal(container, req.From);
        req.To = ToLocal(container, req.To);
        req.FinishCallback = ItemAnimFinishCallbackWrap(std::move(req.FinishCallback));
        orn::ObjectPool* pool = PoolFor(req.SeqImgPrefix);
        for (std::int32_t k = 0; k < nums[i]; ++k) {
            SeqImgData one = req;
            // A start at x = 100 is spread between -30 and 230, while To stays the same, so the
            // fliers converge. A duration of 0.5 s becomes 0.5 to 1.0 s, which makes them arrive
            // one after another.
            one.From.x += rng_.Range(-OFFSET_X, OFFSET_X);
            one.From.y += rng_.Range(-OFFSET_Y, OFFSET_Y);
            one.Duration += rng_.Range(0.0f, OFFSET_DURATION);
            one.Delay += rng_.Range(0.0f, OFFSET_DELAY);
            eng::SceneObject* obj = pool ? pool->Get(true) : nullptr;
            auto* item = obj ? obj->GetComponent<SeqImgItem>() : nullptr;
            if (item == nullptr) continue;
            item->SetData(one);
            item->PlayAnimation();
            flying_.push_back(eng::Weak<SeqImgItem>(item));
        }
    }
}

} // namespace skarn

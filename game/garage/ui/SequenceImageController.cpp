/*
 * Turns a gold or diamond reward into a flight request for the fly frame. PlayRedeemerSeqAnim
 * builds the flight data and hands it to the frame's logic, which keeps it until it can be flown;
 * an existing frame is reused, otherwise a new one is opened. The callback sent along comes back
 * once per flier, answers the caller on its first run and makes the counter glow on arrivals.
 * Preload opens the same frame without a request, so that a later reward finds it prepared.
 */
#include "game/garage/ui/SequenceImageController.h"

#include <algorithm>
#include <utility>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/data/RedeemerData.h"
#include "game/garage/ui/SeqImgItem.h"
#include "game/garage/ui/SequenceImageFrameLogic.h"
#include "game/rooms/RoomSeams.h"
#include "platform/engine/math/Random.h"

namespace skarn {

std::int32_t SequenceImageController::FlierCount(std::int64_t quantity) {
    if (quantity <= 100) return MIN_GOLD_SEQ_ITEM_COUNT;
    // 250 gives 4, while 1000 and above give 12. The minimum is taken in 64 bits before the cast,
    // so a huge quantity cannot wrap.
    return static_cast<std::int32_t>(std::min<std::int64_t>(quantity / 100 + 2, MAX_GOLD_SEQ_ITEM_COUNT));
}

std::shared_ptr<SequenceImageFrameLogic> SequenceImageController::NewLogic() const {
    return std::make_shared<SequenceImageFrameLogic>(
        eng::RandomGenerator(eng::Random::Generator().NextU32()));
}

std::shared_ptr<orn::GUIFrameInfo>
SequenceImageController::NewInfo(orn::GUIFrameMgr& fm, std::shared_ptr<SequenceImageFrameLogic> logic) const {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = RES_ID;
    info->Layer = fm.GetGUIFrameLayer(LAYER);
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    info->Logic = std::move(logic);
    return info;
}

void SequenceImageController::PlayRedeemerSeqAnim(const RedeemerData& redeemer, eng::Vector3 screenPoint,
                                                  std::function<void()> done) {
    const bool gold = redeemer.ID == GOLD_ID;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // Without a frame manager nothing can fly, so the caller is answered here instead of being
    // left waiting.
    if ((!gold && redeemer.ID != DIAMOND_ID) || fm == nullptr) {
        if (done) done();
        return;
    }
    ITopBar* bar = seams::TopBar();
    const eng::Vector2 end = bar ? bar->GetResourceScreenPoint(redeemer.ID) : eng::Vector2::zero();

    SeqImgItem::SeqImgData data;
    data.From = screenPoint;
    data.To = end;
    data.Duration = FLY_DURATION;
    data.Delay = 0.0f;
    data.SeqImgPrefix = gold ? GOLD_SEQ_IMG_PREFIX : DIAMOND_SEQ_IMG_PREFIX;
    data.SeqImgNum = gold ? GOLD_SEQ_IMG_NUM : DIAMOND_SEQ_IMG_NUM;
    struct Request {
        std::function<void()> done;
        std::int32_t arrived = 0;
    };
    // Each flier carries its own copy of the callback; the shared Request makes all the copies see
    // the same done and arrived.
    auto req = std::make_shared<Request>();
    req->done = std::move(done);
    eng::Weak<const eng::Tracked> self(this);
    // A null flier is a dropped flight: the caller still hears once, and nothing glows.
    data.FinishCallback = [self, this, req](SeqImgItem* flier) {
        if (req->arrived == 0 && req->done) {
            // Moved out and cleared before the call, so neither a nested call nor the null calls
            // of a dropped request can run it twice.
            auto cb = std::move(req->done);
            req->done = nullptr;
            cb();
        }
        if (flier == nullptr) return;
        // The request can outlive the controller; the caller is still answered above, and just the
        // glow is skipped.
        if (self.Get() != nullptr) AnimFinishCallback(flier);
        ++req->arrived;
    };
    const std::int32_t n = FlierCount(redeemer.Quantity);

    if (orn::GUIFrame* f = fm->GetFrame(RES_ID)) {
        auto* logic = dynamic_cast<SequenceImageFrameLogic*>(f->Logic());
        if (logic == nullptr) {
            data.FinishCallback(nullptr);
            return;
        }
        // Queued before the frame is opened, so the request is already waiting when the frame
        // becomes Ready. On a Ready frame with full pools it flies at once.
        logic->AddSeqImgAndPlayAnim(data, n);
        if (f->State() != orn::GUIFrame::FrameState::Ready) fm->Open(RES_ID);
        return;
    }
    auto logic = NewLogic();
    logic->AddSeqImgAndPlayAnim(data, n);
    fm->Open(NewInfo(*fm, logic));
}

void SequenceImageController::Preload() {
    // Stays false until the opening reports back, and also when there is no frame manager.
    isPreloadFinished = false;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    auto finished = orn::SafeAction::Wrap<>(this, [this] { isPreloadFinished = true; });
    orn::GUIFrame* f = fm->GetFrame(RES_ID);
    using FS = orn::GUIFrame::FrameState;
    if (f == nullptr) {
        fm->Open(NewInfo(*fm, NewLogic()), finished);
    } else if (f->State() == FS::Loaded || f->State() == FS::Hide) {
        fm->Open(RES_ID, finished);
    } else {
        isPreloadFinished = true;
    }
}

void SequenceImageController::AnimFinishCallback(SeqImgItem* flier) {
    orn::Logger::LogMsg("SeqImgItem animation finish callback ");
    if (flier == nullptr) return;
    const std::string& prefix = flier->CurData.SeqImgPrefix;
    // A flier carries its image prefix but no reward id, so the id is derived back from the
    // prefix.
    const char* id = prefix == GOLD_SEQ_IMG_PREFIX      ? GOLD_ID
                     : prefix == DIAMOND_SEQ_IMG_PREFIX ? DIAMOND_ID
                                                        : "";
    if (ITopBar* bar = seams::TopBar()) bar->PlayResourceGlowAnim(id);
}

} // namespace skarn

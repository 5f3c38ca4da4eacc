#pragma once
// The block screen: one full-screen, normally invisible frame on "ui_foreground" that catches every
// pointer event while anyone blocks, and shows a loading icon when an icon request lasts 500 ms.
// - BlockScreenView keeps two reference counts (blocking, icon), clamped at 0, and switches the frame only
//   when a count leaves 0 or returns to it. It counts from OnStart; once its frame's logic is ready and
//   the frame's transition in has begun (seen on that frame's state change, or at the next call) it
//   applies the counts, so calls made while the root loads are not lost.
// - Main panels ("ui_panel") block without icon from a transition out until the next Ready; a Ready with
//   no outstanding transition out removes nothing. Whenever the block count returns to 0 no transition out
//   is outstanding any more (an unpaired unblock clamps both).
// - Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/app/Modules.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace orn {

class OrnEmptyRaycast;

class BlockScreenFrameLogic : public GUIFrameLogic, public eng::Tracked {
public:
    static constexpr float SHOW_LOADING_ANIMATION_TIME = 0.5f;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override;
    void Update() override {}

    void BlockScreen();
    void UnblockScreen();
    void DelayShowLoadingIcon();
    void ShowLoadingIcon();
    void HideLoadingIcon();
    bool IsReady() const { return isReady_; }

    // For tests and tools.
    eng::SceneObject* loading() const { return loading_.Get(); }
    OrnEmptyRaycast* blockRaycast() const { return blockRaycast_.Get(); }
    bool IsIconPending() const { return coroutineHandler_.IsRunning(); }

private:
    eng::Weak<eng::SceneObject> loading_;
    eng::Weak<OrnEmptyRaycast> blockRaycast_;
    CoroutineMgr::TimeoutHandle coroutineHandler_;
    bool isReady_ = false;
};

class BlockScreenView : public View, public IScreenBlocker {
public:
    static constexpr const char* RES_ID = "ui_block_screen";
    static constexpr const char* VIEW_ID = "BlockScreenView";

    std::string ID() const override { return VIEW_ID; }
    void OnStart() override;
    void OnDestroy() override;

    void BlockScreen(bool showLoadingIcon) override;
    void UnBlockScreen(bool hideLoadingIcon) override;
    void OnFrameChanged(const GUIFrameInfoPtr& info, GUIFrame::FrameState state);

    std::int32_t blockReferenceCount() const { return blockReferenceCount_; }
    std::int32_t loadingIconReferenctCount() const { return loadingIconReferenctCount_; }
    // The frame's logic when it is ready, else null.
    BlockScreenFrameLogic* ReadyLogic() const;

private:
    // The ready logic, given the counts first when it is shown and has not had them; null otherwise.
    BlockScreenFrameLogic* AppliedLogic();
    void ApplyCounts(BlockScreenFrameLogic& logic);

    std::int32_t blockReferenceCount_ = 0;
    std::int32_t loadingIconReferenctCount_ = 0;
    // Main-panel transition outs not yet answered by a Ready.
    std::int32_t panelTransitionOuts_ = 0;
    // The logic the counts were last applied to.
    eng::Weak<BlockScreenFrameLogic> appliedTo_;
    std::uint64_t stateHandler_ = 0;
    bool subscribed_ = false;
};

} // namespace orn

#pragma once
// The one frame manager (owned by the GUI root): root canvases, event system and layers; opening and
// closing with per-layer stacks and one pending open per stack-controlled layer; the registry of live
// frames with deferred additions and removals; the per-frame walks; the state-changed event and the GUI
// event bus.
// - Main thread only. Opens, closes and their completions may run inside the manager's own walks (logic
//   calls, transition ends, load completions): the registry only queues changes, applied at the start of
//   Update, in GCFrames, at Shutdown and just before a newly loaded screen is shown.
// - The manager owns its frames (unique_ptr); a removed frame is freed at the start of the next Update, so
//   nothing on the call stack outlives it. Layers are owned clones of the configuration's records.
// - Failures are warnings or errors through the logger; nothing throws out of the manager. Logic calls and
//   state-changed handlers are guarded one by one.
// - Completions that capture the manager are bound weakly to it (SafeAction).
// - An accepted open is shown once, with its own descriptor: one waiting on a Ready top that is destroyed
//   mid-close is carried out anew; one whose own frame is destroyed before its show is dropped with a
//   warning; an open of a new descriptor replaces another descriptor's hidden frame of its id. A go-back to
//   the previous screen gives way to an open asked meanwhile, and to a stack that has moved on.
// - A steady Update / OnGUI allocates nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/containers/Stack.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Canvas;
class Camera;
class SceneObject;
class Transform;
} // namespace eng

namespace orn {

class EventMgr;

// The callbacks of one accepted open, run once at its show.
struct ShowCallbacks {
    std::vector<std::function<void()>> list;
    bool ran = false;
    // A callback that runs them all (once) and marks them spent.
    static std::function<void()> Runner(const std::shared_ptr<ShowCallbacks>& c);
};
class OrnEmptyRaycast;

class GUIFrameMgr : public IGUIFrameMgr, public eng::Tracked {
public:
    using Callback = std::function<void()>;
    using FrameState = GUIFrame::FrameState;
    using GUIFrameStateChangedFn = std::function<void(const GUIFrameInfoPtr& info, FrameState state)>;
    using HandlerId = std::uint64_t;

    // The pending open of one layer.
    struct OpenFrameWrap {
        GUIFrameInfoPtr FrameInfo;
        bool Record = false;
        Callback SafeCallBack;
        bool Executed = false;
        // The Ready top whose close the executed open waits on ("" when none).
        std::string WaitTopId;
        // Tells one filling of the slot from the next (a close's completion lets go of its own only).
        std::uint64_t Serial = 0;
        // The callbacks run at the open's show; later asks of the same descriptor join them.
        std::shared_ptr<ShowCallbacks> Joined;
        bool Valid() const { return FrameInfo != nullptr; }
        void Release() {
            FrameInfo = nullptr;
            SafeCallBack = nullptr;
            Joined = nullptr;
            Executed = false;
            WaitTopId.clear();
        }
    };

    GUIFrameMgr();
    ~GUIFrameMgr() override;
    GUIFrameMgr(const GUIFrameMgr&) = delete;
    GUIFrameMgr& operator=(const GUIFrameMgr&) = delete;

    // --- life-cycle (called by the GUI root, Prepare by start-up)
    void Start();
    void Prepare(const GUIFrameLayerConfig& config);
    void Update();
    void OnGUI();
    void Shutdown();

    // --- state-changed event: handlers run in attachment order over a snapshot
    HandlerId AddStateChangedHandler(GUIFrameStateChangedFn fn);
    void RemoveStateChangedHandler(HandlerId id);
    void RaiseStateChanged(const GUIFrameInfoPtr& info, FrameState state);

    // The GUI event bus (alive from construction to destruction; emptied at Shutdown).
    orn::EventMgr& EventMgr() override { return *eventMgr_; }

    // --- layers
    GUIFrameLayer* GetGUIFrameLayer(std::string_view name) const;
    GUIFrameLayer* GetGUIFrameLayer(const eng::Transform* layerTransform) const;
    std::vector<GUIFrameLayer*> Layers() const;
    std::string GetTopDisplayModalLayerName() const;
    eng::Canvas* ScreenOverlayRoot() const;
    eng::Canvas* ScreenCamRoot() const;
    void SetCanvasesActive(bool active);
    eng::SceneObject* EventSystem() const;
    // The camera given to the screen-camera root canvas at Start; unset, the scene manager's camera.
    void SetUICamera(eng::Camera* camera) { uiCamera_ = camera; }

    // --- opening and closing
    void Open(std::string_view id, Callback safeCallback = nullptr);
    void Open(const GUIFrameInfoPtr& info, Callback safeCallback = nullptr);
    void Close(std::string_view id, Callback safeCallback = nullptr, bool openPrevious = false);
    void Destroy(std::string_view id, Callback safeCallback = nullptr, bool openPrevious = false);
    GUIFrame* GetTopFrame(const GUIFrameLayer* layer) const;
    GUIFrame* GetTopFrameInReady(const GUIFrameLayer* layer) const;
    GUIFrame* GetTopFrameInReady(std::string_view layerName) const;
    GUIFrame* GetTopFrameInDisplay(const GUIFrameLayer* layer) const;
    bool HasOpeningFrame(const GUIFrameLayer* layer) const;
    std::int32_t GetStackCount(const GUIFrameLayer* layer) const;
    std::int32_t GetStackCount(const GUIFrameLayer* layer, FrameState state) const;
    std::vector<GUIFrameInfoPtr> GetLayerGUIFrameInfos(const GUIFrameLayer* layer) const;
    void ClearOpenFrameInfoStack(std::string_view layerName);
    std::string GetTopLayerName() const;
    // The layer's pending slot, or null for a layer not built here.
    const OpenFrameWrap* GetOpenFrameWrap(const GUIFrameLayer* layer) const;
    // The descriptor of an accepted open of `id` whose frame GetFrame does not show yet: held in its
    // layer's slot, or waiting for a Ready top to close. Null when there is none.
    GUIFrameInfoPtr OpenOnItsWay(std::string_view id) const;
    // Adds `cb` to the callbacks of an accepted open of `info` not yet shown (a go-back to the previous
    // screen excepted); false when there is none.
    bool JoinOpen(const GUIFrameInfoPtr& info, Callback cb);

    // --- registry
    GUIFrame* GetFrame(std::string_view id) const;
    void Load(const GUIFrameInfoPtr& info, Callback safeCallBack = nullptr);
    void GCFrames();
    // Registered frames (after the last application of pending changes).
    std::size_t FrameCount() const { return frames_.size(); }
    // Whether the registry still holds a frame under `id`, shown by GetFrame or not: one destroyed and not
    // yet let go, or one refused and still loading, blocks a new frame of that id.
    bool HoldsFrame(std::string_view id) const;

    // --- for frames
    void PreRemove(GUIFrame& frame);
    // `info` is the destroyed frame's descriptor, `shown` whether it had come in since its last open.
    void OnFrameDestroyed(const GUIFrameInfoPtr& info, const std::string& id, bool byNormalClose, bool shown);
    void OnOrphanLoaded(GUIFrame& frame);

    // Called by the layer's closer button.
    void CloseWhenClickOut(const GUIFrameLayer* layer);

private:
    struct LayerEntry;
    struct WaitingShow;
    struct Handler {
        HandlerId id;
        GUIFrameStateChangedFn fn;
    };

    LayerEntry* Entry(const GUIFrameLayer* layer) const;
    void CreateRootCanvases();
    void CreateEventSystem();
    void BuildLayers();
    void ParentLayer(LayerEntry& e, GUIRenderMode mode);
    void RecomputeLayer(const GUIFrameLayer* layer);
    void RecomputeRenderModes();
    void TearDownLayers();

    void OpenImpl(const GUIFrameInfoPtr& info, bool record, Callback cb);
    void ExecuteOpen(const GUIFrameInfoPtr& info, bool record, Callback cb, OpenFrameWrap* slot);
    void ShowFrame(GUIFrame* frame, bool record, Callback cb);
    void RecordInfo(const GUIFrameInfoPtr& info);
    void CloseImpl(std::string_view id, bool force, Callback cb, bool openPrevious);
    void CloseCompletion(const GUIFrameLayer* layer, const std::string& id, std::uint64_t ownSlot,
                         const Callback& cb);
    void PassPendingOpens();
    // Carries out an executed open once the top it waited on has closed.
    // `reshow`: the open shows an existing frame again (it is dropped if that frame has gone).
    void ContinueOpen(const GUIFrameInfoPtr& info, bool record, const Callback& done, bool reshow);
    std::uint64_t nextSerial_ = 0;

    GUIFrame* CreateLoadRegister(const GUIFrameInfoPtr& info, Callback loaded);
    void PreAdd(std::unique_ptr<GUIFrame> frame);
    void ApplyPendingChanges();
    void RebuildWalk();
    // One walk over the snapshot: `logicStep` for the ready logics while no frame changes, else
    // `frameStep` for every frame not Closed.
    template <typename FrameStep, typename LogicStep>
    void Walk(FrameStep frameStep, LogicStep logicStep, const char* what);
    void FreeGraveyard();

    // layers
    const GUIFrameLayerConfig* layerConfig_ = nullptr;
    std::vector<std::unique_ptr<LayerEntry>> layers_; // ascending Order
    std::vector<eng::Weak<eng::Canvas>> overlayCanvases_;
    std::vector<eng::Weak<eng::Canvas>> camCanvases_;
    eng::Weak<eng::SceneObject> eventSystem_;
    eng::Camera* uiCamera_ = nullptr;

    // registry
    OrderedMap<std::string, std::unique_ptr<GUIFrame>> frames_;
    OrderedMap<std::string, std::unique_ptr<GUIFrame>> toAddFrames_;
    OrderedMap<std::string, GUIFrame*> toRmFrames_;
    std::vector<std::unique_ptr<GUIFrame>> orphans_;   // refused by pre-add, held until their load result
    std::vector<std::unique_ptr<GUIFrame>> graveyard_; // removed, freed at the next Update
    // Snapshot of frames_, rebuilt on change, with each frame's logic while it is Ready: a walk during which
    // no frame changes (GUIFrame::Changes) calls those directly, the plain loop's one load per screen.
    struct WalkEntry {
        GUIFrame* frame;
        GUIFrameLogic* ready;
    };
    std::vector<WalkEntry> walk_;
    std::uint64_t walkChanges_ = 0; // GUIFrame::Changes() when the ready logics were read
    bool walkDirty_ = true;
    bool shuttingDown_ = false; // every frame goes: no open is dropped by anyone's fault
    int walkDepth_ = 0;

    std::shared_ptr<const std::vector<Handler>> handlers_;
    HandlerId nextHandlerId_ = 0;
    std::unique_ptr<orn::EventMgr> eventMgr_;
};

} // namespace orn

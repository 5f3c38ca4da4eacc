#pragma once
// One screen: the descriptor an opener fills in (GUIFrameInfo), the frame that drives the screen through
// its eight states (GUIFrame), and the logic base every screen derives from (GUIFrameLogic).
// - Main thread only. The frame manager owns its frames (unique_ptr) and is the only caller of Initialize,
//   Show, Close and Destroy. The descriptor and its logic belong to the opener (shared_ptr), which may keep
//   them to open the screen again; a reused logic's Owner points to the newest frame.
// - Every state assignment raises the GUI root's GUIFrameStateChangedEvent with the descriptor and the
//   new state, the first one (UnInitialized) during construction.
// - Logic calls are guarded: an exception is logged with the frame id and the frame goes on.
// - A frame owns its root object and one reference on its asset, from a successful load to Destroy.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/core/assets/AssetSource.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}

namespace orn {

class GUIFrame;
class GUIFrameLayer;
class GUIFrameLogic;
class GUIFrameMgr;
class GUIFrameTransition;

enum class GUIFrameClosedType : std::int32_t { OutOfScreen = 0, Deactive = 1, Destroy = 2 };

class GUIFrameInfo {
public:
    std::string ID;
    // Must be a layer handed out by the frame manager (compared by identity).
    GUIFrameLayer* Layer = nullptr;
    std::shared_ptr<GUIFrameLogic> Logic;
    GUIFrameClosedType ClosedType = GUIFrameClosedType::OutOfScreen;
    bool BackwardForbidden = false;
    bool Persistent = false;
    bool InverseLayerGreyBack = false;
    bool InverseLayerBlock = false;
    bool InverseLayerCloseWhenClickOutside = false;

    // The asset name asked of the resource manager.
    std::string Asset() const { return ID + ".prefab"; }
};
using GUIFrameInfoPtr = std::shared_ptr<GUIFrameInfo>;

class GUIFrameLogic {
public:
    using Callback = std::function<void()>;
    virtual ~GUIFrameLogic() = default;

    // The newest frame built for this logic; null once that frame is freed.
    GUIFrame* Owner() const { return owner_.Get(); }
    void SetOwner(GUIFrame* f) { owner_ = f; }

    virtual void OnInitialize() {}
    virtual void OnRootLoaded(const std::string& name, std::int32_t err) {
        (void)name;
        (void)err;
    }
    // The frame goes on only once frameEnterShow is invoked; the base does it at once.
    virtual void OnPreShow(Callback frameEnterShow) {
        if (frameEnterShow) frameEnterShow();
    }
    virtual void OnTransitionInBegin() {}
    virtual void OnTransitionInEnd() {}
    virtual void OnTransitionOutBegin() {}
    virtual void OnTransitionOutEnd() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void OnGUI() {}

private:
    eng::Weak<GUIFrame> owner_;
};

// The logic of a screen without behaviour.
class NullGUIFrameLogic : public GUIFrameLogic {};

class GUIFrame : public eng::Tracked {
public:
    enum class FrameState : std::int32_t {
        UnInitialized = 0,
        Loading = 1,
        Loaded = 2,
        TransitionIn = 3,
        Ready = 4,
        TransitionOut = 5,
        Hide = 6,
        Closed = 7,
    };
    using Callback = std::function<void()>;

    explicit GUIFrame(GUIFrameInfoPtr info);
    ~GUIFrame() override;
    GUIFrame(const GUIFrame&) = delete;
    GUIFrame& operator=(const GUIFrame&) = delete;

    // Null once the frame is destroyed.
    const GUIFrameInfoPtr& FrameInfo() const { return info_; }
    eng::SceneObject* Root() const;
    GUIFrameLogic* Logic() const { return logic_; }
    bool IsRootLoaded() const { return Root() != nullptr; }
    FrameState State() const { return state_; }
    GUIFrameMgr* Owner() const { return owner_.Get(); }
    void SetOwner(GUIFrameMgr* mgr);
    // The counted handle held from a successful load until Destroy (null otherwise).
    IAssetHandle* AssetHandle() const { return asset_; }
    // Displayed: TransitionIn, Ready or TransitionOut.
    bool IsDisplayed() const {
        return state_ == FrameState::TransitionIn || state_ == FrameState::Ready ||
               state_ == FrameState::TransitionOut;
    }

    // Reach the logic only while Ready (inline: the manager calls them for every frame, every engine frame).
    void Update() {
        if (state_ != FrameState::Ready || logic_ == nullptr) return;
        try {
            logic_->Update();
        } catch (...) {
            ReportLogicFailure("Update");
        }
    }
    void OnGUI() {
        if (state_ != FrameState::Ready || logic_ == nullptr) return;
        try {
            logic_->OnGUI();
        } catch (...) {
            ReportLogicFailure("OnGUI");
        }
    }

    // For the frame manager.
    void Initialize(Callback loaded);
    void Show(Callback shown);
    void Close(bool forceToClose, Callback closed);
    void Destroy();

    static const char* StateName(FrameState s);
    // Counts every frame's state and logic changes (main thread): a walk that sees it unchanged may call the
    // logics it found Ready without reading each frame again.
    static std::uint64_t Changes() { return changes_; }

private:
    friend class GUIFrameMgr;
    void SetState(FrameState s);
    void OnLoaded(const std::string& name, IAssetHandle* asset, int err, const Callback& cb);
    void TransitionInBegin(Callback cb);
    void TransitionInEnd();
    void TransitionOutBegin(Callback cb);
    void TransitionOutEnd();
    void ApplyClosedType();
    template <typename F> void Guard(const char* what, F&& f);
    // Logs the exception being handled, with the frame id.
    void ReportLogicFailure(const char* what) const;

    GUIFrameInfoPtr info_;
    GUIFrameLogic* logic_ = nullptr; // info_->Logic while info_ is held
    FrameState state_ = FrameState::UnInitialized;
    std::string id_; // kept after the descriptor is dropped, for log lines and the registry
    IAssetHandle* asset_ = nullptr;
    eng::Weak<eng::SceneObject> root_;
    eng::Weak<GUIFrameMgr> owner_;
    eng::Weak<GUIFrameTransition> transition_;
    // Set while a normal close applies the closed type Destroy (its completion still runs).
    bool closingNormally_ = false;
    // Refused by the registry: the manager holds it only until its load result; it raises nothing more.
    bool orphan_ = false;
    static inline std::uint64_t changes_ = 0;
};

} // namespace orn

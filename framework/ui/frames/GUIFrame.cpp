/*
 * Drives a screen from loading through showing and closing to its destruction. Initialize requests
 * the asset and OnLoaded instantiates it; Show passes through OnPreShow and the in-transition to
 * Ready; Close passes through the out-transition to Hide and applies the closed type. Logic calls,
 * events and callbacks can change the frame midway, so many steps read state_ again after calling
 * out. Continuations that may run later hold only a weak reference to the frame.
 */
#include "framework/ui/frames/GUIFrame.h"

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIFrameTransition.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/frames/GUIMsgSender.h"
#include "platform/engine/scene/Layers.h"
#include "platform/engine/scene/SceneObject.h"

namespace orn {

namespace {

// Call it only inside a catch block: the bare throw raises the current exception again to sort it
// by type, and with no exception in flight it would end the program.
void LogLogicFailure(const std::string& id, const char* what) {
    try {
        throw;
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "gui frame logic failed: [id]{0}, [call]{1}", id, std::string(what));
    } catch (...) {
        Logger::LogError("gui frame logic failed: [id]" + id + ", [call]" + what);
    }
}

} // namespace

// The exception stops here, so the code after a guarded call runs even when the logic failed
// halfway.
template <typename F> void GUIFrame::Guard(const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        LogLogicFailure(id_, what);
    }
}

void GUIFrame::ReportLogicFailure(const char* what) const {
    LogLogicFailure(id_, what);
}

const char* GUIFrame::StateName(FrameState s) {
    switch (s) {
    case FrameState::UnInitialized:
        return "UnInitialized";
    case FrameState::Loading:
        return "Loading";
    case FrameState::Loaded:
        return "Loaded";
    case FrameState::TransitionIn:
        return "TransitionIn";
    case FrameState::Ready:
        return "Ready";
    case FrameState::TransitionOut:
        return "TransitionOut";
    case FrameState::Hide:
        return "Hide";
    case FrameState::Closed:
        return "Closed";
    }
    return "Unknown";
}

// The logic learns its owner before the first state event, so a handler can already reach this
// frame through it. The frame has no manager yet at that moment.
GUIFrame::GUIFrame(GUIFrameInfoPtr info) : info_(std::move(info)) {
    if (info_) {
        id_ = info_->ID;
        logic_ = info_->Logic.get();
        if (logic_ != nullptr) logic_->SetOwner(this);
    }
    SetState(FrameState::UnInitialized);
}

GUIFrame::~GUIFrame() {
    // A frame freed without Destroy (manager torn down early) still gives its objects back.
    if (eng::SceneObject* r = root_.Get()) eng::Destroy(r);
    if (asset_) asset_->Release();
}

eng::SceneObject* GUIFrame::Root() const {
    return root_.Get();
}

void GUIFrame::SetOwner(GUIFrameMgr* mgr) {
    owner_ = mgr;
}

// The counter moves before the early returns, so changes of orphans count too. Handlers of the
// event may change state_ again before this returns, which is why callers compare it afterwards.
void GUIFrame::SetState(FrameState s) {
    state_ = s;
    ++changes_;
    if (orphan_) return;
    GUIMgr* gui = GUIMgr::Instance();
    if (gui == nullptr) {
        Logger::LogError("no gui root for frame state change: " + id_);
        return;
    }
    gui->GUIFrameMgr().RaiseStateChanged(info_, s);
}

// Loading is set before the request, so an answer given inside GetAssetAsync itself still passes
// the state check in OnLoaded.
void GUIFrame::Initialize(Callback loaded) {
    if (GUIFrameLogic* l = Logic()) Guard("OnInitialize", [l] { l->OnInitialize(); });
    SetState(FrameState::Loading);
    // A handler of the Loading event may have destroyed the frame, which empties info_.
    if (!info_) return;
    // Without a resource manager the null source never answers: the frame stays loading.
    eng::Weak<GUIFrame> weak(this);
    IAssetSource::Current().GetAssetAsync(
        info_->Asset(),
        [weak, cb = std::move(loaded)](const std::string& name, IAssetHandle* asset, int err) {
            if (GUIFrame* f = weak.Get()) f->OnLoaded(name, asset, err, cb);
        });
}

void GUIFrame::OnLoaded(const std::string& name, IAssetHandle* asset, int err, const Callback& cb) {
    // An answer that arrives after Destroy finds Closed and is dropped before any reference is
    // taken.
    if (state_ != FrameState::Loading) {
        Logger::LogMsg(std::string("frame is not in loading state, omit the root assets:") +
                       StateName(state_));
        return;
    }
    if (orphan_) {
        // Refused by the registry: nothing is taken or raised; an open waiting for it reports the miss.
        if (err == 0 && cb) cb();
        if (GUIFrameMgr* mgr = Owner()) mgr->OnOrphanLoaded(*this);
        return;
    }
    if (err != 0) {
        if (GUIFrameLogic* l = Logic())
            Guard("OnRootLoaded", [l, &name, err] { l->OnRootLoaded(name, err); });
        // A failed screen would hold its id for good; it is destroyed so that a later open starts afresh.
        if (state_ == FrameState::Loading) Destroy();
        return;
    }
    auto* original = asset ? dynamic_cast<eng::SceneObject*>(asset->Asset()) : nullptr;
    if (original == nullptr) {
        Logger::LogError("loaded asset is not game obj: " + name);
        // Nothing to show: treated as a failed load.
        if (GUIFrameLogic* l = Logic()) Guard("OnRootLoaded", [l, &name] { l->OnRootLoaded(name, -1); });
        if (state_ == FrameState::Loading) Destroy();
        return;
    }
    SetState(FrameState::Loaded);
    if (state_ != FrameState::Loaded) return; // a handler destroyed it
    asset->AddRef(); // before the old one goes: a repeated answer may bring the same handle
    if (asset_) asset_->Release();
    asset_ = asset;
    if (eng::SceneObject* old = root_.Get()) eng::Destroy(old);
    // A descriptor without a layer gives a root without a parent.
    eng::Transform* parent = info_ && info_->Layer ? info_->Layer->LayerTransform : nullptr;
    eng::SceneObject* root = eng::Instantiate(original, parent, false);
    root_ = root;
    if (root != nullptr) {
        root->SetName(id_);
        int uiLayer = eng::LayerMask::NameToLayer("UI");
        if (uiLayer >= 0) root->SetLayer(uiLayer);
        root->KeepAcrossSceneLoads();
        root->AddComponent<GUIMsgSender>();
        root->SetActive(false);
    }
    if (GUIFrameLogic* l = Logic()) Guard("OnRootLoaded", [l, &name] { l->OnRootLoaded(name, 0); });
    // Looked up after OnRootLoaded, so a transition the logic adds there is found. The root is
    // read again because that call may have destroyed it.
    if (root_.Get() != nullptr) transition_ = root_.Get()->GetComponent<GUIFrameTransition>();
    if (cb) cb();
}

// The rest of the showing is a continuation that the logic may keep and invoke later. A frame in
// Hide takes the same path as a freshly loaded one, without a new load.
void GUIFrame::Show(Callback shown) {
    GUIFrameLogic* l = Logic();
    eng::Weak<GUIFrame> weak(this);
    auto cont = [weak, shown = std::move(shown)]() mutable {
        GUIFrame* f = weak.Get();
        // A late or repeated continuation of a frame that has moved on changes nothing.
        if (f == nullptr || (f->state_ != FrameState::Loaded && f->state_ != FrameState::Hide)) return;
        if (eng::SceneObject* r = f->root_.Get()) r->SetActive(true);
        f->TransitionInBegin(std::move(shown));
    };
    if (l == nullptr) {
        cont();
        return;
    }
    Guard("OnPreShow", [l, &cont] { l->OnPreShow(std::move(cont)); });
}

void GUIFrame::TransitionInBegin(Callback cb) {
    if (GUIFrameLogic* l = Logic()) Guard("OnTransitionInBegin", [l] { l->OnTransitionInBegin(); });
    SetState(FrameState::TransitionIn);
    // Runs when the display starts, before the transition is played, so the callback must not
    // expect Ready.
    if (cb) Guard("show callback", [&cb] { cb(); });
    // A handler or the callback may have destroyed the frame; its transition is then not started.
    if (state_ != FrameState::TransitionIn) return;
    if (GUIFrameTransition* t = transition_.Get()) {
        eng::Weak<GUIFrame> weak(this);
        t->BeginTransitionIn([weak] {
            if (GUIFrame* f = weak.Get(); f && f->state_ == FrameState::TransitionIn) f->TransitionInEnd();
        });
    } else {
        TransitionInEnd();
    }
}

void GUIFrame::TransitionInEnd() {
    if (GUIFrameLogic* l = Logic()) Guard("OnTransitionInEnd", [l] { l->OnTransitionInEnd(); });
    // OnTransitionInEnd may have destroyed the frame, and Ready must not overwrite Closed.
    if (state_ != FrameState::TransitionIn) return;
    SetState(FrameState::Ready);
}

// A forced close skips the transitions and does not call closed. Otherwise Ready plays the
// out-transition, while Loaded and Hide apply the closed type at once. In the other states, such
// as Loading or TransitionIn, the request is ignored and closed is not called.
void GUIFrame::Close(bool forceToClose, Callback closed) {
    if (forceToClose) {
        Destroy();
        return;
    }
    switch (state_) {
    case FrameState::Ready:
        TransitionOutBegin(std::move(closed));
        break;
    case FrameState::Loaded:
    case FrameState::Hide:
        ApplyClosedType();
        if (closed) closed();
        break;
    default:
        break;
    }
}

void GUIFrame::TransitionOutBegin(Callback cb) {
    if (GUIFrameLogic* l = Logic()) Guard("OnTransitionOutBegin", [l] { l->OnTransitionOutBegin(); });
    SetState(FrameState::TransitionOut);
    if (state_ != FrameState::TransitionOut) return;
    eng::Weak<GUIFrame> weak(this);
    auto cont = [weak, cb = std::move(cb)] {
        GUIFrame* f = weak.Get();
        if (f == nullptr || f->state_ != FrameState::TransitionOut) return;
        f->TransitionOutEnd();
        // The callback belongs to the closure and not to the frame, so it can run even when the
        // closed type has just destroyed the frame.
        if (cb) cb();
    };
    if (GUIFrameTransition* t = transition_.Get()) {
        t->BeginTransitionOut(std::move(cont));
    } else {
        cont();
    }
}

void GUIFrame::TransitionOutEnd() {
    if (GUIFrameLogic* l = Logic()) Guard("OnTransitionOutEnd", [l] { l->OnTransitionOutEnd(); });
    if (state_ != FrameState::TransitionOut) return;
    SetState(FrameState::Hide);
    // A handler of Hide may have shown or destroyed the frame again; the closed type must not hit
    // it then.
    if (state_ != FrameState::Hide) return;
    ApplyClosedType();
}

// OutOfScreen changes nothing here and leaves the root active, Deactive switches the root off, and
// Destroy frees it. A missing descriptor counts as OutOfScreen.
void GUIFrame::ApplyClosedType() {
    GUIFrameClosedType type = info_ ? info_->ClosedType : GUIFrameClosedType::OutOfScreen;
    switch (type) {
    case GUIFrameClosedType::Destroy:
        closingNormally_ = true;
        Destroy();
        break;
    case GUIFrameClosedType::Deactive:
        if (eng::SceneObject* r = root_.Get()) r->SetActive(false);
        break;
    case GUIFrameClosedType::OutOfScreen:
        break;
    }
}

// The order matters. IsDisplayed is read first because Closed would make it false, and PreRemove
// still sees the old state and the descriptor. Closed is set before OnDestroy, so a nested Destroy
// from the logic or a handler returns at once.
void GUIFrame::Destroy() {
    if (state_ == FrameState::Closed) return;
    GUIFrameMgr* mgr = Owner();
    const bool shown = IsDisplayed();
    if (mgr != nullptr && !orphan_) mgr->PreRemove(*this);
    SetState(FrameState::Closed);
    if (GUIFrameLogic* l = Logic()) Guard("OnDestroy", [l] { l->OnDestroy(); });
    // Keeps the descriptor, and the logic it holds, alive until the manager has been told.
    GUIFrameInfoPtr keep = std::move(info_);
    info_ = nullptr;
    logic_ = nullptr;
    ++changes_;
    if (eng::SceneObject* r = root_.Get()) eng::Destroy(r);
    root_ = nullptr;
    transition_ = nullptr;
    if (asset_) {
        asset_->Release();
        asset_ = nullptr;
    }
    // Comes last because the manager owns the frame: no member is touched after this call.
    if (mgr != nullptr && !orphan_) mgr->OnFrameDestroyed(keep, id_, closingNormally_, shown);
}

} // namespace orn

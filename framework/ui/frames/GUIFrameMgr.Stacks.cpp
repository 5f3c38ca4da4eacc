/*
 * Carries out opening and closing of frames and keeps each layer's history stack. An open on a
 * stack-controlled layer is parked in the layer's single slot and run by PassPendingOpens; on
 * other layers it runs at once. ExecuteOpen first closes the Ready top, ContinueOpen then shows
 * the existing frame or loads a new one, and ShowFrame records it on the stack. Closes pass
 * through CloseImpl, which can go back to the previous frame. Serials tie each asynchronous
 * completion to the open that asked for it, so a late one is recognised as stale.
 */
#include <algorithm>

#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.Layers.h"

namespace orn {

// Works only for a frame that GetFrame still returns; otherwise nothing is opened and the callback
// does not run.
void GUIFrameMgr::Open(std::string_view id, Callback safeCallback) {
    GUIFrame* f = GetFrame(id);
    if (f == nullptr) {
        Logger::LogWarning("no exist frame:" + std::string(id));
        return;
    }
    OpenImpl(f->FrameInfo(), true, std::move(safeCallback));
}

void GUIFrameMgr::Open(const GUIFrameInfoPtr& info, Callback safeCallback) {
    OpenImpl(info, true, std::move(safeCallback));
}

// A stack-controlled layer takes one open at a time: while its slot is held, a further open is
// refused with a warning and its callback is not run. An info without a known layer is ignored
// silently.
void GUIFrameMgr::OpenImpl(const GUIFrameInfoPtr& info, bool record, Callback cb) {
    if (!info) return;
    LayerEntry* e = Entry(info->Layer);
    if (e == nullptr) return;
    if (e->layer->StackControl) {
        if (e->slot.Valid()) {
            Logger::LogWarning("Opening,u should not open another frame.");
            return;
        }
        e->slot.FrameInfo = info;
        e->slot.Record = record;
        e->slot.Joined = std::make_shared<ShowCallbacks>();
        e->slot.Joined->list.push_back(std::move(cb));
        // The runner and Joined share one list, so callbacks that JoinOpen adds later run together
        // with this first one.
        e->slot.SafeCallBack = ShowCallbacks::Runner(e->slot.Joined);
        e->slot.Executed = false;
        e->slot.WaitTopId.clear();
        // A fresh serial per ask lets a completion tell this open from a later one for the same
        // info.
        e->slot.Serial = ++nextSerial_;
        return;
    }
    ExecuteOpen(info, record, std::move(cb), nullptr);
}

// Runs from Update, before the pending additions and removals are applied. It goes by index
// because ExecuteOpen may append to the waiting list while the loop is on it.
void GUIFrameMgr::PassPendingOpens() {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        LayerEntry& e = *layers_[i];
        // Opens whose top went mid-close, in the order they were asked.
        for (std::size_t w = 0; w < e.waiting.size();) {
            if (!e.waiting[w].again) {
                ++w;
                continue;
            }
            // Taken out of the list before it runs, since ExecuteOpen may add a new record to the
            // same vector. The index stays put because the erase moves the next record into this
            // place.
            WaitingShow again = std::move(e.waiting[w]);
            e.waiting.erase(e.waiting.begin() + static_cast<std::ptrdiff_t>(w));
            ExecuteOpen(again.info, again.record, std::move(again.done), nullptr);
        }
        if (!e.slot.Valid()) continue;
        // A frame of its id destroyed this frame is let go at the end of this pass: the open waits for it.
        if (!e.slot.Executed && toRmFrames_.contains(e.slot.FrameInfo->ID)) continue;
        if (!e.slot.Executed) {
            // Set before the call, because OnFrameDestroyed may clear it again when the top is
            // destroyed during the open. Setting it afterwards would overwrite that request for
            // another try.
            e.slot.Executed = true;
            // The copy keeps the info alive and unchanged even if the slot is released during the
            // call.
            GUIFrameInfoPtr info = e.slot.FrameInfo;
            ExecuteOpen(info, e.slot.Record, e.slot.SafeCallBack, &e.slot);
        }
        // The open (or a completion it ran) may have released the slot meanwhile.
        if (!e.slot.Valid()) continue;
        const GUIFrameInfoPtr& info = e.slot.FrameInfo;
        GUIFrame* owner = info->Logic ? info->Logic->Owner() : nullptr;
        bool stackControl = info->Layer != nullptr && info->Layer->StackControl;
        // A stack-controlled layer stays held until the opened frame is Ready. While the frame is
        // loading, or has no owner yet, the slot is kept and looked at again on the next pass;
        // once it is Ready the next open may come.
        if (!(stackControl && (owner == nullptr || owner->State() != FrameState::Ready))) e.slot.Release();
    }
}

// A null slot means the open came from a layer without one, or is repeated from the waiting list.
// Such an open is tracked by a WaitingShow record instead when it has to wait for the top.
void GUIFrameMgr::ExecuteOpen(const GUIFrameInfoPtr& info, bool record, Callback cb, OpenFrameWrap* slot) {
    // An empty callback becomes a harmless no-op, so the later steps can call done without testing
    // it.
    Callback done = [cb = std::move(cb)] {
        if (cb) cb();
    };
    LayerEntry* e = Entry(info->Layer);
    if (e == nullptr) return;
    // Only a Ready top has to be closed first; one that is hidden or still loading does not delay
    // the open.
    GUIFrame* top = GetTopFrameInReady(info->Layer);
    GUIFrame* frame = GetFrame(info->ID);
    // A reopen of the previous screen that another screen has covered meanwhile, whose id another screen
    // has taken, or that is on show already, has nothing to go back to.
    if (!record && e->layer->StackControl &&
        (e->stack.Peek() != info || (frame != nullptr && (frame->FrameInfo() != info || frame->IsDisplayed())))) {
        Logger::LogMsg("reopen of the previous frame let go, the stack moved on:" + info->ID);
        // The frame of this go-back may never become Ready, and a slot still held for it would
        // refuse the layer's later opens.
        if (slot != nullptr) slot->Release();
        return;
    }
    if (frame != nullptr && frame->FrameInfo() != info) {
        if (frame->State() != FrameState::Loaded && frame->State() != FrameState::Hide) {
            Logger::LogWarning("frame is existed and not in proper state,u should not open:" + info->ID);
            return;
        }
        // Another descriptor's hidden screen under this id: it makes way, so the asked one shows its own data.
        if (top == frame) top = nullptr;
        frame->Destroy();
        // A frame marked for removal keeps its id in toRmFrames_ until this runs, and PreAdd would
        // refuse the new frame under that id.
        ApplyPendingChanges();
        frame = nullptr;
    }
    if (frame != nullptr && frame->State() != FrameState::Loaded && frame->State() != FrameState::Hide) {
        Logger::LogWarning("frame is existed and not in proper state,u should not open:" + info->ID);
        return;
    }
    // From here on, an existing frame is Loaded or Hide and belongs to this very info, so it can
    // be shown without another load.
    const bool reshow = frame != nullptr;
    if (top == nullptr) {
        ContinueOpen(info, record, done, reshow);
        return;
    }
    const std::string topId = top->FrameInfo()->ID;
    Callback closed;
    if (slot != nullptr) {
        // Stored before the close starts: OnFrameDestroyed compares it with the id of a destroyed
        // frame to notice that the awaited close will not complete.
        slot->WaitTopId = topId;
        const std::uint64_t serial = slot->Serial;
        closed = [this, info, record, done, serial, reshow] {
            LayerEntry* le = Entry(info->Layer);
            // Let go meanwhile (its frame destroyed), or carried out anew: this completion is stale.
            if (le == nullptr || le->slot.Serial != serial || le->slot.FrameInfo != info) return;
            le->slot.WaitTopId.clear();
            ContinueOpen(info, record, done, reshow);
        };
    } else {
        const std::uint64_t serial = ++nextSerial_;
        auto joined = std::make_shared<ShowCallbacks>();
        joined->list.push_back(std::move(done));
        // From here done runs a shared list, so JoinOpen can attach further callbacks to this open
        // while it waits.
        done = ShowCallbacks::Runner(joined);
        // Listed before CloseImpl is called, so the completion finds its record even if the close
        // finishes within that call.
        e->waiting.push_back(WaitingShow{serial, info, record, done, joined, topId, reshow, false});
        closed = [this, info, serial] {
            LayerEntry* le = Entry(info->Layer);
            if (le == nullptr) return;
            // Looked up by serial, because the list may have changed since. A record marked again
            // is left alone: PassPendingOpens will execute it anew, and continuing here as well
            // would open it twice.
            auto it = std::find_if(le->waiting.begin(), le->waiting.end(),
                                   [serial](const WaitingShow& w) { return w.serial == serial && !w.again; });
            if (it == le->waiting.end()) return;
            WaitingShow w = std::move(*it);
            le->waiting.erase(it);
            ContinueOpen(w.info, w.record, w.done, w.reshow);
        };
    }
    // The close does not go back to the previous frame and leaves the top's entry on the stack, so
    // that the new frame can later return to it.
    CloseImpl(topId, false, SafeAction::Wrap<>(this, std::move(closed)), false);
}

void GUIFrameMgr::ContinueOpen(const GUIFrameInfoPtr& info, bool record, const Callback& done, bool reshow) {
    if (reshow) {
        GUIFrame* frame = GetFrame(info->ID);
        if (frame == nullptr || frame->FrameInfo() != info) {
            // The frame to show again went while the top closed.
            Logger::LogWarning("open dropped, its frame destroyed before its show:" + info->ID);
            return;
        }
        ShowFrame(frame, record, done);
        return;
    }
    const std::string id = info->ID;
    // The callback carries the id, not a frame pointer, and looks the frame up when the load ends.
    // If it has gone by then, the lookup gives null and ShowFrame logs the error.
    Callback loaded = SafeAction::Wrap<>(this, [this, id, record, done] {
        ApplyPendingChanges();
        GUIFrame* f = GetFrame(id);
        ShowFrame(f, record, done);
    });
    CreateLoadRegister(info, std::move(loaded));
}

void GUIFrameMgr::ShowFrame(GUIFrame* frame, bool record, Callback cb) {
    if (frame == nullptr) {
        Logger::LogError("frame is null to show");
        return;
    }
    // The top's close completed: the open no longer waits on it.
    if (frame->FrameInfo()) {
        if (LayerEntry* e = Entry(frame->FrameInfo()->Layer); e && e->slot.FrameInfo == frame->FrameInfo()) {
            e->slot.WaitTopId.clear();
        }
    }
    // Recorded before Show, so that the render modes worked out below already see this frame as
    // the layer's top. A go-back passes false because its info is still on the stack and would be
    // pushed twice.
    if (record) RecordInfo(frame->FrameInfo());
    const GUIFrameLayer* layer = frame->FrameInfo()->Layer;
    frame->Show(SafeAction::Wrap<>(this, [this, cb = std::move(cb), layer] {
        // The caller's callback goes first; the layer's switches are then computed from whatever
        // state it leaves behind.
        if (cb) cb();
        RecomputeLayer(layer);
    }));
    RecomputeRenderModes();
}

void GUIFrameMgr::RecordInfo(const GUIFrameInfoPtr& info) {
    LayerEntry* e = Entry(info->Layer);
    if (e == nullptr) return;
    // Such a layer keeps no history. ExecuteOpen therefore finds no top to close, and its frames
    // can stay open side by side.
    if (!e->layer->StackControl && e->layer->AllowMulti) return;
    // Going back past this frame is ruled out by dropping what lies below it: with A and B on the
    // stack, recording such a C leaves only C.
    if (info->BackwardForbidden) e->stack.Clear();
    e->stack.Push(info);
}

void GUIFrameMgr::Close(std::string_view id, Callback safeCallback, bool openPrevious) {
    CloseImpl(id, false, std::move(safeCallback), openPrevious);
}

void GUIFrameMgr::Destroy(std::string_view id, Callback safeCallback, bool openPrevious) {
    CloseImpl(id, true, std::move(safeCallback), openPrevious);
}

// Common path of Close and Destroy, which differ only in force. On a stack-controlled layer only
// the top of the stack may be closed while Ready; a request for another frame is logged and
// dropped.
void GUIFrameMgr::CloseImpl(std::string_view idView, bool force, Callback cb, bool openPrevious) {
    GUIFrame* frame = GetFrame(idView);
    if (frame == nullptr) return;
    const std::string id(idView);
    const GUIFrameLayer* layer = frame->FrameInfo()->Layer;
    // The slot's open of this screen, if any, ends with this close; one asked as it closes does not.
    std::uint64_t ownSlot = 0;
    // A value of 0 means that no open of this frame holds the slot. Otherwise the serial tells
    // CloseCompletion exactly which open it may release.
    if (LayerEntry* le = Entry(layer); le && le->slot.Valid() && le->slot.FrameInfo->ID == id)
        ownSlot = le->slot.Serial;
    Callback completion = SafeAction::Wrap<>(
        this, [this, layer, id, ownSlot, cb = std::move(cb)] { CloseCompletion(layer, id, ownSlot, cb); });
    if (frame->State() != FrameState::Ready) {
        // A forced close of a frame that is not Ready destroys it directly. The completion is not
        // handed over on this path, so the caller's callback does not run.
        if (force) {
            frame->Destroy();
        } else {
            Logger::LogWarning("frame is not ready,u should not close:" + id);
        }
        return;
    }
    LayerEntry* e = Entry(layer);
    // Without stack control the frame closes directly; its stack entry stays and openPrevious has
    // no effect.
    if (layer == nullptr || !layer->StackControl || e == nullptr) {
        frame->Close(force, std::move(completion));
        return;
    }
    GUIFrameInfoPtr top = e->stack.Peek();
    const std::string topId = top ? top->ID : std::string();
    if (topId != id) {
        Logger::LogWarning("u are trying to close non-top frame:" + id);
        return;
    }
    if (openPrevious) {
        // With A and B on the stack, closing B pops it and finds A as the previous frame. A is
        // reopened unrecorded once B has closed, which leaves A alone on the stack. With only B
        // there, nothing is left to go back to and B just closes.
        e->stack.Pop();
        GUIFrameInfoPtr previous = e->stack.Peek();
        if (previous && !previous->ID.empty()) {
            frame->Close(force, SafeAction::Wrap<>(this, [this, completion, previous] {
                             // The completion must come first: it releases the slot of the closed
                             // frame's own open, which would otherwise count as an open in
                             // progress and stop the way back.
                             completion();
                             // An open asked meanwhile holds the layer: it goes on instead of going back.
                             if (!HasOpeningFrame(previous->Layer)) OpenImpl(previous, false, nullptr);
                         }));
            return;
        }
    }
    frame->Close(force, std::move(completion));
}

// The slot is released before the callback runs, so the callback can already ask for a new open on
// this layer. A slot taken by a later ask has another serial and is kept: an ownSlot of 7 does not
// release serial 8.
void GUIFrameMgr::CloseCompletion(const GUIFrameLayer* layer, const std::string& id, std::uint64_t ownSlot,
                                  const Callback& cb) {
    if (LayerEntry* e = Entry(layer); e && layer->StackControl && ownSlot != 0 && e->slot.Valid() &&
                                      e->slot.Serial == ownSlot && e->slot.FrameInfo->ID == id) {
        e->slot.Release();
    }
    RecomputeLayer(layer);
    RecomputeRenderModes();
    if (cb) cb();
}

// A click counts only while the top frame is Ready, so clicks during its loading or closing are
// ignored. The close goes back to the previous frame.
void GUIFrameMgr::CloseWhenClickOut(const GUIFrameLayer* layer) {
    LayerEntry* e = Entry(layer);
    if (e == nullptr) return;
    GUIFrameInfoPtr top = e->stack.Peek();
    if (!top || !top->Logic) return;
    GUIFrame* owner = top->Logic->Owner();
    if (owner == nullptr || owner->State() != FrameState::Ready) return;
    CloseImpl(top->ID, false, nullptr, true);
}

// ---------------------------------------------------------------- queries

GUIFrame* GUIFrameMgr::GetTopFrame(const GUIFrameLayer* layer) const {
    // The stack holds infos, not frames. The top's id is resolved through GetFrame, so the result
    // is null when the top frame is closed or marked for removal, though its entry remains.
    LayerEntry* e = Entry(layer);
    if (e == nullptr) return nullptr;
    GUIFrameInfoPtr top = e->stack.Peek();
    return top ? GetFrame(top->ID) : nullptr;
}

GUIFrame* GUIFrameMgr::GetTopFrameInReady(const GUIFrameLayer* layer) const {
    GUIFrame* f = GetTopFrame(layer);
    return f && f->State() == FrameState::Ready ? f : nullptr;
}

GUIFrame* GUIFrameMgr::GetTopFrameInReady(std::string_view layerName) const {
    return GetTopFrameInReady(GetGUIFrameLayer(layerName));
}

GUIFrame* GUIFrameMgr::GetTopFrameInDisplay(const GUIFrameLayer* layer) const {
    GUIFrame* f = GetTopFrame(layer);
    return f && f->IsDisplayed() ? f : nullptr;
}

// Looks at the slot only; opens in the waiting list of a layer without stack control do not count.
bool GUIFrameMgr::HasOpeningFrame(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    return e != nullptr && e->slot.Valid();
}

// Points into the live record, so its contents change as opens proceed, and it must not be kept
// past TearDownLayers.
const GUIFrameMgr::OpenFrameWrap* GUIFrameMgr::GetOpenFrameWrap(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    return e == nullptr ? nullptr : &e->slot;
}

std::function<void()> ShowCallbacks::Runner(const std::shared_ptr<ShowCallbacks>& c) {
    return [c] {
        // The flag makes the runner a one-shot: later calls do nothing, and JoinOpen refuses to
        // add to a list that has run.
        if (c->ran) return;
        c->ran = true;
        // A callback may ask for more opens: the list is taken first.
        std::vector<std::function<void()>> list = std::move(c->list);
        c->list.clear();
        for (const auto& f : list)
            if (f) f();
    };
}

// Attaches the callback to a pending open of the same info object; an equal id is not enough.
// False means that nothing took the callback.
bool GUIFrameMgr::JoinOpen(const GUIFrameInfoPtr& info, Callback cb) {
    if (!info) return false;
    auto join = [&cb](const std::shared_ptr<ShowCallbacks>& c) {
        if (!c || c->ran) return false;
        c->list.push_back(std::move(cb));
        return true;
    };
    for (const auto& e : layers_) {
        // A go-back (not recorded) is no one's ask: joining it would overtake the asks waiting for the layer.
        if (e->slot.Valid() && e->slot.FrameInfo == info && e->slot.Record && join(e->slot.Joined)) return true;
        for (const WaitingShow& w : e->waiting)
            if (w.info == info && w.record && join(w.joined)) return true;
    }
    return false;
}

// Finds an info that was asked for under this id but that GetFrame does not show yet, either
// because no frame exists or because another info's frame holds the id.
GUIFrameInfoPtr GUIFrameMgr::OpenOnItsWay(std::string_view id) const {
    auto unseen = [this](const GUIFrameInfoPtr& info) {
        const GUIFrame* f = GetFrame(info->ID);
        return f == nullptr || f->FrameInfo() != info;
    };
    for (const auto& e : layers_) {
        if (e->slot.Valid() && e->slot.FrameInfo->ID == id && unseen(e->slot.FrameInfo)) return e->slot.FrameInfo;
        for (const WaitingShow& w : e->waiting)
            if (w.info->ID == id && unseen(w.info)) return w.info;
    }
    return nullptr;
}

std::int32_t GUIFrameMgr::GetStackCount(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    return e == nullptr ? 0 : e->stack.Count();
}

// Counts stack entries, not distinct frames; entries whose info has no logic or no owner are left
// out.
std::int32_t GUIFrameMgr::GetStackCount(const GUIFrameLayer* layer, FrameState state) const {
    LayerEntry* e = Entry(layer);
    if (e == nullptr) return 0;
    std::int32_t n = 0;
    for (const auto& info : e->stack) {
        GUIFrame* owner = info && info->Logic ? info->Logic->Owner() : nullptr;
        if (owner != nullptr && owner->State() == state) ++n;
    }
    return n;
}

// Returns a copy, so the caller can open or close frames while going through it.
std::vector<GUIFrameInfoPtr> GUIFrameMgr::GetLayerGUIFrameInfos(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    if (e == nullptr) return {};
    return std::vector<GUIFrameInfoPtr>(e->stack.begin(), e->stack.end());
}

void GUIFrameMgr::ClearOpenFrameInfoStack(std::string_view layerName) {
    // Only the history goes; the frames themselves are not closed. Until the next recorded show,
    // GetTopFrame has nothing to return for this layer.
    if (LayerEntry* e = Entry(GetGUIFrameLayer(layerName))) e->stack.Clear();
}

// Highest Order among layers whose top frame is Ready: with Ready tops at 1 and 4 and an idle
// layer at 7, the layer at 4 is named.
std::string GUIFrameMgr::GetTopLayerName() const {
    std::int32_t order = -1;
    for (const auto& e : layers_) {
        if (GetTopFrameInReady(e->layer.get()) != nullptr) order = std::max(order, e->layer->Order);
    }
    for (const auto& e : layers_) {
        if (e->layer->Order == order) return e->layer->Name();
    }
    return {};
}

} // namespace orn

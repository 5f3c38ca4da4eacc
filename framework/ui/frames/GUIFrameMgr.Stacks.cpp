#include <algorithm>

#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.Layers.h"

namespace orn {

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
        e->slot.SafeCallBack = std::move(cb);
        e->slot.Executed = false;
        e->slot.WaitTopId.clear();
        return;
    }
    ExecuteOpen(info, record, std::move(cb), nullptr);
}

void GUIFrameMgr::PassPendingOpens() {
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        LayerEntry& e = *layers_[i];
        if (!e.slot.Valid()) continue;
        if (!e.slot.Executed) {
            e.slot.Executed = true;
            GUIFrameInfoPtr info = e.slot.FrameInfo;
            ExecuteOpen(info, e.slot.Record, e.slot.SafeCallBack, &e.slot);
        }
        // The open (or a completion it ran) may have released the slot meanwhile.
        if (!e.slot.Valid()) continue;
        const GUIFrameInfoPtr& info = e.slot.FrameInfo;
        GUIFrame* owner = info->Logic ? info->Logic->Owner() : nullptr;
        bool stackControl = info->Layer != nullptr && info->Layer->StackControl;
        if (!(stackControl && (owner == nullptr || owner->State() != FrameState::Ready))) e.slot.Release();
    }
}

void GUIFrameMgr::ExecuteOpen(const GUIFrameInfoPtr& info, bool record, Callback cb, OpenFrameWrap* slot) {
    Callback done = [cb = std::move(cb)] {
        if (cb) cb();
    };
    GUIFrame* top = GetTopFrameInReady(info->Layer);
    GUIFrame* frame = GetFrame(info->ID);
    const std::string id = info->ID;
    if (frame != nullptr) {
        if (frame->State() != FrameState::Loaded && frame->State() != FrameState::Hide) {
            Logger::LogWarning("frame is existed and not in proper state,u should not open:" + id);
            return;
        }
        if (top == nullptr) {
            ShowFrame(frame, record, std::move(done));
            return;
        }
        if (slot != nullptr) slot->WaitTopId = top->FrameInfo()->ID;
        const std::string topId = top->FrameInfo()->ID;
        CloseImpl(
            topId, false,
            SafeAction::Wrap<>(this, [this, id, record, done] { ShowFrame(GetFrame(id), record, done); }),
            false);
        return;
    }
    Callback loaded = SafeAction::Wrap<>(this, [this, id, record, done] {
        ApplyPendingChanges();
        GUIFrame* f = GetFrame(id);
        ShowFrame(f, record, done);
    });
    if (top == nullptr) {
        CreateLoadRegister(info, std::move(loaded));
        return;
    }
    if (slot != nullptr) slot->WaitTopId = top->FrameInfo()->ID;
    const std::string topId = top->FrameInfo()->ID;
    CloseImpl(topId, false,
              SafeAction::Wrap<>(this,
                                 [this, info, loaded] {
                                     // The top has closed: the open no longer waits on it.
                                     if (LayerEntry* e = Entry(info->Layer); e && e->slot.FrameInfo == info)
                                         e->slot.WaitTopId.clear();
                                     CreateLoadRegister(info, loaded);
                                 }),
              false);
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
    if (record) RecordInfo(frame->FrameInfo());
    const GUIFrameLayer* layer = frame->FrameInfo()->Layer;
    frame->Show(SafeAction::Wrap<>(this, [this, cb = std::move(cb), layer] {
        if (cb) cb();
        RecomputeLayer(layer);
    }));
    RecomputeRenderModes();
}

void GUIFrameMgr::RecordInfo(const GUIFrameInfoPtr& info) {
    LayerEntry* e = Entry(info->Layer);
    if (e == nullptr) return;
    if (!e->layer->StackControl && e->layer->AllowMulti) return;
    if (info->BackwardForbidden) e->stack.Clear();
    e->stack.Push(info);
}

void GUIFrameMgr::Close(std::string_view id, Callback safeCallback, bool openPrevious) {
    CloseImpl(id, false, std::move(safeCallback), openPrevious);
}

void GUIFrameMgr::Destroy(std::string_view id, Callback safeCallback, bool openPrevious) {
    CloseImpl(id, true, std::move(safeCallback), openPrevious);
}

void GUIFrameMgr::CloseImpl(std::string_view idView, bool force, Callback cb, bool openPrevious) {
    GUIFrame* frame = GetFrame(idView);
    if (frame == nullptr) return;
    const std::string id(idView);
    const GUIFrameLayer* layer = frame->FrameInfo()->Layer;
    Callback completion =
        SafeAction::Wrap<>(this, [this, layer, id, cb = std::move(cb)] { CloseCompletion(layer, id, cb); });
    if (frame->State() != FrameState::Ready) {
        if (force) {
            frame->Destroy();
        } else {
            Logger::LogWarning("frame is not ready,u should not close:" + id);
        }
        return;
    }
    LayerEntry* e = Entry(layer);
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
        e->stack.Pop();
        GUIFrameInfoPtr previous = e->stack.Peek();
        if (previous && !previous->ID.empty()) {
            frame->Close(force, SafeAction::Wrap<>(this, [this, completion, previous] {
                             completion();
                             OpenImpl(previous, false, nullptr);
                         }));
            return;
        }
    }
    frame->Close(force, std::move(completion));
}

void GUIFrameMgr::CloseCompletion(const GUIFrameLayer* layer, const std::string& id, const Callback& cb) {
    if (LayerEntry* e = Entry(layer);
        e && layer->StackControl && e->slot.Valid() && e->slot.FrameInfo->ID == id) {
        e->slot.Release();
    }
    RecomputeLayer(layer);
    RecomputeRenderModes();
    if (cb) cb();
}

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

bool GUIFrameMgr::HasOpeningFrame(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    return e != nullptr && e->slot.Valid();
}

const GUIFrameMgr::OpenFrameWrap* GUIFrameMgr::GetOpenFrameWrap(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    return e == nullptr ? nullptr : &e->slot;
}

std::int32_t GUIFrameMgr::GetStackCount(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    return e == nullptr ? 0 : e->stack.Count();
}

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

std::vector<GUIFrameInfoPtr> GUIFrameMgr::GetLayerGUIFrameInfos(const GUIFrameLayer* layer) const {
    LayerEntry* e = Entry(layer);
    if (e == nullptr) return {};
    return std::vector<GUIFrameInfoPtr>(e->stack.begin(), e->stack.end());
}

void GUIFrameMgr::ClearOpenFrameInfoStack(std::string_view layerName) {
    if (LayerEntry* e = Entry(GetGUIFrameLayer(layerName))) e->stack.Clear();
}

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

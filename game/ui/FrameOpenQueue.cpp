#include "game/ui/FrameOpenQueue.h"

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"

namespace skarn::frames {
namespace {

using FS = orn::GUIFrame::FrameState;

struct Waiting {
    orn::GUIFrameMgr* fm;
    orn::GUIFrameInfoPtr info;
    std::vector<OpenCallback> callbacks;
    bool reopen = false; // a live frame shown again: its logic ends with the frame
};

struct Queue {
    std::deque<Waiting> items;
    bool pumpScheduled = false;
    eng::Weak<orn::CoroutineMgr> pumpOn; // the routine manager the pump waits on (a restart makes a new one)
};

Queue& Q() {
    static Queue q;
    return q;
}

// Whether the frame manager would carry the open out now rather than refuse it. What is on its way and
// what is gone but still held is the frame manager's to say.
bool CanOpen(orn::GUIFrameMgr& fm, const orn::GUIFrameInfoPtr& info) {
    const orn::GUIFrameLayer* layer = info->Layer;
    if (layer != nullptr && layer->StackControl && fm.HasOpeningFrame(layer)) return false;
    if (fm.OpenOnItsWay(info->ID) != nullptr) return false;
    const orn::GUIFrame* f = fm.GetFrame(info->ID);
    // A frame destroyed under this id stays until the registry lets it go; a new one must not meet it.
    if (f == nullptr) return !fm.HoldsFrame(info->ID);
    return f->State() == FS::Hide || f->State() == FS::Loaded;
}

void Hand(orn::GUIFrameMgr& fm, Waiting w) {
    std::vector<OpenCallback> callbacks = std::move(w.callbacks);
    fm.Open(w.info, [callbacks = std::move(callbacks)] {
        for (const OpenCallback& cb : callbacks)
            if (cb) cb();
    });
}

void SchedulePump();

// Opens left for a frame manager that has gone (a restart before they could be shown) are let go.
void DropStale(const orn::GUIFrameMgr* fm) {
    auto& items = Q().items;
    for (auto it = items.begin(); it != items.end();) {
        if (it->fm == fm) {
            ++it;
            continue;
        }
        orn::Logger::LogWarning("queued open dropped with its frame manager:{0}", it->info->ID);
        it = items.erase(it);
    }
}

void Pump() {
    Queue& q = Q();
    q.pumpScheduled = false;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    DropStale(fm);
    std::set<const orn::GUIFrameLayer*> blocked;
    for (auto it = q.items.begin(); it != q.items.end();) {
        if (it->reopen) {
            const orn::GUIFrame* f = fm->GetFrame(it->info->ID);
            if (f == nullptr || f->FrameInfo() != it->info) {
                orn::Logger::LogWarning("queued reopen of a destroyed frame dropped:{0}", it->info->ID);
                it = q.items.erase(it);
                continue;
            }
        }
        const orn::GUIFrameLayer* layer = it->info->Layer;
        if (blocked.count(layer) != 0 || !CanOpen(*fm, it->info)) {
            blocked.insert(layer);
            ++it;
            continue;
        }
        Waiting w = std::move(*it);
        it = q.items.erase(it);
        // The open may run callbacks that ask for more opens: the walk starts again on the next frame.
        Hand(*fm, std::move(w));
        blocked.insert(layer);
    }
    if (!q.items.empty()) SchedulePump();
}

void SchedulePump() {
    Queue& q = Q();
    orn::CoroutineMgr* mgr = orn::CoroutineMgr::Instance();
    if (q.pumpScheduled && mgr != nullptr && q.pumpOn.Get() == mgr) return;
    q.pumpScheduled = true;
    q.pumpOn = eng::Weak<orn::CoroutineMgr>(mgr);
    orn::CoroutineMgr::NextFrame([] { Pump(); });
}

bool LayerWaits(const orn::GUIFrameLayer* layer) {
    for (const Waiting& w : Q().items)
        if (w.info->Layer == layer) return true;
    return false;
}

void Enqueue(orn::GUIFrameMgr& fm, const orn::GUIFrameInfoPtr& info, OpenCallback cb, bool reopen) {
    Queue& q = Q();
    DropStale(&fm);
    for (Waiting& w : q.items)
        if (w.info == info) {
            w.callbacks.push_back(std::move(cb));
            return;
        }
    // Accepted and not yet shown (asked before anything waiting here): it joins the frame manager's open.
    if (fm.JoinOpen(info, cb)) return;
    if (!LayerWaits(info->Layer) && CanOpen(fm, info)) {
        Hand(fm, Waiting{&fm, info, {std::move(cb)}, reopen});
        return;
    }
    q.items.push_back(Waiting{&fm, info, {std::move(cb)}, reopen});
    SchedulePump();
}

} // namespace

void OpenWhenFree(const orn::GUIFrameInfoPtr& info, OpenCallback cb) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr || !info) return;
    const orn::GUIFrame* f = fm->GetFrame(info->ID);
    Enqueue(*fm, info, std::move(cb), f != nullptr && f->FrameInfo() == info);
}

void OpenWhenFree(std::string_view id, OpenCallback cb) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    const orn::GUIFrame* f = fm->GetFrame(id);
    if (f == nullptr) {
        orn::Logger::LogWarning("no exist frame:" + std::string(id));
        return;
    }
    Enqueue(*fm, f->FrameInfo(), std::move(cb), true);
}

std::size_t WaitingOpens() {
    return Q().items.size();
}

bool IsWaiting(const orn::GUIFrameInfoPtr& info) {
    for (const Waiting& w : Q().items)
        if (w.info == info) return true;
    return false;
}

orn::GUIFrameInfoPtr AskedOpen(std::string_view id) {
    for (const Waiting& w : Q().items)
        if (!w.reopen && w.info->ID == id) return w.info;
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    return fm ? fm->OpenOnItsWay(id) : nullptr;
}

} // namespace skarn::frames

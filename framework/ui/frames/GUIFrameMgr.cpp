/*
 * Owns the frames and drives them on each tick, from registration to release. A new frame waits in
 * toAddFrames_, moves to frames_ when ApplyPendingChanges runs, is marked in toRmFrames_ when it
 * ends, and then rests in graveyard_ until it can be freed. Update and OnGUI step the frames
 * through walk_, a snapshot of raw pointers, which is why frames are parked and not deleted on the
 * spot. OnFrameDestroyed tells the layers' pending opens when a frame they depend on has gone.
 */
#include "framework/ui/frames/GUIFrameMgr.h"

#include <algorithm>

#include "framework/core/app/AppLife.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.Layers.h"

namespace orn {

namespace {

void LogHandlerFailure(const GUIFrameInfoPtr& info) {
    const std::string id = info ? info->ID : std::string();
    // Rethrows the exception being handled to sort it by type. This must therefore be called from
    // inside a catch block; elsewhere the bare throw would end the program.
    try {
        throw;
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "gui frame state handler failed: [id]{0}", id);
    } catch (...) {
        Logger::LogError("gui frame state handler failed: [id]" + id);
    }
}

} // namespace

// The handler list starts out empty but not null, so it can be read and copied without a test.
GUIFrameMgr::GUIFrameMgr()
    : handlers_(std::make_shared<const std::vector<Handler>>()),
      eventMgr_(std::make_unique<orn::EventMgr>()) {}

GUIFrameMgr::~GUIFrameMgr() {
    // Frames tell the manager about their end; free them while the manager is still whole.
    graveyard_.clear();
    orphans_.clear();
    toAddFrames_.clear();
    frames_.clear();
}

// ---------------------------------------------------------------- state-changed event

GUIFrameMgr::HandlerId GUIFrameMgr::AddStateChangedHandler(GUIFrameStateChangedFn fn) {
    if (!fn) return 0;
    // The list is replaced, not edited, because a raise in progress may still be reading the old
    // one.
    auto next = std::make_shared<std::vector<Handler>>(*handlers_);
    next->push_back({++nextHandlerId_, std::move(fn)});
    handlers_ = std::move(next);
    return nextHandlerId_;
}

void GUIFrameMgr::RemoveStateChangedHandler(HandlerId id) {
    auto next = std::make_shared<std::vector<Handler>>(*handlers_);
    std::erase_if(*next, [id](const Handler& h) { return h.id == id; });
    handlers_ = std::move(next);
}

void GUIFrameMgr::RaiseStateChanged(const GUIFrameInfoPtr& info, FrameState state) {
    // Holding this snapshot keeps the loop valid when a handler adds or removes handlers. One
    // added meanwhile is first called at the next raise, and one removed meanwhile may still be
    // called in this one.
    std::shared_ptr<const std::vector<Handler>> snap = handlers_;
    for (const Handler& h : *snap) {
        try {
            // Each call is guarded on its own, so a failing handler is logged and the later ones
            // still run.
            h.fn(info, state);
        } catch (...) {
            LogHandlerFailure(info);
        }
    }
}

// ---------------------------------------------------------------- life-cycle

void GUIFrameMgr::Start() {
    // Reset here so the manager can be started again after a Shutdown.
    shuttingDown_ = false;
    eventMgr_->Start();
    CreateRootCanvases();
    CreateEventSystem();
}

void GUIFrameMgr::Update() {
    // The order matters: frames retired earlier are freed before new work begins, then pending
    // opens run, and the additions and removals that result are applied before the snapshot is
    // rebuilt, so the walk covers the current frames.
    FreeGraveyard();
    PassPendingOpens();
    ApplyPendingChanges();
    RebuildWalk();
    Walk([](GUIFrame& f) { f.Update(); }, [](GUIFrameLogic& l) { l.Update(); }, "Update");
}

void GUIFrameMgr::OnGUI() {
    RebuildWalk();
    Walk([](GUIFrame& f) { f.OnGUI(); }, [](GUIFrameLogic& l) { l.OnGUI(); }, "OnGUI");
}

template <typename FrameStep, typename LogicStep>
void GUIFrameMgr::Walk(FrameStep frameStep, LogicStep logicStep, const char* what) {
    // A depth above zero keeps nested calls from rebuilding the snapshot or freeing frames that it
    // points to.
    ++walkDepth_;
    std::size_t i = 0;
    const std::uint64_t seen = walkChanges_;
    // The cached logic pointers hold only as long as the change counter still has the value stored
    // with the snapshot.
    if (GUIFrame::Changes() == seen) {
        // Nothing changed since the snapshot: a Ready frame's logic, as GUIFrame's own step would call it.
        // Inside a walk the snapshot is only cleared (by a shutdown, which counts as a change), never moved,
        // so its bounds stay in registers until the first change.
        const WalkEntry* entries = walk_.data();
        const std::size_t n = walk_.size();
        while (i < n) {
            const WalkEntry& e = entries[i++];
            if (e.ready == nullptr) continue;
            try {
                logicStep(*e.ready);
            } catch (...) {
                e.frame->ReportLogicFailure(what);
            }
            // A step may change a frame's state, which makes the cached pointers stale. The index
            // has already moved on, so the loop below takes over with the next entry: a change
            // during the third of five steps continues at index 3, and no frame is stepped twice.
            if (GUIFrame::Changes() != seen) break;
        }
    }
    // The size is read anew each round, because a shutdown within a step empties the snapshot.
    for (; i < walk_.size(); ++i) {
        GUIFrame* f = walk_[i].frame;
        if (f->State() != FrameState::Closed) frameStep(*f);
    }
    --walkDepth_;
}

void GUIFrameMgr::RebuildWalk() {
    // Inside a walk the snapshot stays as it began.
    if (walkDepth_ > 0) return;
    // There are two levels of refresh: a changed set of frames refills the list, while a mere
    // change of state only renews the cached logic pointers below. If neither happened, the
    // snapshot is reused as it is.
    if (walkDirty_) {
        walk_.clear();
        for (auto& [id, f] : frames_)
            walk_.push_back({f.get(), nullptr});
        walkDirty_ = false;
    } else if (walkChanges_ == GUIFrame::Changes()) {
        return;
    }
    walkChanges_ = GUIFrame::Changes();
    for (WalkEntry& e : walk_)
        e.ready = e.frame->State() == FrameState::Ready ? e.frame->Logic() : nullptr;
}

void GUIFrameMgr::FreeGraveyard() {
    // A running walk may still reach retired frames through its raw pointers, so they stay until
    // it has ended.
    if (walkDepth_ > 0) return;
    // Freeing a frame may free what its logic held; take the list first.
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
}

// Ends the frames first, while layers and canvases still exist, and then takes those down.
// Clearing the stacks and waiting lists at the start leaves no history to go back to and no
// waiting open to carry on.
void GUIFrameMgr::Shutdown() {
    shuttingDown_ = true;
    for (auto& e : layers_) {
        e->stack.Clear();
        e->waiting.clear();
    }
    ApplyPendingChanges();
    // The pointers are collected first, so that destroying a frame may change the registry without
    // upsetting the loop.
    std::vector<GUIFrame*> live;
    for (auto& [id, f] : frames_)
        live.push_back(f.get());
    for (GUIFrame* f : live) {
        if (f->State() != FrameState::Closed) f->Destroy();
    }
    ApplyPendingChanges();
    // Frames still registered, queued or orphaned are gathered in the graveyard too, so they are
    // freed together at the end.
    for (auto& [id, f] : frames_)
        graveyard_.push_back(std::move(f));
    frames_.clear();
    for (auto& [id, f] : toAddFrames_)
        graveyard_.push_back(std::move(f));
    toAddFrames_.clear();
    toRmFrames_.clear();
    for (auto& f : orphans_)
        graveyard_.push_back(std::move(f));
    orphans_.clear();
    walk_.clear();
    walkDirty_ = true;
    ++GUIFrame::changes_; // a walk in progress stops reading the snapshot it just lost
    TearDownLayers();
    if (eng::SceneObject* es = eventSystem_.Get()) eng::Destroy(es);
    eventSystem_ = nullptr;
    for (auto* list : {&overlayCanvases_, &camCanvases_}) {
        for (auto& c : *list) {
            if (eng::Canvas* canvas = c.Get()) eng::Destroy(canvas->sceneObject());
        }
        list->clear();
    }
    layerConfig_ = nullptr;
    eventMgr_->Shutdown();
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
}

// ---------------------------------------------------------------- registry

GUIFrame* GUIFrameMgr::GetFrame(std::string_view id) const {
    // A registered frame that is closed or marked for removal counts as absent; the queue is then
    // tried, so a successor under the same id can already be found there.
    if (auto* f = frames_.try_get(id);
        f && !toRmFrames_.contains(id) && (*f)->State() != FrameState::Closed) {
        return f->get();
    }
    if (auto* f = toAddFrames_.try_get(id); f && (*f)->State() != FrameState::Closed) return f->get();
    return nullptr;
}

void GUIFrameMgr::Load(const GUIFrameInfoPtr& info, Callback safeCallBack) {
    if (!info) return;
    // An id already held by a live frame is refused, and the callback does not run.
    if (GetFrame(info->ID) != nullptr) {
        Logger::LogWarning("load exist frame:" + info->ID);
        return;
    }
    CreateLoadRegister(info, std::move(safeCallBack));
}

// The returned pointer is only a view: the manager keeps ownership, even if PreAdd refuses the
// frame and holds it as an orphan. Null means that the load failed at once.
GUIFrame* GUIFrameMgr::CreateLoadRegister(const GUIFrameInfoPtr& info, Callback loaded) {
    auto frame = std::make_unique<GUIFrame>(info);
    GUIFrame* raw = frame.get();
    const std::string id = info ? info->ID : std::string();
    raw->Initialize(std::move(loaded));
    if (raw->State() == FrameState::Closed) {
        // Failed at once (no bundle for the asset): nothing to register; an open waiting for it is released.
        OnFrameDestroyed(info, id, false, false);
        graveyard_.push_back(std::move(frame));
        return nullptr;
    }
    PreAdd(std::move(frame));
    return raw;
}

// Only queues the frame. A clash with an id that is already registered is settled later, in
// ApplyPendingChanges.
void GUIFrameMgr::PreAdd(std::unique_ptr<GUIFrame> frame) {
    if (!frame) return;
    const std::string id = frame->FrameInfo() ? frame->FrameInfo()->ID : std::string();
    const char* refusal = nullptr;
    if (toAddFrames_.contains(id)) {
        refusal = "duplicate gui frame: ";
    } else if (toRmFrames_.contains(id)) {
        refusal = "why pre-add a frame which will be removed immediately:";
    }
    // Set before the refusal is acted on, because an orphan still needs its manager when its load
    // result arrives.
    frame->SetOwner(this);
    if (refusal != nullptr) {
        Logger::LogWarning(refusal + id);
        // Nothing would own it: held until its load result, then dropped without further events.
        frame->orphan_ = true;
        orphans_.push_back(std::move(frame));
        return;
    }
    toAddFrames_.insert_or_assign(id, std::move(frame));
}

void GUIFrameMgr::OnOrphanLoaded(GUIFrame& frame) {
    for (auto it = orphans_.begin(); it != orphans_.end(); ++it) {
        if (it->get() == &frame) {
            // Moved to the graveyard, not deleted, since the frame is still used below and by the
            // caller.
            graveyard_.push_back(std::move(*it));
            orphans_.erase(it);
            break;
        }
    }
    OnFrameDestroyed(frame.FrameInfo(), frame.id_, false, false);
}

// Wider than GetFrame: closed frames, frames marked for removal and orphans still count as holding
// the id. Frames in the graveyard do not.
bool GUIFrameMgr::HoldsFrame(std::string_view id) const {
    if (frames_.contains(id) || toAddFrames_.contains(id)) return true;
    return std::any_of(orphans_.begin(), orphans_.end(), [id](const auto& f) { return f && f->id_ == id; });
}

void GUIFrameMgr::PreRemove(GUIFrame& frame) {
    const std::string& id = frame.id_;
    if (id.empty()) return;
    if (!frames_.contains(id)) {
        Logger::LogWarning("no frame to pre remove:" + id);
        // Destroyed before its addition: it leaves the queue instead of blocking its id.
        if (auto* queued = toAddFrames_.try_get(id); queued && queued->get() == &frame) {
            graveyard_.push_back(std::move(*queued));
            toAddFrames_.erase(id);
        }
        return;
    }
    if (toRmFrames_.contains(id)) {
        Logger::LogWarning("rm duplicate gui frame:" + id);
        return;
    }
    if (toAddFrames_.contains(id)) {
        Logger::LogWarning("why pre-remove a frame which will be added immediately");
        return;
    }
    // Only a mark: the frame stays in frames_ until ApplyPendingChanges, though GetFrame no longer
    // returns it.
    toRmFrames_.insert_or_assign(id, frames_.try_get(id)->get());
}

// Applies additions before removals and marks the snapshot for a refill if there was either.
// Frames that leave are moved to the graveyard, because this can run while one of them is still
// executing.
void GUIFrameMgr::ApplyPendingChanges() {
    if (!toAddFrames_.empty()) {
        for (auto& [id, f] : toAddFrames_) {
            if (!f) continue;
            if (frames_.contains(id)) {
                Logger::LogWarning("duplicate gui frame: " + id);
                // A duplicate that is still loading has a result to come and must stay alive until
                // then; any other can be retired at once.
                if (f->State() == FrameState::Loading) {
                    f->orphan_ = true;
                    orphans_.push_back(std::move(f));
                } else {
                    graveyard_.push_back(std::move(f));
                }
                continue;
            }
            // A frame closed while queued is never registered.
            if (f->State() == FrameState::Closed) {
                graveyard_.push_back(std::move(f));
                continue;
            }
            frames_.insert_or_assign(id, std::move(f));
        }
        toAddFrames_.clear();
        walkDirty_ = true;
    }
    if (!toRmFrames_.empty()) {
        for (auto& [id, f] : toRmFrames_) {
            if (id.empty()) continue;
            auto* owned = frames_.try_get(id);
            if (owned == nullptr) {
                Logger::LogWarning("no frame to remove:" + id);
                continue;
            }
            graveyard_.push_back(std::move(*owned));
            frames_.erase(id);
        }
        toRmFrames_.clear();
        walkDirty_ = true;
    }
}

// Destroys the frames that are not marked Persistent. The history of every layer is cleared, also
// where a persistent frame stays, and the removals are left for the next ApplyPendingChanges.
void GUIFrameMgr::GCFrames() {
    for (auto& e : layers_)
        e->stack.Clear();
    ApplyPendingChanges();
    std::vector<GUIFrame*> live;
    for (auto& [id, f] : frames_)
        live.push_back(f.get());
    for (GUIFrame* f : live) {
        if (f->State() == FrameState::Closed) continue;
        if (f->FrameInfo() && f->FrameInfo()->Persistent) continue;
        f->Destroy();
    }
}

// For each layer, a pending open either loses its own frame and is dropped, or loses the top it
// was waiting for and is tried again. Apart from the log message, shown has no influence on this.
void GUIFrameMgr::OnFrameDestroyed(const GUIFrameInfoPtr& info, const std::string& id, bool byNormalClose,
                                   bool shown) {
    auto dropped = [&] {
        // A normal close ends a screen that came in; any other end before its show drops the open.
        if (!shown && !byNormalClose && !shuttingDown_ && !AppDestroying())
            Logger::LogWarning("open dropped, its frame destroyed before its show:" + id);
    };
    for (auto& e : layers_) {
        OpenFrameWrap& slot = e->slot;
        if (slot.Valid()) {
            // An info may be null here, and a null must not be taken for a match. The comparison
            // is by object, so another info's open under the same id is untouched.
            if (info != nullptr && slot.FrameInfo == info) {
                // The open's own frame is gone before its show: nothing is left to show.
                dropped();
                slot.Release();
            } else if (slot.Executed && !byNormalClose && slot.WaitTopId == id) {
                // The top went mid-close, so its completion never comes: the open is carried out anew.
                slot.Executed = false;
                slot.WaitTopId.clear();
            }
        }
        for (auto it = e->waiting.begin(); it != e->waiting.end();) {
            if (info != nullptr && it->info == info) {
                dropped();
                it = e->waiting.erase(it);
                continue;
            }
            // After a normal close the completion will find the record itself. Otherwise it is
            // flagged: if the awaited top "A" is destroyed halfway through its close, the next
            // PassPendingOpens takes the record out and executes the open afresh.
            if (!byNormalClose && it->topId == id) it->again = true;
            ++it;
        }
    }
}

} // namespace orn

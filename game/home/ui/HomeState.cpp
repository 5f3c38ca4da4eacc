/*
 * Loads what the home needs, enters it and takes it down again. Preload runs a chain of four
 * waits, for the scene, the home frames, the lobby frames and the fly frame; each one starts the
 * next and the last reports to the handler. OnStart fills in a missing map or input manager and
 * InitModules chooses what to open, while OnEnd undoes both. The waits share one pair of timer
 * handles, so only one can be pending, and `next_` holds the latest deferred step. Views and
 * managers are looked up again at each use because they may be absent.
 */
#include "game/home/ui/HomeState.h"

#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/garage/ui/SequenceImageController.h"
#include "game/home/HomeOpMgr.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeRetryDialog.h"
#include "game/home/ui/HomeView.h"
#include "game/rooms/RoomController.h"
#include "game/rooms/ui/RoomView.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"

namespace skarn {
namespace {

using seams::Gm;

void CollectGarbage() {
    if (IGarbageCollector* gc = seams::GarbageCollector()) gc->GC();
}

template <class T> T* ViewOf() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetView<T>() : nullptr;
}

// Drops the lobby screens that never got their root, then asks for both again.
void ReloadLobby(RoomView& rooms) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) {
        for (const char* id : RoomView::FRAME_ID_LIST) {
            orn::GUIFrame* f = fm->GetFrame(id);
            if (f != nullptr && !f->IsRootLoaded()) fm->Destroy(id);
        }
    }
    // The reload runs a frame later and its handle is not kept, so it cannot be cancelled; the
    // weak pointer covers a view that is gone by then.
    eng::Weak<RoomView> weak(&rooms);
    orn::CoroutineMgr::NextFrame([weak] {
        if (RoomView* r = weak.Get()) r->LoadFramesOneByOne();
    });
}

} // namespace

// One pending wait. The poll, the deadline and the retry button share it, so its callbacks outlive
// StopWaits and the same wait can be started again.
struct HomeState::Wait {
    std::string part;
    std::function<bool()> ready;
    std::function<void()> again;
    std::function<void()> then;
};

HomeState::HomeState(MapFactory makeMap) : makeMap_(std::move(makeMap)) {
    // Replaces an empty factory, so InstallMap can call `makeMap_` without a check.
    if (!makeMap_) makeMap_ = [] { return std::make_unique<HomeMap>(); };
}

HomeState::~HomeState() {
    StopWaits();
    orn::CoroutineMgr::ClearTimeout(next_);
}

HomeMap* HomeState::Map() const {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetMap<HomeMap>() : nullptr;
}

HomeOpMgr* HomeState::OpMgr() const {
    orn::GameMgr* gm = Gm();
    return gm ? gm->SceneMgr().GetOperationMgr<HomeOpMgr>() : nullptr;
}

SequenceImageController* HomeState::SeqImgController() const {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetController<SequenceImageController>() : nullptr;
}

void HomeState::EnterHome() {
    Preload([](orn::State* s, bool ok) {
        // A failed preload is only logged here; the activation below is scheduled either way.
        if (!ok) orn::Logger::LogError("HomeState preload failed");
        eng::Weak<const eng::Tracked> self(s);
        // Active two frames after the preload has reported.
        orn::CoroutineMgr::NextFrame([self] {
            orn::CoroutineMgr::NextFrame([self] {
                orn::GameMgr* gm = Gm();
                if (self.Get() != nullptr && gm != nullptr) gm->SetActiveState(STATE_ID);
            });
        });
    });
}

void HomeState::Preload(const PreloadHandler& handler) {
    // Cancels what an earlier preload left pending, so its chain cannot run on and report to the
    // new handler.
    StopWaits();
    orn::CoroutineMgr::ClearTimeout(next_);
    handler_ = handler;
    preloadOk_ = true;
    LoadScene();
}

void HomeState::InstallMap() {
    if (orn::GameMgr* gm = Gm()) gm->SceneMgr().SetMap(makeMap_());
}

void HomeState::LoadScene() {
    CollectGarbage();
    InstallMap();
    WaitFor(
        "scene",
        [this] {
            HomeMap* map = Map();
            // A missing map counts as not ready, unlike a missing view in the later waits, because
            // the retry can install a map.
            return map != nullptr && map->IsSceneLoaded();
        },
        [this] {
            // The showroom already installed is asked again; a new one would drop what it loaded.
            if (HomeMap* map = Map()) {
                map->LoadScene();
            } else {
                InstallMap();
            }
        },
        [this] {
            // Kept in `next_` so that OnEnd, the destructor or a new Preload can cancel the step
            // before it runs.
            next_ = orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] { LoadUIFrames(); }));
        });
}

void HomeState::LoadUIFrames() {
    CollectGarbage();
    HomeView* view = ViewOf<HomeView>();
    if (view == nullptr) {
        orn::Logger::LogError("HomeState UI Preload failed");
        // Only marks the failure and goes on: the waits below treat a null view as ready, so the
        // handler still gets its answer, with `false`.
        preloadOk_ = false;
    } else {
        view->InitViewOneByOne();
    }
    // The steps are defined last to first, since each needs its successor: home frames, then
    // `lobby`, then `fly`. `lobby` holds `fly` by value because both run after this function may
    // have returned.
    auto fly = [this] {
        SequenceImageController* seq = SeqImgController();
        if (seq != nullptr) seq->Preload();
        WaitFor(
            "fly frame",
            [this] {
                SequenceImageController* s = SeqImgController();
                return s == nullptr || s->IsPreloadFinished();
            },
            [this] {
                if (SequenceImageController* s = SeqImgController()) s->Preload();
            },
            [this] {
                // Called through a copy, because the handler may start another Preload, which
                // overwrites `handler_`.
                PreloadHandler h = handler_;
                if (h) h(this, preloadOk_);
            });
    };
    auto lobby = [this, fly] {
        if (RoomView* rooms = ViewOf<RoomView>()) rooms->LoadFramesOneByOne();
        WaitFor(
            "lobby frames",
            [] {
                RoomView* r = ViewOf<RoomView>();
                return r == nullptr || r->IsReady();
            },
            [] {
                if (RoomView* r = ViewOf<RoomView>()) ReloadLobby(*r);
            },
            fly);
    };
    WaitFor(
        "home frames",
        [] {
            HomeView* v = ViewOf<HomeView>();
            return v == nullptr || v->IsReady();
        },
        [] {
            if (HomeView* v = ViewOf<HomeView>()) v->ReloadMissing();
        },
        lobby);
}

void HomeState::WaitFor(std::string part, std::function<bool()> ready, std::function<void()> again,
                        std::function<void()> then) {
    // Ends the wait before this one. When `ready` already holds, `then` runs inside this call, so
    // a chain whose parts are all loaded can finish without a single timer.
    StopWaits();
    if (ready()) {
        then();
        return;
    }
    auto w =
        std::make_shared<Wait>(Wait{std::move(part), std::move(ready), std::move(again), std::move(then)});
    poll_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, [this, w] {
        if (!w->ready()) return;
        // Must come before `then`, which may start the next wait and store its timers in the same
        // two handles; stopping afterwards would cancel those.
        StopWaits();
        w->then();
    }));
    // The 30000 ms count from this call, so each part of the chain gets its own 30 s, and a retry
    // gets another 30 s.
    deadline_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this, w] { OnWaitTimeout(w); }),
                                              PRELOAD_TIMEOUT_MS);
}

void HomeState::OnWaitTimeout(std::shared_ptr<Wait> w) {
    // Polling ends as well, so a part that arrives while the dialog is open is noticed only after
    // the retry, by WaitFor's immediate check.
    StopWaits();
    orn::Logger::LogError("HomeState preload timeout: {0}", w->part);
    OpenHomeRetryDialog(orn::SafeAction::Wrap<>(this, [this, w] {
        w->again();
        WaitFor(w->part, w->ready, w->again, w->then);
    }));
}

void HomeState::StopWaits() {
    orn::CoroutineMgr::ClearTimeout(poll_);
    orn::CoroutineMgr::ClearTimeout(deadline_);
}

void HomeState::OnStart() {
    CollectGarbage();
    orn::State::OnStart();
    running = true;
    if (orn::GameMgr* gm = Gm()) {
        if (Map() == nullptr) InstallMap();
        if (OpMgr() == nullptr) gm->SceneMgr().SetOperationMgr(std::make_unique<HomeOpMgr>());
    }
    HomeMap* map = Map();
    if (map != nullptr && !map->IsSceneLoaded()) {
        // Once: the preload has normally waited for the scene already.
        next_ = orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] { InitModules(); }));
        return;
    }
    InitModules();
}

void HomeState::InitModules() {
    // Covers a call that was deferred by OnStart and arrives after the state was left.
    if (!running) return;
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    // Registered ahead of the three branches, so room events are handled whichever one is taken;
    // RemoveModules takes it back.
    if (auto* rooms = gm->GetController<RoomController>()) rooms->RegisterEventHandler();
    ITutorialBridge* tutorial = seams::TutorialBridge();
    // The avatar choice comes before `EnterToMatch`, and without a tutorial bridge it is skipped.
    if (tutorial != nullptr && !tutorial->IsTutorialFinished("fte_avatar")) {
        if (HomeMap* map = Map()) map->ChangeCameraFocusPos(IShowroom::CamFocusPos::Avatar, true, nullptr);
        tutorial->ChooseAvatarForNewUser();
        return;
    }
    if (EnterToMatch) {
        if (RoomView* r = ViewOf<RoomView>()) r->OpenFrames();
        return;
    }
    next_ = orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [] {
        if (HomeView* v = ViewOf<HomeView>()) v->OpenFrames();
    }));
}

void HomeState::OnEnd() {
    orn::State::OnEnd();
    running = false;
    // The wish to play again holds for one stay; the next one opens the home unless it is set
    // anew.
    EnterToMatch = false;
    // Cancelled before the modules go, or a pending step could open the home screen after it was
    // closed.
    orn::CoroutineMgr::ClearTimeout(next_);
    RemoveModules();
    CollectGarbage();
}

void HomeState::RemoveModules() {
    if (RoomView* r = ViewOf<RoomView>()) r->CloseFrames();
    if (HomeView* v = ViewOf<HomeView>()) v->DeInitView();
    orn::GameMgr* gm = Gm();
    if (gm == nullptr) return;
    if (auto* rooms = gm->GetController<RoomController>()) rooms->UnregisterEventHandler();
    // The reverse of OnStart, which installs the map first and the input manager second.
    gm->SceneMgr().SetOperationMgr(nullptr);
    gm->SceneMgr().SetMap(nullptr);
}

} // namespace skarn

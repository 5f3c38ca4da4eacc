/*
 * Owns the scene, event, GUI, sound and music managers together with the registries of states and
 * modules, and drives them through the frame phases. Removed objects leave their registry first
 * and then go to one deferred-free list shared by all kinds. Frame passes walk shared snapshots of
 * services and views, which must be rebuilt whenever those registries change. Some state is active
 * from construction on, with an unregistered NullState in placeholder_ filling in when no
 * registered one does.
 */
#include "framework/core/app/GameMgr.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>

#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/SoundMgr.h"

namespace orn {

GameMgr::GameMgr() {
    AppFactory defaults;
    Build(defaults);
}

GameMgr::GameMgr(AppFactory& factory) { Build(factory); }

void GameMgr::Build(AppFactory& factory) {
    AppFactory defaults;
    scnMgr_ = factory.MakeSceneMgr();
    if (!scnMgr_) scnMgr_ = defaults.MakeSceneMgr();
    eventMgr_ = factory.MakeEventMgr();
    if (!eventMgr_) eventMgr_ = defaults.MakeEventMgr();
    guiMgr_ = factory.MakeGUIMgr();
    if (!guiMgr_) guiMgr_ = defaults.MakeGUIMgr();
    soundMgr_ = factory.MakeSoundMgr();
    if (!soundMgr_) soundMgr_ = defaults.MakeSoundMgr();
    musicMgr_ = factory.MakeMusicMgr();
    if (!musicMgr_) musicMgr_ = defaults.MakeMusicMgr();
    // activeState_ is dereferenced without a null check in Update, OnGUI and Activate, so it needs
    // a target before any state is registered. OnStart is not called on this one.
    placeholder_ = std::make_unique<NullState>();
    activeState_ = placeholder_.get();
    serviceIteratorList_ = std::make_shared<const std::vector<Service*>>();
    viewIteratorList_ = std::make_shared<const std::vector<View*>>();
}

GameMgr::~GameMgr() = default;

void GameMgr::Dispose(std::unique_ptr<eng::Tracked> m) {
    // Unlisted already; freed once the outermost application call returns (its code may be what removed it).
    dead_.Drop(std::move(m));
}

// Builds new vectors instead of editing the old ones, because a running pass may still be
// iterating them. A service removed in mid-pass therefore stays in that pass's snapshot and can
// still be called; the deferred free keeps its pointer valid until then.
void GameMgr::RebuildSnapshots() {
    auto services = std::make_shared<std::vector<Service*>>();
    services->reserve(services_.Items().size());
    for (const auto& s : services_.Items()) services->push_back(s.get());
    serviceIteratorList_ = std::move(services);
    auto views = std::make_shared<std::vector<View*>>();
    views->reserve(views_.Items().size());
    for (const auto& v : views_.Items()) views->push_back(v.get());
    viewIteratorList_ = std::move(views);
}

bool GameMgr::AdmitModule(eng::Tracked* m, std::string_view kind, const std::string& id, bool duplicate) {
    if (m == nullptr) {
        Logger::LogError("null {0} is not allowed", kind);
        return false;
    }
    if (duplicate) {
        Logger::LogError("duplicated {0} will be ignored: {1}", kind, id);
        return false;
    }
    return true;
}

bool GameMgr::AddStateImpl(State* s) {
    // Handled apart because the id cannot be read from a null state.
    if (s == nullptr) return AdmitModule(nullptr, "state", {}, false);
    std::string id = s->ID();
    return AdmitModule(s, "state", id, states_.Find(id) != nullptr);
}

void GameMgr::WarnUnregisteredType(const std::type_info& t) {
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    Logger::LogWarning("unregistered state: {0}", status == 0 && name ? name : t.name());
    std::free(name);
}

// Ends the current state, switches, tells the listeners, then starts the new one, so listeners run
// before OnStart. Activating the state that is already active ends and starts it again.
// `ownedPlaceholder` is null when the registry owns `next`.
void GameMgr::Activate(State* next, std::unique_ptr<State> ownedPlaceholder) {
    activeState_->OnEnd();
    std::unique_ptr<State> old = std::move(placeholder_);
    placeholder_ = std::move(ownedPlaceholder);
    activeState_ = next;
    // Disposed only after activeState_ points elsewhere, since outside an application call this
    // frees at once. Null when the previous state was a registered one.
    Dispose(std::move(old));
    if (!activeStateListeners_.empty()) {
        auto copy = activeStateListeners_; // a listener may subscribe or unsubscribe
        for (auto& [id, listener] : copy) {
            // A throwing listener is logged and passed over, so the remaining listeners and
            // OnStart still run.
            try {
                listener(*next);
            } catch (const std::exception& e) {
                Logger::LogExceptionAsError(e, "active state listener failed: {0}", next->ID());
            } catch (...) {
                Logger::LogError("active state listener failed: {0}", next->ID());
            }
        }
    }
    next->OnStart();
}

std::uint64_t GameMgr::AddActiveStateChanged(ActiveStateListener listener) {
    const std::uint64_t id = ++nextListenerId_;
    // An empty listener still gets an id but is not stored; removing that id later does nothing.
    if (listener) activeStateListeners_.emplace_back(id, std::move(listener));
    return id;
}

void GameMgr::RemoveActiveStateChanged(std::uint64_t id) {
    std::erase_if(activeStateListeners_, [id](const auto& e) { return e.first == id; });
}

// An unknown id is logged and leaves the current state active.
void GameMgr::SetActiveState(std::string_view id) {
    State* s = states_.Find(id);
    if (s == nullptr) {
        Logger::LogError("unregistered state: {0}", id);
        return;
    }
    Activate(s, nullptr);
}

// The active state is leaving the registry: a registered NullState takes over, else a fresh unregistered one.
void GameMgr::ActivateNullStateInstead(State* leaving) {
    for (const auto& s : states_.Items()) {
        // Skipping `leaving` keeps a NullState that is itself being removed from taking over;
        // ClearStates passes null, so there the first registered one qualifies.
        if (s.get() != leaving && dynamic_cast<NullState*>(s.get()) != nullptr) {
            Activate(s.get(), nullptr);
            return;
        }
    }
    auto fresh = std::make_unique<NullState>();
    // Taken beforehand because the order in which call arguments are evaluated is not fixed, and
    // `fresh` may already be emptied by the move.
    State* raw = fresh.get();
    Activate(raw, std::move(fresh));
}

void GameMgr::RemoveState(State* s) {
    if (s == nullptr) return;
    State* registered = states_.Find(s->ID());
    if (registered == nullptr) return;
    // A different object can carry the same id; taking by id alone would remove the wrong state.
    if (registered != s) {
        Logger::LogError("state to remove is not the registered one: {0}", s->ID());
        return;
    }
    // The replacement must happen before Take, or activeState_ would point at a state about to be
    // freed. An inactive state is removed without an OnEnd call.
    if (activeState_ == s) ActivateNullStateInstead(s);
    Dispose(states_.Take(s));
}

void GameMgr::ClearStates() {
    // An unregistered placeholder already active stays; otherwise NullState takes over first.
    bool registeredNull = GetState<NullState>() != nullptr;
    // With A active and a NullState N registered, A ends and N starts here; the loop below then
    // moves N into placeholder_ and disposes of A. If N is already active, it is ended and started
    // again.
    if (registeredNull || activeState_ != placeholder_.get()) ActivateNullStateInstead(nullptr);
    auto all = states_.TakeAll();
    for (auto& s : all) {
        if (s.get() == activeState_) {
            // The registered NullState stays active without being registered.
            Dispose(std::move(placeholder_));
            placeholder_ = std::move(s);
        } else {
            Dispose(std::move(s));
        }
    }
}

// Leaves `out` null when nothing was removed, which is how callers tell. OnDestroy runs while the
// module is still registered, so if it throws, the module stays in the registry.
template <typename T>
static void RemoveModuleChecked(ModuleRegistry<T>& reg, T* m, std::string_view kind,
                                std::unique_ptr<T>& out) {
    if (m == nullptr) return;
    T* registered = reg.Find(m->ID());
    if (registered == nullptr) return;
    if (registered != m) {
        Logger::LogError("{0} to remove is not the registered one: {1}", kind, m->ID());
        return;
    }
    m->OnDestroy();
    out = reg.Take(m);
}

void GameMgr::RemoveService(Service* m) {
    std::unique_ptr<Service> out;
    RemoveModuleChecked(services_, m, "service", out);
    if (out) {
        // Must precede Dispose, which may free at once; a stale snapshot would give the next pass
        // a dangling pointer.
        RebuildSnapshots();
        Dispose(std::move(out));
    }
}

void GameMgr::RemoveModel(Model* m) {
    std::unique_ptr<Model> out;
    RemoveModuleChecked(models_, m, "model", out);
    // Models are in no snapshot, so nothing needs rebuilding; Dispose ignores a null `out`.
    Dispose(std::move(out));
}

void GameMgr::RemoveView(View* m) {
    std::unique_ptr<View> out;
    RemoveModuleChecked(views_, m, "view", out);
    if (out) {
        RebuildSnapshots();
        Dispose(std::move(out));
    }
}

void GameMgr::RemoveController(Controller* m) {
    std::unique_ptr<Controller> out;
    RemoveModuleChecked(controllers_, m, "controller", out);
    Dispose(std::move(out));
}

template <typename T>
static std::vector<std::unique_ptr<T>> ClearRegistry(ModuleRegistry<T>& reg) {
    // Every OnDestroy first: a failure leaves the registry as it was.
    for (const auto& m : reg.Items()) m->OnDestroy();
    return reg.TakeAll();
}

void GameMgr::ClearServices() {
    auto all = ClearRegistry(services_);
    // `all` still owns the services here, so the old snapshot is replaced before any of them can
    // be freed.
    RebuildSnapshots();
    for (auto& m : all) Dispose(std::move(m));
}

void GameMgr::ClearModels() {
    for (auto& m : ClearRegistry(models_)) Dispose(std::move(m));
}

void GameMgr::ClearViews() {
    auto all = ClearRegistry(views_);
    RebuildSnapshots();
    for (auto& m : all) Dispose(std::move(m));
}

void GameMgr::ClearControlleres() {
    for (auto& m : ClearRegistry(controllers_)) Dispose(std::move(m));
}

void GameMgr::Start() {
    musicMgr_->Start();
    soundMgr_->Start();
    scnMgr_->Start();
    guiMgr_->Start();
    AddState(std::make_unique<NullState>());
    // Replaces the unregistered placeholder made in Build, which is ended and disposed of.
    SetActiveState<NullState>();
}

void GameMgr::Update() {
    // Declared first so that it is destroyed last: objects removed during the pass outlive the
    // snapshots below.
    orn::PassScope pass(dead_);
    soundMgr_->Update();
    musicMgr_->Update();
    scnMgr_->Update();
    guiMgr_->Update();
    // The local shared_ptr keeps this vector alive if a service's Update causes
    // serviceIteratorList_ to be replaced.
    Snapshot services = serviceIteratorList_;
    for (Service* s : *services) s->Update();
    // Read only after the services have run, so a view removed by a service is no longer visited.
    // activeState_ is likewise read last and reflects any switch made earlier in the pass.
    ViewSnapshot views = viewIteratorList_;
    for (View* v : *views) v->Update();
    activeState_->Update();
}

void GameMgr::OnGUI() {
    orn::PassScope pass(dead_);
    scnMgr_->OnGUI();
    guiMgr_->OnGUI();
    Snapshot services = serviceIteratorList_;
    for (Service* s : *services) s->OnGUI();
    ViewSnapshot views = viewIteratorList_;
    for (View* v : *views) v->OnGUI();
    activeState_->OnGUI();
}

void GameMgr::LateUpdate() {
    orn::PassScope pass(dead_);
    scnMgr_->LateUpdate();
}

void GameMgr::FixedUpdate() {
    orn::PassScope pass(dead_);
    scnMgr_->FixedUpdate();
}

// Modules are cleared while the GUI, scene, sound and music managers are still up, so their
// OnDestroy runs before those shut down. The four managers then stop in the reverse of their order
// in Start. A NullState remains active after ClearStates, keeping activeState_ valid.
void GameMgr::Shutdown() {
    eventMgr_->Shutdown();
    ClearStates();
    ClearControlleres();
    ClearViews();
    ClearModels();
    ClearServices();
    guiMgr_->Shutdown();
    scnMgr_->Shutdown();
    soundMgr_->Shutdown();
    musicMgr_->Shutdown();
}

} // namespace orn

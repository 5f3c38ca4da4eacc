#pragma once
// The game's half of the framework: five registries of modules keyed by ID (states, services, models, views,
// controllers), in registration order; one active state, never absent; and the scene, event, interface,
// sound and music managers, to which it forwards the application's frame passes.
// - Main thread only; no locks.
// - Add* take the module by rvalue unique_ptr and move it only when it is registered: a refused module
//   (null, duplicate ID, failing OnStart) stays with the caller. Getters return raw pointers, null when absent.
// - Frame passes walk snapshots: a service or view added during a pass runs from the next pass; one removed
//   during a pass gets OnDestroy at once and is freed after the outermost pass returns (it may still get
//   that pass's Update when it comes later in the snapshot). Removed from any application call (an event
//   handler, a response handler, a timer), a module is freed once the outermost call returns.
// - Remove by object acts only when the registered object under its ID is that object.
// - Exceptions from modules propagate: the rest of that pass is skipped; the next pass runs whole.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "framework/core/app/DeferredFree.h"
#include "framework/core/app/Modules.h"
#include "framework/core/app/ModuleRegistry.h"

namespace orn {

class AppFactory;
class EventMgr;
class IGUIMgr;
class MusicMgr;
class SceneMgr;
class SoundMgr;

class GameMgr {
public:
    GameMgr();                              // managers from a default AppFactory
    explicit GameMgr(AppFactory& factory);
    virtual ~GameMgr();
    GameMgr(const GameMgr&) = delete;
    GameMgr& operator=(const GameMgr&) = delete;

    // Called by the application object.
    virtual void Start();
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnGUI();
    virtual void Shutdown();

    orn::SceneMgr& SceneMgr() { return *scnMgr_; }
    orn::EventMgr& EventMgr() { return *eventMgr_; }
    orn::IGUIMgr& GUIMgr() { return *guiMgr_; }
    orn::SoundMgr& SoundMgr() { return *soundMgr_; }
    orn::MusicMgr& MusicMgr() { return *musicMgr_; }

    // States: registered only; they start and end on activation.
    template <typename T>
    T* AddState(std::unique_ptr<T>&& s) {
        static_assert(std::is_base_of_v<State, T>);
        return AddStateImpl(s.get()) ? static_cast<T*>(Commit(states_, std::move(s))) : nullptr;
    }
    void RemoveState(State* s);
    void RemoveState(std::string_view id) { RemoveState(GetState(id)); }
    State* GetState(std::string_view id) const { return states_.Find(id); }
    template <typename T>
    T* GetState() const {
        return states_.FindType<T>();
    }
    template <typename T>
    void RemoveState() {
        RemoveState(GetState<T>());
    }
    void ClearStates();
    State& GetActiveState() const { return *activeState_; }
    void SetActiveState(std::string_view id);
    // Told when a state becomes active, before its OnStart. Listeners run in subscription order over a
    // snapshot; one that throws is logged and the rest still run.
    using ActiveStateListener = std::function<void(State& state)>;
    std::uint64_t AddActiveStateChanged(ActiveStateListener listener);
    void RemoveActiveStateChanged(std::uint64_t id);
    template <typename T>
    void SetActiveState() {
        if (T* s = GetState<T>()) {
            SetActiveState(s->ID());
        } else {
            WarnUnregisteredType(typeid(T));
        }
    }

    template <typename T>
    T* AddService(std::unique_ptr<T>&& m) {
        return AddModule<T, Service>(services_, std::move(m), "service");
    }
    void RemoveService(Service* m);
    void RemoveService(std::string_view id) { RemoveService(GetService(id)); }
    Service* GetService(std::string_view id) const { return services_.Find(id); }
    template <typename T>
    T* GetService() const {
        return services_.FindType<T>();
    }
    template <typename T>
    void RemoveService() {
        RemoveService(GetService<T>());
    }
    void ClearServices();

    template <typename T>
    T* AddModel(std::unique_ptr<T>&& m) {
        return AddModule<T, Model>(models_, std::move(m), "model");
    }
    void RemoveModel(Model* m);
    void RemoveModel(std::string_view id) { RemoveModel(GetModel(id)); }
    Model* GetModel(std::string_view id) const { return models_.Find(id); }
    template <typename T>
    T* GetModel() const {
        return models_.FindType<T>();
    }
    template <typename T>
    void RemoveModel() {
        RemoveModel(GetModel<T>());
    }
    void ClearModels();

    template <typename T>
    T* AddView(std::unique_ptr<T>&& m) {
        return AddModule<T, View>(views_, std::move(m), "view");
    }
    void RemoveView(View* m);
    void RemoveView(std::string_view id) { RemoveView(GetView(id)); }
    View* GetView(std::string_view id) const { return views_.Find(id); }
    template <typename T>
    T* GetView() const {
        return views_.FindType<T>();
    }
    template <typename T>
    void RemoveView() {
        RemoveView(GetView<T>());
    }
    void ClearViews();

    template <typename T>
    T* AddController(std::unique_ptr<T>&& m) {
        return AddModule<T, Controller>(controllers_, std::move(m), "controller");
    }
    void RemoveController(Controller* m);
    void RemoveController(std::string_view id) { RemoveController(GetController(id)); }
    Controller* GetController(std::string_view id) const { return controllers_.Find(id); }
    template <typename T>
    T* GetController() const {
        return controllers_.FindType<T>();
    }
    template <typename T>
    void RemoveController() {
        RemoveController(GetController<T>());
    }
    void ClearControlleres();

    // Changes whenever a module or state is added or removed: per-frame code holds what it looked up until
    // then.
    std::uint64_t ModulesVersion() const {
        return services_.Version() + models_.Version() + views_.Version() + controllers_.Version() +
               states_.Version();
    }

private:
    using Snapshot = std::shared_ptr<const std::vector<Service*>>;
    using ViewSnapshot = std::shared_ptr<const std::vector<View*>>;

    template <typename Reg, typename T>
    static T* Commit(Reg& reg, std::unique_ptr<T>&& m) {
        T* raw = m.get();
        std::string id = raw->ID();
        reg.Insert(std::move(id), std::move(m));
        return raw;
    }
    // Checks and starts the module; true when it may be registered.
    bool AdmitModule(eng::Tracked* m, std::string_view kind, const std::string& id, bool duplicate);
    template <typename T, typename Base>
    T* AddModule(ModuleRegistry<Base>& reg, std::unique_ptr<T>&& m, std::string_view kind) {
        static_assert(std::is_base_of_v<Base, T>);
        if (!m) {
            AdmitModule(nullptr, kind, {}, false);
            return nullptr;
        }
        std::string id = m->ID();
        if (!AdmitModule(m.get(), kind, id, reg.Find(id) != nullptr)) return nullptr;
        m->OnStart();
        // OnStart may itself have registered something under this ID.
        if (reg.Find(id) != nullptr) {
            AdmitModule(m.get(), kind, id, true);
            return nullptr;
        }
        T* raw = m.get();
        reg.Insert(std::move(id), std::unique_ptr<Base>(std::move(m)));
        if constexpr (std::is_same_v<Base, Service> || std::is_same_v<Base, View>) RebuildSnapshots();
        return raw;
    }
    bool AddStateImpl(State* s);
    void WarnUnregisteredType(const std::type_info& t);
    void Activate(State* next, std::unique_ptr<State> ownedPlaceholder);
    void ActivateNullStateInstead(State* leaving);
    void RebuildSnapshots();
    void Dispose(std::unique_ptr<eng::Tracked> m);
    void Build(AppFactory& factory);

    std::unique_ptr<orn::SceneMgr> scnMgr_;
    std::unique_ptr<orn::EventMgr> eventMgr_;
    std::unique_ptr<orn::IGUIMgr> guiMgr_;
    std::unique_ptr<orn::SoundMgr> soundMgr_;
    std::unique_ptr<orn::MusicMgr> musicMgr_;
    ModuleRegistry<Service> services_;
    ModuleRegistry<Model> models_;
    ModuleRegistry<View> views_;
    ModuleRegistry<Controller> controllers_;
    ModuleRegistry<State> states_;
    State* activeState_ = nullptr;
    std::unique_ptr<State> placeholder_; // the active state while it is not registered
    Snapshot serviceIteratorList_;
    ViewSnapshot viewIteratorList_;
    DeferredFree dead_; // removed modules
    std::vector<std::pair<std::uint64_t, ActiveStateListener>> activeStateListeners_;
    std::uint64_t nextListenerId_ = 0;
};

} // namespace orn

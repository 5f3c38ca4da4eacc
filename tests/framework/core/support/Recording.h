/*
 * Turns the application's life cycle into an ordered list of strings. RecordingFactory hands one
 * Journal to the doubles it makes, and modules, states and the listener can be built on the same
 * Journal, so calls across objects land in one sequence. Some doubles only write their entry
 * (database, download, scene, sound, music); others write it and then run the real base method
 * (clock, input, game manager), so entries made inside that method come after. The doubles hold
 * the Journal by reference and many write from their destructors, so it must outlive them.
 */
#pragma once
// Recording doubles for every slot of the application object and every manager the game manager owns, and
// recording modules and listener, all writing to one journal so tests can assert whole life-cycle orders.
// - Main thread only. A journal entry is "<name>.<call>" (e.g. "DB.Start", "service:a.OnDestroy").
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/time/Clock.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/Modules.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/input/InputAction.h"

namespace orn::testing {

// Clear drops the entries but keeps onEntry, so a test can clear after start-up and then assert a
// single frame.
struct Journal {
    std::vector<std::string> entries;
    // Called before each entry is added; lets a test inspect state at that moment.
    std::function<void(const std::string&)> onEntry;
    void Add(std::string e) {
        // The entry is not stored yet: the callback sees only earlier ones, and entries.size() is
        // the index this one gets unless the callback adds more. Adding from the callback calls it
        // again for the nested entry, so it needs its own stop condition.
        if (onEntry) onEntry(e);
        entries.push_back(std::move(e));
    }
    void Clear() { entries.clear(); }
    // Entries from the first one starting with `prefix` (all when absent).
    std::vector<std::string> Since(const std::string& first) const;
};

// The real Clock does the work; each override writes first, so the journal shows the call even if
// the base method throws.
class RecClock : public Clock {
public:
    // The base constructor has already finished when this is written, while "Clock.delete" is
    // written before the base destructor starts.
    explicit RecClock(Journal& j) : j_(j) { j_.Add("Clock.new"); }
    ~RecClock() override { j_.Add("Clock.delete"); }
    void Start() override { j_.Add("Clock.Start"); Clock::Start(); }
    void Reset() override { j_.Add("Clock.Reset"); Clock::Reset(); }
    void Update() override { j_.Add("Clock.Update"); Clock::Update(); }

private:
    Journal& j_;
};

// Opens no database: the calls leave an entry and nothing else.
class RecDB : public IDBSlot {
public:
    RecDB(Journal& j, std::string dbPath, std::string srcPath);
    ~RecDB() override { j_.Add("DB.delete"); }
    void Start() override { j_.Add("DB.Start"); }
    void HandleExecResult() override { j_.Add("DB.HandleExecResult"); }
    void HandleWriteResult() override { j_.Add("DB.HandleWriteResult"); }
    void HandleReadResult() override { j_.Add("DB.HandleReadResult"); }
    void Shutdown() override { j_.Add("DB.Shutdown"); }
    // The paths as the factory received them, public so a test can compare them.
    std::string dbPath, srcPath;

private:
    Journal& j_;
};

class RecDownload : public IDownloadSlot {
public:
    explicit RecDownload(Journal& j) : j_(j) { j_.Add("DownloadMgr.new"); }
    ~RecDownload() override { j_.Add("DownloadMgr.delete"); }
    void UpdateWaitMap() override { j_.Add("DownloadMgr.UpdateWaitMap"); }
    void UpdateDownloadMap() override { j_.Add("DownloadMgr.UpdateDownloadMap"); }
    void Shutdown() override { j_.Add("DownloadMgr.Shutdown"); }

private:
    Journal& j_;
};

class RecCache : public ICacheAssetSlot {
public:
    RecCache(Journal& j, IDownloadSlot& dl);
    ~RecCache() override { j_.Add("CacheAssetMgr.delete"); }
    void Update() override { j_.Add("CacheAssetMgr.Update"); }
    void SaveIndexFile() override { j_.Add("CacheAssetMgr.SaveIndexFile"); }
    // Not owned. It is the download slot given at construction, so a test can check that the cache
    // was wired to the right one.
    IDownloadSlot* dl;

private:
    Journal& j_;
};

// One class serves four slots, told apart by name: ResMgr, SockMgr, HttpMgr and EnetMgr. It
// derives from IResSlot so that it can fill the resource slot as well as the plain manager slots.
class RecManager : public IResSlot {
public:
    // Uses name_, not name, because the parameter has been moved from by the time the body runs.
    RecManager(Journal& j, std::string name) : name_(std::move(name)), j_(j) { j_.Add(name_ + ".new"); }
    ~RecManager() override { j_.Add(name_ + ".delete"); }
    void Start() override { j_.Add(name_ + ".Start"); }
    void Update() override {
        j_.Add(name_ + ".Update");
        // Runs after the entry is written, so whatever the callback records follows
        // "<name>.Update".
        if (onUpdate) onUpdate(); // e.g. the messages a stream or HTTP manager dispatches
    }
    void Shutdown() override { j_.Add(name_ + ".Shutdown"); }
    std::function<void()> onUpdate;
    bool flag = false; // EnableEnet / EnableLua as built
    // Set by MakeResMgr only; it stays null for the other managers.
    IDownloadSlot* dl = nullptr;

private:
    std::string name_;
    Journal& j_;
};

// The script slot recorded like the other managers; the script calls answer as the null host does.
class RecScriptMgr : public IScriptSlot {
public:
    RecScriptMgr(Journal& j, std::string name) : name_(std::move(name)), j_(j) { j_.Add(name_ + ".new"); }
    ~RecScriptMgr() override { j_.Add(name_ + ".delete"); }
    void Start() override { j_.Add(name_ + ".Start"); }
    void Update() override { j_.Add(name_ + ".Update"); }
    void Shutdown() override { j_.Add(name_ + ".Shutdown"); }
    // Reports the value MakeLuaMgr was given, while IsReady stays false whatever the flag, even
    // after StartLua.
    bool Enable() const override { return flag; }
    void StartLua(const ScriptStartParams&) override {}
    bool IsReady() const override { return false; }
    bool IsError() const override { return false; }
    void GC() override {}
    void EmitEvent(const std::string&, std::vector<std::any>) override {}
    bool flag = false; // EnableLua as built

private:
    std::string name_;
    Journal& j_;
};

// Start, Update and Shutdown reach the real InputMgr, so its behaviour stays in play while the
// order is recorded.
class RecInputMgr : public InputMgr {
public:
    explicit RecInputMgr(Journal& j) : j_(j) { j_.Add("InputMgr.new"); }
    ~RecInputMgr() override { j_.Add("InputMgr.delete"); }
    void Start() override { j_.Add("InputMgr.Start"); InputMgr::Start(); }
    void Update() override { j_.Add("InputMgr.Update"); InputMgr::Update(); }
    void Shutdown() override { j_.Add("InputMgr.Shutdown"); InputMgr::Shutdown(); }

private:
    Journal& j_;
};

class RecGUIMgr : public IGUIMgr {
public:
    explicit RecGUIMgr(Journal& j) : j_(j) { j_.Add("GUIMgr.new"); }
    ~RecGUIMgr() override { j_.Add("GUIMgr.delete"); }
    void Start() override { j_.Add("GUIMgr.Start"); }
    void Update() override { j_.Add("GUIMgr.Update"); }
    void OnGUI() override { j_.Add("GUIMgr.OnGUI"); }
    void Shutdown() override { j_.Add("GUIMgr.Shutdown"); }
    // The one call that must return an object, so it is passed to a NullGUIMgr member and leaves
    // no entry.
    IGUIFrameMgr& GUIFrameMgr() override { return null_.GUIFrameMgr(); }

private:
    Journal& j_;
    NullGUIMgr null_;
};

// The overrides do not call SceneMgr, so its own start, frame and shutdown work is skipped. A test
// that needs real scene handling has to use another double.
class RecSceneMgr : public SceneMgr {
public:
    explicit RecSceneMgr(Journal& j) : j_(j) { j_.Add("SceneMgr.new"); }
    ~RecSceneMgr() override { j_.Add("SceneMgr.delete"); }
    void Start() override { j_.Add("SceneMgr.Start"); }
    void Update() override { j_.Add("SceneMgr.Update"); }
    void LateUpdate() override { j_.Add("SceneMgr.LateUpdate"); }
    void FixedUpdate() override { j_.Add("SceneMgr.FixedUpdate"); }
    void OnGUI() override { j_.Add("SceneMgr.OnGUI"); }
    void Shutdown() override { j_.Add("SceneMgr.Shutdown"); }

private:
    Journal& j_;
};

// Start, Update and Shutdown are cut off from SoundMgr in the same way; methods not overridden
// here still run the base code.
class RecSoundMgr : public SoundMgr {
public:
    explicit RecSoundMgr(Journal& j) : j_(j) { j_.Add("SoundMgr.new"); }
    ~RecSoundMgr() override { j_.Add("SoundMgr.delete"); }
    void Start() override { j_.Add("SoundMgr.Start"); }
    void Update() override { j_.Add("SoundMgr.Update"); }
    void Shutdown() override { j_.Add("SoundMgr.Shutdown"); }

private:
    Journal& j_;
};

// Follows the sound double: entries only, with no MusicMgr start, update or shutdown behind them.
class RecMusicMgr : public MusicMgr {
public:
    explicit RecMusicMgr(Journal& j) : j_(j) { j_.Add("MusicMgr.new"); }
    ~RecMusicMgr() override { j_.Add("MusicMgr.delete"); }
    void Start() override { j_.Add("MusicMgr.Start"); }
    void Update() override { j_.Add("MusicMgr.Update"); }
    void Shutdown() override { j_.Add("MusicMgr.Shutdown"); }

private:
    Journal& j_;
};

// Writes only on construction and Shutdown. There is no "EventMgr.delete" entry, so an expected
// order must not list one.
class RecEventMgr : public EventMgr {
public:
    explicit RecEventMgr(Journal& j) : j_(j) { j_.Add("EventMgr.new"); }
    void Shutdown() override { j_.Add("EventMgr.Shutdown"); EventMgr::Shutdown(); }

private:
    Journal& j_;
};

// Forwards every recorded call to the real GameMgr, which is what lets a test see the order in
// which it drives its managers.
class RecGameMgr : public GameMgr {
public:
    // GameMgr's constructor runs before the body, so anything it causes to be recorded stands
    // ahead of "GameMgr.new".
    RecGameMgr(Journal& j, AppFactory& f) : GameMgr(f), j_(j) { j_.Add("GameMgr.new"); }
    ~RecGameMgr() override { j_.Add("GameMgr.delete"); }
    void Start() override { j_.Add("GameMgr.Start"); GameMgr::Start(); }
    // Writing before forwarding puts "GameMgr.Update" ahead of the entries of the managers updated
    // inside it. Swapping the two would reverse that order in the journal.
    void Update() override { j_.Add("GameMgr.Update"); GameMgr::Update(); }
    void LateUpdate() override { j_.Add("GameMgr.LateUpdate"); GameMgr::LateUpdate(); }
    void FixedUpdate() override { j_.Add("GameMgr.FixedUpdate"); GameMgr::FixedUpdate(); }
    void OnGUI() override { j_.Add("GameMgr.OnGUI"); GameMgr::OnGUI(); }
    void Shutdown() override { j_.Add("GameMgr.Shutdown"); GameMgr::Shutdown(); }

private:
    Journal& j_;
};

// Makes a recording double for every slot and owned manager.
class RecordingFactory : public AppFactory {
public:
    explicit RecordingFactory(Journal& j) : j_(j) {}
    std::unique_ptr<Clock> MakeClock() override { return std::make_unique<RecClock>(j_); }
    std::unique_ptr<IDBSlot> MakeDB(const std::string& dbPath, const std::string& srcDbPath) override;
    std::unique_ptr<IDownloadSlot> MakeDownloadMgr() override { return std::make_unique<RecDownload>(j_); }
    std::unique_ptr<ICacheAssetSlot> MakeCacheAssetMgr(IDownloadSlot& dl) override {
        return std::make_unique<RecCache>(j_, dl);
    }
    std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot& dl) override;
    std::unique_ptr<InputMgr> MakeInputMgr() override { return std::make_unique<RecInputMgr>(j_); }
    std::unique_ptr<IManagerSlot> MakeSockMgr() override { return std::make_unique<RecManager>(j_, "SockMgr"); }
    std::unique_ptr<IManagerSlot> MakeHttpMgr() override { return std::make_unique<RecManager>(j_, "HttpMgr"); }
    std::unique_ptr<IManagerSlot> MakeEnetMgr(bool enable) override;
    std::unique_ptr<IScriptSlot> MakeLuaMgr(bool enable) override;
    // Passes this same factory on, so the managers that the game manager makes through it are
    // recording doubles on the same journal.
    std::unique_ptr<GameMgr> MakeGameMgr() override { return std::make_unique<RecGameMgr>(j_, *this); }
    std::unique_ptr<SceneMgr> MakeSceneMgr() override { return std::make_unique<RecSceneMgr>(j_); }
    std::unique_ptr<EventMgr> MakeEventMgr() override { return std::make_unique<RecEventMgr>(j_); }
    std::unique_ptr<IGUIMgr> MakeGUIMgr() override { return std::make_unique<RecGUIMgr>(j_); }
    std::unique_ptr<SoundMgr> MakeSoundMgr() override { return std::make_unique<RecSoundMgr>(j_); }
    std::unique_ptr<MusicMgr> MakeMusicMgr() override { return std::make_unique<RecMusicMgr>(j_); }

    // Hook run inside MakeDB (the moment the DB is built).
    std::function<void()> onMakeDB;

private:
    Journal& j_;
};

// Modules that record their calls as "<kind>:<id>.<call>"; `hook` runs inside Update when set.
template <typename Base>
class RecModule : public Base {
public:
    // Writes nothing, unlike the manager doubles: a module first shows up in the journal when it
    // is started or destroyed.
    RecModule(Journal& j, std::string kind, std::string id) : j_(j), kind_(std::move(kind)), id_(std::move(id)) {}
    ~RecModule() override { j_.Add(Name() + ".delete"); }
    std::string ID() const override { return id_; }
    // Does not call the base OnStart, whereas OnDestroy below does forward to Base.
    void OnStart() override {
        j_.Add(Name() + ".OnStart");
        if (onStart) onStart();
    }
    void OnDestroy() override {
        j_.Add(Name() + ".OnDestroy");
        Base::OnDestroy();
    }
    std::function<void()> onStart;

protected:
    // Builds the entry prefix: kind "service" and id "a" give "service:a". It is not virtual and
    // reads only this class's members, so the destructor can still use it.
    std::string Name() const { return kind_ + ":" + id_; }
    Journal& j_;

private:
    std::string kind_, id_;
};

// The kind is fixed here, so a service and a view with the same id keep distinct entries.
class RecService : public RecModule<Service> {
public:
    RecService(Journal& j, std::string id) : RecModule(j, "service", std::move(id)) {}
    void Update() override {
        j_.Add(Name() + ".Update");
        // The callback comes after the entry, so a test can act in mid-frame, and what that
        // triggers is recorded behind this update.
        if (onUpdate) onUpdate();
    }
    void OnGUI() override { j_.Add(Name() + ".OnGUI"); }
    std::function<void()> onUpdate;
};

class RecView : public RecModule<View> {
public:
    RecView(Journal& j, std::string id) : RecModule(j, "view", std::move(id)) {}
    void Update() override {
        j_.Add(Name() + ".Update");
        if (onUpdate) onUpdate();
    }
    void OnGUI() override { j_.Add(Name() + ".OnGUI"); }
    std::function<void()> onUpdate;
};

// Adds no Update or OnGUI entry; a model shows only its start, destroy and delete.
class RecModel : public RecModule<Model> {
public:
    RecModel(Journal& j, std::string id) : RecModule(j, "model", std::move(id)) {}
};

// Like the model, records the life cycle but no frame calls.
class RecController : public RecModule<Controller> {
public:
    RecController(Journal& j, std::string id) : RecModule(j, "controller", std::move(id)) {}
};

// Keeps its own prefix code, since State is not wrapped by RecModule. With id "login" an
// activation reads "state:login.OnStart".
class RecState : public State {
public:
    RecState(Journal& j, std::string id) : j_(j), id_(std::move(id)) {}
    ~RecState() override { j_.Add("state:" + id_ + ".delete"); }
    std::string ID() const override { return id_; }
    // OnStart and OnEnd forward to State after writing, while Update and OnGUI do not.
    void OnStart() override { j_.Add("state:" + id_ + ".OnStart"); State::OnStart(); }
    void OnEnd() override { j_.Add("state:" + id_ + ".OnEnd"); State::OnEnd(); }
    void Update() override {
        j_.Add("state:" + id_ + ".Update");
        if (onUpdate) onUpdate();
    }
    void OnGUI() override { j_.Add("state:" + id_ + ".OnGUI"); }
    std::function<void()> onUpdate;

private:
    Journal& j_;
    std::string id_;
};

// A NullState that records its activations (the game manager registers its own NullState; this one lets a
// test tell which placeholder is active).
class RecNullState : public NullState {
public:
    explicit RecNullState(Journal& j) : j_(j) {}
    // The name is a fixed string, and only start and end are written, so frame calls and deletion
    // of this state leave no trace.
    void OnStart() override { j_.Add("state:NullState.OnStart"); NullState::OnStart(); }
    void OnEnd() override { j_.Add("state:NullState.OnEnd"); NullState::OnEnd(); }

private:
    Journal& j_;
};

// Ignores the App it is handed and records only the notification, which places each one among the
// slot and manager entries around it.
class RecListener : public App::IAppDelegate {
public:
    explicit RecListener(Journal& j) : j_(j) {}
    void OnStart(App&) override { j_.Add("Listener.OnStart"); }
    void OnShutdown(App&) override { j_.Add("Listener.OnShutdown"); }
    void OnExit(App&) override { j_.Add("Listener.OnExit"); }
    void OnRestart(App&) override { j_.Add("Listener.OnRestart"); }
    void OnPause(App&) override { j_.Add("Listener.OnPause"); }
    void OnResume(App&) override { j_.Add("Listener.OnResume"); }

private:
    Journal& j_;
};

} // namespace orn::testing

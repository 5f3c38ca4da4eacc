/*
 * Boots a real application around hand-driven parts, so that a battle stage loads only when a test
 * says so. The fixture's factory puts a KitRes into the resource slot, and the static factories of
 * BattleStage hand each new stage a KitMap and a KitActors, whose raw pointers flow back into the
 * fixture. Install makes a stage and gives it to the scene manager; LoadAll then marks the parts
 * ready and steps host frames until the stage agrees. Script events, actor-manager calls and bus
 * events end up as text lists that tests compare. The recorder needs the application's event bus,
 * so it is created after App::Start and dropped before App::Destroy.
 */
#pragma once
// Fixture of the battle stage and state tests: a running application whose resource requests the test
// answers by hand (the configuration asset among them), the battle tables and model of the standard match,
// a battle map made ready on demand, an actor-manager part made ready on demand, and a recorder of the game
// bus's match-flow events.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/stream/StreamAppFactory.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/flow/BattleMap.h"
#include "game/battle/flow/BattleMapData.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/flow/ClientMatchStageStartCountDown.h"
#include "game/battle/flow/StageActorMgr.h"
#include "game/battle/map/NetOptimizeHelper.h"
#include "game/battle/physics/phx3dGlobal.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/host/Host.h"
#include "server/content/MatchBuilder.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {

// Slot and asset source in one object. A request stays in `asked` until Answer is called, so no
// load completes by itself, however many frames pass.
class KitRes : public orn::IResSlot, public orn::IAssetSource {
public:
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    orn::IAssetSource& AssetSource() override { return *this; }
    // Keeps requests in the order they came. Asking twice for the same name makes two entries, and
    // each needs its own Answer.
    void GetAssetAsync(const std::string& name, orn::AssetListener l) override {
        asked.push_back({name, std::move(l)});
    }
    // Answers the first pending request for `name` with `handle`; false when none is pending.
    bool Answer(const std::string& name, orn::IAssetHandle* handle) {
        for (auto it = asked.begin(); it != asked.end(); ++it) {
            if (it->first != name) continue;
            // The listener is moved out and its entry erased before the call, because a listener
            // may request another asset at once. That request would grow `asked` and invalidate
            // the iterator.
            auto l = std::move(it->second);
            asked.erase(it);
            l(name, handle, 0);
            return true;
        }
        return false;
    }
    std::vector<std::pair<std::string, orn::AssetListener>> asked;
};

// The script host stand-in that keeps the names of the script events raised (process-wide, cleared by the
// stage kit).
class KitScripts : public orn::NullLuaMgr {
public:
    using NullLuaMgr::NullLuaMgr;
    // Only the name is kept; the arguments are dropped.
    void EmitEvent(const std::string& name, std::vector<std::any>) override { Events().push_back(name); }
    static std::vector<std::string>& Events() {
        // A static local is independent of the application's lifetime, so the names can still be
        // read after the script slot is destroyed. It also carries over from one test to the next
        // unless cleared.
        static std::vector<std::string> events;
        return events;
    }
};

// The application's resource slot is a KitRes, reached through `res`, and its script slot a KitScripts; on
// the plain or the stream application (for stages on real sockets).
template <typename Base> class KitFactoryOn : public Base {
public:
    // Takes a reference to the caller's pointer, which must outlive the factory. The pointer is
    // filled when the application asks for its resource slot, not here.
    explicit KitFactoryOn(KitRes*& res) : res_(res) {}
    std::unique_ptr<orn::IResSlot> MakeResMgr(orn::IDownloadSlot&) override {
        auto r = std::make_unique<KitRes>();
        // Non-owning: the returned unique_ptr carries the ownership, so the caller's pointer
        // dangles once the application drops the slot.
        res_ = r.get();
        return r;
    }
    std::unique_ptr<orn::IScriptSlot> MakeLuaMgr(bool enableLua) override {
        return std::make_unique<KitScripts>(enableLua);
    }

private:
    KitRes*& res_;
};
using KitFactory = KitFactoryOn<orn::AppFactory>;
using StreamKitFactory = KitFactoryOn<orn::StreamAppFactory>;

// Counts references without acting on them: a count of zero frees nothing, and the asset stays
// with whoever passed it in.
class KitHandle : public orn::IAssetHandle {
public:
    KitHandle(std::string n, eng::Object* a) : name_(std::move(n)), asset_(a) {}
    const std::string& Name() const override { return name_; }
    eng::Object* Asset() const override { return asset_; }
    int RefCount() const override { return refs; }
    void AddRef() override { ++refs; }
    void Release() override { --refs; }
    int refs = 0;

private:
    std::string name_;
    eng::Object* asset_;
};

// A battle map whose scene the test declares loaded.
class KitMap : public BattleMap {
public:
    KitMap() : BattleMap(BattleTables::SCENE, nullptr) {}
    // Replaces the base start step with nothing, so that readiness comes through MakeReady alone.
    void OnStart() override {}
    // Reports the map's own scene name to the base class handler, as if the scene load had just
    // finished.
    void MakeReady() { OnSceneLoaded(SceneName(), 0); }
};

// Writes its calls into a log owned by the test, which must outlive it. Sharing one log lets a
// test check the order of these calls against other entries.
class KitActors : public IStageActorMgr {
public:
    explicit KitActors(std::vector<std::string>& log) : log_(log) {}
    bool IsReady() const override { return ready; }
    void Update() override {
        ++updates;
        // Updates are logged only on request, since a line for each one would bury the other
        // entries; the counter runs either way.
        if (logUpdates) log_.push_back("actors.Update");
    }
    void Destroy() override { log_.push_back("actors.Destroy"); }
    std::vector<PlayerComp*> Players() const override { return players; }
    PlayerComp* LocalPlayer() const override { return local; }
    void OnMatchInfoFetched(const MatchInfoFetchedEvent&) override {
        log_.push_back("actors.OnMatchInfoFetched");
    }
    void RestoreActors(const MatchInfoFetchedEvent&) override { log_.push_back("actors.RestoreActors"); }
    bool ready = false;
    bool logUpdates = false;
    int updates = 0;
    std::vector<PlayerComp*> players;
    PlayerComp* local = nullptr;

private:
    std::vector<std::string>& log_;
};

// The match-flow events of the game bus, one line each ("GameModeTxtEvent(1,ID_FOOTBALL)", ...).
class FlowRecorder {
public:
    // Needs a running application. The bus is given this object's address, so the recorder must
    // stay where it is until its destructor unregisters it.
    FlowRecorder() {
        orn::EventMgr& bus = orn::App::GameMgr().EventMgr();
        for (std::string_view n : Names())
            bus.RegisterHandler(n, orn::EventMgr::EventHandler(this, &FlowRecorder::On));
    }
    ~FlowRecorder() {
        // The application or its game manager may already be gone, and then there is no bus to
        // unregister from. The handler is rebuilt from the same object and method that were
        // registered.
        if (orn::App* app = orn::App::Instance())
            if (app->GetGameMgr() != nullptr)
                for (std::string_view n : Names())
                    app->GetGameMgr()->EventMgr().UnRegisterHandler(
                        n, orn::EventMgr::EventHandler(this, &FlowRecorder::On));
    }
    // Swapping empties the list, so each call returns only the lines recorded since the previous
    // one.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
    std::vector<std::string> lines;
    // The callback carried by the latest BattleStartCountDownTxtEvent, kept so that a test can run
    // it by hand.
    std::function<void()> lastFn;

private:
    // Used for both registering and unregistering, which keeps the two in step. An event added
    // here but given no branch in On is recorded by its bare name.
    static std::vector<std::string_view> Names() {
        return {GameModeTxtEvent::NAME,
                StartAnimSwitchCampEvent::NAME,
                ClientMatchStageStartCountDown::NAME,
                BattleStartCountDownTxtEvent::NAME,
                SquintCamChangePosEvent::NAME,
                SquintCamChangeFovEvent::NAME,
                SquintCamTweenEvent::NAME,
                BattleArrowUIShowEvent::NAME,
                orn::GameGeneralEvents::ACTIVE_TANK_SMOKE,
                orn::GameGeneralEvents::FORCE_DEACTIVE_COUNT_DOWN,
                orn::GameGeneralEvents::HIDE_DARK_CORNER,
                orn::GameGeneralEvents::OPEN_BATTLE_GUI_FRAMES,
                BattleEndTxtBeginEvent::NAME,
                DragTxtEvent::NAME,
                CamDragableEvent::NAME,
                SCSpecialSkillManaUpdateEvent::NAME,
                orn::GameGeneralEvents::MATCH_LOADING_PERCENT};
    }
    // %g drops trailing zeros and keeps six significant digits: 2.0f gives "2", 0.5f gives "0.5".
    static std::string Num(float v) {
        char b[32];
        std::snprintf(b, sizeof(b), "%g", static_cast<double>(v));
        return b;
    }
    void On(const orn::Event& e) {
        std::string line = e.Name();
        if (auto* m = dynamic_cast<const GameModeTxtEvent*>(&e))
            line += "(" + std::to_string(m->Show) + "," + m->TxtName + ")";
        else if (auto* c = dynamic_cast<const StartAnimSwitchCampEvent*>(&e))
            line += "(" + std::to_string(c->Camp) + ")";
        else if (auto* d = dynamic_cast<const BattleStartCountDownTxtEvent*>(&e)) {
            line += "(" + Num(d->Duration) + ")";
            lastFn = d->Fn;
        } else if (auto* f = dynamic_cast<const SquintCamChangeFovEvent*>(&e))
            line += "(" + Num(f->Fov) + ")";
        else if (auto* t = dynamic_cast<const SquintCamTweenEvent*>(&e))
            line += "(" + Num(t->PosWrap.Duration) + "," + Num(t->FovWrap.Fov) + ")";
        else if (auto* b = dynamic_cast<const BattleEndTxtBeginEvent*>(&e))
            line += "(" + b->TextKey + ")";
        else if (auto* g = dynamic_cast<const orn::GeneralEvent*>(&e)) {
            // The pointer form of any_cast yields null for another type instead of throwing, so a
            // general event with a non-float body keeps its bare name. A body of 0.5f adds
            // "(0.5)".
            if (auto* v = std::any_cast<float>(&g->body)) line += "(" + Num(*v) + ")";
        }
        lines.push_back(line);
    }
};

class StageKit : public orn::testing::CoreFixture {
protected:
    StageKit() {
        // Physics state is global to the process: it is reset first and then pointed at the test
        // library, before the application starts.
        phx3dGlobal::ResetForTest();
        phx3dGlobal::SetLibraryFileForTest(PHX3D_TEST_LIB);
        KitScripts::Events().clear();
        orn::App::AppConfig conf;
        conf.LogLevel = orn::Logger::LogLevel::Msg;
        conf.Factory = std::make_shared<KitFactory>(res);
        orn::App::Start(std::move(conf));
        // Ties the application to the host's frames, so that stepping the host updates it. The
        // instance check covers frames in which no application exists.
        updateHook_ = eng::Host::Current().AddPhaseHook(eng::Phase::Update, [] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        tables = std::make_unique<BattleTables>();
        model = orn::App::GameMgr().AddModel(std::make_unique<BattleModel>());
        // The standard match seen by player 1. The grid helper and the model are filled from the
        // same message, so they agree on the map.
        auto m = MatchBuilder::Standard().LocalPlayer(1).Build();
        NetOptimizeHelper::SetMapId(m.matchinfo().mapid());
        NetOptimizeHelper::SetGridInfo(GridInfo(m.matchinfo().grid()));
        model->UpdateMapData(BattleMapData::Deserialize(m.matchinfo()));
        model->UpdateLocalPlayerId(1);
        model->MatchTime = 10;
        curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1));
        // The factories are static and capture this fixture, hence the destructor must clear them.
        BattleStage::MapFactory() = [this] {
            auto map = std::make_unique<KitMap>();
            // The local `map` hides the member, so the member is reached through `this`.
            this->map = map.get();
            return map;
        };
        BattleStage::ActorMgrFactory() = [this] {
            auto a = std::make_unique<KitActors>(log);
            actors = a.get();
            return a;
        };
        // Drops the lines logged during set-up, so a test sees only its own.
        th().ClearLines();
    }
    ~StageKit() override {
        // Goes first, while the bus it unregisters from still exists.
        recorder.reset();
        eng::Host::Current().RemovePhaseHook(updateHook_);
        orn::App::Destroy();
        BattleStage::MapFactory() = nullptr;
        BattleStage::ActorMgrFactory() = nullptr;
        // Not set by this fixture, but a test may set it, and static state would leak into the
        // next one.
        BattleStage::StrategyFactory() = nullptr;
        tables.reset();
        phx3dGlobal::ResetForTest();
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    BattleStage* Install() {
        // Clears pointers to the previous stage's parts. They stay null until the new stage calls
        // its factories.
        map = nullptr;
        actors = nullptr;
        auto s = std::make_unique<BattleStage>();
        BattleStage* raw = s.get();
        gm().SceneMgr().SetStage(std::move(s));
        return raw;
    }
    // Answers the pending configuration request with the kit curve asset.
    bool AnswerConf() { return res->Answer("battle_curves.asset", &confHandle); }
    // Every part of the stage ready in as few frames as the init states allow.
    void LoadAll(BattleStage& s) {
        // Gives up after 20 frames. The map, the configuration request and the actor manager may
        // each appear only in a later init state, so all three are tried again before every step.
        for (int i = 0; i < 20 && !s.IsReady(); ++i) {
            if (map != nullptr && !map->IsReady()) map->MakeReady();
            AnswerConf();
            if (actors != nullptr) actors->ready = true;
            th().Step();
        }
        // A fatal assertion leaves only this helper; the calling test carries on.
        ASSERT_TRUE(s.IsReady()) << "init state " << static_cast<int>(s.CurInitState()) << " map "
                                 << (map != nullptr && map->IsReady()) << " conf asked " << res->asked.size();
    }
    void Emit(const orn::Event& e) { gm().EventMgr().EmitEvent(e); }
    void EmitFloat(std::string_view name, float v) { Emit(orn::GeneralEvent(std::string(name), v)); }
    void Record() { recorder = std::make_unique<FlowRecorder>(); }

    KitRes* res = nullptr;
    std::unique_ptr<BattleTables> tables;
    BattleModel* model = nullptr;
    eng::CurveAsset curve;
    // Refers to the member `curve`. The destructor body destroys the application before either
    // member goes away.
    KitHandle confHandle{"battle_curves.asset", &curve};
    KitMap* map = nullptr;
    KitActors* actors = nullptr;
    std::vector<std::string> log;
    std::unique_ptr<FlowRecorder> recorder;

private:
    eng::PhaseHookId updateHook_{};
};

} // namespace skarn::test

#include "framework/core/app/DeferredFree.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "tests/framework/core/scene/SceneDoubles.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/Recording.h"

namespace orn::testing {
namespace {

using Entries = std::vector<std::string>;

struct Probe : eng::Tracked {
    explicit Probe(std::function<void()> gone = {}) : onGone(std::move(gone)) {}
    ~Probe() override {
        if (onGone) onGone();
    }
    std::function<void()> onGone;
};

class DeferredFreeTest : public CoreFixture {};

TEST_F(DeferredFreeTest, FreedWhenTheOutermostCallReturnsOrAtOnceOutsideAny) {
    DeferredFree list;
    auto p = std::make_unique<Probe>();
    eng::Weak<Probe> weak(p.get());
    list.Drop(std::move(p));
    EXPECT_EQ(weak.Get(), nullptr); // no application call runs: nothing can still use it

    {
        AppCallScope outer;
        {
            AppCallScope inner;
            auto q = std::make_unique<Probe>();
            weak = q.get();
            list.Drop(std::move(q));
        }
        EXPECT_NE(weak.Get(), nullptr);
        EXPECT_FALSE(list.InPass()); // application calls are not the owner's passes
    }
    EXPECT_EQ(weak.Get(), nullptr);

    // An owner's pass is an application call too.
    {
        PassScope pass(list);
        EXPECT_TRUE(list.InPass());
        auto q = std::make_unique<Probe>();
        weak = q.get();
        list.Drop(std::move(q));
        EXPECT_NE(weak.Get(), nullptr);
    }
    EXPECT_EQ(weak.Get(), nullptr);
}

TEST_F(DeferredFreeTest, ListsFreeWithTheirOwnerAndDestructorsMayDropMore) {
    DeferredFree other;
    eng::Weak<Probe> second;
    {
        AppCallScope call;
        // An owner that goes inside the call takes its objects along and leaves no trace behind.
        {
            DeferredFree shortLived;
            auto p = std::make_unique<Probe>();
            eng::Weak<Probe> weak(p.get());
            shortLived.Drop(std::move(p));
            EXPECT_NE(weak.Get(), nullptr);
        }
        // A destructor that removes something more (inside a call of its own) during the frees.
        other.Drop(std::make_unique<Probe>([&] {
            AppCallScope nested;
            auto q = std::make_unique<Probe>();
            second = q.get();
            other.Drop(std::move(q));
        }));
    }
    EXPECT_EQ(second.Get(), nullptr);
}

// ---- the callers: game code removing itself from a handler run outside any frame pass

class QuittingService : public RecService {
public:
    QuittingService(Journal& j, GameMgr& gm) : RecService(j, "quitter"), gm_(gm) {}
    void OnQuit(const Event&) {
        gm_.RemoveService(this);
        // Its own members, after the removal; lookups no longer see it.
        j_.Add(Name() + (gm_.GetService("quitter") == nullptr ? ".AfterRemove(unlisted)" : ".AfterRemove"));
    }

private:
    GameMgr& gm_;
};

TEST_F(DeferredFreeTest, AServiceRemovingItselfFromABusHandlerOutsideAPass) {
    Journal j;
    RecordingFactory factory(j);
    GameMgr gm(factory);
    gm.Start();
    auto* svc = gm.AddService(std::make_unique<QuittingService>(j, gm));
    ASSERT_NE(svc, nullptr);
    eng::Weak<Service> weak(svc);
    bool foundInHandler = true;
    gm.EventMgr().RegisterHandler("quit", EventMgr::EventHandler(svc, &QuittingService::OnQuit));
    gm.EventMgr().RegisterHandler("quit", EventMgr::EventHandler(&foundInHandler, [](void* ctx, const Event&) {
        *static_cast<bool*>(ctx) = false;
    }));
    j.Clear();
    gm.EventMgr().EmitEvent(Event("quit"));
    EXPECT_EQ(j.entries,
              (Entries{"service:quitter.OnDestroy", "service:quitter.AfterRemove(unlisted)", "service:quitter.delete"}));
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_EQ(gm.GetService("quitter"), nullptr);
    EXPECT_FALSE(foundInHandler); // the later handler of the emission still ran
    gm.Shutdown();
}

// A component that removes its own actor from a message handler, then reads its actor.
class MsgComp : public RecComp {
public:
    MsgComp(Journal& j, SceneMgr& sm) : RecComp(j, "net"), sm_(sm) {}
    void OnStreamMsg() {
        const std::string id = Owner()->ID();
        sm_.RemoveActor(id);
        // Its actor is still readable; lookups no longer see it.
        rec(Owner()->ID() == id && sm_.GetActor(id) == nullptr ? "AfterRemove(unlisted)" : "AfterRemove");
    }

private:
    SceneMgr& sm_;
};

class AppCallsTest : public CoreFixture {
protected:
    ~AppCallsTest() override { App::Destroy(); }
    Journal j;
    std::shared_ptr<RecordingFactory> factory = std::make_shared<RecordingFactory>(j);
};

TEST_F(AppCallsTest, AnActorRemovedFromItsComponentsStreamMessageHandler) {
    App::AppConfig conf;
    conf.LogLevel = Logger::LogLevel::Warning;
    conf.Factory = factory;
    App::Start(conf);
    SceneMgr& sm = App::GameMgr().SceneMgr();
    Actor* actor = sm.AddActor(std::make_unique<Actor>());
    ASSERT_NE(actor, nullptr);
    auto* comp = actor->CompMgr().AddComp(std::make_unique<MsgComp>(j, sm));
    eng::Weak<Actor> weakActor(actor);
    eng::Weak<ActorComp> weakComp(comp);
    // The stream manager's update hands the component a message, before the game manager's passes.
    auto* sock = dynamic_cast<RecManager*>(App::Instance()->GetSockMgr());
    ASSERT_NE(sock, nullptr);
    sock->onUpdate = [comp] { comp->OnStreamMsg(); };
    j.Clear();
    App::Instance()->Update();
    sock->onUpdate = nullptr;
    const Entries comps = [&] {
        Entries out;
        for (const auto& e : j.entries)
            if (e.rfind("comp:", 0) == 0) out.push_back(e);
        return out;
    }();
    EXPECT_EQ(comps, (Entries{"comp:net.OnDestroy", "comp:net.AfterRemove(unlisted)"}));
    EXPECT_EQ(weakActor.Get(), nullptr);
    EXPECT_EQ(weakComp.Get(), nullptr);
    EXPECT_TRUE(sm.Actors().empty());
}

class TimerComp : public RecComp {
public:
    using RecComp::RecComp;
    void OnStart() override {
        RecComp::OnStart();
        CoroutineMgr::SetTimeout(
            [this] {
                Owner()->CompMgr().RemoveComp(this);
                rec("AfterRemove");
            },
            0);
    }
};

TEST_F(DeferredFreeTest, AComponentRemovingItselfFromATimerCallback) {
    CoroutineMgr::Init();
    Journal j;
    Actor a;
    a.OnStart();
    auto* c = a.CompMgr().AddComp(std::make_unique<TimerComp>(j, "timer"));
    eng::Weak<ActorComp> weak(c);
    bool listed = true;
    j.onEntry = [&](const std::string& e) {
        if (e == "comp:timer.AfterRemove") listed = a.CompMgr().ContainsComp("timer");
    };
    for (int i = 0; i < 3 && weak.Get() != nullptr; ++i)
        th().Step();
    EXPECT_EQ(weak.Get(), nullptr);
    EXPECT_FALSE(listed);
    EXPECT_EQ(j.entries, (Entries{"comp:timer.OnStart", "comp:timer.OnDestroy", "comp:timer.AfterRemove"}));
    CoroutineMgr::DeInit();
}

} // namespace
} // namespace orn::testing

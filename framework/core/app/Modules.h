#pragma once
// The five module bases of the game manager's registries, with do-nothing defaults, and NullState.
// - Main thread only. A registry owns its modules (std::unique_ptr); registering starts a service, model,
//   view or controller and removing destroys it; a state starts and ends on activation only.
// - Every concrete module overrides ID with its own constant, non-empty name: the registry key.
// - Modules are eng::Tracked, so weak callbacks (SafeAction) can target them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "platform/engine/scene/Object.h"

namespace orn {

class State : public eng::Tracked {
public:
    using StateHandler = std::function<void(State& s)>;
    using PreloadHandler = std::function<void(State* s, bool ok)>;
    using ListenerId = std::uint64_t;

    ~State() override = default;

    virtual std::string ID() const { return "not_implemented"; }
    // Calls h(this, true) at once when h is given.
    virtual void Preload(const PreloadHandler& h) {
        if (h) h(this, true);
    }
    // Raise StartEvent / EndEvent; overrides call the base to keep them.
    virtual void OnStart() { Raise(startEvent_); }
    virtual void OnEnd() { Raise(endEvent_); }
    virtual void Update() {}
    virtual void OnGUI() {}

    ListenerId AddStartListener(StateHandler h) { return Add(startEvent_, std::move(h)); }
    void RemoveStartListener(ListenerId id) { Remove(startEvent_, id); }
    ListenerId AddEndListener(StateHandler h) { return Add(endEvent_, std::move(h)); }
    void RemoveEndListener(ListenerId id) { Remove(endEvent_, id); }

private:
    using List = std::vector<std::pair<ListenerId, StateHandler>>;
    ListenerId Add(List& l, StateHandler h) {
        ListenerId id = ++nextId_;
        if (h) l.emplace_back(id, std::move(h));
        return id;
    }
    static void Remove(List& l, ListenerId id) {
        for (auto it = l.begin(); it != l.end(); ++it) {
            if (it->first == id) {
                l.erase(it);
                return;
            }
        }
    }
    void Raise(const List& l) {
        if (l.empty()) return;
        List copy = l; // a handler may add or remove listeners
        for (auto& e : copy) e.second(*this);
    }
    List startEvent_;
    List endEvent_;
    ListenerId nextId_ = 0;
};

// The placeholder active state: the active state is never absent.
class NullState : public State {
public:
    std::string ID() const override { return "NullState"; }
};

class Service : public eng::Tracked {
public:
    ~Service() override = default;
    // A stored value the base never sets; concrete services override ID or set `id`.
    virtual std::string ID() const { return id; }
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void OnGUI() {}

protected:
    std::string id;
};

class Model : public eng::Tracked {
public:
    Model() : eventMgr_(std::make_unique<orn::EventMgr>()) {}
    ~Model() override = default;
    // The model's own bus, created with it.
    virtual orn::EventMgr& EventMgr() { return *eventMgr_; }
    virtual std::string ID() const { return "not_implemented"; }
    virtual void OnStart() {}
    // Drops every handler of the model's bus.
    virtual void OnDestroy() { eventMgr_->Shutdown(); }

private:
    std::unique_ptr<orn::EventMgr> eventMgr_;
};

class View : public eng::Tracked {
public:
    ~View() override = default;
    virtual std::string ID() const { return "not_implemented"; }
    virtual void OnStart() {}
    virtual void OnDestroy() {}
    virtual void Update() {}
    virtual void OnGUI() {}
    // Called by the game on its views, never by the game manager.
    virtual void Load() {}
    virtual void Unload() {}
    virtual void Show() {}
    virtual void Hide() {}
};

class Controller : public eng::Tracked {
public:
    ~Controller() override = default;
    virtual std::string ID() const { return "not_implemented"; }
    virtual void OnStart() {}
    virtual void OnDestroy() {}
};

} // namespace orn

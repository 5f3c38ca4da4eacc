#pragma once
// The container of the one live scene: one stage, map, render manager and operation manager (each always
// present: null objects stand in), the game camera, the scene's bus and the actors by ID.
// - Main thread only; owned by GameMgr, which calls Start, the frame passes and Shutdown.
// - Part setters: OnDestroy on the old part, then the new one (a null object when null) starts. Passing the
//   installed part (its owner released) destroys and restarts it; the manager keeps owning it. A replaced
//   part is freed when the outermost application call returns (replaced from outside any, when the next
//   one ends). A part set from the leaving part's OnDestroy is installed once that hand-over is done.
// - Each pass reads every part from its field at the moment of its call.
// - Actors: AddActor moves from the caller only on success (a null or duplicate ID is ignored, no log);
//   OnStart runs before the actor is findable. Passing the registered actor again (its owner released)
//   changes nothing. The registry keeps insertion order.
// - Passes walk the actor snapshot taken when the pass begins: an actor added during a pass starts at once
//   and runs from the next pass; one removed during a pass gets OnDestroy at once, still gets the pass's
//   call when it comes later (reaching only its loader), and is freed after the pass. Removed from any
//   other application call (a handler, a timer), an actor is freed once the outermost call returns. The snapshot is
//   rebuilt at most once per pass; steady passes allocate nothing.
// - Exceptions from parts and actors are not caught.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/scene/Actor.h"
#include "framework/core/app/DeferredFree.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/HandoverQueue.h"
#include "framework/core/scene/Map.h"
#include "framework/core/scene/OperationMgr.h"
#include "framework/core/scene/RenderMgr.h"
#include "framework/core/scene/Stage.h"

namespace orn {

class EventMgr;

class SceneMgr {
public:
    SceneMgr();
    virtual ~SceneMgr();
    SceneMgr(const SceneMgr&) = delete;
    SceneMgr& operator=(const SceneMgr&) = delete;

    virtual void Start();
    virtual void Update();
    virtual void LateUpdate();
    virtual void FixedUpdate();
    virtual void OnGUI();
    virtual void Shutdown();

    orn::OperationMgr& OperationMgr() const { return *opMgr_; }
    void SetOperationMgr(std::unique_ptr<orn::OperationMgr> m);
    orn::Map& Map() const { return *map_; }
    void SetMap(std::unique_ptr<orn::Map> m);
    orn::Stage& Stage() const { return *stage_; }
    void SetStage(std::unique_ptr<orn::Stage> s);
    orn::RenderMgr& RenderMgr() const { return *renderMgr_; }
    void SetRenderMgr(std::unique_ptr<orn::RenderMgr> r);
    orn::EventMgr& EventMgr() const { return *eventMgr_; }
    GameCamera& Camera() const { return *cam_; }

    template <typename T> T* GetMap() const { return dynamic_cast<T*>(map_.get()); }
    template <typename T> T* GetStage() const { return dynamic_cast<T*>(stage_.get()); }
    template <typename T> T* GetRenderMgr() const { return dynamic_cast<T*>(renderMgr_.get()); }
    template <typename T> T* GetOperationMgr() const { return dynamic_cast<T*>(opMgr_.get()); }

    // The registry, live, in insertion order.
    const std::vector<std::unique_ptr<Actor>>& Actors() const { return actors_; }
    std::vector<Actor*> ActorsToArray() const;

    template <typename T> T* AddActor(std::unique_ptr<T>&& actor) {
        static_assert(std::is_base_of_v<Actor, T>);
        if (!actor) return nullptr;
        if (GetActor(actor->ID()) == actor.get()) {
            // The registered actor again (its owner released): already ours, not started twice.
            return actor.release();
        }
        if (!AdmitActor(*actor)) return nullptr;
        T* raw = actor.get();
        Register(std::unique_ptr<Actor>(std::move(actor)));
        return raw;
    }
    void RemoveActor(std::string_view id);
    void RemoveActor(std::int64_t id);
    void RemoveActorsByType(std::string_view type);
    std::vector<Actor*> GetActorsByType(std::string_view type) const;
    Actor* GetActor(std::string_view id) const;
    Actor* GetActor(std::int64_t id) const;
    bool ContainsActor(std::string_view id) const { return GetActor(id) != nullptr; }
    void ClearActors();

private:
    struct IdHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Index = std::unordered_map<std::string, Actor*, IdHash, std::equal_to<>>;

    template <typename Part, typename Null>
    void Replace(std::unique_ptr<Part>& slot, HandoverQueue<Part>& queue, std::unique_ptr<Part> next);
    bool AdmitActor(Actor& actor);
    void Register(std::unique_ptr<Actor> actor);
    // The snapshot for a pass that has just begun; `scratch` holds it when an outer pass walks the shared
    // one.
    const std::vector<Actor*>& PassSnapshot(std::vector<Actor*>& scratch);
    template <typename Fn> void WalkActors(Fn fn);
    void UpdateActors();

    std::unique_ptr<orn::OperationMgr> opMgr_;
    std::unique_ptr<orn::EventMgr> eventMgr_;
    std::unique_ptr<orn::RenderMgr> renderMgr_;
    std::unique_ptr<orn::Map> map_;
    std::unique_ptr<orn::Stage> stage_;
    std::unique_ptr<GameCamera> cam_;
    std::vector<std::unique_ptr<Actor>> actors_;
    Index index_;
    std::vector<Actor*> actorIteratorList_;
    bool dirty_ = false;
    DeferredFree dead_; // removed actors and replaced parts
    HandoverQueue<orn::OperationMgr> opMgrHandovers_;
    HandoverQueue<orn::Map> mapHandovers_;
    HandoverQueue<orn::Stage> stageHandovers_;
    HandoverQueue<orn::RenderMgr> renderHandovers_;
};

} // namespace orn

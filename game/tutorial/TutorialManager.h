#pragma once
// The home-screen walkthrough: ordered steps (TutorialState) advanced by named tutorial events
// (TutorialStateMechine), and the process-wide manager with its own event bus, the target registry and the
// machine "unlock_tank". Main thread only; events are handled synchronously.
// - The manager outlives application restarts: Init (once per log-in) rebuilds the machine and registers
//   its "tutorial" handler only once; the tutorial controller and model are looked up at each use.
// - Registry entries are weak: a destroyed object counts as missing.
// - Between the first event and the overlay's opening, events are ignored ("overlay opening, ignore:").
// - A machine ends once (target missing, inactive or already started; the last step tapped; a request
//   failure once it has started; the overlay failing to load) and then runs OnEnd.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
}
namespace orn {
class Event;
class EventMgr;
} // namespace orn

namespace skarn {

class TutorialState {
public:
    TutorialState(std::string eventName, std::string objectId, std::string stepName, std::int32_t hand = 3);

    // Points the overlay at the target; false when it is missing, inactive or the step already started.
    bool Start();
    // Hides the tap area and records the step name (when not empty); false when already ended.
    bool End();

    std::string EventName;
    const std::string& ObjectId() const { return objectId_; }
    const std::string& StepName() const { return stepName_; }
    std::int32_t HandPosition() const { return hand_; }
    bool Started() const { return started_; }
    bool Ended() const { return ended_; }

private:
    std::string objectId_;
    std::string stepName_;
    std::int32_t hand_;
    bool started_ = false;
    bool ended_ = false;
};

class TutorialStateMechine : public eng::Tracked {
public:
    explicit TutorialStateMechine(std::string name = {}) : name(std::move(name)) {}

    // Refused once started.
    void AddState(TutorialState state);
    void Update(const std::string& eventName);
    void Start(const std::string& eventName, std::function<void()> callback);
    void Next(const std::string& eventName);
    // Ends the step started last; after the last step, the machine.
    void EndCurrentState();
    void End();

    std::string name;
    std::function<void()> OnEnd;

    std::int32_t NextIndex() const { return nextIndex_; }
    bool Started() const { return started_; }
    bool Ended() const { return ended_; }
    const std::vector<TutorialState>& States() const { return states_; }

private:
    std::int32_t nextIndex_ = 0;
    std::vector<TutorialState> states_;
    bool started_ = false;
    bool ended_ = false;
    bool waitingOverlay_ = false;
};

class TutorialManager {
public:
    static constexpr const char* UNLOCK_TANK = "unlock_tank";
    static constexpr const char* EVENT_NAME = "tutorial";

    static TutorialManager& GetInstance();
    ~TutorialManager();
    TutorialManager(const TutorialManager&) = delete;
    TutorialManager& operator=(const TutorialManager&) = delete;

    void Init();
    // Raises "tutorial" with the name on the manager's bus.
    void Emit(const std::string& eventName);

    void SetSceneObject(const std::string& id, eng::SceneObject* object);
    void SetGameObject(const std::string& id, eng::SceneObject* object) { SetSceneObject(id, object); }
    // Null for an unknown id or a destroyed object.
    eng::SceneObject* GetSceneObject(const std::string& id) const;
    void RemoveSceneObject(const std::string& id);

    // Null once "fte_unlock_tank" counts as finished (or without the tutorial model) or with no machine.
    TutorialStateMechine* GetActiveStateMechine() const;
    // Ends the active machine once it has started; one not started yet is left to its first event.
    void EndActiveStateMechine();

    TutorialStateMechine* GetStateMechine(const std::string& name) const;
    orn::EventMgr& EventMgr() { return *eventMgr_; }

private:
    TutorialManager();
    void OnTutorialEvent(const orn::Event& e);

    std::unique_ptr<orn::EventMgr> eventMgr_;
    std::map<std::string, eng::Weak<eng::SceneObject>> sceneObjectMap_;
    std::map<std::string, std::unique_ptr<TutorialStateMechine>> stateMechines_;
};

} // namespace skarn

#pragma once
// What the shared screens ask of features above them. Each seam is the first registered module of the
// game manager implementing it; its owner implements it later. Lookups give null when there is none (or
// no application). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/math/Vector.h"

namespace eng {
class SceneObject;
} // namespace eng
namespace orn {
class EventMgr;
class GUIFrameInfo;
class GUIFrameLogic;
class GUIFrameMgr;
class HttpRouter;
} // namespace orn

namespace skarn {

class RedeemerData;

// A controller: flies reward icons from a screen point to the top bar, then runs `done` (may be null).
class IRedeemerFlight {
public:
    virtual ~IRedeemerFlight() = default;
    virtual void PlayRedeemerSeqAnim(const RedeemerData& redeemer, eng::Vector3 screenPoint,
                                     std::function<void()> done) = 0;
};

// A service: frees unreferenced assets and collects memory.
class IGarbageCollector {
public:
    virtual ~IGarbageCollector() = default;
    virtual void GC() = 0;
};

struct MatchLoadingUser {
    std::string Nick;
    std::string Pic;
    std::string PicFrame;
    std::string Flag;
    std::string Paint;
};

// A model: the current match as the loading screen shows it.
class IMatchLoadingModel {
public:
    virtual ~IMatchLoadingModel() = default;
    virtual bool IsTutorialMap() const = 0;
    virtual std::int32_t GetCampIndexCount(std::int32_t camp) const = 0;
    virtual std::int32_t LocalPlayerCamp() const = 0;
    virtual std::optional<MatchLoadingUser> GetMatchAllianceByCampIndex(std::int32_t campIndex) const = 0;
    virtual std::optional<MatchLoadingUser> GetMatchEnemyByCampIndex(std::int32_t campIndex) const = 0;
    virtual std::int32_t GetActorIdByCampAndCampIndex(std::int32_t camp, std::int32_t campIndex) const = 0;
    // 0 for an unknown actor.
    virtual float LoadingPercentOf(std::int32_t actorId) const = 0;
    // The local player's loading percent (0 without one).
    virtual float LocalPlayerLoadingPercent() const = 0;
};

// The tutorial's match-loading screen logic.
class ITutorialMatchLoading {
public:
    virtual ~ITutorialMatchLoading() = default;
    virtual void StartLoading() = 0;
    virtual void EndLoading() = 0;
};

// A controller of the tutorial.
class ITutorialBridge {
public:
    virtual ~ITutorialBridge() = default;
    virtual bool IsTutorialFinished(const std::string& key) const = 0;
    virtual bool IsAllTutorialFinished() const = 0;
    // A logic that also implements ITutorialMatchLoading.
    virtual std::shared_ptr<orn::GUIFrameLogic> MakeTutorialMatchLoadingLogic() = 0;
    // Starts the avatar choice of a player with "fte_avatar" unfinished (the home state calls it).
    virtual void ChooseAvatarForNewUser() = 0;
};

// A controller of the tutorial: the objects its pointer can point at, and the events that move it on.
class ITutorialTargets {
public:
    virtual ~ITutorialTargets() = default;
    virtual void RegisterTarget(const std::string& id, eng::SceneObject* object) = 0;
    virtual void Emit(const std::string& name) = 0;
};

// A component on "player_portrait".
class IPlayerPortrait {
public:
    virtual ~IPlayerPortrait() = default;
    virtual void SetPortrait(const std::string& url, const std::string& frame) = 0;
};

namespace seams {
IRedeemerFlight* RedeemerFlight();
IGarbageCollector* GarbageCollector();
IMatchLoadingModel* MatchLoadingModel();
ITutorialBridge* TutorialBridge();
ITutorialTargets* TutorialTargets();
// The frame manager of the GUI root, or null before it exists.
orn::GUIFrameMgr* FrameMgr();
// The frame manager's bus, or null before it exists.
orn::EventMgr* FrameBus();
// The descriptor of a screen kept (deactivated) when it closes, not persistent, on the named layer of the
// frame manager (none before it exists).
std::shared_ptr<orn::GUIFrameInfo> DeactiveFrameInfo(std::string id, std::string_view layer,
                                                     std::shared_ptr<orn::GUIFrameLogic> logic);
// The HTTP manager's request router, or null without one.
orn::HttpRouter* HttpRouter();
// Texts of the current language.
std::string LocString(std::string_view id);
std::string LocFormatString(std::string_view id, std::int32_t arg);
} // namespace seams

} // namespace skarn

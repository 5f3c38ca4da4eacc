#pragma once
// What the rooms subsystem asks of features it does not own. Each seam is the first registered module of
// its registry implementing it; its owner implements it. Lookups give null when there is none (or no
// application). Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math/Vector.h"

namespace proto {
class MatchInfo;
} // namespace proto

namespace eng {
class SceneObject;
class Transform;
} // namespace eng

namespace orn {
class HttpRequest;
class HttpResponse;
} // namespace orn

namespace skarn {

// A model: the signed-in user. None: no local member, no leader.
class ILocalUser {
public:
    virtual ~ILocalUser() = default;
    // Named apart from the user model's own Uid and AvatarID, which the model implementing this keeps.
    virtual std::string LocalUid() const = 0;
    virtual std::string LocalAvatarID() const = 0;
};

// A model: the battle's match data. None: a warning; the event still follows.
class IMatchInfoSink {
public:
    virtual ~IMatchInfoSink() = default;
    virtual void UpdateMatchInfo(const proto::MatchInfo& info) = 0;
    virtual void ClearAllianceAndEnemy() = 0;
};

struct CarRef {
    std::string id;
    std::string paint;
    std::string skin;
};

// A model: the garage's cars. None or no car: car requests are skipped with "no current car".
class IGarageCars {
public:
    virtual ~IGarageCars() = default;
    virtual std::int32_t CarCount() const = 0;
    virtual std::int32_t CurCarIndex() const = 0;
    // Null when there is no current car.
    virtual const CarRef* CurCar() const = 0;
    virtual void SetCurCar(std::int32_t index) = 0;
    // The ids of every car the garage lists, in its order (owned or not); none by default.
    virtual std::vector<std::string> GarageListIds() const { return {}; }
};

// The scene's render manager, when it can leave a render stage.
class IRenderStageHost {
public:
    virtual ~IRenderStageHost() = default;
    virtual void ExitStage(const std::string& stage) = 0;
};

// A model: the economy's rank points. None: 0 points.
class IRankPointSource {
public:
    virtual ~IRankPointSource() = default;
    virtual std::int64_t RankBattlePoint() const = 0;
};

// A model: the chest slots' settings. None: skipped.
class IChestConfigSink {
public:
    virtual ~IChestConfigSink() = default;
    virtual void SetChestConfig(std::int32_t freeLimit, std::int32_t secPerHC) = 0;
};

// A controller: the garage screen. None: a warning.
class IGarageOpener {
public:
    virtual ~IGarageOpener() = default;
    virtual void OpenGarageFrame(bool toBattle) = 0;
};

// The car model the showroom shows in the middle.
struct CarModelData {
    std::string Paint;
    std::string Skin;
};

// The home map's showroom: the scene manager's current map. None: the home room goes on at once.
// Operations the base leaves empty do nothing; an avatar callback of the base is never called.
class IShowroom {
public:
    enum class CamFocusPos : std::int32_t { Avatar = 0, CarMiddle = 1, CarRight = 2, AvatarLeft = 3 };
    enum class AvatarAnim : std::int32_t {
        Fail = 0,
        Victory = 1,
        Idle = 2,
        Idle_01 = 3,
        Idle_02 = 4,
        Level_Up = 5,
        Select_Roles = 6,
        Rank_Up = 7,
        Rank_Down = 8
    };
    enum class ChestState : std::int32_t { DropDown = 0, Press = 1, Open = 2 };
    enum class EffectPos : std::int32_t { Avatar = 0, Tank = 1 };
    virtual ~IShowroom() = default;
    virtual void EnableCarModel(bool show, bool birthAnim, bool forceAnim) = 0;
    virtual void ChangeCameraFocusPos(CamFocusPos pos, bool instant, std::function<void()> cb) = 0;
    // Shows the standing model of avatar `avatarId`; `cb` (may be null) hears whether it is shown.
    virtual void UpdateAvatarModel(const std::string& avatarId, std::function<void(bool)> cb) {
        (void)avatarId;
        (void)cb;
    }
    virtual void EnableAvatarModel(bool enable) { (void)enable; }
    // The standing model's asset name, "" without one.
    virtual std::string GetCurrentAvatarModel() const { return {}; }
    // Fires the standing avatar's trigger of `anim`.
    virtual void PlayAvatarAnim(AvatarAnim anim) { (void)anim; }
    // Fires the seated avatar's trigger of `anim`.
    virtual void PlayAvatarInCarAnim(AvatarAnim anim) { (void)anim; }
    // A press on the avatar's area starts turning it by drags; the release stops.
    virtual void OnAvatarAreaPressDown() {}
    virtual void OnAvatarAreaPressUp() {}
    // Fades `obj` to `alpha` through its alpha control (added when missing), on `field`, at once.
    virtual void AddAlphaControlEffect(eng::SceneObject* obj, float alpha, const std::string& field,
                                       std::int32_t alphaOffset) {
        (void)obj;
        (void)alpha;
        (void)field;
        (void)alphaOffset;
    }
    // Puts `obj` back to opaque and removes its alpha control.
    virtual void RemoveAlphaControlEffect(eng::SceneObject* obj) { (void)obj; }
    // Loads a car hidden; `cb` (may be null) runs once, also after a failure.
    virtual void PreloadCar(const CarModelData& data, const std::string& avatarId, std::function<void()> cb) {
        (void)data;
        (void)avatarId;
        (void)cb;
    }
    virtual void UpdateChestModel(const std::string& name) { (void)name; }
    virtual void EnableChestModel(bool enable) { (void)enable; }
    virtual void ChangeChestState(ChestState state) { (void)state; }
    // Plays the effect `name` at the car or the avatar.
    virtual void PlayEffect(const std::string& name, EffectPos pos) {
        (void)name;
        (void)pos;
    }
    // The garage's upgrade feedback: an effect on the car platform and the car's glow.
    virtual void PlayEffectOnCarPlatform(const std::string& name) { (void)name; }
    virtual void PlayCarUpgradeMat() {}
    // The car turntable the garage turns by drags; null without one.
    virtual eng::Transform* CarRotateTransform() const { return nullptr; }
};

// The home map's car model, beside IShowroom on the same map. None: the car is not redrawn.
class IShowroomCar {
public:
    virtual ~IShowroomCar() = default;
    virtual void UpdateCarModel(const CarModelData& data, const std::string& avatarId,
                                const std::string& birthEffect, bool forceAnim) = 0;
};

// A view: the top bar. None: skipped.
class ITopBar {
public:
    enum class TopBarStyle : std::int32_t {
        HideTopBar = 0,
        BackButtonOnly = 1,
        PortraitResourceButtons = 2,
        ResourceOnly = 3,
        ResourceWithBackButton = 4,
        ResourceBackButtonOffer = 5,
        PanelTitle = 6
    };
    virtual ~ITopBar() = default;
    // `title` is a display text ("" for none).
    virtual void RegisterTopBarStyle(const std::string& frameId, TopBarStyle style, const std::string& title) = 0;
    virtual void OpenFrame() = 0;
    // The screen point of the counter "resource_gold" or "resource_diamond"; (0, 0) unless the bar is Ready.
    virtual eng::Vector2 GetResourceScreenPoint(const std::string& resourceId) = 0;
    // The counter's glow and sound; nothing unless the bar is Ready.
    virtual void PlayResourceGlowAnim(const std::string& resourceId) = 0;
    virtual void UpdateOfferBtn() = 0;
};

// A controller: the friends. None: the lobby asks GET "/friend/list" itself and stores nothing.
class IFriendListSource {
public:
    using Handler = std::function<void(orn::HttpRequest& req, orn::HttpResponse& rsp)>;
    virtual ~IFriendListSource() = default;
    virtual void GetFriendList(Handler handler) = 0;
};

namespace seams {
IFriendListSource* FriendListSource();
IShowroom* Showroom();
IShowroomCar* ShowroomCar();
ITopBar* TopBar();
IRankPointSource* RankPointSource();
IChestConfigSink* ChestConfigSink();
IGarageOpener* GarageOpener();
ILocalUser* LocalUser();
IMatchInfoSink* MatchInfoSink();
IGarageCars* GarageCars();
IRenderStageHost* RenderStageHost();
// The signed-in user's id, "" without one.
std::string LocalUid();
} // namespace seams

} // namespace skarn

#pragma once
// One seat of the home room screen: a copy of a seat template drawing the table member at its location, or
// an empty seat, with the seat buttons the flags the screen hands it allow. Plain object, owned by the
// screen; main thread only.
// - The template copy is held weakly: after it is gone the seat draws nothing and image answers are dropped.
// - An image answer is applied only while the seat still shows the image it asked for (a seat redrawn for
//   another member drops the earlier member's answers).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/rooms/CounterpartTableInfo.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
class Texture2D;
} // namespace eng
namespace orn {
class OrnImage;
} // namespace orn

namespace skarn {

class HomeRoomItem {
public:
    using InviteButtonClickDelegate = std::function<void()>;
    using MemberPtr = CounterpartTableInfo::MemberPtr;

    explicit HomeRoomItem(eng::SceneObject* root);
    ~HomeRoomItem();
    HomeRoomItem(const HomeRoomItem&) = delete;
    HomeRoomItem& operator=(const HomeRoomItem&) = delete;

    void SetActive(bool active);
    void Destroy();
    void HideButtons(bool flag);
    void UpdateDisplay(MemberPtr member, bool localUserReady, bool localUserLeader, bool memberLeader);

    bool IsMatchMemberLoc() const { return isMatchMemberLoc; }
    void SetIsMatchMemberLoc(bool v) { isMatchMemberLoc = v; }
    bool Hidden() const { return hideButtons; }
    eng::SceneObject* Root() const { return root.Get(); }
    const MemberPtr& Member() const { return memberData; }

    std::int32_t Location = 0;
    InviteButtonClickDelegate OnInviteButtonClicked;

    void OnClickBtnSelectPos();
    void OnClickBtnRemovePlayer();
    void OnClickBtnInvite();
    void OnAddAIClicked();
    void OnPrevCarClicked();
    void OnNextCarClicked();

private:
    // The names last asked of the image pool, per image; an answer for another name is stale.
    struct Pending {
        std::string car;
        std::string country;
        std::string frame;
    };
    enum class Slot { Car, Country, Frame };

    bool IsMe() const;
    void Redraw();
    void UpdateCarDisplay(const std::string& paintId);
    void UpdateCarSelectButtons();
    void ChangeCar(bool next);
    void Request(Slot slot, eng::Image* img, const std::string& name);
    static void OnLoaded(const std::weak_ptr<Pending>& pending, Slot slot, const eng::Weak<eng::Image>& img,
                         const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code);

    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::Text> txtPlayerName;
    eng::Weak<eng::Image> playerCountryImg;
    eng::Weak<orn::OrnImage> portraitImg;
    eng::Weak<eng::Image> portraitFrameImg;
    eng::Weak<eng::SceneObject> unknownPortraitContainer;
    eng::Weak<eng::Button> btnInvite;
    eng::Weak<eng::Button> btnSelectPos;
    eng::Weak<eng::Button> btnRemove;
    eng::Weak<eng::Button> btnAddAI;
    eng::Weak<eng::Button> btnPrevCar;
    eng::Weak<eng::Button> btnNextCar;
    eng::Weak<eng::Image> imgCar;
    eng::Weak<eng::Text> roomOwnerTxt;
    eng::Weak<eng::SceneObject> readyContainer;

    bool hideButtons = false;
    bool isLocalUserReady = false;
    bool isLocalUserLeader = false;
    bool isMemberLeader = false;
    bool isMatchMemberLoc = false;
    MemberPtr memberData;
    std::shared_ptr<Pending> pending = std::make_shared<Pending>();
    // Tells the buttons' listeners whether this seat still exists.
    std::shared_ptr<HomeRoomItem*> self = std::make_shared<HomeRoomItem*>(this);
};

} // namespace skarn

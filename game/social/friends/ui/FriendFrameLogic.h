#pragma once
// The friends screen "ui_friends" on "ui_panel": a tab panel of the friend list, the requests, the add-friend
// tab and the black list. Each showing of a list tab asks its list again (the loading indicator is up until
// the answer) once: the panel's own re-selects of the tab already shown during an opening ask nothing; the
// requests tab's corner shows the model's new-request count.
// - Built and loaded with the home screens, before it is first shown; the list views follow the model from
//   then on, also while the frame is hidden. Closed by deactivation.
// - Request answers and tab callbacks reach the logic weakly. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/events/HandlerSet.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Object.h"

namespace orn {
class Event;
class OrnTabPanel;
} // namespace orn

namespace skarn {

class AddFriendView;
class FriendController;
class FriendListView;
class FriendModel;

class FriendFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_friends";
    static constexpr const char* LAYER = "ui_panel";
    enum Tab : int { TAB_FRIENDS = 0, TAB_REQUESTS = 1, TAB_ADD = 2, TAB_BLACK_LIST = 3 };

    static orn::GUIFrameInfoPtr MakeFrameInfo(std::shared_ptr<FriendFrameLogic> logic);

    FriendFrameLogic();
    ~FriendFrameLogic() override;

    void OnInitialize() override;
    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnTransitionOutBegin() override { _shownTab = -1; }
    void OnTransitionOutEnd() override {}
    void OnDestroy() override;
    void Update() override {}
    void OnGUI() override {}

    void OnFriendListViewShow();
    void OnFriendReqViewShow();
    void OnAddFriendViewShow();
    void OnBlockViewShow();
    void OnNearbyViewShow() {}

    orn::OrnTabPanel* TabPanel() const { return _tabPanel.Get(); }
    FriendListView* FriendList() const { return _friendListView.get(); }
    FriendListView* RequestList() const { return _friendReqView.get(); }
    FriendListView* BlackList() const { return _blockView.get(); }
    AddFriendView* AddFriend() const { return _addFriendView.get(); }

private:
    void OnReqCountChanged(const orn::Event& e);
    void SetRequestCorner(std::int32_t n);
    void Unregister();
    // False when `tab` is the one already shown in this opening.
    bool TakeShow(int tab);

    eng::Weak<orn::OrnTabPanel> _tabPanel;
    FriendController* _controller = nullptr;
    FriendModel* _model = nullptr;
    std::unique_ptr<FriendListView> _friendListView;
    std::unique_ptr<FriendListView> _friendReqView;
    std::unique_ptr<AddFriendView> _addFriendView;
    std::unique_ptr<FriendListView> _blockView;
    orn::HandlerSet _listening{&seams::GameBus};
    int _shownTab = -1;
};

} // namespace skarn

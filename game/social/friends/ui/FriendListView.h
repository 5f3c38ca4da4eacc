#pragma once
// One friend list tab: the model list of its type in a recycling scroll list, with a header line (shown
// only while the list has entries), an empty-list text and a loading indicator. Rebuilds on its list's
// change event from construction to UnregisterHandlers, also while its frame is hidden.
// - The friend list's every rebuild posts "/friend/list/update"; a failure is only logged.
// - Main thread only.
#include <cstdint>
#include <memory>

#include "framework/core/events/HandlerSet.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class Event;
class OrnDynamicScrollView;
class ScrollElement;
} // namespace orn

namespace skarn {

class FriendListView {
public:
    enum class ViewType : std::int32_t { eFriendList = 0, eFriendReqList = 1, eNearbyList = 2, eBlackList = 3 };

    FriendListView(eng::SceneObject* root, ViewType type);
    ~FriendListView();
    FriendListView(const FriendListView&) = delete;
    FriendListView& operator=(const FriendListView&) = delete;

    void UpdateView();
    void ShowLoading();
    void HideLoading();
    void UnregisterHandlers();
    void Destroy() { UnregisterHandlers(); }

    ViewType Type() const { return _viewType; }
    orn::OrnDynamicScrollView* ScrollView() const { return _scrollView.Get(); }

private:
    void OnDataChanged(const orn::Event& e);

    eng::Weak<eng::SceneObject> _root;
    eng::Weak<eng::SceneObject> _topContainer;
    eng::Weak<eng::Text> _topRightText;
    eng::Weak<orn::OrnDynamicScrollView> _scrollView;
    eng::Weak<eng::SceneObject> _loading;
    ViewType _viewType;
    orn::HandlerSet _handlers{&seams::GameBus};
};

} // namespace skarn

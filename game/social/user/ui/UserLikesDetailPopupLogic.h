#pragma once
// The likes popup "ui_user_likes_detail_popup" on "ui_popup" (closed type Destroy): one row per liker, most
// likes first, equal counts by nickname (ties keep the list's order); an empty list shows
// "ID_USER_PROFILE_LIKES_DIALOG_EMPTY_CONTENT". It sends nothing: the rows are the list it is given.
// - Open while the popup exists replaces its rows; rows given before its root loaded show at the
//   transition-in. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"
#include "protocol/user.pb.h"

namespace eng {
class Button;
}

namespace skarn {

class UserLikesDetailPopupLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_user_likes_detail_popup";
    using LikeList = google::protobuf::RepeatedPtrField<proto::LikeInfo>;

    static void Open(const LikeList& likes);
    void SetData(const LikeList& likes);
    void UpdateView();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnDestroy() override;
    void OnCloseClicked();

    const orn::ScrollElementList& Rows() const { return *likeInfoList; }

private:
    eng::Weak<orn::OrnDynamicScrollView> scrollView;
    eng::Weak<eng::Button> closeBtn;
    std::shared_ptr<orn::ScrollElementList> likeInfoList = std::make_shared<orn::ScrollElementList>();
    bool cached = false;
};

} // namespace skarn

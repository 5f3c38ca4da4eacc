#pragma once
// The statistics tab of the player detail frame: per badge slot the best badge the shown player owns (or the
// slot's lowest badge, locked), and which cars of the signed-in player's garage list the shown player has.
// - Sends nothing: everything comes from the profile the frame fetched and the own garage list.
// - An id the badge table does not know is skipped with a warning.
// - Widgets are held weakly. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/social/achievements/ui/AchievementBadgeItem.h"
#include "game/social/user/ui/CarCollectionItem.h"
#include "platform/engine/scene/Object.h"
#include "protocol/user.pb.h"

namespace eng {
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnDynamicScrollView;
class OrnPressButton;
} // namespace orn

namespace skarn {

class PlayerStatisticsView : public eng::Tracked {
public:
    using BadgeList = std::vector<AchievementBadgeItem::BadgeData>;
    using CarList = std::vector<CarCollectionItem::CarData>;

    PlayerStatisticsView();
    ~PlayerStatisticsView() override;
    PlayerStatisticsView(const PlayerStatisticsView&) = delete;
    PlayerStatisticsView& operator=(const PlayerStatisticsView&) = delete;

    void InitView(eng::SceneObject& root);
    void SetUserProfile(const proto::UserProfile& profile);
    void PrepareBadgeDataList();
    void UpdateView(bool updateAvatar);
    void ShowView() { UpdateView(true); }
    void Destroy();

    // The badge cells of `unlocked` over the badge table, by display order.
    static BadgeList BadgeCells(const google::protobuf::RepeatedPtrField<std::string>& unlocked);
    // The car cells of `garage` (ids in order) for `profile`: unlocked first, then by display order.
    static CarList CarCells(const std::vector<std::string>& garage, const proto::UserProfile& profile);

    const BadgeList& BadgeDataList() const { return badgeDataList; }
    const CarList& CarDataList() const { return carDataList; }

private:
    void UpdateCarCollectionView();

    eng::Weak<eng::SceneObject> root;
    proto::UserProfile curProfile;
    eng::Weak<orn::OrnPressButton> avatarAreaBtn;
    BadgeList badgeDataList;
    eng::Weak<orn::OrnDynamicScrollView> badgeScrollView;
    eng::Weak<eng::Text> unlockValueTxt;
    eng::Weak<orn::OrnDynamicScrollView> carScrollView;
    CarList carDataList;
    eng::ListenerId downId = 0, upId = 0;
};

} // namespace skarn

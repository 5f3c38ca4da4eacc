#pragma once
// The info tab of the player detail frame: the name card (portrait, level, flag, name, ids, alliance,
// self-description, buttons), the ranked tier with its progress, six match statistics and the likes.
// - Two styles, the own profile and another player's; each sets the visibility of every widget it uses,
//   since the view survives between openings.
// - Numbers from the profile are hostile: ratios never divide by zero, points saturate to 32 bits.
// - Widgets are held weakly; answers reach the view only while it is alive. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/events/HandlerSet.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/scene/Object.h"
#include "protocol/user.pb.h"

namespace eng {
class Button;
class Image;
class InputField;
class SceneObject;
class Text;
class Transform;
} // namespace eng
namespace orn {
class Event;
class OrnImage;
class OrnPoolImage;
class OrnPressButton;
class OrnProgressBar;
} // namespace orn

namespace skarn {

class PlayerPortrait;

// One statistics row: a title and a value, both set in the row's template.
class PlayerStatisticsItem : public eng::Behaviour {
public:
    eng::Ref<eng::Text> titleTxt;
    eng::Ref<eng::Text> valueTxt;

    void SetData(const std::string& title, const std::string& value);
    void VisitRefs(eng::RefVisitor& v) override { v(titleTxt, valueTxt); }
};

// The six statistics values of one "rank" entry, as shown.
struct PlayerStatisticsTexts {
    std::string matches;
    std::string winRate;
    std::string mvp;
    std::string kills;
    std::string deaths;
    std::string killRatio;
};

class PlayerInfoView : public eng::Tracked {
public:
    enum class DetailStyle : std::int32_t { eMyself = 0, eOtherPlayer = 1 };
    static constexpr int STATISTICS_ITEM_NUM = 6;
    static constexpr const char* RANK_STATS_TYPE = "rank";

    PlayerInfoView();
    ~PlayerInfoView() override;
    PlayerInfoView(const PlayerInfoView&) = delete;
    PlayerInfoView& operator=(const PlayerInfoView&) = delete;

    void InitView(eng::SceneObject& root);
    void SetUserProfile(const proto::UserProfile& profile);
    void UpdateView(bool updateAvatar);
    void ShowView() { UpdateView(true); }
    void Destroy();

    // The values of the first "rank" entry of `profile` (zeros without one).
    static PlayerStatisticsTexts StatisticsTexts(const proto::UserProfile& profile);
    // The ranked points of `profile` as 32 bits, saturated; 0 without a rank.
    static std::int32_t RankPoints(const proto::UserProfile& profile);
    // The tier progress text and fill for `points`.
    static void TierProgress(std::int32_t points, std::string& text, float& fill);

    DetailStyle CurStyle() const { return curStyle; }
    const proto::UserProfile& CurProfile() const { return curProfile; }
    const std::vector<eng::Weak<PlayerStatisticsItem>>& StatisticsItems() const { return statisticsItemList; }

    void OnSelfDescEditEnded(const std::string& text);
    void OnFriendClicked();
    void OnChatClicked();
    void OnEditNameClicked();
    void OnCountryClicked();
    void OnMyPopularityClicked();
    void OnLikeClicked();

private:
    void UpdateNameCard();
    void UpdateRankBattleInfo();
    void UpdateStatistics();
    void UpdatePopularityInfo();
    void SetFlag(const std::string& code);
    void OnCountryChanged(const orn::Event& e);
    void OnNickNameChanged(const orn::Event& e);
    void RegisterHandlers();

    eng::Weak<eng::SceneObject> root;
    eng::Weak<PlayerPortrait> portrait;
    eng::Weak<eng::Text> portraitStatusTxt;
    eng::Weak<eng::Text> levelTxt;
    eng::Weak<orn::OrnImage> flagImg;
    eng::Weak<eng::Text> playerNameTxt;
    eng::Weak<eng::Text> playerIdTxt;
    eng::Weak<eng::Text> allianceNameTxt;
    eng::Weak<eng::SceneObject> expContainerObj;
    eng::Weak<orn::OrnProgressBar> expProgressBar;
    eng::Weak<eng::InputField> selfDescInputField;
    eng::Weak<eng::Button> friendBtn;
    eng::Weak<eng::Text> friendBtnTxt;
    eng::Weak<eng::Button> chatBtn;
    eng::Weak<eng::Button> changeNameBtn;
    eng::Weak<eng::Button> changeCountryBtn;
    eng::Weak<orn::OrnPoolImage> tierBadgeImg;
    eng::Weak<eng::Image> tierProgressMask;
    eng::Weak<eng::Text> tierProgressTxt;
    std::vector<eng::Weak<PlayerStatisticsItem>> statisticsItemList;
    eng::Weak<eng::SceneObject> statisticsItemTemplate;
    eng::Weak<eng::Transform> statisticsItemContainer;
    eng::Weak<eng::SceneObject> myPopularityBottomContainer;
    eng::Weak<eng::Button> myPopularityButton;
    eng::Weak<eng::Text> myPopularityTxt;
    eng::Weak<eng::SceneObject> otherPopularityBottomContainer;
    eng::Weak<eng::Text> otherPopularityTxt;
    eng::Weak<eng::Button> otherLikeBtn;
    eng::Weak<eng::Button> otherPayLikeBtn;
    eng::Weak<orn::OrnPressButton> avatarAreaBtn;
    DetailStyle curStyle = DetailStyle::eOtherPlayer;
    proto::UserProfile curProfile;
    bool hasProfile = false;
    bool isInited = false;
    bool handlersOn = false;
    orn::HandlerSet gameHandlers{&seams::GameBus};
};

} // namespace skarn

#pragma once
// One player's row in a result team panel: name, portrait, flag, kills, deaths, the game mode's score, the
// MVP crown, the local player's highlight and the add-friend button.
// - Main thread only. Profile, flag and friend answers reach the row weakly: once it is destroyed they do
//   nothing. Peer names enter their texts with rich text off; asset names from peers must be safe resource
//   names or are not loaded.
#include <cstdint>
#include <memory>
#include <string>

#include "game/battle/flow/BattleModel.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Image;
class SceneObject;
class Text;
class Texture2D;
} // namespace eng
namespace orn {
class HttpRequest;
class HttpResponse;
} // namespace orn
namespace proto {
class BattleStatis;
class UserProfile;
} // namespace proto

namespace skarn {

class IPlayerPortrait;

class MatchResultPlayerResultItem : public eng::Tracked {
public:
    static constexpr const char* SCORE_ICONS[] = {"score_ball", "score_gem", "score_base", "score_turf"};
    static constexpr std::int32_t ERR_FRIEND_1302 = 1302;
    static constexpr std::int32_t ERR_FRIEND_1303 = 1303;

    MatchResultPlayerResultItem();
    ~MatchResultPlayerResultItem() override;

    eng::SceneObject* Root() const { return root.Get(); }
    void SetRoot(eng::SceneObject* r) { root = r; }

    void SetData(const proto::BattleStatis& stat, const BattleModel::MatchUserInfo& user);
    void InitItem();
    void UnregisterHandlers();
    void Destroy() { UnregisterHandlers(); }
    bool IsMVP() const;
    void EnableMvp();

    void HandleUserProfile(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void OnFlagLoaded(const std::string& name, const std::shared_ptr<eng::Texture2D>& tex, int code);
    void OnAddFriendClicked();

    // The score text for a game mode ("" for any other mode) and the mode's icon (null for none).
    static std::string ScoreText(const std::string& gameMode, const proto::BattleStatis& stat);
    static const char* ScoreIcon(const std::string& gameMode);

private:
    void UpdateView();
    void FillIdentity();
    void ApplyProfile(const proto::UserProfile& profile);
    void LoadFlag(const std::string& flag, bool logMissing);
    void SetName(const std::string& name);
    void SetPortrait(const std::string& pic, const std::string& frame);

    eng::Weak<eng::SceneObject> root;
    eng::Weak<eng::SceneObject> portraitGo;
    eng::Weak<eng::SceneObject> crownImg;
    eng::Weak<eng::Button> addFriendBtn;
    eng::Weak<eng::SceneObject> white_bg;
    eng::Weak<eng::Image> flag;
    eng::Weak<eng::Text> userName;
    eng::Weak<eng::Text> point;
    eng::Weak<eng::Text> killText;
    eng::Weak<eng::Text> deadText;
    eng::Weak<eng::SceneObject> pointGo;
    std::unique_ptr<proto::BattleStatis> curData;
    std::unique_ptr<BattleModel::MatchUserInfo> curPlayer;
    std::uint64_t clickId = 0;
    bool cached = false;
};

} // namespace skarn

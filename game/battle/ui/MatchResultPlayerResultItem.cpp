/*
 * Fills one player's row from copies of a statistics record and a match user. SetData stores both
 * copies, binds the widgets on first use, paints the battle figures, then fills in the identity:
 * from a profile request when the user has a Mid, otherwise from the match data itself. Name,
 * portrait, flag and friend button can therefore change after SetData has returned. Callbacks that
 * touch the row are wrapped in SafeAction around this object, while the friend request keeps only
 * a weak handle to the button.
 */
#include "game/battle/ui/MatchResultPlayerResultItem.h"

#include <cmath>
#include <limits>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/images/OrnImage.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/UserProfileController.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/match_room.pb.h"
#include "protocol/user.pb.h"

namespace skarn {
namespace {

orn::GameMgr* Gm() {
    orn::App* app = orn::App::Instance();
    return app ? app->GetGameMgr() : nullptr;
}

BattleModel* Battle() {
    orn::GameMgr* gm = Gm();
    return gm ? gm->GetModel<BattleModel>() : nullptr;
}

// Gives an empty string when the model, its map data or the config is missing; ScoreIcon then
// finds no icon and UpdateView hides the score container.
std::string GameMode() {
    BattleModel* b = Battle();
    return b && b->MapData && b->MapData->config ? b->MapData->config->game_mode : std::string();
}

bool OnTutorialMap() {
    BattleModel* b = Battle();
    return b != nullptr && b->IsTutorialMap();
}

// Truncated toward zero and saturated to int32; NaN gives 0.
std::int32_t TruncToInt32(double v) {
    return orn::SaturateCast<std::int32_t>(v);
}

void Toast(const char* id) {
    orn::NetHooks::Toast().ShowToast(seams::LocString(id));
}

// The one handler of friend requests; it refers to no row.
const orn::HttpHandler& FriendHandler() {
    // Captures nothing, so one shared instance can serve requests whose row has already been
    // destroyed.
    static const orn::HttpHandler handler = [](orn::HttpRequest& req, orn::HttpResponse& rsp) {
        if (rsp.OK()) {
            orn::Logger::LogMsg("add friend ok:{0}", req.Uri);
            Toast("ID_RESULT_ADD_FRIEND");
            return;
        }
        orn::Logger::LogMsg("add friend err:{0}", rsp.ErrorCode);
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
    };
    return handler;
}

// An expired handle is skipped. A scene object is switched directly, a component through the scene
// object it sits on.
template <class T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* o = w.Get()) {
        if constexpr (std::is_same_v<T, eng::SceneObject>) {
            o->SetActive(on);
        } else {
            o->sceneObject()->SetActive(on);
        }
    }
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares
// proto::BattleStatis, and unique_ptr needs the complete type to delete it.
MatchResultPlayerResultItem::MatchResultPlayerResultItem() = default;

MatchResultPlayerResultItem::~MatchResultPlayerResultItem() {
    UnregisterHandlers();
}

std::string MatchResultPlayerResultItem::ScoreText(const std::string& mode, const proto::BattleStatis& s) {
    if (mode == "game_mode_football") return orn::ToText(s.goals());
    if (mode == "game_mode_gem") return orn::ToText(s.gems());
    // The field is a fraction and the percentage is cut, not rounded: 0.756 shows 75%, and 0.999
    // still shows 99%.
    if (mode == "game_mode_base")
        return orn::ToText(TruncToInt32(double(s.basedamagepercent()) * 100.0)) + "%";
    if (mode == "game_mode_turf") return orn::ToText(s.paintamount());
    return std::string();
}

// The names returned here must also stand in SCORE_ICONS, because UpdateView switches on the child
// whose name equals this result.
const char* MatchResultPlayerResultItem::ScoreIcon(const std::string& mode) {
    if (mode == "game_mode_football") return "score_ball";
    if (mode == "game_mode_gem") return "score_gem";
    if (mode == "game_mode_base") return "score_base";
    if (mode == "game_mode_turf") return "score_turf";
    return nullptr;
}

// With no root it returns before setting cached, so the next SetData tries the lookup again.
void MatchResultPlayerResultItem::InitItem() {
    eng::SceneObject* r = root.Get();
    if (r == nullptr) return;
    portraitGo = ui::FindObj(r, "player_portrait");
    crownImg = ui::FindObj(r, "player_portrait/crown_img");
    addFriendBtn = ui::FindComp<eng::Button>(r, "add_friend_button");
    white_bg = ui::FindObj(r, "white_frame");
    flag = ui::FindComp<eng::Image>(r, "info_container/country");
    userName = ui::FindComp<eng::Text>(r, "info_container/name");
    point = ui::FindComp<eng::Text>(r, "data_container/score_container/score");
    killText = ui::FindComp<eng::Text>(r, "data_container/kill_container/kill");
    deadText = ui::FindComp<eng::Text>(r, "data_container/dead_container/dead");
    pointGo = ui::FindObj(r, "data_container/score_container");
    if (eng::Text* t = userName.Get()) t->supportRichText = false;
    // Running InitItem again on the same root replaces the click listener instead of adding a
    // second one, which would handle one press twice.
    UnregisterHandlers();
    if (eng::Button* b = addFriendBtn.Get())
        clickId = b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnAddFriendClicked(); }));
    cached = true;
}

// Runs from Destroy and again from the destructor; zeroing the id keeps a removed listener's id
// from being used a second time.
void MatchResultPlayerResultItem::UnregisterHandlers() {
    if (eng::Button* b = addFriendBtn.Get()) b->onClick.RemoveListener(clickId);
    clickId = 0;
}

// False before SetData, when there are no titles to search.
bool MatchResultPlayerResultItem::IsMVP() const {
    if (!curData) return false;
    for (const std::string& t : curData->titles())
        if (t == "mvp") return true;
    return false;
}

// Call it after SetData, because UpdateView hides the crown again.
void MatchResultPlayerResultItem::EnableMvp() {
    Show(crownImg, true);
}

// The order matters: InitItem must bind the widgets before they are written, and UpdateView must
// run before FillIdentity because it blanks the name and hides the friend button that FillIdentity
// may set.
void MatchResultPlayerResultItem::SetData(const proto::BattleStatis& stat,
                                          const BattleModel::MatchUserInfo& user) {
    curData = std::make_unique<proto::BattleStatis>(stat);
    curPlayer = std::make_unique<BattleModel::MatchUserInfo>(user);
    if (!cached) InitItem();
    UpdateView();
    FillIdentity();
}

void MatchResultPlayerResultItem::UpdateView() {
    if (!curData || !curPlayer) return;
    // Keeps a previous or template name from showing while the profile request is pending, or
    // after it has failed.
    SetName("");
    const std::string mode = GameMode();
    const char* icon = ScoreIcon(mode);
    if (eng::SceneObject* go = pointGo.Get()) {
        go->SetActive(icon != nullptr);
        // Sets all four icons, so one left on by an earlier mode goes off; in football mode
        // score_ball is on and the other three are off.
        for (const char* name : SCORE_ICONS)
            ui::SetActive(ui::FindObj(go, name), icon != nullptr && std::string_view(name) == icon);
    }
    if (eng::Text* t = point.Get()) t->SetText(ScoreText(mode, *curData));
    if (eng::Text* t = killText.Get()) t->SetText(orn::ToText(curData->kills()));
    if (eng::Text* t = deadText.Get()) t->SetText(orn::ToText(curData->deads()));
    // Stays hidden until FillIdentity or the profile answer knows whether this player can be
    // added.
    Show(addFriendBtn, false);
    Show(crownImg, false);
    Show(white_bg, seams::LocalUid() == curPlayer->Mid);
}

void MatchResultPlayerResultItem::FillIdentity() {
    if (!curData || !curPlayer) return;
    // A Mid means an account whose current profile is requested; the nick, picture and flag in the
    // match data are not used for it, even if the request fails.
    if (!curPlayer->Mid.empty()) {
        orn::GameMgr* gm = Gm();
        auto* profiles = gm ? gm->GetController<UserProfileController>() : nullptr;
        if (profiles == nullptr) {
            orn::Logger::LogError("no user profile controller");
            return;
        }
        profiles->GetUserProfileByUid(
            curPlayer->Mid,
            orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                this, [this](orn::HttpRequest& q, orn::HttpResponse& r) { HandleUserProfile(q, r); }));
        return;
    }
    // Without a Mid there is no profile to ask for, so the match data is shown directly.
    Show(addFriendBtn, !OnTutorialMap());
    SetPortrait(curPlayer->Pic, curPlayer->PicFrame);
    SetName(curPlayer->Nick);
    LoadFlag(curPlayer->Flag, true);
}

void MatchResultPlayerResultItem::HandleUserProfile(orn::HttpRequest&, orn::HttpResponse& rsp) {
    if (!rsp.OK()) {
        orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
        return;
    }
    auto profile = rsp.PbMsg<proto::UserProfile>();
    // A successful answer that yields no message is handled as a default profile, which gives an
    // empty name and no flag.
    if (!profile) profile.emplace();
    ApplyProfile(*profile);
}

void MatchResultPlayerResultItem::ApplyProfile(const proto::UserProfile& p) {
    // No button for the local player or for someone who is already a friend.
    Show(addFriendBtn, p.uid() != seams::LocalUid() && !p.isfriend());
    SetName(p.name());
    SetPortrait(p.pic(), p.picframe());
    LoadFlag(p.flag(), false);
}

// Goes from country code to table row to icon name to pooled texture, and any step that fails
// leaves the flag image as it was. logMissing decides only whether an unknown code is logged: yes
// for match data, no for a profile.
void MatchResultPlayerResultItem::LoadFlag(const std::string& code, bool logMissing) {
    // No code is a player without a country (a new account, a profile that names none): no flag to show.
    if (code.empty()) return;
    country_code::Ptr row = country_code::GetById(code);
    if (!row) {
        if (logMissing) orn::Logger::LogError("no country_code conf:{0}", code);
        return;
    }
    if (row->icon.empty()) return;
    if (!orn::IsSafeResName(row->icon)) {
        orn::Logger::LogError("bad flag icon:{0}", row->icon);
        return;
    }
    orn::ImgPool* pool = orn::ImgPool::Find();
    if (pool == nullptr) return;
    pool->GetImg(row->icon,
                 orn::SafeAction::Wrap<const std::string&, const std::shared_ptr<eng::Texture2D>&, int>(
                     this, [this](const std::string& n, const std::shared_ptr<eng::Texture2D>& t, int c) {
                         OnFlagLoaded(n, t, c);
                     }));
}

void MatchResultPlayerResultItem::OnFlagLoaded(const std::string&, const std::shared_ptr<eng::Texture2D>& tex,
                                               int code) {
    if (code != 0) {
        orn::Logger::LogError("load flag err:{0}", code);
        return;
    }
    eng::Image* img = flag.Get();
    if (img == nullptr || !tex) return;
    // The sprite covers the whole texture with its pivot in the centre; a 64 by 48 texture gives
    // the rectangle 0, 0, 64, 48.
    img->SetSprite(eng::Sprite::Create(
        tex, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        eng::Vector2(0.5f, 0.5f)));
}

void MatchResultPlayerResultItem::OnAddFriendClicked() {
    // Hidden before anything is sent, so a second press cannot start another request while the
    // first is pending.
    Show(addFriendBtn, false);
    if (OnTutorialMap() || !curData) return;
    // A player without a uid gets the same toast as a successful request, but nothing is sent and
    // the button stays hidden.
    if (curData->uid().empty()) {
        orn::Logger::LogMsg("skip ai friend:{0}", curPlayer ? curPlayer->Nick : std::string());
        Toast("ID_RESULT_ADD_FRIEND");
        return;
    }
    orn::GameMgr* gm = Gm();
    auto* friends = gm ? gm->GetController<FriendController>() : nullptr;
    if (friends == nullptr) {
        orn::Logger::LogError("no friend controller");
        return;
    }
    // A failure other than 1302 and 1303 shows the button again, so the player may retry.
    eng::Weak<eng::Button> button = addFriendBtn;
    // Holds the button weakly rather than the row, so the toast or error handling still runs when
    // the row is gone and only showing the button again is skipped.
    friends->AddFriend(curData->uid(), [button](orn::HttpRequest& q, orn::HttpResponse& r) {
        FriendHandler()(q, r);
        if (!r.OK() && r.ErrorCode != ERR_FRIEND_1302 && r.ErrorCode != ERR_FRIEND_1303) {
            if (eng::Button* b = button.Get()) b->sceneObject()->SetActive(true);
        }
    });
}

void MatchResultPlayerResultItem::SetName(const std::string& name) {
    if (eng::Text* t = userName.Get()) t->SetText(name);
}

void MatchResultPlayerResultItem::SetPortrait(const std::string& pic, const std::string& frame) {
    eng::SceneObject* go = portraitGo.Get();
    if (go == nullptr) return;
    // The frame is an asset name from a peer; the picture is an address the portrait fetches itself.
    const std::string safeFrame = frame.empty() || orn::IsSafeResName(frame) ? frame : std::string();
    for (IPlayerPortrait* portrait : go->GetComponents<IPlayerPortrait>())
        portrait->SetPortrait(pic, safeFrame);
}

} // namespace skarn

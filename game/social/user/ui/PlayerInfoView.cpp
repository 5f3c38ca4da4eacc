/*
 * Draws one player's profile into widgets looked up by path under a root object, and sends the
 * edits and social actions made there. InitView resolves the widgets, clones the statistics rows
 * and attaches handlers; SetUserProfile stores a copy of the profile and picks the style. Drawing
 * needs both, in either order, but InitView itself draws nothing. Clicks go out through
 * controllers, seams or popups. Successful answers and bus events change the stored copy and then
 * redraw from it, except the self-description answer, which writes its field directly. Destroy
 * detaches the handlers and also runs from the destructor.
 */
#include "game/social/user/ui/PlayerInfoView.h"

#include <algorithm>
#include <any>
#include <limits>
#include <optional>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/CommonToast.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/text/StringHelper.h"
#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/Tables.h"
#include "game/rooms/RankBattleModelHelper.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/friends/FriendController.h"
#include "game/social/user/ChatSeams.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "game/social/user/UserProfileModel.h"
#include "game/social/user/UserSeams.h"
#include "game/social/user/ui/ChangeNameFrameLogic.h"
#include "game/social/user/ui/LikeFlow.h"
#include "game/social/user/ui/SelectCountryController.h"
#include "game/social/user/ui/UserLikesDetailPopupLogic.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using Loc = orn::Localization;

// These prefixes end in a slash because Path joins the two parts without adding a separator.
constexpr const char* CARD = "left_container/player_name_card/";
constexpr const char* BUTTONS = "left_container/player_name_card/bottom_button_container/";
constexpr const char* RIGHT = "right_container/";
constexpr const char* POPULARITY = "right_container/player_popularity_info/";

std::string Path(const char* prefix, const char* rest) {
    return std::string(prefix) + rest;
}

template <class T> T* ModelOf() {
    return seams::FirstModel<T>();
}

// Null while there is no game manager, so each click handler that uses this checks the result
// before sending anything.
template <class T> T* ControllerOf() {
    orn::GameMgr* gm = seams::Gm();
    return gm ? gm->GetController<T>() : nullptr;
}

// Lets callers pass the values as a braced list; the localization call takes them as a vector.
std::string LocFormat(std::string_view id, std::initializer_list<std::string> values) {
    const std::vector<std::string> list(values);
    return Loc::GetLocFormatString(id, list);
}

void Show(eng::SceneObject* o, bool on) {
    if (o != nullptr) o->SetActive(on);
}
// Switches the scene object that owns the component, so the whole widget appears or disappears. A
// widget that was not found or is already gone is skipped.
template <class C> void Show(const eng::Weak<C>& c, bool on) {
    if (C* p = c.Get()) p->sceneObject()->SetActive(on);
}
// Changes only whether the button reacts to input; it stays visible. Hiding is done with Show.
void Enable(const eng::Weak<eng::Button>& b, bool on) {
    if (eng::Button* p = b.Get()) p->SetInteractable(on);
}
void SetText(const eng::Weak<eng::Text>& t, const std::string& s) {
    if (eng::Text* p = t.Get()) p->SetText(s);
}

// Whether the answer is good; a failure goes to the shared error handling.
bool Answered(orn::HttpResponse& rsp) {
    if (rsp.OK()) return true;
    orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
    // Callers return at once on false, which leaves the stored profile as it was before the
    // request.
    return false;
}

// Gives the text carried by an event, or null when the event is of another type or carries
// something other than a std::string; the pointer form of any_cast reports a mismatch as null
// instead of throwing. The pointer refers into the event, so it must not be kept after the handler
// returns.
const std::string* BodyText(const orn::Event& e) {
    const auto* ge = dynamic_cast<const orn::GeneralEvent*>(&e);
    return ge ? std::any_cast<std::string>(&ge->body) : nullptr;
}

} // namespace

void PlayerStatisticsItem::SetData(const std::string& title, const std::string& value) {
    if (eng::Text* t = titleTxt.Get()) t->SetText(title);
    if (eng::Text* t = valueTxt.Get()) t->SetText(value);
}

PlayerInfoView::PlayerInfoView() = default;

PlayerInfoView::~PlayerInfoView() {
    Destroy();
}

// Looks up each widget once and keeps the result weakly. A path that finds nothing leaves an empty
// handle, and since each use tests its handle, a changed layout shows up as a part that is not
// updated and not as a crash. The paths must therefore be kept in step with the template by hand.
void PlayerInfoView::InitView(eng::SceneObject& r) {
    root = &r;
    portrait = ui::FindComp<PlayerPortrait>(&r, Path(CARD, "player_portrait"));
    portraitStatusTxt = ui::FindComp<eng::Text>(&r, Path(CARD, "portrait_status"));
    levelTxt = ui::FindComp<eng::Text>(&r, Path(CARD, "exp_container/level"));
    flagImg = ui::FindComp<orn::OrnImage>(&r, Path(CARD, "info_aligner/name_container/country_flag"));
    playerNameTxt = ui::FindComp<eng::Text>(&r, Path(CARD, "info_aligner/name_container/player_name"));
    playerIdTxt = ui::FindComp<eng::Text>(&r, Path(CARD, "info_aligner/name_container/player_id"));
    allianceNameTxt =
        ui::FindComp<eng::Text>(&r, Path(CARD, "info_aligner/alliance_container/alliance_name"));
    // The same path is resolved twice: as an object, to show or hide the bar, and as a component,
    // to set its progress and text.
    expContainerObj = ui::FindObj(&r, Path(CARD, "exp_container/exp_progress_bar"));
    expProgressBar = ui::FindComp<orn::OrnProgressBar>(&r, Path(CARD, "exp_container/exp_progress_bar"));
    selfDescInputField = ui::FindComp<eng::InputField>(&r, Path(CARD, "self_desc/InputField"));
    friendBtn = ui::FindComp<eng::Button>(&r, Path(BUTTONS, "add_friend_button"));
    friendBtnTxt = ui::FindComp<eng::Text>(&r, Path(BUTTONS, "add_friend_button/IconText/Text"));
    chatBtn = ui::FindComp<eng::Button>(&r, Path(BUTTONS, "chat_button"));
    changeNameBtn = ui::FindComp<eng::Button>(&r, Path(BUTTONS, "change_name_button"));
    changeCountryBtn = ui::FindComp<eng::Button>(&r, Path(BUTTONS, "change_country_button"));
    tierBadgeImg = ui::FindComp<orn::OrnPoolImage>(&r, Path(RIGHT, "player_rank_battle_info/tier_badge"));
    tierProgressMask =
        ui::FindComp<eng::Image>(&r, Path(RIGHT, "player_rank_battle_info/tier_progress/mask"));
    tierProgressTxt = ui::FindComp<eng::Text>(&r, Path(RIGHT, "player_rank_battle_info/tier_txt"));
    statisticsItemTemplate = ui::FindObj(&r, Path(RIGHT, "statistics_item"));
    eng::SceneObject* container = ui::FindObj(&r, Path(RIGHT, "statistics_container"));
    statisticsItemContainer = container ? container->transform() : nullptr;
    // This container is itself the button that opens the list of likes, so it too is looked up
    // both as an object and as a button.
    myPopularityBottomContainer = ui::FindObj(&r, Path(POPULARITY, "bottom_container_myself"));
    myPopularityButton = ui::FindComp<eng::Button>(&r, Path(POPULARITY, "bottom_container_myself"));
    myPopularityTxt =
        ui::FindComp<eng::Text>(&r, Path(POPULARITY, "bottom_container_myself/my_popularity/count"));
    otherPopularityBottomContainer = ui::FindObj(&r, Path(POPULARITY, "bottom_container_other"));
    otherPopularityTxt =
        ui::FindComp<eng::Text>(&r, Path(POPULARITY, "bottom_container_other/popularity/bottom/count"));
    otherLikeBtn = ui::FindComp<eng::Button>(&r, Path(POPULARITY, "bottom_container_other/like_button"));
    otherPayLikeBtn =
        ui::FindComp<eng::Button>(&r, Path(POPULARITY, "bottom_container_other/pay_like_button"));
    avatarAreaBtn = ui::FindComp<orn::OrnPressButton>(&r, "model_area");

    // A row's position in this list decides which statistic it shows, so the list has to start
    // empty.
    statisticsItemList.clear();
    eng::SceneObject* tpl = statisticsItemTemplate.Get();
    eng::Transform* parent = statisticsItemContainer.Get();
    for (int i = 0; tpl != nullptr && parent != nullptr && i < STATISTICS_ITEM_NUM; ++i) {
        eng::SceneObject* row = eng::Instantiate(tpl, parent, false);
        if (row == nullptr) break;
        // The template is kept inactive, and its clone would otherwise stay hidden.
        row->SetActive(true);
        // The handle may be empty if the clone lacks the component. It is stored anyway, so the
        // rows after it keep their index and with it their title.
        statisticsItemList.emplace_back(row->GetComponent<PlayerStatisticsItem>());
    }
    // Has to follow the lookups above, because listeners are attached to the widgets found at this
    // moment.
    RegisterHandlers();
    isInited = true;
}

// Attaches the handlers at most once until Destroy clears the flag. A second set of listeners
// would make one click send its request twice.
void PlayerInfoView::RegisterHandlers() {
    if (handlersOn) return;
    handlersOn = true;
    // Binds a member function to a button's click. The call is wrapped with this view as its
    // owner, so that a click does not reach a view that is gone.
    auto click = [this](const eng::Weak<eng::Button>& b, void (PlayerInfoView::*fn)()) {
        if (eng::Button* p = b.Get())
            p->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    };
    click(changeCountryBtn, &PlayerInfoView::OnCountryClicked);
    click(changeNameBtn, &PlayerInfoView::OnEditNameClicked);
    click(friendBtn, &PlayerInfoView::OnFriendClicked);
    click(chatBtn, &PlayerInfoView::OnChatClicked);
    click(myPopularityButton, &PlayerInfoView::OnMyPopularityClicked);
    // The free and the paid like button share one handler; LikeFlow receives today's like count
    // along with the player's id.
    click(otherLikeBtn, &PlayerInfoView::OnLikeClicked);
    click(otherPayLikeBtn, &PlayerInfoView::OnLikeClicked);
    if (eng::InputField* in = selfDescInputField.Get())
        in->onEndEdit.AddListener(orn::SafeAction::Wrap<std::string>(
            this, [this](std::string text) { OnSelfDescEditEnded(text); }));
    if (orn::OrnPressButton* area = avatarAreaBtn.Get()) {
        // These two handlers capture nothing and look the showroom up at the moment of the press,
        // so they do not depend on the view and do nothing while there is no showroom.
        area->onPressDown.Add([](const eng::PointerEvent&) {
            if (IShowroom* s = seams::Showroom()) s->OnAvatarAreaPressDown();
        });
        area->onPressUp.Add([](const eng::PointerEvent&) {
            if (IShowroom* s = seams::Showroom()) s->OnAvatarAreaPressUp();
        });
    }
    gameHandlers.Register({{GGE::USER_PROFILE_FLAG_CHANGED, {this, &PlayerInfoView::OnCountryChanged}},
                           {GGE::USER_PROFILE_NICKNAME_CHANGED, {this, &PlayerInfoView::OnNickNameChanged}}});
}

// The flag makes a second call harmless, which matters because the destructor calls this again
// after an explicit Destroy. RemoveAllListeners also drops listeners that other code put on these
// buttons. A button added to RegisterHandlers must be added to this list as well.
void PlayerInfoView::Destroy() {
    if (!handlersOn) return;
    handlersOn = false;
    for (const eng::Weak<eng::Button>* b : {&changeCountryBtn, &changeNameBtn, &friendBtn, &chatBtn,
                                            &myPopularityButton, &otherLikeBtn, &otherPayLikeBtn})
        if (eng::Button* p = b->Get()) p->onClick.RemoveAllListeners();
    if (eng::InputField* in = selfDescInputField.Get()) in->onEndEdit.RemoveAllListeners();
    if (orn::OrnPressButton* area = avatarAreaBtn.Get()) {
        area->onPressDown.Clear();
        area->onPressUp.Clear();
    }
    gameHandlers.Unregister();
}

void PlayerInfoView::SetUserProfile(const proto::UserProfile& profile) {
    // A copy, so later answers and events can change it without touching the caller's profile.
    curProfile = profile;
    hasProfile = true;
    const UserModel* user = ModelOf<UserModel>();
    const std::string self = user ? user->LocalUid() : std::string();
    // The style must be settled before the redraw below, which chooses widgets by it. An empty
    // local id counts as not known: without that test, a profile with an empty uid would equal it
    // and be shown with the editing controls of one's own profile.
    curStyle = (!self.empty() && profile.uid() == self) ? DetailStyle::eMyself : DetailStyle::eOtherPlayer;
    UpdateView(false);
}

// Redraws each section from the stored profile and does nothing until both InitView and
// SetUserProfile have run. The avatar model is refreshed only on request: ShowView asks for it,
// while a new profile, an answer or an event does not.
void PlayerInfoView::UpdateView(bool updateAvatar) {
    if (!isInited || !hasProfile) return;
    UpdateNameCard();
    UpdateRankBattleInfo();
    UpdateStatistics();
    UpdatePopularityInfo();
    if (updateAvatar)
        if (IShowroom* s = seams::Showroom()) s->UpdateAvatarModel(curProfile.avatar(), nullptr);
}

// Turns a country code into an icon name through the country table. An empty code, an unknown code
// or a name that fails the resource name check ends as an empty name, which is still set so that
// the previous player's flag name is not kept.
void PlayerInfoView::SetFlag(const std::string& code) {
    orn::OrnImage* img = flagImg.Get();
    if (img == nullptr) return;
    std::string icon;
    if (!code.empty()) {
        country_code::Ptr row = country_code::GetById(code);
        if (row && orn::IsSafeResName(row->icon)) icon = row->icon;
    }
    img->SetAssetName(icon);
}

void PlayerInfoView::UpdateNameCard() {
    const proto::UserProfile& p = curProfile;
    SetFlag(p.flag());
    SetText(playerNameTxt, p.name());
    SetText(playerIdTxt, LocFormat("ID_USER_PROFILE_ID_FORMAT", {p.aid()}));
    SetText(allianceNameTxt,
            p.clubname().empty() ? Loc::GetLocString("ID_USER_PROFILE_NO_ALLIANCE") : p.clubname());
    SetText(levelTxt, LocFormat("ID_COMMON_LEVEL_FORMAT", {std::to_string(p.level())}));
    const UserProfileModel* limits = ModelOf<UserProfileModel>();
    eng::InputField* desc = selfDescInputField.Get();
    // The limit comes from the profile model; a negative value is raised to 0, and 0 is also used
    // when there is no model.
    if (desc != nullptr) desc->characterLimit = limits ? std::max(0, limits->SelfDescCharLimit) : 0;

    // A copy, because one's own profile may replace it below with the picture under review.
    std::string pic = p.pic();
    // Both branches set the same widgets to opposite states. A widget added to one branch needs
    // its counterpart in the other, or it keeps the state of the player shown before.
    if (curStyle == DetailStyle::eOtherPlayer) {
        Show(portraitStatusTxt, false);
        Show(expContainerObj.Get(), false);
        if (desc != nullptr) desc->SetInteractable(false);
        Show(changeNameBtn, false);
        Show(changeCountryBtn, false);
        Enable(changeCountryBtn, false);
        Show(friendBtn, true);
        Show(chatBtn, true);
        std::string label;
        bool friendOn = true;
        bool chatOn = true;
        // Friendship is tested before blocking, so a player with both flags set gets the delete
        // label. OnFriendClicked tests in the same order, which keeps the label and the action of
        // the button in agreement; change both together.
        if (p.isfriend()) {
            label = "ID_FRIEND_SYSTEM_DELETE_FRIEND";
        } else if (p.isblocked()) {
            label = "ID_USER_PROFILE_UNBLOCK_USER";
            chatOn = false;
        } else {
            // A request already sent today leaves the button visible but disabled, with a label
            // that says so.
            friendOn = !p.isrequesttoday();
            label = p.isrequesttoday() ? "ID_FRIEND_SYSTEM_ADD_FRIEND_REQUEST_SENT"
                                       : "ID_FRIEND_SYSTEM_ADD_FRIEND";
        }
        Enable(friendBtn, friendOn);
        Enable(chatBtn, chatOn);
        SetText(friendBtnTxt, Loc::GetLocString(label));
    } else {
        // While a new picture is being checked, or after it was rejected, the owner sees that
        // picture together with the status text. If both flags are set, the checking text wins.
        // Other players get the regular picture, since this runs only for one's own profile.
        if (p.checking() || p.checkreject()) pic = p.checkurl();
        if (p.checking()) {
            Show(portraitStatusTxt, true);
            SetText(portraitStatusTxt, Loc::GetLocString("ID_USER_PROFILE_UPLOAD_PHOTO_CHECKING2"));
        } else if (p.checkreject()) {
            Show(portraitStatusTxt, true);
            SetText(portraitStatusTxt, Loc::GetLocString("ID_USER_PROFILE_UPLOAD_PHOTO_REJECT"));
        } else {
            Show(portraitStatusTxt, false);
        }
        Show(changeNameBtn, limits != nullptr && limits->CanChangeNickName());
        Show(changeCountryBtn, true);
        Enable(changeCountryBtn, true);
        Show(expContainerObj.Get(), true);
        // Both stay 0 when there is no progress source, which draws a full bar with the text
        // "0/0". With 30 of 120 points the bar is at 0.25 and reads "30/120".
        std::int32_t cur = 0;
        std::int32_t span = 0;
        if (const IExpProgressSource* exp = seams::ExpProgressSource())
            exp->GetLocalPlayerExpProgress(cur, span);
        if (orn::OrnProgressBar* bar = expProgressBar.Get()) {
            // A level that needs nothing (or a bad table) is full rather than NaN.
            bar->SetPercent(span > 0 ? static_cast<float>(cur) / static_cast<float>(span) : 1.0f);
            bar->SetText(orn::StringHelper::Format("{0}/{1}", cur, span));
        }
        if (desc != nullptr) desc->SetInteractable(true);
        Show(friendBtn, false);
        Show(chatBtn, false);
    }
    if (PlayerPortrait* pp = portrait.Get()) pp->SetPortrait(pic, std::string());
    // Set without notification, so that filling the field from the profile is not taken for
    // typing.
    if (desc != nullptr) desc->SetTextWithoutNotify(p.info());
}

std::int32_t PlayerInfoView::RankPoints(const proto::UserProfile& profile) {
    if (!profile.has_rank()) return 0;
    // Points beyond the 32-bit range stop at its end: 3000000000 becomes 2147483647 and does not
    // wrap to a negative number.
    return orn::SaturateCast<std::int32_t>(static_cast<double>(profile.rank().rbpoints()));
}

void PlayerInfoView::TierProgress(std::int32_t points, std::string& text, float& fill) {
    std::int32_t gained = 0;
    // Starts below 1, so if the helper leaves it unchanged the result is the maximum-tier text
    // with a full bar. The same test keeps the division below away from zero. With 30 gained out
    // of a span of 100, the fill is 0.3.
    std::int32_t span = -1;
    RankBattleModelHelper::GetTierProgressByPoint(points, gained, span);
    if (span < 1) {
        text = Loc::GetLocString("ID_TIER_REACH_MAX_LEVEL");
        fill = 1.0f;
        return;
    }
    text = LocFormat("ID_COMMON_PLAYER_RANK_PROGRESS_FORMAT", {std::to_string(gained), std::to_string(span)});
    fill = static_cast<float>(gained) / static_cast<float>(span);
}

void PlayerInfoView::UpdateRankBattleInfo() {
    if (orn::OrnPoolImage* badge = tierBadgeImg.Get()) {
        // Without a rank the badge falls back to its default sprite rather than keeping another player's.
        const std::string name = curProfile.has_rank() ? curProfile.rank().rankbadge() : std::string();
        // The badge name comes from the profile, so it is used only if it passes the resource name
        // check; otherwise the empty name is set.
        badge->SetAssetName(orn::IsSafeResName(name) ? name : std::string());
    }
    std::string text;
    float fill = 1.0f;
    TierProgress(RankPoints(curProfile), text, fill);
    if (eng::Image* mask = tierProgressMask.Get()) mask->fillAmount = fill;
    SetText(tierProgressTxt, text);
}

PlayerStatisticsTexts PlayerInfoView::StatisticsTexts(const proto::UserProfile& profile) {
    // A default message has zero in each number, so a profile without a matching entry needs no
    // separate path: it gives zero counts and zero ratios.
    proto::BattleStatisticInfo s;
    for (const proto::BattleStatisticInfo& e : profile.battlestats())
        if (e.type() == RANK_STATS_TYPE) {
            s = e;
            break;
        }
    PlayerStatisticsTexts t;
    t.matches = std::to_string(s.matchcnt());
    // A player without matches gets 0 and no division. With 3 wins in 4 matches the rate is 0.75,
    // which the format turns into a whole percentage. The quotient is taken in double and narrowed
    // afterwards, so large counts are not rounded before the division.
    const float rate =
        s.matchcnt() > 0
            ? static_cast<float>(static_cast<double>(s.win()) / static_cast<double>(s.matchcnt()))
            : 0.0f;
    t.winRate = orn::StringHelper::Format("{0:P0}", rate);
    t.mvp = std::to_string(s.mvp());
    t.kills = std::to_string(s.kill());
    t.deaths = std::to_string(s.dead());
    // Without deaths the ratio is the kill count itself: 12 kills and 0 deaths give "12.00", while
    // 10 kills and 4 deaths give "2.50".
    const float ratio =
        s.dead() == 0 ? static_cast<float>(s.kill())
                      : static_cast<float>(static_cast<double>(s.kill()) / static_cast<double>(s.dead()));
    t.killRatio = orn::StringHelper::Format("{0:0.00}", ratio);
    return t;
}

void PlayerInfoView::UpdateStatistics() {
    const PlayerStatisticsTexts t = StatisticsTexts(curProfile);
    // The order here is the order on screen. The pointers refer into t, which lives until the end
    // of the function. A seventh statistic needs STATISTICS_ITEM_NUM raised too, since it sizes
    // this array and the number of cloned rows.
    const std::pair<const char*, const std::string*> rows[STATISTICS_ITEM_NUM] = {
        {"ID_USER_PROFILE_STATISTICS_NUMBER_OF_MATCHES", &t.matches},
        {"ID_USER_PROFILE_STATISTICS_WINNING_PERCENTAGE", &t.winRate},
        {"ID_USER_PROFILE_STATISTICS_MVP", &t.mvp},
        {"ID_USER_PROFILE_STATISTICS_KILL", &t.kills},
        {"ID_USER_PROFILE_STATISTICS_KILLED", &t.deaths},
        {"ID_USER_PROFILE_STATISTICS_KILLER", &t.killRatio},
    };
    // The list can be shorter than the table when the template or container was not found or a
    // clone failed, so both lengths bound the loop.
    for (std::size_t i = 0; i < statisticsItemList.size() && i < std::size(rows); ++i)
        if (PlayerStatisticsItem* item = statisticsItemList[i].Get())
            item->SetData(Loc::GetLocString(rows[i].first), *rows[i].second);
}

void PlayerInfoView::UpdatePopularityInfo() {
    const bool other = curStyle == DetailStyle::eOtherPlayer;
    Show(otherPopularityBottomContainer.Get(), other);
    Show(myPopularityBottomContainer.Get(), !other);
    const std::string likes = std::to_string(curProfile.like());
    // One's own profile has no like buttons to choose between, so only the count is set.
    if (!other) {
        SetText(myPopularityTxt, likes);
        return;
    }
    SetText(otherPopularityTxt, likes);
    const UserProfileModel* limits = ModelOf<UserProfileModel>();
    // The comparison is strict: with a limit of 3, a player liked 2 times today still gets the
    // free button, and at 3 the paid one takes its place. Without the model nothing counts as
    // free.
    const bool free = limits != nullptr && curProfile.liketoday() < limits->MaxFreeLikeNum;
    Show(otherLikeBtn, free);
    Show(otherPayLikeBtn, !free);
    // The paid button can be pressed only when a price is configured; otherwise it is shown but
    // disabled.
    if (!free) Enable(otherPayLikeBtn, limits != nullptr && !limits->LikePrice.empty());
}

void PlayerInfoView::OnSelfDescEditEnded(const std::string& typed) {
    auto* c = ControllerOf<UserProfileController>();
    if (c == nullptr) return;
    // The field's own limit counts code points; the server's counts UTF-16 units, as the other limits do.
    const UserProfileModel* limits = ModelOf<UserProfileModel>();
    const std::int32_t limit = limits ? limits->SelfDescCharLimit : 0;
    std::string text = typed;
    // A limit of 0 or less, or no model, sends the text uncut. The two ways of counting differ for
    // characters outside the basic plane, which take two UTF-16 units each: six of them pass a
    // field limit of 10 but need 12 units, so they are cut here. The field is then rewritten to
    // show what is really sent.
    if (limit > 0) {
        text = std::string(orn::TextUnits::CutUtf16(typed, static_cast<std::size_t>(limit)));
        if (eng::InputField* in = selfDescInputField.Get(); in != nullptr && text != typed)
            in->SetTextWithoutNotify(text);
    }
    c->PostChangeProfileSelfDesc(text, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                           this, [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                                               if (!Answered(rsp)) return;
                                               // An answer that reports success may still fail to
                                               // parse; then the stored text and the field are left
                                               // alone.
                                               const auto res = rsp.PbMsg<proto::ChangeUserInfoRes>();
                                               if (!res) {
                                                   orn::Logger::LogWarning("bad answer of /user/changeinfo");
                                                   return;
                                               }
                                               // The text in the answer is taken over, not the one
                                               // typed, so the view shows what the server returned
                                               // even if it differs.
                                               curProfile.set_info(res->info());
                                               if (eng::InputField* in = selfDescInputField.Get())
                                                   in->SetTextWithoutNotify(res->info());
                                           }));
}

// Sends the one action that fits the current relation. The stored flags change only after a good
// answer, and the redraw then gives the button its new label. For a player who is both friend and
// blocked, the first press deletes the friend and the next one unblocks.
void PlayerInfoView::OnFriendClicked() {
    auto* friends = ControllerOf<FriendController>();
    if (friends == nullptr) return;
    const std::string uid = curProfile.uid();
    // Builds the answer handler shared by the three requests. The change is passed as a plain
    // function pointer, so the lambdas below cannot capture anything and work only on the profile
    // handed to them.
    auto after = [this](void (*apply)(proto::UserProfile&)) {
        return orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
            this, [this, apply](orn::HttpRequest&, orn::HttpResponse& rsp) {
                if (!Answered(rsp)) return;
                apply(curProfile);
                UpdateView(false);
            });
    };
    if (curProfile.isfriend()) {
        friends->DeleteFriend(uid, after([](proto::UserProfile& p) { p.set_isfriend(false); }));
    } else if (curProfile.isblocked()) {
        // Once the flag is cleared, the redraw also enables the chat button again, which is
        // disabled for a blocked player.
        friends->UnblockUser(uid, after([](proto::UserProfile& p) { p.set_isblocked(false); }));
    } else if (!curProfile.isrequesttoday()) {
        // Nothing is sent when a request already went out today, which matches the disabled button
        // in UpdateNameCard.
        friends->AddFriend(uid, after([](proto::UserProfile& p) {
                               orn::CommonToastLogic::ShowToast(
                                   Loc::GetLocString("ID_FRIEND_SYSTEM_SEND_REQUEST_TOAST"));
                               p.set_isrequesttoday(true);
                           }));
    }
}

void PlayerInfoView::OnChatClicked() {
    seams::OpenPrivateChat(curProfile.uid());
}

// Only opens the frame. A new name reaches this view through the nickname event, which
// OnNickNameChanged handles.
void PlayerInfoView::OnEditNameClicked() {
    ChangeNameFrameLogic::Open();
}

void PlayerInfoView::OnCountryClicked() {
    // The chosen country comes back the same way, through the flag event handled by
    // OnCountryChanged.
    if (SelectCountryController* c = SelectCountryController::Instance()) c->Open();
}

void PlayerInfoView::OnMyPopularityClicked() {
    UserLikesDetailPopupLogic::Open(curProfile.lovers());
}

void PlayerInfoView::OnLikeClicked() {
    // A weak handle, copied into the last argument below, so that LikeFlow can ask whether the
    // view still exists without keeping it alive or touching a dangling pointer.
    eng::Weak<const eng::Tracked> self(this);
    LikeFlow::Like(this, curProfile.uid(), curProfile.liketoday(),
                   orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                       this,
                       [this](orn::HttpRequest&, orn::HttpResponse& rsp) {
                           // An empty result leaves the profile and the view unchanged. Otherwise
                           // the result is applied first and the redraw follows, so that the count
                           // and the choice between the free and the paid button come from the
                           // updated profile.
                           std::optional<proto::UserLikeResult> result = LikeFlow::TakeAnswer(rsp);
                           if (!result) return;
                           LikeFlow::Apply(curProfile, *result);
                           UpdateView(false);
                       }),
                   [self] { return self.Get() != nullptr; });
}

// The event body is the new country code. It goes into the stored profile, not straight into the
// flag widget, so that later redraws show it too. An event without a text body is ignored.
void PlayerInfoView::OnCountryChanged(const orn::Event& e) {
    const std::string* body = BodyText(e);
    if (body == nullptr) return;
    curProfile.set_flag(*body);
    UpdateView(false);
}

void PlayerInfoView::OnNickNameChanged(const orn::Event& e) {
    const std::string* body = BodyText(e);
    if (body == nullptr) return;
    // Stored before the redraw, because UpdateNameCard reads the name from the profile. If the
    // view is not initialised yet, the redraw does nothing but the name is kept.
    curProfile.set_name(*body);
    UpdateView(false);
}

} // namespace skarn

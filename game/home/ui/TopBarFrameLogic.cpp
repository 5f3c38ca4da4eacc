/*
 * Runs the bar at the top of the home screens: it shows gold, diamonds, profile and level, and
 * changes its look with the frame on top of the panel layer. Binding finds the widgets under the
 * loaded root and attaches the listeners; from then on model events feed the counters and the
 * profile, while panel state changes go through UpdateStyle to ApplyStyle. Update rolls the
 * counters toward their targets frame by frame. Widgets are held weakly and tested on use, so a
 * missing one is skipped. enableResourceUpdate decides whether the economy model or the manual
 * calls drive the counters.
 */
#include "game/home/ui/TopBarFrameLogic.h"

#include <algorithm>
#include <any>
#include <charconv>
#include <cmath>
#include <limits>

#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Format.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/res/files/ResFiles.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/chat/ui/ChatFrameLogic.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/economy/OfferModel.h"
#include "game/economy/UserEconomyModel.h"
#include "game/home/TopBarModel.h"
#include "game/home/ui/HomeFrameLogic.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/ui/PlayerDetailFrameLogic.h"
#include "game/store/ui/OfferLogic.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using FS = orn::GUIFrame::FrameState;

// Saturates instead of wrapping: a balance of 3,000,000,000 shows as 2,147,483,647, where a plain
// cast would turn it negative.
std::int32_t ToCount(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Switches the object itself, or the object that owns the component. A widget that was not found
// or is gone is ignored.
template <class T> void Show(const eng::Weak<T>& w, bool on) {
    if (T* c = w.Get()) {
        if constexpr (std::is_same_v<T, eng::SceneObject>)
            c->SetActive(on);
        else
            c->sceneObject()->SetActive(on);
    }
}

template <class T> bool ActiveInHierarchy(const eng::Weak<T>& w) {
    T* c = w.Get();
    return c != nullptr && c->sceneObject()->activeInHierarchy();
}

void SetText(const eng::Weak<eng::Text>& w, std::string_view text) {
    if (eng::Text* t = w.Get()) t->SetText(text);
}

orn::GUIFrameLayer* PanelLayer(orn::GUIFrameMgr& fm) {
    return fm.GetGUIFrameLayer(TopBarFrameLogic::PANEL_LAYER);
}

const char* const HomeFrameId = "ui_home";
const char* const UserSettingFrameId = "ui_user_setting";

} // namespace

// ---- counter

void TopBarFrameLogic::ResourceDisplayItem::Bind(eng::SceneObject* container,
                                                 std::function<void()> callback) {
    // Must come before moreBtn is replaced: the listener id belongs to the old button and could
    // not be removed from it afterwards.
    Unbind();
    root = eng::Weak<eng::SceneObject>(container);
    txt = eng::Weak<eng::Text>(ui::FindComp<eng::Text>(container, "text"));
    moreBtn = eng::Weak<eng::Button>(ui::FindComp<eng::Button>(container, "more"));
    btnCallback = std::move(callback);
    // A newly bound label has not been written by this item, so the next ShowCount must write even
    // if the number is the same.
    shownValid_ = false;
    if (eng::Button* b = moreBtn.Get()) {
        // The listener keeps its own copy of the callback and so does not reach back into the
        // item.
        std::function<void()> cb = btnCallback;
        moreListener_ = b->onClick.AddListener([cb] {
            if (cb) cb();
        });
    }
}

// Detaches the button only. The count and the widget references stay, so a later Bind continues
// from the same number.
void TopBarFrameLogic::ResourceDisplayItem::Unbind() {
    if (eng::Button* b = moreBtn.Get(); b != nullptr && moreListener_ != 0)
        b->onClick.RemoveListener(moreListener_);
    moreListener_ = 0;
}

// Sets the target and either jumps to it or lets Update roll there. The rate is the distance from
// the number shown now, spread over CountAnimationTime, so a new target in the middle of a roll
// continues from the current number without a jump.
void TopBarFrameLogic::ResourceDisplayItem::SetResourceCount(std::int32_t num, bool skipAnimation) {
    newCount = num;
    if (skipAnimation) {
        // Ends a roll in progress as well; otherwise Update would go on with the old rate.
        startAnimation = false;
        count = num;
        changeRate = 0.0;
        ShowCount();
        return;
    }
    // Subtracted as doubles, because the distance between two 32-bit counts can exceed 32 bits.
    // With an unchanged number the rate is 0, and the next Update ends the roll without changing
    // the count.
    changeRate = (static_cast<double>(newCount) - static_cast<double>(count)) / CountAnimationTime;
    startAnimation = true;
}

void TopBarFrameLogic::ResourceDisplayItem::OnResourceCountChanged(std::int64_t amount) {
    SetResourceCount(ToCount(amount), false);
}

void TopBarFrameLogic::ResourceDisplayItem::Update(float dt) {
    if (!startAnimation) return;
    // The direction comes from the rate, so a zero-length frame still moves toward the target.
    double step = changeRate * static_cast<double>(dt);
    // Moves at least one unit per frame, or a slow roll would be truncated to nothing: a rate of
    // 20 at 0.016 s gives 0.32, raised to 1. A rate of 300 gives 4.8, of which 4 is used below, so
    // a roll can last somewhat longer than CountAnimationTime.
    step = changeRate > 0.0 ? std::max(step, 1.0) : std::min(step, -1.0);
    // std::max and std::min let a NaN in their first argument through, and an infinite step passes
    // too. Both become a single unit here, before the conversion to an integer.
    if (!std::isfinite(step)) step = changeRate > 0.0 ? 1.0 : -1.0;
    double next = static_cast<double>(count) + std::trunc(step);
    // Stops at the target instead of passing it: 398 plus a step of 4 with a target of 400 gives
    // 400. This also makes the equality test below certain to be reached.
    next = changeRate > 0.0 ? std::min(next, static_cast<double>(newCount))
                            : std::max(next, static_cast<double>(newCount));
    // The value lies between the old count and newCount, both 32-bit, so the conversion cannot
    // overflow.
    count = static_cast<std::int32_t>(next);
    ShowCount();
    if (count == newCount) startAnimation = false;
}

void TopBarFrameLogic::ResourceDisplayItem::ShowCount() {
    // Skips the text write when the label already shows this number.
    if (shownValid_ && shown_ == count) return;
    eng::Text* t = txt.Get();
    // shown_ stays untouched without a label, so a later call tries again.
    if (t == nullptr) return;
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code is ignored.
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, count);
    (void)ec;
    t->SetText(std::string_view(buf, static_cast<std::size_t>(end - buf)));
    shown_ = count;
    shownValid_ = true;
}

// ---- frame logic

TopBarFrameLogic::TopBarFrameLogic()
    : gameHandlers_(&seams::GameBus), userHandlers_(&seams::ModelBus<UserModel>),
      economyHandlers_(&seams::ModelBus<UserEconomyModel>) {}

TopBarFrameLogic::~TopBarFrameLogic() {
    // Covers a logic that is destroyed without OnDestroy; after OnDestroy, bound_ is false and
    // this does nothing.
    UnbindHandlers();
}

void TopBarFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // A failed load leaves the logic unbound; its widget references stay empty and the other
    // methods pass over them.
    if (err != 0 || root == nullptr) return;
    BindRoot(*root);
}

// The order matters: the old listeners are removed while the references still point at the old
// widgets, then the new widgets are found, and only then are listeners attached to them.
void TopBarFrameLogic::BindRoot(eng::SceneObject& root) {
    UnbindHandlers();
    FindWidgets(root);
    goldItem.Bind(goldContainer.Get(), [] {});
    diamondItem.Bind(diamondContainer.Get(), [] {});
    BindHandlers();
}

// Resolves the widgets by their paths under the root, so the prefab's child names are part of the
// contract. A renamed child gives an empty reference, not an error here.
void TopBarFrameLogic::FindWidgets(eng::SceneObject& rootObj) {
    eng::SceneObject* root = &rootObj;
    auto obj = [root](std::string_view path) { return eng::Weak<eng::SceneObject>(ui::FindObj(root, path)); };
    // The second parameter is never read; its type alone tells the lambda which component to look
    // for.
    auto comp = [root]<class T>(std::string_view path, T*) {
        return eng::Weak<T>(ui::FindComp<T>(root, path));
    };
    bg = obj("background");
    animator = comp("container", static_cast<eng::Animator*>(nullptr));
    containerRT = comp("container", static_cast<eng::RectTransform*>(nullptr));
    userProfileContainer = obj("container/user_profile_container");
    userProfileBtn =
        comp("container/user_profile_container/player_portrait", static_cast<eng::Button*>(nullptr));
    backButton = comp("container/back_button", static_cast<eng::Button*>(nullptr));
    titleText = comp("container/title", static_cast<eng::Text*>(nullptr));
    goldContainer = obj("container/resources_container/gold");
    goldRT = eng::Weak<eng::RectTransform>(ui::FindComp<eng::RectTransform>(goldContainer.Get(), "image"));
    diamondContainer = obj("container/resources_container/hc");
    diamondRT =
        eng::Weak<eng::RectTransform>(ui::FindComp<eng::RectTransform>(diamondContainer.Get(), "image"));
    rightButtonContainer = obj("container/button_container");
    offerButton = eng::Weak<eng::Button>(ui::FindComp<eng::Button>(rightButtonContainer.Get(), "offer_btn"));
    chatButton = comp("container/button_container/chat_btn", static_cast<eng::Button*>(nullptr));
    // Searched under the chat button and not from the root, so the path is relative to that
    // button.
    chatAnim = eng::Weak<eng::Animator>(
        ui::FindComp<eng::Animator>(chatButton.Get() ? chatButton.Get()->sceneObject() : nullptr, "Image"));
    optionButton = comp("container/button_container/option_btn", static_cast<eng::Button*>(nullptr));
    goldAnimator = eng::Weak<eng::Animator>(ui::FindComp<eng::Animator>(goldContainer.Get(), ""));
    diamondAnimator = eng::Weak<eng::Animator>(ui::FindComp<eng::Animator>(diamondContainer.Get(), ""));
    portrait = obj("container/user_profile_container/player_portrait");
    countryImg = comp("container/user_profile_container/country_img", static_cast<eng::RawImage*>(nullptr));
    playerName =
        comp("container/user_profile_container/player_name_bg/player_name", static_cast<eng::Text*>(nullptr));
    allianceName = comp("container/user_profile_container/alliance_name_bg/alliance_name",
                        static_cast<eng::Text*>(nullptr));
    levelTxt =
        comp("container/user_profile_container/player_portrait/level", static_cast<eng::Text*>(nullptr));
    expProgressBar = comp("container/user_profile_container/player_portrait/exp_progress_bar",
                          static_cast<orn::OrnProgressBar*>(nullptr));
}

void TopBarFrameLogic::BindHandlers() {
    // A second bind without an unbind would attach each listener twice and lose the first set of
    // ids.
    if (bound_) return;
    bound_ = true;
    // Panel changes on the frame manager are what restyle the bar later. Without a manager
    // stateHandler_ stays 0, which UnbindHandlers reads as nothing to remove.
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) {
        stateHandler_ = fm->AddStateChangedHandler(orn::SafeAction::Wrap<const orn::GUIFrameInfoPtr&, FS>(
            this, [this](const orn::GUIFrameInfoPtr& info, FS s) { OnPanelFrameStackChanged(info, s); }));
    }
    gameHandlers_.Register({{GGE::USER_PROFILE_NICKNAME_CHANGED, {this, &TopBarFrameLogic::OnProfileChanged}},
                            {GGE::USER_PROFILE_FLAG_CHANGED, {this, &TopBarFrameLogic::OnProfileChanged}}});
    // The portrait event comes over the user model's own bus, unlike nickname and flag, which come
    // over the game bus.
    userHandlers_.Register({{GGE::USER_PROFILE_PORTRAIT_CHANGED, {this, &TopBarFrameLogic::OnProfileChanged}}});
    economyHandlers_.Register(
        {{GGE::ECONOMY_PLAYER_EXP_CHANGED, {this, &TopBarFrameLogic::OnExpChanged}},
         {GGE::ECONOMY_GOLD_CHANGED, {this, &TopBarFrameLogic::OnGoldChanged}},
         {GGE::ECONOMY_HARD_CURRENCY_CHANGED, {this, &TopBarFrameLogic::OnHardCurrencyChanged}}});
    // Each button with its handler. The index is also the slot in clicks_, so clicks_ needs room
    // for every entry here.
    const std::pair<eng::Weak<eng::Button>, void (TopBarFrameLogic::*)()> buttons[] = {
        {userProfileBtn, &TopBarFrameLogic::OnUserProfileClicked},
        {backButton, &TopBarFrameLogic::OnBackClicked},
        {offerButton, &TopBarFrameLogic::OnOfferClicked},
        {chatButton, &TopBarFrameLogic::OnChatClicked},
        {optionButton, &TopBarFrameLogic::OnOptionClicked}};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        // Button and id are stored together so that UnbindHandlers removes the listener from the
        // very button it was added to, even if the widget fields have changed since. A missing
        // button keeps id 0.
        clicks_[i].button = buttons[i].first;
        eng::Button* b = buttons[i].first.Get();
        if (b == nullptr) continue;
        auto fn = buttons[i].second;
        clicks_[i].id = b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    }
}

// Undoes BindHandlers and also releases the counters' buttons. It can be called repeatedly: bound_
// lets only the first call after a bind through.
void TopBarFrameLogic::UnbindHandlers() {
    if (!bound_) return;
    bound_ = false;
    // The frame manager may be gone already during teardown; then there is nothing to remove the
    // handler from.
    if (orn::GUIFrameMgr* fm = seams::FrameMgr(); fm != nullptr && stateHandler_ != 0)
        fm->RemoveStateChangedHandler(stateHandler_);
    stateHandler_ = 0;
    gameHandlers_.Unregister();
    userHandlers_.Unregister();
    economyHandlers_.Unregister();
    for (Click& c : clicks_) {
        if (eng::Button* b = c.button.Get(); b != nullptr && c.id != 0) b->onClick.RemoveListener(c.id);
        // Clears the slot, so that a stale id is never used against a later button.
        c = Click{};
    }
    goldItem.Unbind();
    diamondItem.Unbind();
}

void TopBarFrameLogic::OnTransitionInBegin() {
    UpdateView();
    // The panel on top may have come in before the bar did (home opens first): take its look now.
    UpdateStyle();
}

void TopBarFrameLogic::OnDestroy() {
    UnbindHandlers();
}

void TopBarFrameLogic::Update() {
    // Read once, so both counters advance by the same time.
    const float dt = eng::Time::deltaTime();
    goldItem.Update(dt);
    diamondItem.Update(dt);
    UpdateChatShake();
}

void TopBarFrameLogic::UpdateChatShake() {
    eng::Animator* a = chatAnim.Get();
    // Does nothing while the icon is hidden, so the badge count is not queried then.
    if (a == nullptr || !a->sceneObject()->activeInHierarchy()) return;
    NotificationCountService* svc = reddots_.Get();
    // The service is looked up once and remembered weakly; when it is gone, the next frame looks
    // it up again.
    if (svc == nullptr) {
        svc = ServiceHelper::notificationCountService();
        reddots_ = eng::Weak<NotificationCountService>(svc);
    }
    // Without a service this is false, so a shake already running is switched off.
    const bool shake = svc != nullptr && svc->GetNotificationCount(GameNotificationIDs::CHAT) > 0;
    // Written on change only: the animator records every write.
    if (a->GetBool("Shake") != shake) a->SetBool("Shake", shake);
}

// ---- style

void TopBarFrameLogic::UpdateStyle() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* top = nullptr;
    if (fm != nullptr)
        if (orn::GUIFrameLayer* layer = PanelLayer(*fm)) top = fm->GetTopFrame(layer);
    // Without a top frame, or one without info, the id is empty and still goes to the model. Only
    // a missing model leads to DEFAULT_STYLE.
    const std::string id = top != nullptr && top->FrameInfo() ? top->FrameInfo()->ID : std::string();
    auto* model = seams::FirstModel<TopBarModel>();
    ApplyStyle(model ? model->GetTopbarStyleByFrame(id) : TopBarModel::DEFAULT_STYLE,
               model ? model->GetTopbarTitleByFrame(id) : std::string());
    if (top == nullptr) return;
    // The bar follows the panel: it plays its own transition only while the top frame is in one,
    // and only if its animator is active.
    if (top->State() == FS::TransitionOut && ActiveInHierarchy(animator))
        PlayTransition(false);
    else if (top->State() == FS::TransitionIn && ActiveInHierarchy(animator))
        PlayTransition(true);
}

void TopBarFrameLogic::PlayTransition(bool in) {
    eng::Animator* a = animator.Get();
    if (a == nullptr) return;
    // Clears the opposite trigger first. One still pending from a quick change of panels could
    // otherwise fire after this one and leave the bar in the wrong state.
    a->ResetTrigger(in ? "TransitionOut" : "TransitionIn");
    a->SetTrigger(in ? "TransitionIn" : "TransitionOut");
    // The way in is evaluated at once with zero time; the way out is left to the animator's
    // regular update.
    if (in) a->Evaluate(0.0f);
}

void TopBarFrameLogic::ApplyStyle(TopBarStyle style, const std::string& title) {
    appliedStyle_ = style;
    const bool hide = style == TopBarStyle::HideTopBar;
    Show(bg, !hide);
    // The container is hidden by its scale and stays active. Its animator therefore still counts
    // as active in the hierarchy, and UpdateStyle can go on playing transitions on it.
    if (eng::RectTransform* rt = containerRT.Get())
        rt->SetLocalScale(hide ? eng::Vector3(0.0f, 0.0f, 0.0f) : eng::Vector3(1.0f, 1.0f, 1.0f));
    switch (style) {
    // The widgets inside keep their own flags; the zero scale hides them together.
    case TopBarStyle::HideTopBar:
        break;
    case TopBarStyle::BackButtonOnly:
        Show(backButton, true);
        Show(titleText, false);
        Show(userProfileContainer, false);
        Show(rightButtonContainer, false);
        Show(goldContainer, false);
        Show(diamondContainer, false);
        break;
    case TopBarStyle::PortraitResourceButtons:
        Show(backButton, false);
        Show(titleText, false);
        Show(userProfileContainer, true);
        Show(rightButtonContainer, true);
        // The option and chat buttons are set explicitly because ResourceBackButtonOffer shows the
        // same container with both of them off.
        Show(optionButton, true);
        Show(chatButton, true);
        UpdateOfferBtn();
        break;
    case TopBarStyle::ResourceOnly:
        Show(backButton, false);
        Show(titleText, false);
        Show(userProfileContainer, false);
        Show(rightButtonContainer, false);
        break;
    case TopBarStyle::ResourceWithBackButton:
        Show(backButton, true);
        Show(titleText, false);
        Show(userProfileContainer, false);
        Show(rightButtonContainer, false);
        break;
    case TopBarStyle::ResourceBackButtonOffer:
        Show(backButton, true);
        Show(titleText, false);
        Show(userProfileContainer, false);
        Show(rightButtonContainer, true);
        // Only the offer button may remain of the container's three, so the other two are switched
        // off one by one.
        Show(optionButton, false);
        Show(chatButton, false);
        UpdateOfferBtn();
        break;
    case TopBarStyle::PanelTitle:
        Show(backButton, true);
        Show(titleText, true);
        // The one style that uses the title; the others ignore the argument.
        SetText(titleText, title);
        Show(userProfileContainer, false);
        Show(rightButtonContainer, false);
        break;
    }
}

void TopBarFrameLogic::OnPanelFrameStackChanged(const orn::GUIFrameInfoPtr& info, FS state) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // Frames on other layers, such as popups, do not affect the bar.
    if (!info || fm == nullptr || info->Layer == nullptr || info->Layer != PanelLayer(*fm)) return;
    // A leaving panel only starts the bar's way out; the style stays until the next panel comes
    // in, so the look does not change in the middle of the animation.
    if (state == FS::TransitionOut) {
        if (ActiveInHierarchy(animator)) PlayTransition(false);
    } else if (state == FS::TransitionIn) {
        // Goes by the top frame of the layer and not by the frame that sent the event.
        UpdateStyle();
    }
}

// Shows the button only while the model has a first offer. ApplyStyle calls it for the two styles
// with that button, after showing its container.
void TopBarFrameLogic::UpdateOfferBtn() {
    auto* offers = seams::FirstModel<OfferModel>();
    Show(offerButton, offers != nullptr && offers->GetFirst() != nullptr);
}

// ---- counters and profile

void TopBarFrameLogic::UpdateResources() {
    // While updates are off, the counters keep what the manual calls have set.
    if (!enableResourceUpdate) return;
    auto* eco = seams::FirstModel<UserEconomyModel>();
    if (eco == nullptr) return;
    goldItem.OnResourceCountChanged(eco->Gold());
    diamondItem.OnResourceCountChanged(eco->HardCurrency());
}

void TopBarFrameLogic::UpdateView() {
    UpdateResources();
    UpdateUserProfile();
}

// Fills the profile from the models. Either model may be missing; its part then keeps what it
// showed before.
void TopBarFrameLogic::UpdateUserProfile() {
    auto* user = seams::FirstModel<UserModel>();
    auto* eco = seams::FirstModel<UserEconomyModel>();
    if (user != nullptr) {
        if (eng::SceneObject* p = portrait.Get())
            for (IPlayerPortrait* pp : p->GetComponents<IPlayerPortrait>())
                pp->SetPortrait(user->UserPortraitURL().value_or(std::string()), "");
        SetText(playerName, user->UserName.value_or(std::string()));
        const std::string alliance = user->AllianceName.value_or(std::string());
        // A player without an alliance gets a localized placeholder instead of a blank label.
        SetText(allianceName, alliance.empty() ? seams::LocString("ID_USER_PROFILE_NO_ALLIANCE") : alliance);
    }
    if (eco != nullptr) ShowLevelAndExp(eco->Experience());
    if (user != nullptr) LoadFlag(user->Flag().value_or(std::string()));
}

// The experience comes from the caller, the level from the economy model, or 1 without one.
void TopBarFrameLogic::ShowLevelAndExp(std::int64_t exp) {
    auto* eco = seams::FirstModel<UserEconomyModel>();
    const std::int32_t level = eco ? eco->PlayerLevel() : 1;
    SetText(levelTxt, seams::LocFormatString("ID_COMMON_LEVEL_FORMAT", level));
    orn::OrnProgressBar* bar = expProgressBar.Get();
    if (bar == nullptr) return;
    // The experience needed at this level. It also guards the division below: zero or less takes
    // the full-bar branch.
    const std::int64_t limit = UserEconomyModel::GetExpLimit(level);
    // No next level (or no need at all): a full bar with the experience alone.
    if (limit <= 0) {
        bar->SetPercent(1.0f);
        bar->SetText(orn::Format("{0}", exp));
        return;
    }
    // Divided as doubles and narrowed last, so large values keep their precision. With 150 of 200
    // the bar gets 0.75 and the text "150 / 200".
    bar->SetPercent(static_cast<float>(static_cast<double>(exp) / static_cast<double>(limit)));
    bar->SetText(orn::Format("{0} / {1}", exp, limit));
}

// Turns a country code into a flag image: the table row gives the icon's name, and the image pool
// delivers the texture to OnFlagLoaded. An empty or unknown code, or a row without an icon, leaves
// the present flag.
void TopBarFrameLogic::LoadFlag(const std::string& code) {
    if (code.empty()) return;
    country_code::Ptr row = country_code::GetById(code);
    if (!row || row->icon.empty()) return;
    // The name comes from table data and is used as a resource name, so one that fails the check
    // is logged and never reaches the pool.
    if (!orn::IsSafeResName(row->icon)) {
        orn::Logger::LogError("bad flag icon:{0}", row->icon);
        return;
    }
    orn::ImgPool* pool = orn::ImgPool::Find();
    if (pool == nullptr) return;
    pool->GetImg(row->icon,
                 orn::SafeAction::Wrap<const std::string&, const std::shared_ptr<eng::Texture2D>&, int>(
                     this, [this](const std::string&, const std::shared_ptr<eng::Texture2D>& tex, int err) {
                         OnFlagLoaded(tex, err);
                     }));
}

void TopBarFrameLogic::OnFlagLoaded(const std::shared_ptr<eng::Texture2D>& tex, int code) {
    if (code != 0) {
        orn::Logger::LogError("load country flag err:{0}", code);
        return;
    }
    // The image may be gone by the time the texture arrives. After an error or an empty texture
    // the former flag stays.
    if (eng::RawImage* img = countryImg.Get(); img != nullptr && tex) img->texture = tex;
}

// Serves the nickname, flag and portrait events alike, so it ignores the event's content and reads
// the models again.
void TopBarFrameLogic::OnProfileChanged(const orn::Event&) {
    UpdateResources();
    UpdateUserProfile();
}

void TopBarFrameLogic::OnExpChanged(const orn::Event& e) {
    // Takes the new experience from the event; an event of another type is ignored.
    if (const auto* ev = dynamic_cast<const EconomyChangedEvent*>(&e)) ShowLevelAndExp(ev->NewValue);
}

void TopBarFrameLogic::OnGoldChanged(const orn::Event& e) {
    const auto* ev = dynamic_cast<const EconomyChangedEvent*>(&e);
    // A change that arrives while updates are off is dropped here, not queued. It is not lost,
    // because SetResourceUpdateEnable reads the balance again when updates are switched on.
    if (ev != nullptr && enableResourceUpdate) goldItem.OnResourceCountChanged(ev->NewValue);
}

void TopBarFrameLogic::OnHardCurrencyChanged(const orn::Event& e) {
    const auto* ev = dynamic_cast<const EconomyChangedEvent*>(&e);
    if (ev != nullptr && enableResourceUpdate) diamondItem.OnResourceCountChanged(ev->NewValue);
}

// Hands the counters over to the manual calls (false) and back to the model (true). A caller
// switches updates off, sets or adds numbers at its own pace, then switches them on, and the
// counters roll from there to the real balances.
void TopBarFrameLogic::SetResourceUpdateEnable(bool enable) {
    // Repeating the current setting neither logs nor restarts the rolls.
    if (enable == enableResourceUpdate) return;
    orn::Logger::LogMsg(std::string("TopbarResourceUpdateEnable:") + (enable ? "True" : "False"));
    enableResourceUpdate = enable;
    if (enable) UpdateResources();
}

// Null for a resource without a counter in the bar, which turns the manual calls for it into
// no-ops.
TopBarFrameLogic::ResourceDisplayItem* TopBarFrameLogic::ItemOf(const std::string& resourceId) {
    if (resourceId == GOLD_ID) return &goldItem;
    if (resourceId == DIAMOND_ID) return &diamondItem;
    return nullptr;
}

// The quantity is the new total here, whereas AddResourceNumManually treats it as an increase.
// Only the display changes, not the economy model.
void TopBarFrameLogic::UpdateResourceNumManually(const RedeemerData* redeemer) {
    if (redeemer == nullptr) {
        orn::Logger::LogWarning("redeemer is null");
        return;
    }
    if (ResourceDisplayItem* item = ItemOf(redeemer->ID)) item->SetResourceCount(redeemer->Quantity, false);
}

void TopBarFrameLogic::AddResourceNumManually(const RedeemerData* redeemer) {
    if (redeemer == nullptr) {
        orn::Logger::LogWarning("redeemer is null");
        return;
    }
    // Added in 64 bits and then limited: 2,147,483,000 plus 1,000 stops at 2,147,483,647, where a
    // 32-bit sum would overflow. The base is the counter's own number, not the model's balance.
    if (ResourceDisplayItem* item = ItemOf(redeemer->ID))
        item->SetResourceCount(ToCount(static_cast<std::int64_t>(redeemer->Quantity) + item->GetNum()),
                               false);
}

// ---- glow and aim points

void TopBarFrameLogic::PlayResourceGlow(const std::string& resourceId) {
    const bool gold = resourceId == GOLD_ID;
    // After this test anything that is not gold is the diamond, which the choices below rely on.
    if (!gold && resourceId != DIAMOND_ID) return;
    if (eng::Animator* a = (gold ? goldAnimator : diamondAnimator).Get()) a->SetTrigger("glow");
    // Plays even if the counter has no animator.
    orn::GlobalSoundService::PlaySound(gold ? GOLD_SOUND : DIAMOND_SOUND, orn::PlayMode::PlayAdditively);
}

// Projects the counter icon's world position through the scene camera, giving a point on the
// screen that other code can aim at.
eng::Vector2 TopBarFrameLogic::GetResourceScreenPoint(const std::string& resourceId) const {
    const eng::RectTransform* rt = resourceId == GOLD_ID      ? goldRT.Get()
                                   : resourceId == DIAMOND_ID ? diamondRT.Get()
                                                              : nullptr;
    orn::GameMgr* gm = seams::Gm();
    const eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    // An unknown resource, a missing icon or no camera all give (0, 0), which a caller cannot tell
    // from a real point there.
    if (rt == nullptr || cam == nullptr) return {0.0f, 0.0f};
    const eng::Vector3 p = cam->WorldToScreenPoint(rt->position());
    return {p.x, p.y};
}

// ---- buttons

void TopBarFrameLogic::OnBackClicked() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrameLayer* layer = fm ? PanelLayer(*fm) : nullptr;
    orn::GUIFrame* top = layer ? fm->GetTopFrameInReady(layer) : nullptr;
    if (top == nullptr) return;
    // Copied before the event goes out, since a listener may remove the frame the id belongs to.
    const std::string id = top->FrameInfo() ? top->FrameInfo()->ID : std::string();
    // A plain pointer could not show that the manager was destroyed while the event was being
    // handled.
    eng::Weak<orn::GUIFrameMgr> weakFm(fm);
    fm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(GGE::TOP_BAR_BACK_CLICK_EVENT), std::any(id)));
    // A listener may have torn the interface down.
    fm = weakFm.Get();
    // Comparing the layer as well catches an interface that was rebuilt in the meantime, for which
    // the old layer pointer would be stale.
    if (fm == nullptr || PanelLayer(*fm) != layer) return;
    // Counted after the event, so frames closed by listeners are taken into account. With a single
    // frame left, closing it would empty the layer, so home is opened on it instead.
    if (fm->GetStackCount(layer) == 1) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = HomeFrameId;
        info->Layer = layer;
        info->Persistent = false;
        info->Logic = std::make_shared<HomeFrameLogic>();
        info->BackwardForbidden = true;
        fm->Open(info);
    } else {
        // Closes by the id taken before the event, even if another frame has come to the top
        // since.
        fm->Close(id, nullptr, true);
    }
}

void TopBarFrameLogic::OnUserProfileClicked() {
    PlayerDetailFrameLogic::Open(seams::LocalUid(), false);
}

void TopBarFrameLogic::OnOfferClicked() {
    OfferLogic::OpenOfferPopup();
}

void TopBarFrameLogic::OnChatClicked() {
    ChatFrameLogic::OpenFrame("");
}

void TopBarFrameLogic::OnOptionClicked() {
    // Opened by id alone, unlike home above, which brings its own info and logic.
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(UserSettingFrameId);
}

} // namespace skarn

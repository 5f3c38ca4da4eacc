/*
 * Plays the match result screen in two halves: the teams with the outcome and MVP, then the
 * experience, tier and resource rewards. Little is timed here; each stage sets an animator
 * trigger, and the event its clip sends back through OnDetailAnimEvent or OnRewardAnimEvent starts
 * the next stage. InitView builds the widgets hidden before SwitchOnPlayerDetailState begins the
 * first half, and the buttons' fade-out leads to SwitchOnRewardState. curState tells the button
 * handlers which half is showing, while quitting_, matchingAgain_ and fadingToRewards_ block
 * presses during pending work. Requests go through MatchResultController.
 */
#include "game/battle/ui/MatchResultFrameLogic.h"

#include <algorithm>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/actors/GUIActor.h"
#include "framework/ui/actors/GUIActorMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/BattleAnimationHooks.h"
#include "game/battle/ui/MatchResultAnimEvtHook.h"
#include "game/battle/ui/MatchResultController.h"
#include "game/battle/ui/MatchResultExpItem.h"
#include "game/battle/ui/MatchResultPlayerResultItem.h"
#include "game/battle/ui/MatchResultRewardItems.h"
#include "game/battle/ui/MatchResultTierItem.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/data/RedeemerData.h"
#include "game/economy/ChestModel.h"
#include "game/rooms/LobbyLookups.h"
#include "game/rooms/RoomSeams.h"
#include "game/tutorial/TutorialController.h"
#include "game/tutorial/TutorialModel.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/match_room.pb.h"

namespace skarn {
namespace {

using Hook = MatchResultAnimEvtHook;

constexpr eng::Vector3 kItemInScale{0.98f, 0.98f, 1.0f};

// A function-local static, so one sink serves all instances of the frame logic and exists from the
// first use on.
MatchResultFrameLogic::StepSink& Sink() {
    static MatchResultFrameLogic::StepSink sink;
    return sink;
}

BattleModel* Battle() {
    return seams::FirstModel<BattleModel>();
}

MatchResultController* Controller() {
    return seams::FirstController<MatchResultController>();
}

MatchResultView* View() {
    orn::GameMgr* gm = seams::Gm();
    return gm ? gm->GetView<MatchResultView>() : nullptr;
}

// Without a chest model the slots count as not full, so the buttons skip the chest dialog.
bool SlotsFull() {
    const ChestModel* m = seams::FirstModel<ChestModel>();
    return m != nullptr && m->IsSoltFull();
}

bool ChestWon(const BattleModel* battle) {
    return battle != nullptr && battle->MatchRewards && battle->MatchRewards->has_matchchest() &&
           battle->MatchRewards->matchchest().has_box();
}

// Without the tutorial model nothing of the tutorial runs: it counts as finished.
bool FteFinished() {
    const TutorialModel* m = seams::FirstModel<TutorialModel>();
    return m == nullptr || m->IsTutorialFinished(MatchResultFrameLogic::FTE_KEY);
}

// Sets the trigger and, unless told otherwise, updates the controller at once so the clip starts this frame.
void Trigger(eng::SceneObject* o, const char* trigger, bool update = true) {
    auto* anim = o ? o->GetComponent<eng::Animator>() : nullptr;
    if (anim == nullptr) return;
    anim->SetTrigger(trigger);
    if (update) anim->Evaluate(0.0f);
}

eng::SceneObject* Obj(eng::Component* c) {
    return c ? c->sceneObject() : nullptr;
}

std::string RowPath(const char* prefix, int i) {
    return std::string(prefix) + std::to_string(i);
}

// The name may arrive as a std::string or as a C string. The pointer form of any_cast gives null
// on another type instead of throwing; such a name becomes empty and ends in the handlers'
// unknown-event warning.
std::string EventName(const std::any& name) {
    if (const auto* s = std::any_cast<std::string>(&name)) return *s;
    if (const auto* c = std::any_cast<const char*>(&name)) return *c ? *c : "";
    return {};
}

// any_cast matches the exact stored type, so the sender must have been put in as eng::SceneObject*
// and not as a derived pointer.
eng::SceneObject* EventSender(const std::any& sender) {
    if (const auto* s = std::any_cast<eng::SceneObject*>(&sender)) return *s;
    return nullptr;
}

} // namespace

// The listeners are kept as members because UnregisterEvents has to hand the dispatcher the same
// objects that RegisterHandlers gave it.
MatchResultFrameLogic::MatchResultFrameLogic()
    : rewardAnimEvtListener(std::make_shared<orn::AnimationEventListener>(this, "OnRewardAnimEvent")),
      detailAnimEvtListener(std::make_shared<orn::AnimationEventListener>(this, "OnDetailAnimEvent")) {}

// Repeats the timer and event clean-up of OnDestroy for a logic that is deleted without it. After
// a normal OnDestroy timers_ is empty and eventsRegistered_ is false, so little is left to do.
MatchResultFrameLogic::~MatchResultFrameLogic() {
    orn::CoroutineMgr::ClearTimeout(effectWait_);
    orn::CoroutineMgr::ClearTimeout(effectTimeout_);
    for (const auto& t : timers_)
        orn::CoroutineMgr::ClearTimeout(t);
    UnregisterEvents();
}

std::int32_t MatchResultFrameLogic::TransitionInHash() {
    return eng::Animator::StringToHash("transition_in");
}

std::int32_t MatchResultFrameLogic::TransitionOutHash() {
    return eng::Animator::StringToHash("transition_out");
}

void MatchResultFrameLogic::SetStepSink(StepSink sink) {
    Sink() = std::move(sink);
}

const MatchResultFrameLogic::StepSink& MatchResultFrameLogic::GetStepSink() {
    return Sink();
}

// Records the progress in order and reports it to the sink. A ranked match with gold and a chest
// runs through detail, mvp, continue, rewards, exp, tier, gold, chest and buttons.
void MatchResultFrameLogic::Step(const std::string& step) {
    steps_.push_back(step);
    if (Sink()) Sink()(step);
}

// ---- life cycle ----

void MatchResultFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // Registered before the root is checked, so the top bar style is set even when no root can be
    // found.
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(f && f->FrameInfo() ? f->FrameInfo()->ID : std::string(),
                                 ITopBar::TopBarStyle::HideTopBar, "");
    if (root == nullptr) return;
    FindWidgets(root);
    if (MatchResultAnimationButtonsHook* hook = animHook.Get()) {
        // The returned subscriptions are kept so that OnDestroy can remove exactly these two
        // handlers from the hook.
        fadeOutSub_ = hook->ButtonsFadeOutEvt.Add(orn::SafeAction::Wrap<eng::SceneObject*>(
            this, [this](eng::SceneObject* s) { OnButtonsFadeout(s); }));
        fadeInSub_ = hook->ButtonsFadeInEvt.Add(orn::SafeAction::Wrap<eng::SceneObject*>(
            this, [this](eng::SceneObject* s) { OnButtonsFadeIn(s); }));
    }
    ShowSnapshot(root);
    CreateVictoryEffect();
    RegisterHandlers();
}

// Resolves the fixed child paths of the layout once; a renamed child has to be renamed here too.
// The gold, diamond and chest objects directly under rewards_state are templates that CopyTemplate
// clones, whereas the experience and tier items are looked up later and used in place.
void MatchResultFrameLogic::FindWidgets(eng::SceneObject* root) {
    playerDetailStateObj = ui::FindObj(root, "player_detail_state");
    battleResult = ui::FindObj(root, "player_detail_state/battle_result");
    battleResultText = ui::FindComp<eng::Text>(root, "player_detail_state/battle_result/Text");
    myTeamDetail = ui::FindComp<eng::RectTransform>(root, MY_TEAM_DETAIL);
    opponentTeamDetail = ui::FindComp<eng::RectTransform>(root, OPPONENT_TEAM_DETAIL);
    loadingStatus = ui::FindObj(root, "player_detail_state/loading_status");
    rewardStateObj = ui::FindObj(root, "rewards_state");
    rewardContentExp = ui::FindComp<eng::RectTransform>(root, "rewards_state/reward_container_exp");
    rewardContentTier = ui::FindComp<eng::RectTransform>(root, "rewards_state/reward_container_tier");
    rewardContentResource = ui::FindComp<eng::RectTransform>(root, "rewards_state/reward_container_resource");
    resourceEmptyObj = ui::FindObj(root, "rewards_state/reward_container_resource/resource_empty");
    resourceItemGoldPfb = ui::FindObj(root, "rewards_state/reward_item_gold");
    resourceItemDiamondPfb = ui::FindObj(root, "rewards_state/reward_item_diamond");
    resourceItemChestPfb = ui::FindObj(root, "rewards_state/reward_item_chest");
    shareBtn = ui::FindComp<eng::Button>(root, "bottom_buttons/share_button");
    continueBtn = ui::FindComp<eng::Button>(root, "bottom_buttons/continue_button");
    againBtn = ui::FindComp<eng::Button>(root, "bottom_buttons/again_button");
    handContainer = ui::FindObj(root, "bottom_buttons/continue_button/hand_container");
    btnsAnim = ui::FindComp<eng::Animator>(root, "bottom_buttons");
    animHook = ui::FindComp<MatchResultAnimationButtonsHook>(root, "bottom_buttons");
}

void MatchResultFrameLogic::ShowSnapshot(eng::SceneObject* root) {
    BattleModel* battle = Battle();
    const std::shared_ptr<eng::Texture2D> tex = battle ? battle->BattleScreenSnapshot : nullptr;
    // Without a snapshot the background object is left as the layout has it.
    if (tex == nullptr) return;
    eng::SceneObject* bg = ui::FindObj(root, "bg");
    auto* img = bg ? bg->GetComponent<eng::Image>() : nullptr;
    if (img == nullptr) return;
    // The rectangle covers the whole texture in pixels, and the pivot of 0.5, 0.5 is its centre.
    // The background is activated only after the sprite is set, so it does not appear with its old
    // picture.
    img->SetSprite(eng::Sprite::Create(
        tex, eng::Rect(0, 0, static_cast<float>(tex->width()), static_cast<float>(tex->height())),
        eng::Vector2(0.5f, 0.5f)));
    bg->SetActive(true);
}

// Created for every outcome, since loading takes time and OnTransitionInBegin waits for it. It
// stays inactive until an effect event arrives after a win.
void MatchResultFrameLogic::CreateVictoryEffect() {
    eng::Text* text = battleResultText.Get();
    auto* rect = text ? text->sceneObject()->GetComponent<eng::RectTransform>() : nullptr;
    orn::GUIMgr* gui = orn::GUIMgr::Instance();
    if (rect == nullptr || gui == nullptr) return;
    victoryEffect = orn::GUIActorFactory::CreateUIGfx(VICTORY_EFFECT, rect);
    if (victoryEffect == nullptr) return;
    gui->GUIActorMgr().AddActor(victoryEffect);
    victoryEffect->SetActive(false);
}

void MatchResultFrameLogic::RegisterHandlers() {
    if (eng::Button* b = shareBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [] {
            if (MatchResultController* c = Controller()) c->DoShareMatchResult();
        }));
    if (eng::Button* b = continueBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnContinueClicked(); }));
    if (eng::Button* b = againBtn.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] { OnAgainClicked(); }));
    auto& bus = orn::AnimationEventDispatcher::Instance();
    for (const char* e : Hook::DETAIL_EVENTS)
        bus.Register(e, detailAnimEvtListener);
    for (const char* e : Hook::REWARD_EVENTS)
        bus.Register(e, rewardAnimEvtListener);
    // Remembers that the dispatcher holds the listeners, so that UnregisterEvents acts once
    // although both OnDestroy and the destructor call it.
    eventsRegistered_ = true;
}

void MatchResultFrameLogic::UnregisterEvents() {
    if (!eventsRegistered_) return;
    eventsRegistered_ = false;
    auto& bus = orn::AnimationEventDispatcher::Instance();
    for (const char* e : Hook::DETAIL_EVENTS)
        bus.UnRegister(e, detailAnimEvtListener);
    for (const char* e : Hook::REWARD_EVENTS)
        bus.UnRegister(e, rewardAnimEvtListener);
}

// The actor can exist before its object has loaded. If it could not be created at all this stays
// false, and the wait in OnTransitionInBegin runs to its time limit.
bool MatchResultFrameLogic::EffectLoaded() const {
    return victoryEffect != nullptr && victoryEffect->Go() != nullptr;
}

void MatchResultFrameLogic::OnTransitionInBegin() {
    ui::SetActive(handContainer.Get(), !FteFinished());
    // Drops a wait left from an earlier transition; otherwise both would finish and build the view
    // and start the first half twice.
    orn::CoroutineMgr::ClearTimeout(effectWait_);
    orn::CoroutineMgr::ClearTimeout(effectTimeout_);
    effectWaitOver_ = false;
    // A load that never answers would keep the screen empty: the wait ends after EFFECT_WAIT_MS regardless.
    effectTimeout_ = orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap<>(this, [this] { effectWaitOver_ = true; }), EFFECT_WAIT_MS);
    // The first function runs once the condition in the second holds. The condition keeps a weak
    // reference and also returns true when this object is gone, so the polling ends; the wrapped
    // first function then does nothing.
    effectWait_ =
        orn::CoroutineMgr::Until(orn::SafeAction::Wrap<>(this,
                                                         [this] {
                                                             // The effect may have loaded before the time limit,
                                                             // so the pending timeout is cancelled. InitView must
                                                             // come before the switch: it hides the panels that
                                                             // SwitchOnPlayerDetailState shows, and the reverse
                                                             // order would leave the screen blank.
                                                             orn::CoroutineMgr::ClearTimeout(effectTimeout_);
                                                             InitView();
                                                             SwitchOnPlayerDetailState();
                                                         }),
                                 [w = eng::Weak<MatchResultFrameLogic>(this)] {
                                     const MatchResultFrameLogic* self = w.Get();
                                     return self == nullptr || self->EffectLoaded() || self->effectWaitOver_;
                                 });
}

void MatchResultFrameLogic::OnTransitionOutEnd() {
    StopBattleResultEffect();
}

void MatchResultFrameLogic::OnDestroy() {
    for (const eng::Weak<eng::Button>& w : {shareBtn, continueBtn, againBtn})
        if (eng::Button* b = w.Get()) b->onClick.RemoveAllListeners();
    UnregisterEvents();
    if (MatchResultAnimationButtonsHook* hook = animHook.Get()) {
        hook->ButtonsFadeOutEvt.Remove(fadeOutSub_);
        hook->ButtonsFadeInEvt.Remove(fadeInSub_);
    }
    orn::CoroutineMgr::ClearTimeout(effectWait_);
    orn::CoroutineMgr::ClearTimeout(effectTimeout_);
    for (const auto& t : timers_)
        orn::CoroutineMgr::ClearTimeout(t);
    // Emptied after cancelling, so the destructor does not go through the same handles again.
    timers_.clear();
    StopBattleResultEffect();
    // The rows' own handlers are removed here, while the row items themselves stay in their lists
    // until those are cleared or destroyed.
    ClearPlayerDetailList();
    ClearRewardList();
}

// Called at the fade-out, at the end of the transition and on destruction. Resetting the pointer
// makes the later calls return at once, and the manager is told first because it needs the actor's
// ID.
void MatchResultFrameLogic::StopBattleResultEffect() {
    if (victoryEffect == nullptr) return;
    if (orn::GUIActorMgr* mgr = orn::GUIActorMgr::Current()) mgr->RemoveActor(victoryEffect->ID());
    victoryEffect.reset();
}

// ---- view calls ----

void MatchResultFrameLogic::SetLoadingStatus(bool loading) {
    ui::SetActive(loadingStatus.Get(), loading);
}

void MatchResultFrameLogic::FadeInButtons() {
    eng::Animator* anim = btnsAnim.Get();
    if (anim == nullptr) return;
    // OnButtonsFadeout hid this object, so it is switched on again before the trigger is set.
    anim->sceneObject()->SetActive(true);
    anim->SetTrigger("fade_in");
}

void MatchResultFrameLogic::FadeOutButtons() {
    // The camera starts moving to the avatar together with the fade, and does so even if the
    // buttons have no animator.
    if (MatchResultView* v = View()) v->MakeCameraFocusOnAvatar();
    eng::Animator* anim = btnsAnim.Get();
    if (anim == nullptr) return;
    anim->sceneObject()->SetActive(true);
    anim->SetTrigger("fade_out");
}

void MatchResultFrameLogic::OnButtonsFadeIn(eng::SceneObject*) {
    if (eng::Animator* anim = btnsAnim.Get()) {
        // Both triggers are cleared once the clip has reported, so that one still set cannot start
        // another fade later.
        anim->ResetTrigger("fade_in");
        anim->ResetTrigger("fade_out");
    }
    Step("buttons");
}

void MatchResultFrameLogic::OnButtonsFadeout(eng::SceneObject*) {
    if (eng::Animator* anim = btnsAnim.Get()) {
        anim->ResetTrigger("fade_in");
        anim->ResetTrigger("fade_out");
    }
    // Only the first half hands over to the rewards here. A fade-out reported in another state
    // clears the triggers and stops, so the reward half cannot be started a second time.
    if (curState != ResultFrameState::PlayerDetailState) return;
    // Faded out, the buttons still take taps: hidden until the reward half fades them in.
    if (eng::Animator* anim = btnsAnim.Get()) anim->sceneObject()->SetActive(false);
    StopBattleResultEffect();
    // The first half and the snapshot background are hidden before the reward half is shown, so
    // the two do not overlap.
    ui::SetActive(playerDetailStateObj.Get(), false);
    orn::GUIFrame* f = Owner();
    ui::SetActive(ui::FindObj(f ? f->Root() : nullptr, "bg"), false);
    SwitchOnRewardState();
}

// ---- building ----

bool MatchResultFrameLogic::HasBattleRewards() const {
    const BattleModel* battle = Battle();
    if (battle == nullptr || !battle->MatchRewards) return false;
    // Spent trades count as well as obtained ones: a match that only cost the player points still
    // leads to the reward half. Failing both, a won chest is enough.
    const ProtoTradeList* trades = &battle->MatchRewards->traderesults();
    const auto obtained = RedeemerDataHelper::MergeObtainedRedeemers(trades);
    const auto spent = RedeemerDataHelper::MergeSpentRedeemers(trades);
    if ((obtained && !obtained->empty()) || (spent && !spent->empty())) return true;
    return ChestWon(battle);
}

// The reward half is built here as well, hidden, so that it is ready when the buttons have faded
// out.
void MatchResultFrameLogic::InitView() {
    InitPlayerDetailView();
    if (HasBattleRewards()) InitBattleRewardsView();
}

void MatchResultFrameLogic::InitPlayerDetailView() {
    // Handlers are unregistered before the lists are cleared, because clearing destroys the row
    // items.
    ClearPlayerDetailList();
    myTeamResultItems.clear();
    opponentTeamResultItems.clear();
    eng::SceneObject* mine = Obj(myTeamDetail.Get());
    eng::SceneObject* theirs = Obj(opponentTeamDetail.Get());
    for (int i = 0; i < TEAM_ROWS; ++i) {
        // All row objects start hidden, since the layout has TEAM_ROWS of them per side and a team
        // may have fewer players.
        ui::SetActive(ui::FindObj(mine, RowPath(MY_ROW_PREFIX, i)), false);
        ui::SetActive(ui::FindObj(theirs, RowPath(OPPONENT_ROW_PREFIX, i)), false);
    }
    BattleModel* battle = Battle();
    const proto::BattleCampResult* myResult = battle ? battle->GetMyTeamResult() : nullptr;
    const proto::BattleCampResult* oppoResult = battle ? battle->GetOpponentTeamResult() : nullptr;
    if (battle != nullptr) {
        const std::int32_t myCamp = battle->LocalPlayerData().camp;
        // Camp numbers are 1 and 2: a local camp of 1 gives opponent camp 2, and any other value
        // gives 1.
        const std::int32_t oppoCamp = myCamp == 1 ? 2 : 1;
        const struct {
            const proto::BattleCampResult* result;
            std::int32_t camp;
            eng::SceneObject* panel;
            const char* prefix;
            RowList* rows;
        } teams[] = {{myResult, myCamp, mine, MY_ROW_PREFIX, &myTeamResultItems},
                     {oppoResult, oppoCamp, theirs, OPPONENT_ROW_PREFIX, &opponentTeamResultItems}};
        for (const auto& team : teams) {
            if (team.result == nullptr || team.panel == nullptr) continue;
            // Capped at the rows the layout offers; further players in the result are not shown.
            const int n = std::min(team.result->statisdatas_size(), TEAM_ROWS);
            for (int i = 0; i < n; ++i) {
                eng::SceneObject* row = ui::FindObj(team.panel, RowPath(team.prefix, i));
                if (row == nullptr) continue;
                row->SetActive(false);
                row->transform()->SetParent(team.panel->transform(), false);
                auto item = std::make_unique<MatchResultPlayerResultItem>();
                item->SetRoot(row);
                // A row without its player's match info stays unfilled.
                if (const BattleModel::MatchUserInfo* user = battle->GetMatchUserInfo(team.camp, i))
                    item->SetData(team.result->statisdatas(i), *user);
                // Added even when it was left unfilled, because rowIn compares the list's size
                // with the row index to decide whether another row has to play in.
                team.rows->push_back(std::move(item));
            }
        }
    }
    // Hidden again until the animation reaches them: SwitchOnPlayerDetailState shows the outcome,
    // and BATTLE_RESULT_READY shows the two team panels.
    ui::SetActive(battleResult.Get(), false);
    ui::SetActive(mine, false);
    ui::SetActive(theirs, false);
    ui::SetActive(Obj(battleResultText.Get()), false);
    ui::SetActive(loadingStatus.Get(), false);

    // A draw is whatever remains: neither side is marked as winner, or the results are absent. If
    // both sides were marked, the local team's win would take precedence.
    // SwitchOnPlayerDetailState repeats this rule for its trigger and has to stay in step.
    const bool won = myResult != nullptr && myResult->win();
    const bool lost = !won && oppoResult != nullptr && oppoResult->win();
    struct Banner {
        const char* child;
        const char* text;
        eng::Color colour;
    };
    const Banner banner =
        won    ? Banner{"victory", "ID_RESULT_WIN", eng::Color(255 / 255.0f, 156 / 255.0f, 28 / 255.0f)}
        : lost ? Banner{"defeat", "ID_RESULT_LOSE", eng::Color(146 / 255.0f, 146 / 255.0f, 146 / 255.0f)}
               : Banner{"draw", "ID_RESULT_DARW", eng::Color(32 / 255.0f, 134 / 255.0f, 214 / 255.0f)};
    // Compared through string_view so that the characters count and not the addresses of the two
    // literals.
    for (const char* child : {"victory", "draw", "defeat"})
        ui::SetActive(ui::FindObj(battleResult.Get(), child), std::string_view(child) == banner.child);
    if (eng::Text* t = battleResultText.Get()) {
        t->SetText(seams::LocString(banner.text));
        t->SetColor(banner.colour);
    }
    ui::SetActive(playerDetailStateObj.Get(), false);
}

// Detaches the rows' handlers but keeps the items; InitPlayerDetailView clears the lists itself
// afterwards.
void MatchResultFrameLogic::ClearPlayerDetailList() {
    for (RowList* rows : {&myTeamResultItems, &opponentTeamResultItems})
        for (const auto& r : *rows)
            r->UnregisterHandlers();
}

// Destroying the items also stops the counting routines they own, so none goes on after the screen
// is gone.
void MatchResultFrameLogic::ClearRewardList() {
    rewardItemExp.reset();
    rewardItemTier.reset();
    rewardItemGold.reset();
    rewardItemDiamond.reset();
    rewardItemChest.reset();
}

// A null reward is allowed and draws the bar without a gain. The item works on the layout's own
// object, not on a copy.
void MatchResultFrameLogic::CreateExpItem(const proto::Redeemer* reward) {
    eng::SceneObject* r = ui::FindObj(Obj(rewardContentExp.Get()), "reward_item_exp");
    rewardItemExp = std::make_unique<MatchResultExpItem>(r);
    rewardItemExp->SetData(reward);
    ui::SetActive(r, true);
}

void MatchResultFrameLogic::CreateTierItem(const proto::Redeemer* reward) {
    eng::SceneObject* r = ui::FindObj(Obj(rewardContentTier.Get()), "reward_item_tier");
    rewardItemTier = std::make_unique<MatchResultTierItem>(r);
    rewardItemTier->SetData(reward);
    ui::SetActive(r, true);
}

// The copy starts beside its template under the same parent and is switched on at once, while the
// template is left unchanged. InitRewardResourceGroup moves the copies into the group later.
eng::SceneObject* MatchResultFrameLogic::CopyTemplate(eng::SceneObject* pfb) {
    if (pfb == nullptr) return nullptr;
    eng::SceneObject* copy = eng::Instantiate(pfb, pfb->transform()->parent(), false);
    if (copy != nullptr) copy->SetActive(true);
    return copy;
}

void MatchResultFrameLogic::InitBattleRewardsView() {
    // The build runs once per screen. Without this check a second InitView would clone the
    // templates again and leave the first copies in the layout.
    if (isRewardViewReady) return;
    isRewardViewReady = true;
    ClearRewardList();
    BattleModel* battle = Battle();
    const ProtoTradeList* trades =
        battle && battle->MatchRewards ? &battle->MatchRewards->traderesults() : nullptr;
    std::vector<proto::Redeemer> combined;
    if (auto obtained = RedeemerDataHelper::MergeObtainedRedeemers(trades))
        combined.insert(combined.end(), obtained->begin(), obtained->end());
    if (auto spent = RedeemerDataHelper::MergeSpentRedeemers(trades)) {
        // Taken by value, so the sign change does not touch the merged list. A spent quantity of
        // 20 tier points enters the combined list as -20, which lets one item type show gains and
        // losses alike.
        for (proto::Redeemer r : *spent) {
            // Negated in 64 bits: the most negative quantity has no positive twin.
            r.set_quantity(
                RedeemerDataHelper::SaturateQuantity(r.id(), -static_cast<std::int64_t>(r.quantity())));
            combined.push_back(std::move(r));
        }
    }
    int resourceItems = 0;
    bool hasExp = false;
    bool hasTier = false;
    for (const proto::Redeemer& r : combined) {
        const std::string& id = r.id();
        if (id == "resource_xp") {
            CreateExpItem(&r);
            hasExp = true;
        } else if (id == "resource_rb_point") {
            CreateTierItem(&r);
            hasTier = true;
        } else if (id == "resource_gold" || id == "resource_diamond") {
            // Leaves out the spent side, which is negative by now: with 50 gold obtained and 20
            // spent, the item shows 50.
            if (r.quantity() <= 0) continue;
            const bool gold = id == "resource_gold";
            auto& item = gold ? rewardItemGold : rewardItemDiamond;
            if (item) continue; // merged lists name each id once per side
            item = std::make_unique<MatchResultResourceItem>(
                CopyTemplate(gold ? resourceItemGoldPfb.Get() : resourceItemDiamondPfb.Get()));
            item->SetData(&r);
            ++resourceItems;
        } else {
            orn::Logger::LogWarning("unknown redeemer:" + id);
        }
    }
    // Both bars must exist even without a reward, because the chain runs through them: StartExp
    // and StartTier return at once without an item, and then the next container would never come
    // in and the buttons would stay hidden.
    if (!hasExp) CreateExpItem(nullptr);
    if (!hasTier) CreateTierItem(nullptr);
    if (ChestWon(battle)) {
        rewardItemChest = std::make_unique<MatchResultChestItem>(CopyTemplate(resourceItemChestPfb.Get()));
        rewardItemChest->SetChestData(battle->MatchRewards->matchchest());
        ++resourceItems;
    }
    eng::SceneObject* group = ui::FindObj(Obj(rewardContentResource.Get()), "resource_group");
    // With nothing in the resource group the empty text takes its place. Only gold, diamonds and a
    // chest are counted; experience and tier points have their own containers.
    if (resourceItems == 0) {
        if (auto* t = ui::FindComp<eng::Text>(resourceEmptyObj.Get(), ""))
            t->SetText(seams::LocString(NO_REWARD_TEXT));
        ui::SetActive(resourceEmptyObj.Get(), true);
        ui::SetActive(group, false);
    } else {
        ui::SetActive(resourceEmptyObj.Get(), false);
        ui::SetActive(group, true);
        InitRewardResourceGroup();
    }
    // Built but hidden until SwitchOnRewardState shows it.
    ui::SetActive(rewardStateObj.Get(), false);
}

// Spreads the gold, diamond and chest items evenly across the group, in that order, skipping those
// that do not exist. The gaps come out equal when the items are equally wide, since positions are
// based on their average width.
void MatchResultFrameLogic::InitRewardResourceGroup() {
    auto* group = ui::FindComp<eng::RectTransform>(Obj(rewardContentResource.Get()), "resource_group");
    if (group == nullptr) return;
    std::vector<eng::RectTransform*> items;
    for (eng::SceneObject* r : {rewardItemGold ? rewardItemGold->Root() : nullptr,
                                rewardItemDiamond ? rewardItemDiamond->Root() : nullptr,
                                rewardItemChest ? rewardItemChest->Root() : nullptr})
        if (auto* rt = r ? r->GetComponent<eng::RectTransform>() : nullptr) items.push_back(rt);
    // Also keeps the average below from dividing by zero.
    if (items.empty()) return;
    float w = 0.0f;
    for (eng::RectTransform* rt : items) {
        rt->SetParent(group, false);
        // Anchored at the group's centre, so the positions set below are offsets from the middle;
        // that is why half of the total width is subtracted.
        rt->SetAnchors(eng::Vector2(0.5f, 0.5f), eng::Vector2(0.5f, 0.5f));
        w += rt->rect().width;
    }
    // With a group width of 900 and three items of 200, w is 600, a is 200 and c is 300 / 4 = 75.
    // The centres land at 175 - 450 = -275, then 0, then 275. A single item always lands at 0.
    const float total = group->rect().width;
    const float n = static_cast<float>(items.size());
    const float a = w / n;
    const float c = (total - w) / (n + 1.0f);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->SetAnchoredPosition(
            eng::Vector2(a / 2.0f + c + (c + a) * static_cast<float>(i) - total / 2.0f, 0.0f));
}

// ---- the player-detail half ----

void MatchResultFrameLogic::SwitchOnPlayerDetailState() {
    curState = ResultFrameState::PlayerDetailState;
    // Cleared for each run of the first half. A flag left set from an earlier run would let
    // CheckMvp fire too soon or not at all.
    myTeamReady = false;
    oppoTeamReady = false;
    mvpChecked_ = false;
    // Only the continue button belongs to the first half; the again button appears with the
    // rewards.
    ui::SetActive(Obj(shareBtn.Get()), false);
    ui::SetActive(Obj(continueBtn.Get()), true);
    ui::SetActive(Obj(againBtn.Get()), false);
    ui::SetActive(playerDetailStateObj.Get(), true);
    ui::SetActive(battleResult.Get(), true);
    ui::SetActive(Obj(battleResultText.Get()), true);
    Step("detail");
    BattleModel* battle = Battle();
    const proto::BattleCampResult* mine = battle ? battle->GetMyTeamResult() : nullptr;
    const proto::BattleCampResult* theirs = battle ? battle->GetOpponentTeamResult() : nullptr;
    const bool won = mine != nullptr && mine->win();
    const bool lost = !won && theirs != nullptr && theirs->win();
    // Starts the chain of clip events that OnDetailAnimEvent follows from here on.
    Trigger(battleResult.Get(), won ? "start_victory" : lost ? "start_defeat" : "start_draw");
    // There is no separate sound for a draw: anything but a win plays LOSE_SOUND.
    orn::GlobalSoundService::PlaySound(won ? WIN_SOUND : LOSE_SOUND, orn::PlayMode::PlayAdditively);
}

// Advances the first half. BATTLE_RESULT_READY brings in both team backgrounds, then each side
// runs on its own: its background event plays row 0, row 0's event plays row 1, and so on until
// SideReady. When both sides are through, CheckMvp plays the MVP clip, and MVP_READY tells the
// view that the result is complete.
void MatchResultFrameLogic::OnDetailAnimEvent(std::any nameArg, std::any) {
    const std::string name = EventName(nameArg);
    BattleModel* battle = Battle();
    const proto::BattleCampResult* mineResult = battle ? battle->GetMyTeamResult() : nullptr;
    const bool won = mineResult != nullptr && mineResult->win();
    eng::SceneObject* mine = Obj(myTeamDetail.Get());
    eng::SceneObject* theirs = Obj(opponentTeamDetail.Get());
    auto rowIn = [&](bool my, int index) {
        const RowList& rows = my ? myTeamResultItems : opponentTeamResultItems;
        // No player at this index ends the side early. For a team of two, the event of row 1 asks
        // for row 2, finds a size of 2, and reports the side as ready; an empty team is ready
        // right after its background.
        if (static_cast<int>(rows.size()) <= index) {
            SideReady(my);
            return;
        }
        eng::SceneObject* panel = my ? mine : theirs;
        // The row is switched on before the trigger, which goes to the animator of the whole panel
        // and not to the row.
        ui::SetActive(ui::FindObj(panel, RowPath(my ? MY_ROW_PREFIX : OPPONENT_ROW_PREFIX, index)), true);
        Trigger(panel, index == 0 ? "player_in_0" : index == 1 ? "player_in_1" : "player_in_2");
    };
    if (name == Hook::EFFECT_1 || name == Hook::EFFECT_2) {
        // Plays after a win only, and is skipped if the wait timed out before the effect had
        // loaded; the rest of the chain does not depend on it.
        if (!won || !EffectLoaded()) return;
        victoryEffect->SetActive(true);
        eng::SceneObject* fx = victoryEffect->Go();
        // The first event starts three of the particle systems, the second adds the fourth.
        const bool first = name == Hook::EFFECT_1;
        for (const char* child :
             first
                 ? std::initializer_list<const char*>{"ParticleSystem1", "ParticleSystem2", "ParticleSystem3"}
                 : std::initializer_list<const char*>{"ParticleSystem4"})
            ui::SetActive(ui::FindObj(fx, child), true);
    } else if (name == Hook::BATTLE_RESULT_READY) {
        // The panels have to be active before their triggers are set, since InitPlayerDetailView
        // left them hidden.
        ui::SetActive(mine, true);
        ui::SetActive(theirs, true);
        Trigger(mine, "bg_in");
        Trigger(theirs, "bg_in");
    } else if (name == Hook::MY_TEAM_BG_IN) {
        rowIn(true, 0);
    } else if (name == Hook::MY_TEAM_PLAYER_IN_0) {
        rowIn(true, 1);
    } else if (name == Hook::MY_TEAM_PLAYER_IN_1) {
        rowIn(true, 2);
    } else if (name == Hook::MY_TEAM_PLAYER_IN_2) {
        SideReady(true);
    } else if (name == Hook::OPPO_TEAM_BG_IN) {
        rowIn(false, 0);
    } else if (name == Hook::OPPO_TEAM_PLAYER_IN_0) {
        rowIn(false, 1);
    } else if (name == Hook::OPPO_TEAM_PLAYER_IN_1) {
        rowIn(false, 2);
    } else if (name == Hook::OPPO_TEAM_PLAYER_IN_2) {
        SideReady(false);
    } else if (name == Hook::MVP_READY) {
        if (MatchResultView* v = View()) v->OnMatchResultReady();
    } else {
        orn::Logger::LogWarning("unknown event:" + name);
    }
}

void MatchResultFrameLogic::SideReady(bool mine) {
    (mine ? myTeamReady : oppoTeamReady) = true;
    CheckMvp();
}

// Runs once, when the slower of the two sides is ready, whichever that is. The local team is
// searched first and the first MVP found ends the search, so at most one is shown.
void MatchResultFrameLogic::CheckMvp() {
    if (!myTeamReady || !oppoTeamReady || mvpChecked_) return;
    mvpChecked_ = true;
    Step("mvp");
    for (const auto& [rows, trigger] : {std::pair{&myTeamResultItems, "my_team_mvp"},
                                        std::pair{&opponentTeamResultItems, "opponent_team_mvp"}}) {
        for (const auto& item : *rows) {
            if (!item->IsMVP()) continue;
            item->EnableMvp();
            // From here the MVP clip's MVP_READY event carries on.
            Trigger(item->Root(), trigger);
            return;
        }
    }
    // With no MVP in either team no clip will report back, so the view is told directly.
    if (MatchResultView* v = View()) v->OnMatchResultReady();
}

// ---- continue and again ----

void MatchResultFrameLogic::QuitMatch() {
    MatchResultController* c = Controller();
    if (c == nullptr) return;
    // Set before the call, because QuitWithCb may go home at once and destroy this screen. For the
    // same reason nothing of this object is used after it.
    quitting_ = true;
    // A failed leave (already handled by the room controller) lets the player press again.
    c->QuitWithCb(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest& q, orn::HttpResponse& r) {
            // The flag is settled before OnQuitSucceeded, which goes home on success and may take
            // this screen with it.
            if (!r.OK()) quitting_ = false;
            if (MatchResultController* ctl = Controller()) ctl->OnQuitSucceeded(q, r);
        }));
}

void MatchResultFrameLogic::RecordTutorialStep(const char* step) {
    if (FteFinished()) return;
    if (auto* tutorial = seams::FirstController<TutorialController>()) tutorial->RecordStep(step);
}

// OnButtonsFadeout switches the buttons' object off, and a press that still arrives then is
// ignored. Without an animator the buttons count as present, so the player is not stuck.
bool MatchResultFrameLogic::ButtonsIn() const {
    const eng::Animator* anim = btnsAnim.Get();
    return anim == nullptr || anim->sceneObject()->activeInHierarchy();
}

// Means two things depending on the half shown: in the reward half it quits, with the chest dialog
// in between if a won chest has no free slot; in the first half it moves on to the rewards or
// quits when there are none to show.
void MatchResultFrameLogic::OnContinueClicked() {
    // Any of the three flags means that an earlier press is still being worked on, so a repeated
    // press cannot send a second request or start a second fade.
    if (quitting_ || matchingAgain_ || fadingToRewards_ || !ButtonsIn()) return;
    // A quit may go home at once and destroy this screen: the tutorial step is recorded first.
    if (curState == ResultFrameState::RewardState) {
        Step("continue");
        RecordTutorialStep("reward_continued");
        if (SlotsFull() && ChestWon(Battle())) {
            // The chest dialog's buttons quit from here on; a failed give-up lets the player press again.
            quitting_ = true;
            if (MatchResultController* c = Controller())
                c->DoOpenChestAndQuit(orn::SafeAction::Wrap<>(this, [this] { quitting_ = false; }));
        } else {
            QuitMatch();
        }
        return;
    }
    if (curState != ResultFrameState::PlayerDetailState) return;
    Step("continue");
    RecordTutorialStep("result_continued");
    // The music changes on leaving the first half, whichever way the player goes from there.
    if (orn::GameMgr* gm = seams::Gm()) gm->MusicMgr().Play(MUSIC, MUSIC_VOLUME, true);
    const std::string type = lobby::MatchType();
    BattleModel* battle = Battle();
    const proto::BattleStatis* mine = battle ? battle->GetMyBattleResult() : nullptr;
    // These types have no reward half. Of the three, "quick" still leaves its group on the server
    // through QuitWithCb, while "room" and "practice" go straight home.
    if (type == "room" || type == "quick" || type == "practice") {
        QuitMatch();
    } else if (mine != nullptr && mine->matchvalid()) {
        if (HasBattleRewards()) {
            // Once the buttons have faded out the reward half starts; a second press meanwhile does nothing.
            fadingToRewards_ = true;
            FadeOutButtons();
        } else {
            QuitMatch();
        }
    } else {
        // Without the local player's statistics the match did not count either. The dialog's only button
        // quits: from here on a quit is under way.
        quitting_ = true;
        // The button runs QuitMatch, which sets quitting_ again and clears it if the leave fails.
        // The player can then press continue once more and gets the dialog again.
        auto data = std::make_shared<CommonDialogData>();
        data->Title = seams::LocString("ID_RESULT_MATCH_INVALID_TITLE");
        data->Content = seams::LocString("ID_RESULT_MATCH_INVALID_CONTENT");
        data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
            seams::LocString("ID_RESULT_MATCH_INVALID_BUTTON"),
            orn::SafeAction::Wrap<>(this, [this] { QuitMatch(); }), true, nullptr);
        CommonDialogLogic::Open(std::move(data));
    }
}

void MatchResultFrameLogic::OnAgainClicked() {
    // fadingToRewards_ needs no test here, because SwitchOnRewardState clears it on entering the
    // only state in which this button acts.
    if (curState != ResultFrameState::RewardState || quitting_ || matchingAgain_ || !ButtonsIn()) return;
    MatchResultController* c = Controller();
    if (c == nullptr) return;
    Step("again");
    // Set before the controller is called, since a refused match type runs failed during the call
    // itself. Set afterwards, the flag would stay on and block both buttons.
    matchingAgain_ = true;
    // A match-again that stops short (its failure already told the player) lets both buttons act again.
    auto failed = orn::SafeAction::Wrap<>(this, [this] { matchingAgain_ = false; });
    if (SlotsFull() && ChestWon(Battle())) {
        c->DoOpenChestAndMatchAgain(std::move(failed));
    } else {
        c->MatchAgain(std::move(failed));
    }
}

// ---- the reward half ----

void MatchResultFrameLogic::SwitchOnRewardState() {
    curState = ResultFrameState::RewardState;
    // The fade that the flag guarded has ended, so continue may act again, now with its
    // reward-half meaning.
    fadingToRewards_ = false;
    ui::SetActive(Obj(continueBtn.Get()), true);
    ui::SetActive(Obj(shareBtn.Get()), false);
    BattleModel* battle = Battle();
    // On the tutorial map the player can only continue.
    ui::SetActive(Obj(againBtn.Get()), !(battle != nullptr && battle->IsTutorialMap()));
    ui::SetActive(rewardStateObj.Get(), true);
    Step("rewards");
    // Has to come before ExpIn: it hides the later containers and sets the starting look, and
    // ExpIn then starts the chain.
    PlayRewardStateAnimation();
    ExpIn();
}

// Puts the reward half into its starting look. The experience container is on, while the tier and
// resource containers and their items are off and come in one after another. The upgrade
// decorations are hidden because only the level-up and tier-upgrade clips should bring them in.
void MatchResultFrameLogic::PlayRewardStateAnimation() {
    eng::SceneObject* exp = Obj(rewardContentExp.Get());
    eng::SceneObject* tier = Obj(rewardContentTier.Get());
    ui::SetActive(exp, true);
    ui::SetActive(ui::FindObj(exp, "reward_item_exp/icon_upgrade_bg"), false);
    ui::SetActive(ui::FindObj(exp, "reward_item_exp/reward_bg_up"), false);
    ui::SetActive(tier, false);
    ui::SetActive(ui::FindObj(tier, "reward_item_tier/icon_upgrade_bg"), false);
    ui::SetActive(ui::FindObj(tier, "reward_item_tier/reward_bg_up"), false);
    ui::SetActive(Obj(rewardContentResource.Get()), false);
    for (MatchResultResourceItem* item : {rewardItemGold.get(), rewardItemDiamond.get()}) {
        if (item == nullptr) continue;
        ui::SetActive(item->Root(), false);
        ui::SetActive(ui::FindObj(item->Root(), "count_text"), true);
    }
    if (rewardItemChest) {
        // With no free slot the chest shows the price for opening it now, otherwise its count. The
        // two texts share the place, so one is switched off whenever the other is on.
        const bool full = SlotsFull();
        ui::SetActive(rewardItemChest->Root(), false);
        ui::SetActive(ui::FindObj(rewardItemChest->Root(), "price_text"), full);
        ui::SetActive(ui::FindObj(rewardItemChest->Root(), "count_text"), !full);
    }
}

namespace {

// Activates the object before setting the trigger, so that its animator can take it, and starts
// slightly below full size for the clip to build on.
void ContainerIn(eng::SceneObject* o, const char* trigger) {
    if (o == nullptr) return;
    o->SetActive(true);
    o->transform()->SetLocalScale(kItemInScale);
    Trigger(o, trigger);
}

} // namespace

void MatchResultFrameLogic::ExpIn() {
    Step("exp");
    ContainerIn(Obj(rewardContentExp.Get()), "exp_in");
}

void MatchResultFrameLogic::TierIn() {
    Step("tier");
    ContainerIn(Obj(rewardContentTier.Get()), "tier_in");
}

void MatchResultFrameLogic::ResourceIn() {
    ContainerIn(Obj(rewardContentResource.Get()), "resource_in");
}

// Remembers which item is coming in, because RESOURCE_ITEM_IN_READY is the same event for all
// three and NextResourceItem has to know where the sequence stands.
void MatchResultFrameLogic::ItemIn(eng::SceneObject* itemRoot, const char* current) {
    currentAnimResourceItem = current;
    const std::string_view id(current);
    Step(id == "resource_gold" ? "gold" : id == "resource_diamond" ? "diamond" : "chest");
    ContainerIn(itemRoot, "resource_item_in");
}

// Counts the experience and then leads to the tier container. With a reward, AfterBar resets and
// fades the progress bar first; without one, the bar is reset at once and TierIn follows after
// NEXT_CONTAINER_MS.
void MatchResultFrameLogic::StartExp(bool withReward) {
    MatchResultExpItem* item = rewardItemExp.get();
    if (item == nullptr) return;
    // Starts the level-up clip while the item's routine pauses. The clip's LEVEL_CHANGE event
    // updates the label and its LEVEL_UP_READY event lets the count go on.
    auto levelUp =
        orn::SafeAction::Wrap<>(this, [this] { Trigger(Obj(rewardContentExp.Get()), "level_up"); });
    auto finish = withReward
                      ? orn::SafeAction::Wrap<>(this, [this] { AfterBar(true); })
                      : orn::SafeAction::Wrap<>(this, [this] {
                            if (rewardItemExp) rewardItemExp->ResetProgressBar();
                            // The handle goes into timers_ so that OnDestroy can cancel a step
                            // that has not run yet.
                            timers_.push_back(orn::CoroutineMgr::SetTimeout(
                                orn::SafeAction::Wrap<>(this, [this] { TierIn(); }), NEXT_CONTAINER_MS));
                        });
    item->PlayAnimation(std::move(finish), std::move(levelUp));
}

// The counterpart of StartExp for the tier bar: its upgrade clip reports TIER_CHANGE and
// TIER_UPGRADE_READY, and the resource container follows.
void MatchResultFrameLogic::StartTier(bool withReward) {
    MatchResultTierItem* item = rewardItemTier.get();
    if (item == nullptr) return;
    auto upgrade =
        orn::SafeAction::Wrap<>(this, [this] { Trigger(Obj(rewardContentTier.Get()), "tier_upgrade"); });
    auto finish = withReward
                      ? orn::SafeAction::Wrap<>(this, [this] { AfterBar(false); })
                      : orn::SafeAction::Wrap<>(this, [this] {
                            if (rewardItemTier) rewardItemTier->ResetProgressBar();
                            timers_.push_back(orn::CoroutineMgr::SetTimeout(
                                orn::SafeAction::Wrap<>(this, [this] { ResourceIn(); }), NEXT_CONTAINER_MS));
                        });
    item->PlayAnimation(std::move(finish), std::move(upgrade));
}

// A bar finished with a reward: reset and fade its bar out shortly after, then the next container.
void MatchResultFrameLogic::AfterBar(bool exp) {
    // Both timers of this function start now, so BAR_RESET_MS and NEXT_CONTAINER_MS are measured
    // from the same moment. The next container does not wait for the bar's fade, and comes in even
    // if the first timer's work ends early.
    timers_.push_back(orn::CoroutineMgr::SetTimeout(
        orn::SafeAction::Wrap<>(this,
                                [this, exp] {
                                    MatchResultBarItem* item =
                                        exp ? static_cast<MatchResultBarItem*>(rewardItemExp.get())
                                            : rewardItemTier.get();
                                    if (item == nullptr) return;
                                    if (exp)
                                        rewardItemExp->ResetProgressBar();
                                    else
                                        rewardItemTier->ResetProgressBar();
                                    eng::SceneObject* bar = ui::FindObj(item->Root(), "exp_progress_bar");
                                    auto* anim = bar ? bar->GetComponent<eng::Animator>() : nullptr;
                                    if (anim == nullptr) return;
                                    // Matches the fade-in, which OnRewardAnimEvent also triggers
                                    // only for a non-zero count. A bar that was not faded in is
                                    // not faded out.
                                    if (item->RewardCount() != 0) anim->SetTrigger("fade_out");
                                    anim->Evaluate(0.0f);
                                }),
        BAR_RESET_MS));
    timers_.push_back(orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                                            [this, exp] {
                                                                                if (exp)
                                                                                    TierIn();
                                                                                else
                                                                                    ResourceIn();
                                                                            }),
                                                    NEXT_CONTAINER_MS));
}

// Brings in the next existing item in the order gold, diamond, chest, and fades the buttons in
// after the last one. With gold and a chest but no diamonds, the chest follows the gold directly.
void MatchResultFrameLogic::NextResourceItem() {
    const std::string current = currentAnimResourceItem;
    if (current == "resource_gold") {
        if (rewardItemDiamond) {
            ItemIn(rewardItemDiamond->Root(), "resource_diamond");
        } else if (rewardItemChest) {
            ItemIn(rewardItemChest->Root(), "resource_chest");
        } else {
            FadeInButtons();
        }
    } else if (current == "resource_diamond") {
        if (rewardItemChest) {
            ItemIn(rewardItemChest->Root(), "resource_chest");
        } else {
            FadeInButtons();
        }
    } else if (current == "resource_chest") {
        if (rewardItemChest) {
            // The slots are checked again at this point, and the text that fits is switched on.
            const bool full = SlotsFull();
            ui::SetActive(ui::FindObj(rewardItemChest->Root(), full ? "price_text" : "count_text"), true);
        }
        FadeInButtons();
    }
}

// Advances the reward half: experience container, tier container, resource container, its items
// one by one, then the buttons. The containers report that they are in, the bars that they are
// visible, and the level-up and upgrade clips release the counting they interrupted.
void MatchResultFrameLogic::OnRewardAnimEvent(std::any nameArg, std::any senderArg) {
    const std::string name = EventName(nameArg);
    if (name == Hook::EXP_CONTAINER_IN_READY) {
        // A non-zero reward first fades the progress bar in, and its PROGRESS_BAR_IN event starts
        // the count. With nothing to count the bar stays out of sight and the item finishes
        // directly. Losses count as non-zero too.
        if (rewardItemExp && rewardItemExp->RewardCount() != 0) {
            Trigger(ui::FindObj(rewardItemExp->Root(), "exp_progress_bar"), "fade_in");
        } else {
            StartExp(false);
        }
    } else if (name == Hook::PROGRESS_BAR_IN) {
        // Both bars send the same event, so the sender decides. Whatever is not the experience
        // item's bar is taken for the tier bar.
        eng::SceneObject* sender = EventSender(senderArg);
        const bool exp = rewardItemExp && sender != nullptr &&
                         sender == ui::FindObj(rewardItemExp->Root(), "exp_progress_bar");
        if (exp) {
            StartExp(true);
        } else {
            StartTier(true);
        }
    } else if (name == Hook::LEVEL_UP_READY) {
        // Ends the wait inside the item's routine, which resumes on a later frame.
        if (rewardItemExp) rewardItemExp->PauseAnimation = false;
    } else if (name == Hook::LEVEL_CHANGE) {
        if (rewardItemExp) rewardItemExp->ChangeLevel();
    } else if (name == Hook::TIER_CONTAINER_IN_READY) {
        if (rewardItemTier && rewardItemTier->RewardCount() != 0) {
            Trigger(ui::FindObj(rewardItemTier->Root(), "exp_progress_bar"), "fade_in");
        } else {
            StartTier(false);
        }
    } else if (name == Hook::TIER_UPGRADE_READY) {
        if (rewardItemTier) rewardItemTier->PauseAnimation = false;
    } else if (name == Hook::TIER_CHANGE) {
        if (rewardItemTier) rewardItemTier->ChangeBadge();
    } else if (name == Hook::RESOURCE_CONTAINER_IN_READY) {
        // Starts with the first item that exists. With no items at all the buttons come in at
        // once, since no item event would follow to bring them in.
        if (rewardItemGold) {
            ItemIn(rewardItemGold->Root(), "resource_gold");
        } else if (rewardItemDiamond) {
            ItemIn(rewardItemDiamond->Root(), "resource_diamond");
        } else if (rewardItemChest) {
            ItemIn(rewardItemChest->Root(), "resource_chest");
        } else {
            FadeInButtons();
        }
    } else if (name == Hook::RESOURCE_ITEM_IN_READY) {
        NextResourceItem();
    } else {
        orn::Logger::LogWarning("unknown match result animation event:" + name);
    }
}

} // namespace skarn

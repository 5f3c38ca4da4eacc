/*
 * Shows the players' loading progress before a match and lets the battle state start, poll and end
 * that screen. The view's OnStart loads the frames and IsReady is polled until their roots are in;
 * StartLoading and EndLoading then pass to the tutorial's logic on the tutorial map, or else to
 * the match screen's. That screen clones its cards from templates when its transition in ends,
 * refreshes them in Update and releases them when it goes. As in LoadingFrameLogic, endPending_
 * holds back a close until the screen is shown.
 */
#include "game/ui/MatchLoading.h"

#include <algorithm>
#include <cmath>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/Tables.h"
#include "game/ui/LoadingFrameLogic.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace skarn {

// ---- card

BattleReadyInfoItem::BattleReadyInfoItem(eng::SceneObject* root, std::int32_t c, std::int32_t ci)
    : camp(c), campIndex(ci), root_(root) {
    // The list depends on the local player's camp: if that is 2, the card for camp 2, index 0
    // reads ally 0 and the card for camp 1, index 0 reads enemy 0. Without a model matchUserInfo
    // stays empty and InitView blanks the card.
    if (IMatchLoadingModel* m = seams::MatchLoadingModel()) {
        matchUserInfo = camp == m->LocalPlayerCamp() ? m->GetMatchAllianceByCampIndex(campIndex)
                                                     : m->GetMatchEnemyByCampIndex(campIndex);
    }
    playerNameTxt = ui::FindComp<eng::Text>(root, "name");
    if (eng::SceneObject* p = ui::FindObj(root, "player_portrait"))
        playerPortraits = p->GetComponents<IPlayerPortrait>();
    progressBar = ui::FindComp<orn::BlueProgressBar>(root, "progress_bar");
    countryImg = ui::FindComp<orn::OrnImage>(root, "country");
    tankImg = ui::FindComp<orn::OrnImage>(root, "tank_img");
    // Hidden until LoadHidden has an asset to show, so the template's own pictures do not appear
    // meanwhile.
    if (countryImg) countryImg->sceneObject()->SetActive(false);
    if (tankImg) tankImg->sceneObject()->SetActive(false);
}

// The first test is negated on purpose: a comparison with NaN is false, so NaN leaves with 0 here
// and does not reach the integer cast, where it would be undefined behaviour.
std::int32_t BattleReadyInfoItem::BarValue(float p) {
    // The percentage comes from the stage server: clamp before the cast.
    if (!(p > 0.0f)) return 0;
    if (p >= 100.0f) return 100;
    // Rounding up makes the smallest progress visible: 0.2 gives 1 and 42.0 stays 42, but 99.1
    // already gives 100.
    return static_cast<std::int32_t>(std::ceil(p));
}

namespace {
// Loads `asset` into the hidden image and shows it only when the load succeeds.
void LoadHidden(orn::OrnImage* img, const std::string& asset) {
    if (img == nullptr) return;
    img->sceneObject()->SetActive(false);
    // The load may end after the card was destroyed, so the callback holds the object weakly and
    // does nothing once it is gone.
    eng::Weak<eng::SceneObject> obj(img->sceneObject());
    img->OnFinished = [obj](bool ok) {
        if (eng::SceneObject* o = obj.Get()) o->SetActive(ok);
    };
    // Comes after OnFinished is set, so that even a load that finishes at once reaches the
    // callback.
    img->SetAssetName(asset);
}
} // namespace

// The flag is set before the early return, so a card without user info is blanked once and not
// filled later, even if the model learns of the player afterwards.
void BattleReadyInfoItem::InitView() {
    viewInited = true;
    if (!matchUserInfo) {
        if (playerNameTxt) playerNameTxt->SetText("");
        for (IPlayerPortrait* pp : playerPortraits)
            pp->SetPortrait("", "");
        if (countryImg) countryImg->sceneObject()->SetActive(false);
        if (tankImg) tankImg->sceneObject()->SetActive(false);
        return;
    }
    const MatchLoadingUser& u = *matchUserInfo;
    if (playerNameTxt) playerNameTxt->SetText(u.Nick);
    for (IPlayerPortrait* pp : playerPortraits)
        pp->SetPortrait(u.Pic, u.PicFrame);
    if (!u.Flag.empty()) {
        // A code without a table row loads nothing, and the image stays hidden as the constructor
        // left it; the paint below works the same way.
        if (country_code::Ptr row = country_code::GetById(u.Flag)) LoadHidden(countryImg, row->icon);
    }
    if (!u.Paint.empty()) {
        if (tank_paint::Ptr row = tank_paint::GetById(u.Paint)) LoadHidden(tankImg, row->icon_large);
    } else if (tankImg) {
        tankImg->sceneObject()->SetActive(false);
    }
}

void BattleReadyInfoItem::UpdateView() {
    // The widget pointers are raw and belong to the card's object, so they may be used only while
    // the weak root is still alive.
    if (root_.Get() == nullptr) return;
    if (!viewInited) InitView();
    // Without a model this stays 0 and the bar is set to empty.
    float pct = 0.0f;
    if (IMatchLoadingModel* m = seams::MatchLoadingModel())
        pct = m->LoadingPercentOf(m->GetActorIdByCampAndCampIndex(camp, campIndex));
    if (progressBar) progressBar->SetProgress(BarValue(pct), 100, false, false, true);
}

// Clearing root_ turns later UpdateView and Release calls into no-ops.
void BattleReadyInfoItem::Release() {
    if (eng::SceneObject* r = root_.Get()) eng::Destroy(r);
    root_ = nullptr;
}

// ---- screen

void BattleMatchLoadingFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    eng::TweenAlpha* t = root->GetComponent<eng::TweenAlpha>();
    if (t == nullptr) t = root->AddComponent<eng::TweenAlpha>();
    t->duration = FadeSeconds;
    t->SetEnabled(false);
    tweener_ = t;
    // Templates and containers are held weakly and may be missing; Build then makes no cards for
    // that camp.
    leftTpl_ = ui::FindObj(root, "left_loading_item_prefab");
    rightTpl_ = ui::FindObj(root, "right_loading_item_prefab");
    conCamp1_ = ui::FindObj(root, "con_camp1");
    conCamp2_ = ui::FindObj(root, "con_camp2");
}

void BattleMatchLoadingFrameLogic::Build(std::int32_t camp, eng::SceneObject* tpl,
                                         eng::SceneObject* container, std::int32_t count) {
    if (tpl == nullptr || container == nullptr) return;
    for (std::int32_t i = 0; i < count; ++i) {
        eng::SceneObject* clone = eng::Instantiate(tpl, container->transform(), false);
        // A failed clone is skipped without shifting the rest: with a count of 3 and clone 1
        // failing, the cards keep camp indexes 0 and 2.
        if (clone == nullptr) continue;
        clone->SetActive(true);
        items_.push_back(std::make_unique<BattleReadyInfoItem>(clone, camp, i));
    }
}

void BattleMatchLoadingFrameLogic::OnTransitionInEnd() {
    // Old cards go first, so a second transition in does not double them.
    ReleaseItems();
    if (IMatchLoadingModel* m = seams::MatchLoadingModel()) {
        // Sides follow the camp number, not the local player: camp 1 is built from the left
        // template even when the local player is in camp 2.
        Build(1, leftTpl_.Get(), conCamp1_.Get(), m->GetCampIndexCount(1));
        Build(2, rightTpl_.Get(), conCamp2_.Get(), m->GetCampIndexCount(2));
    } else {
        orn::Logger::LogError("no match loading model: no player cards");
    }
    // An EndLoading came during the transition in; the flag is cleared before the fade so that it
    // is carried out once.
    if (endPending_) {
        endPending_ = false;
        FadeOutAndClose();
    }
}

void BattleMatchLoadingFrameLogic::OnTransitionOutEnd() {
    ReleaseItems();
}
void BattleMatchLoadingFrameLogic::OnDestroy() {
    ReleaseItems();
}

void BattleMatchLoadingFrameLogic::Update() {
    for (auto& item : items_)
        item->UpdateView();
}

// The cards have no destructor that removes their objects, so clearing the list alone would leave
// the clones in the containers; Release must run first.
void BattleMatchLoadingFrameLogic::ReleaseItems() {
    for (auto& item : items_)
        item->Release();
    items_.clear();
}

void BattleMatchLoadingFrameLogic::StartLoading() {
    orn::GUIFrame* f = Owner();
    if (f == nullptr) {
        orn::Logger::LogWarning("match loading screen is not loaded");
        return;
    }
    endPending_ = false;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Open(f->FrameInfo());
    // There is no fade-in here: the alpha is set straight to 1, whatever value it had before.
    if (eng::SceneObject* root = f->Root())
        if (auto* g = root->GetComponent<eng::CanvasGroup>()) g->alpha = 1.0f;
}

void BattleMatchLoadingFrameLogic::EndLoading() {
    eng::TweenAlpha* t = tweener_.Get();
    orn::GUIFrame* f = Owner();
    if (t == nullptr || f == nullptr || !f->FrameInfo()) return;
    if (LoadingFrameLogic::IsOnItsWayIn(f)) {
        // A close now would be refused and never retried: the fade-out waits until the screen is shown.
        endPending_ = true;
        return;
    }
    FadeOutAndClose();
}

void BattleMatchLoadingFrameLogic::FadeOutAndClose() {
    eng::TweenAlpha* t = tweener_.Get();
    orn::GUIFrame* f = Owner();
    // Checked again because OnTransitionInEnd also calls this, without the checks EndLoading
    // makes.
    if (t == nullptr || f == nullptr || !f->FrameInfo()) return;
    t->from = 1.0f;
    t->to = 0.0f;
    t->ResetToBeginning();
    // Copied for the callback, which may run when the frame or this logic no longer exists.
    const std::string id = f->FrameInfo()->ID;
    eng::Weak<BattleMatchLoadingFrameLogic> self(this);
    t->SetOnFinished([self, id] {
        BattleMatchLoadingFrameLogic* me = self.Get();
        if (me != nullptr && LoadingFrameLogic::IsOnItsWayIn(me->Owner())) {
            me->endPending_ = true;
            return;
        }
        if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
    });
    t->PlayForward();
}

// ---- view

const std::array<const char*, 2> BattleMatchLoadingView::FRAME_ID_LIST = {MATCH_LOADING,
                                                                          TUTORIAL_MATCH_LOADING};

// Without a tutorial bridge no tutorial screen is needed. This decides what OnStart loads; which
// screen is then driven depends on OnTutorialMap.
bool BattleMatchLoadingView::NeedTutorialAsset() const {
    ITutorialBridge* t = seams::TutorialBridge();
    return t != nullptr && !t->IsTutorialFinished("fte_battle");
}

// False until OnStart has asked for a screen. The loop does not stop at the first unfinished one,
// so each failure is logged in the same pass. With two screens asked, one gone and one loaded, the
// result is true; failed_ keeps repeated polls from logging the loss again.
bool BattleMatchLoadingView::IsReady() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr || asked_.empty()) return false;
    bool ready = true;
    for (const std::string& id : asked_) {
        orn::GUIFrame* f = fm->GetFrame(id);
        if (f == nullptr) {
            // A failed load destroys its frame: the match goes on without this screen.
            if (std::find(failed_.begin(), failed_.end(), id) == failed_.end()) {
                failed_.push_back(id);
                orn::Logger::LogError("match loading screen failed to load, going on without it: " + id);
            }
            continue;
        }
        if (!f->IsRootLoaded()) ready = false;
    }
    return ready;
}

BattleMatchLoadingFrameLogic* BattleMatchLoadingView::MatchLoadingLogic() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(MATCH_LOADING) : nullptr;
    // The cast gives null when the frame carries another kind of logic, so callers have one null
    // test for both cases.
    return f ? dynamic_cast<BattleMatchLoadingFrameLogic*>(f->Logic()) : nullptr;
}

ITutorialMatchLoading* BattleMatchLoadingView::TutorialMatchLoadingLogic() const {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm ? fm->GetFrame(TUTORIAL_MATCH_LOADING) : nullptr;
    return f ? dynamic_cast<ITutorialMatchLoading*>(f->Logic()) : nullptr;
}

void BattleMatchLoadingView::OnStart() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // A repeated start must wait only for its own screens and log their failures afresh.
    asked_.clear();
    failed_.clear();
    auto make = [this, fm](const char* id, std::shared_ptr<orn::GUIFrameLogic> logic) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Persistent = true;
        info->BackwardForbidden = true;
        info->ClosedType = orn::GUIFrameClosedType::Destroy;
        info->Layer = fm->GetGUIFrameLayer(LAYER);
        info->Logic = std::move(logic);
        // Noted before Load, so IsReady already counts the screen if the load fails at once.
        asked_.emplace_back(id);
        fm->Load(info);
    };
    make(MATCH_LOADING, std::make_shared<BattleMatchLoadingFrameLogic>());
    if (NeedTutorialAsset()) {
        // The bridge needs no null test here, since NeedTutorialAsset is true only with one. If it
        // makes no logic, the screen is not asked for and IsReady does not wait for it.
        if (auto logic = seams::TutorialBridge()->MakeTutorialMatchLoadingLogic())
            make(TUTORIAL_MATCH_LOADING, logic);
    }
}

void BattleMatchLoadingView::OnDestroy() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // Goes through the fixed IDs and not asked_, so a frame is destroyed whenever the manager
    // still has it.
    for (const char* id : FRAME_ID_LIST)
        if (fm->GetFrame(id) != nullptr) fm->Destroy(id, nullptr, true);
}

void BattleMatchLoadingView::GC() {
    if (IGarbageCollector* gc = seams::GarbageCollector()) gc->GC();
}

bool BattleMatchLoadingView::OnTutorialMap() const {
    IMatchLoadingModel* m = seams::MatchLoadingModel();
    return m != nullptr && m->IsTutorialMap();
}

void BattleMatchLoadingView::StartLoading() {
    if (orn::App* app = orn::App::Instance())
        if (orn::GameMgr* gm = app->GetGameMgr()) gm->MusicMgr().Stop(false);
    // Frames and garbage are collected before the loading screen is started, not while it is
    // fading or filling its cards.
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->GCFrames();
    GC();
    if (OnTutorialMap()) {
        if (ITutorialMatchLoading* t = TutorialMatchLoadingLogic()) {
            t->StartLoading();
            return;
        }
        orn::Logger::LogError("no tutorial match loading logic, using the match loading screen");
    }
    if (BattleMatchLoadingFrameLogic* l = MatchLoadingLogic()) l->StartLoading();
}

void BattleMatchLoadingView::EndLoading() {
    GC();
    // Makes the same choice as StartLoading, so the end reaches the screen that was started as
    // long as the map and the tutorial frame have not changed in between.
    if (OnTutorialMap()) {
        if (ITutorialMatchLoading* t = TutorialMatchLoadingLogic()) {
            t->EndLoading();
            return;
        }
        orn::Logger::LogError("no tutorial match loading logic, using the match loading screen");
    }
    if (BattleMatchLoadingFrameLogic* l = MatchLoadingLogic()) l->EndLoading();
}

} // namespace skarn

/*
 * Shows hit-point changes on two kinds of bar. An animated change sets the front fill at once,
 * starts the highlight flash, waits, and then slides the back fill from wherever it stands to the
 * new value. BattleSceneHPItem is driven by direct calls and chains FrontRoutine into
 * HighlightRoutine and BackRoutine, keeping a handle for each so that a newer change can replace
 * them. BaseHPBarItem listens on the game bus for changes to its camp and runs the same sequence
 * through BaseChangeRoutine. The routines look their images up again after each wait, because the
 * scene can drop them in between.
 */
#include "game/battle/ui/BattleSceneHPItem.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/BattleEvents.h"
#include "game/battle/ui/HudNumbers.h"
#include "game/render/GameQualityDef.h"
#include "game/ui/SeamLookup.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

namespace {

constexpr float kPhase = 0.2f; // each highlight phase and the back slide

// A null parent or a missing child gives null, so constructors can look up a whole tree without
// checking each level.
template <class T> T* Find(eng::Transform* t, const char* path) {
    eng::Transform* c = t != nullptr ? t->Find(path) : nullptr;
    return c != nullptr ? c->sceneObject()->GetComponent<T>() : nullptr;
}

eng::Routine BackRoutine(float from, float to, eng::Weak<eng::Image> image) {
    float timer = 0;
    while (timer < kPhase) {
        eng::Image* img = image.Get();
        if (img == nullptr) co_return;
        timer += eng::Time::deltaTime();
        // Capped at 1, so the frame that passes kPhase still ends on the target. From 0.8 to 0.5
        // with the timer at 0.1, r is 0.5 and the fill is 0.65.
        const float r = timer / kPhase < 1.0f ? timer / kPhase : 1.0f;
        img->fillAmount = from + (to - from) * r;
        co_await eng::NextFrame();
    }
}

// Two phases of kPhase seconds: white fades in up to MAX_HIGHLIGHT, then grey fades out. Halfway
// through either one the alpha is 0.1. A routine stopped midway leaves the image active in its
// current colour, and the next run starts again from the first phase.
eng::Routine HighlightRoutine(eng::Weak<eng::Image> image) {
    if (eng::Image* img = image.Get()) img->sceneObject()->SetActive(true);
    float timer = 0;
    while (timer < kPhase) {
        eng::Image* img = image.Get();
        if (img == nullptr) co_return;
        timer += eng::Time::deltaTime();
        const float r = timer / kPhase < 1.0f ? timer / kPhase : 1.0f;
        img->SetColor(eng::Color(1, 1, 1, BattleSceneHPItem::MAX_HIGHLIGHT * r));
        co_await eng::NextFrame();
    }
    timer = 0;
    while (timer < kPhase) {
        eng::Image* img = image.Get();
        if (img == nullptr) co_return;
        timer += eng::Time::deltaTime();
        const float r = timer / kPhase < 1.0f ? timer / kPhase : 1.0f;
        img->SetColor(eng::Color(0.5f, 0.5f, 0.5f, BattleSceneHPItem::MAX_HIGHLIGHT * (1.0f - r)));
        co_await eng::NextFrame();
    }
    if (eng::Image* img = image.Get()) {
        img->SetColor(eng::Color(1, 1, 1, 0));
        img->sceneObject()->SetActive(false);
    }
}

// A base bar's change: the same steps as the overhead bar's front routine, with no handles kept.
eng::Routine BaseChangeRoutine(float to, eng::Weak<eng::Image> front, eng::Weak<eng::Image> back,
                               eng::Weak<eng::Image> highlight) {
    if (eng::Image* f = front.Get()) f->fillAmount = to;
    if (highlight.Get() != nullptr) orn::CoroutineMgr::RunCo(HighlightRoutine(highlight));
    co_await eng::WaitSeconds(BaseHPBarItem::HP_BACK_ANIM_DELAY);
    eng::Image* b = back.Get();
    if (b == nullptr) co_return;
    // The start value is read after the delay, so the slide begins where the back fill is now, not
    // where it was when the change arrived.
    orn::CoroutineMgr::RunCo(BackRoutine(b->fillAmount, to, back));
}

void Stop(eng::RoutineHandle& h) {
    // Clearing the handle makes a second Stop on it do nothing.
    if (h) orn::CoroutineMgr::StopCo(h);
    h = {};
}

} // namespace

const char* BattleSceneHPItem::BarName(Category c) {
    switch (c) {
    case Category::Local:
        return "local_pro_hp";
    case Category::Alliance:
        return "alliance_pro_hp";
    case Category::Enemy:
        return "enemy_pro_hp";
    }
    // Reached for a value outside the enumerators, such as a cast integer; it gets the enemy bar.
    return "enemy_pro_hp";
}

BattleSceneHPItem::BattleSceneHPItem(eng::Transform* root, Category c) : category(c), scaleRoot(root) {
    // Without a root every handle stays empty, and the setters find nothing to write to.
    if (root == nullptr) return;
    txtHp = Find<eng::Text>(root, "txt_hp");
    hpProRoot = root->Find(BarName(c));
    if (eng::Transform* bar = hpProRoot.Get()) {
        // Switches on the bar of this category and leaves the other categories' bars as they are.
        bar->sceneObject()->SetActive(true);
        hpFrontPro = Find<eng::Image>(bar, "front");
        hpBackPro = Find<eng::Image>(bar, "back");
    }
    highlight = Find<eng::Image>(root, "highlight");
    if (GameQualityHelper::IsLowLevelShader()) {
        if (eng::Image* b = hpBackPro.Get()) b->sceneObject()->SetActive(false);
        if (eng::Image* h = highlight.Get()) h->sceneObject()->SetActive(false);
    }
}

BattleSceneHPItem::~BattleSceneHPItem() {
    Release();
}

void BattleSceneHPItem::SetHpTxt(const std::string& text) {
    if (eng::Text* t = txtHp.Get()) t->SetText(text);
}

void BattleSceneHPItem::SetHpProRatio(float ratio, bool anim) {
    const float to = hud::Fill01(ratio);
    const bool low = GameQualityHelper::IsLowLevelShader();
    if (anim && !low) {
        // Stopping a front routine that is still in its delay also cancels the slide it would have
        // started. With changes to 0.7 and, 0.1 seconds later, to 0.4, the back fill makes one
        // slide, straight to 0.4. A slide already running goes on until the new front routine
        // reaches its own back step.
        Stop(hpRatioCFront);
        hpRatioCFront = orn::CoroutineMgr::RunCo(FrontRoutine(eng::Weak<BattleSceneHPItem>(this), to));
        eng::Transform* s = scaleRoot.Get();
        if (s != nullptr && s->sceneObject()->activeInHierarchy())
            if (auto* a = s->sceneObject()->GetComponent<eng::Animator>()) a->SetTrigger("scale");
        return;
    }
    if (eng::Image* f = hpFrontPro.Get()) f->fillAmount = to;
    if (!low)
        if (eng::Image* b = hpBackPro.Get()) b->fillAmount = to;
}

// Static with a weak self, since the item can be destroyed during the wait; self is therefore
// fetched again after it.
eng::Routine BattleSceneHPItem::FrontRoutine(eng::Weak<BattleSceneHPItem> self, float to) {
    if (BattleSceneHPItem* s = self.Get()) {
        if (eng::Image* f = s->hpFrontPro.Get()) f->fillAmount = to;
        // Two flashes at once would both write the same image's colour, so the old one ends first.
        Stop(s->highlightC);
        if (s->highlight.Get() != nullptr)
            s->highlightC = orn::CoroutineMgr::RunCo(HighlightRoutine(s->highlight));
    }
    co_await eng::WaitSeconds(HP_BACK_ANIM_DELAY);
    BattleSceneHPItem* s = self.Get();
    eng::Image* b = s != nullptr ? s->hpBackPro.Get() : nullptr;
    if (b == nullptr) co_return;
    // An older slide has to stop before the new one starts, or both would write the same fill each
    // frame.
    Stop(s->hpRatioCBack);
    s->hpRatioCBack = orn::CoroutineMgr::RunCo(BackRoutine(b->fillAmount, to, s->hpBackPro));
}

// Leaves the images as they stand at that moment. The destructor calls it too, which does nothing
// more once the handles are empty.
void BattleSceneHPItem::Release() {
    Stop(hpRatioCFront);
    Stop(hpRatioCBack);
    Stop(highlightC);
}

BaseHPBarItem::BaseHPBarItem(eng::SceneObject* r, std::int32_t c)
    : camp(c), root(r), registered_(&seams::GameBus) {
    // A null root passes through as null handles; the bar then still registers for events but has
    // no images to change.
    eng::Transform* s = r != nullptr ? r->transform()->Find("scale_root") : nullptr;
    scaleRoot = s;
    hpFrontPro = Find<eng::Image>(s, "pro_hp/front");
    hpBackPro = Find<eng::Image>(s, "pro_hp/back");
    highlight = Find<eng::Image>(s, "highlight");
    registered_.Register({{BaseHPChangeEvent::NAME, {this, &BaseHPBarItem::OnBaseHPChange}}});
    SetHpProRatio(1, false);
}

BaseHPBarItem::~BaseHPBarItem() {
    Unregister();
}

void BaseHPBarItem::Unregister() {
    registered_.Unregister();
}

void BaseHPBarItem::OnBaseHPChange(const orn::Event& e) {
    const auto* c = dynamic_cast<const BaseHPChangeEvent*>(&e);
    // Every bar on the bus receives the event, so each one drops changes meant for another camp.
    if (c == nullptr || c->Camp != camp) return;
    SetHpProRatio(c->Ratio, true);
}

void BaseHPBarItem::SetHpProRatio(float ratio, bool anim) {
    const float to = hud::Fill01(ratio);
    if (anim) {
        // Does not test the shader level, unlike BattleSceneHPItem, so the back fill and highlight
        // are animated whenever they exist.
        orn::CoroutineMgr::RunCo(BaseChangeRoutine(to, hpFrontPro, hpBackPro, highlight));
        return;
    }
    if (eng::Image* f = hpFrontPro.Get()) f->fillAmount = to;
    if (eng::Image* b = hpBackPro.Get()) b->fillAmount = to;
}

void BaseHPBarItem::SetZOrder(int index) {
    if (eng::SceneObject* r = root.Get()) r->transform()->SetSiblingIndex(index);
}

void BaseHPBarItem::Release() {
    // Unregisters first, so no event reaches the bar while its scene object goes away. Unlike the
    // destructor, this also destroys the root; clearing the handle keeps a second call from
    // destroying it again.
    Unregister();
    if (eng::SceneObject* r = root.Get()) eng::Destroy(r);
    root = nullptr;
}

} // namespace skarn

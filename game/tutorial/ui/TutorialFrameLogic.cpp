/*
 * Lays a tap area over a target button and passes the player's touches on to it, ending the
 * tutorial step on the way. Open hands the shared logic to the frame manager, and the root load
 * caches the area and hands; only then can SetReferSceneObject fit the area and wire it to a
 * target. A tap ends the active state and then clicks the target. Close may come before the frame
 * is ready, in which case a flag keeps the request and Update retries it.
 */
#include "game/tutorial/ui/TutorialFrameLogic.h"

#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "game/tutorial/TutorialManager.h"
#include "game/tutorial/ui/TutorialButton.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {

TutorialFrameLogic& TutorialFrameLogic::GetInstance() {
    return *Shared();
}

// Built on first use. The static pointer holds its own reference, so the logic survives each frame
// that is closed and destroyed, and callers can use GetInstance even while no overlay is open.
const std::shared_ptr<TutorialFrameLogic>& TutorialFrameLogic::Shared() {
    static const std::shared_ptr<TutorialFrameLogic> instance = std::make_shared<TutorialFrameLogic>();
    return instance;
}

// Without a frame manager this only logs, and the callback does not run.
void TutorialFrameLogic::Open(std::function<void()> callback) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) {
        orn::Logger::LogWarning("no frame manager for:{0}", ID);
        return;
    }
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->Logic = Shared();
    // Drops a close left over from an earlier frame; otherwise Update would close the new one as
    // soon as it became ready.
    GetInstance().pendingClose_ = false;
    fm->Open(info, std::move(callback));
}

// The request is kept only when a frame exists but is not ready. With no frame there is nothing to
// close and the flag stays cleared; while opening, Update calls this again until the state is
// Ready.
void TutorialFrameLogic::Close() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    orn::GUIFrame* f = fm != nullptr ? fm->GetFrame(ID) : nullptr;
    TutorialFrameLogic& self = GetInstance();
    self.pendingClose_ = false;
    if (f == nullptr) return;
    if (f->State() == orn::GUIFrame::FrameState::Ready) {
        fm->Close(ID, nullptr, true);
        return;
    }
    // Still opening (a walk that ends as its first step starts): the manager closes only ready frames.
    self.pendingClose_ = true;
}

void TutorialFrameLogic::Update() {
    if (pendingClose_) Close();
}

void TutorialFrameLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    orn::GUIFrameLogic::OnRootLoaded(name, err);
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f != nullptr ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) {
        // The open callback never comes: the walkthrough would wait half started.
        orn::Logger::LogWarning("tutorial overlay failed to load");
        if (TutorialStateMechine* m = TutorialManager::GetInstance().GetActiveStateMechine()) m->End();
        return;
    }
    CacheReferences(root);
}

void TutorialFrameLogic::CacheReferences(eng::SceneObject* root) {
    clickAreaButton_ = ui::FindComp<orn::TutorialButton>(root, "ClickArea");
    eng::SceneObject* area = ui::FindObj(root, "ClickArea");
    // The hands are searched for below the tap area, so hiding the area in EndCurrentTutorialStep
    // hides them with it.
    handUp_ = ui::FindObj(area, "HandUp");
    handRight_ = ui::FindObj(area, "HandRight");
    handBottom_ = ui::FindObj(area, "HandBottom");
    handLeft_ = ui::FindObj(area, "HandLeft");
}

void TutorialFrameLogic::OnDestroy() {
    orn::GUIFrameLogic::OnDestroy();
    // The logic lives on after the frame, so the wiring to the last target is taken down here.
    UnRegisterHandler();
}

eng::Camera* TutorialFrameLogic::GetCamera(const eng::SceneObject& target) {
    eng::Transform* t = target.transform();
    eng::Transform* root = t != nullptr ? t->root() : nullptr;
    // Only a canvas on the topmost object itself counts. Without one the result is null, and
    // SetReferSceneObject takes the target's world position as its screen position.
    auto* canvas = root != nullptr ? root->sceneObject()->GetComponent<eng::Canvas>() : nullptr;
    return canvas != nullptr ? canvas->worldCamera() : nullptr;
}

// Moves the target's pivot point from world to screen with the target's camera, then into the
// area's parent with the overlay's camera, because the two may sit under different canvases. When
// either side has no rect the area keeps its old place, but the handlers are still renewed.
void TutorialFrameLogic::SetReferSceneObject(eng::SceneObject* target) {
    referSceneObject_ = target;
    orn::TutorialButton* area = clickAreaButton_.Get();
    auto* areaRt = area != nullptr ? dynamic_cast<eng::RectTransform*>(area->transform()) : nullptr;
    auto* targetRt = target != nullptr ? dynamic_cast<eng::RectTransform*>(target->transform()) : nullptr;
    if (areaRt != nullptr && targetRt != nullptr) {
        const eng::Rect r = targetRt->rect();
        const eng::Vector2 p = targetRt->pivot();
        const eng::Vector2 size{r.width * clickAreaScaleFactor, r.height * clickAreaScaleFactor};
        const eng::Vector3 world = targetRt->position();
        eng::Vector2 screen{world.x, world.y};
        if (const eng::Camera* cam = GetCamera(*target)) {
            const eng::Vector3 s = cam->WorldToScreenPoint(world);
            screen = {s.x, s.y};
        } else {
            orn::Logger::LogWarning("no canvas camera for target");
        }
        // Stays in use as it is when the area's parent has no rect to convert into.
        eng::Vector2 local = screen;
        if (auto* parent = dynamic_cast<eng::RectTransform*>(areaRt->parent())) {
            const eng::Camera* overlayCam = GetCamera(*area->sceneObject());
            if (!eng::RectTransformUtility::ScreenPointToLocalPointInRectangle(*parent, screen, overlayCam,
                                                                               local))
                orn::Logger::LogWarning("target off the overlay's plane");
        }
        areaRt->SetSizeDelta(size);
        areaRt->SetPivot(p);
        // The area grows around the target's pivot, so the shift keeps the margin even on both
        // sides. For a target 100 wide with pivot 0, the area is 120 wide and moves by (120 - 100)
        // * 0.5 = 10 to the left, leaving 10 on each side; with pivot 0.5 the shift is 0.
        areaRt->SetAnchoredPosition(
            {local.x - (size.x - r.width) * (0.5f - p.x), local.y - (size.y - r.height) * (0.5f - p.y)});
    }
    // The old listeners go first, since click listeners add up: a leftover one would end a second
    // step on the same tap and click the former target. With a null target the area ends up with
    // no listeners.
    UnRegisterHandler();
    RegisterHandler();
    // Shows the area again after EndCurrentTutorialStep hid it for the previous step.
    StopTutorialStep();
}

void TutorialFrameLogic::SetHandPosition(std::int32_t hand) {
    const std::pair<eng::Weak<eng::SceneObject>*, std::int32_t> hands[] = {
        {&handUp_, HAND_UP}, {&handRight_, HAND_RIGHT}, {&handBottom_, HAND_BOTTOM}, {&handLeft_, HAND_LEFT}};
    for (const auto& [obj, value] : hands) {
        // At most one hand matches. HAND_NONE, like any value outside the table, matches none and
        // so hides all four.
        if (eng::SceneObject* o = obj->Get()) o->SetActive(value == hand);
    }
}

void TutorialFrameLogic::StartTutorialStep(eng::SceneObject* target, std::int32_t hand) {
    SetReferSceneObject(target);
    SetHandPosition(hand);
}

// Hides the area but leaves its listeners in place; they are replaced by the next target or
// removed in OnDestroy.
void TutorialFrameLogic::EndCurrentTutorialStep() {
    if (orn::TutorialButton* area = clickAreaButton_.Get()) area->sceneObject()->SetActive(false);
}

void TutorialFrameLogic::StopTutorialStep() {
    if (orn::TutorialButton* area = clickAreaButton_.Get()) area->sceneObject()->SetActive(true);
}

// Expects UnRegisterHandler to have run before, as SetReferSceneObject does. The target needs a
// Button on the object itself; without one the area gets no listeners and a tap ends no step.
void TutorialFrameLogic::RegisterHandler() {
    eng::SceneObject* target = referSceneObject_.Get();
    if (target == nullptr) {
        orn::Logger::LogWarning("referSceneObject == null");
        return;
    }
    auto* btn = target->GetComponent<eng::Button>();
    if (btn == nullptr) {
        orn::Logger::LogWarning("btn == null");
        return;
    }
    orn::TutorialButton* area = clickAreaButton_.Get();
    if (area == nullptr) return;
    const bool animButton = dynamic_cast<orn::OrnAnimButton*>(btn) != nullptr;
    // Held weakly because the target belongs to another screen and can be destroyed while the area
    // still points at it; touches then go nowhere.
    eng::Weak<eng::Button> weak(btn);
    area->PointerDownListener = [weak](eng::PointerEvent& e) {
        if (eng::Button* b = weak.Get()) b->OnPointerDown(e);
    };
    area->PointerUpListener = [weak](eng::PointerEvent& e) {
        if (eng::Button* b = weak.Get()) b->OnPointerUp(e);
    };
    area->onClick.AddListener([weak, animButton] {
        // The step ends even when the target is gone, so the walkthrough does not hang on a
        // vanished button.
        if (TutorialStateMechine* m = TutorialManager::GetInstance().GetActiveStateMechine())
            m->EndCurrentState();
        // An animated button clicked on the forwarded pointer-up already.
        if (animButton) return;
        // For a plain button the click comes only from here, after the step has ended.
        if (eng::Button* b = weak.Get()) b->onClick.Invoke();
    });
}

// Clears all three routes to the target together. It does nothing once the area is gone, so it can
// be called at any time.
void TutorialFrameLogic::UnRegisterHandler() {
    orn::TutorialButton* area = clickAreaButton_.Get();
    if (area == nullptr) return;
    area->onClick.RemoveAllListeners();
    area->PointerDownListener = nullptr;
    area->PointerUpListener = nullptr;
}

} // namespace skarn

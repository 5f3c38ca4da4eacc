/*
 * Implements the interactive controls: a selectable base, button, toggle with its group, scroll
 * area and input field. Event handlers on the base record pointer, press and selection flags,
 * which are reduced to one visual state and shown when it changes. Button, toggle and input field
 * check interactability before they act on a click or submit that starts something, and report
 * through events. Overrides of enabling, disabling and reference visiting also call the base
 * version, which keeps the shared flags and references right. The scroll area instead moves its
 * content and reports the movement once a frame.
 */
#include "platform/engine/ui/Selectable.h"

#include <algorithm>

#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/TextMetric.h"

namespace eng {

// ---- Selectable ----

Selectable::Selectable(const Selectable& o)
    : Behaviour(o), IPointerDownHandler(o), IPointerUpHandler(o), IPointerEnterHandler(o),
      IPointerExitHandler(o), ISelectHandler(o), IDeselectHandler(o), transition(o.transition),
      colors(o.colors), spriteState(o.spriteState), animationTriggers(o.animationTriggers),
      navigation(o.navigation), targetGraphic_(o.targetGraphic_), interactable_(o.interactable_) {}

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) {
        return;
    }
    // The flag changes before the selection is dropped, so deselect handling run from that call
    // already sees a control that is not interactable.
    interactable_ = v;
    if (!v) {
        if (EventSystem* es = EventSystem::current();
            es && es->currentSelectedGameObject() == sceneObject()) {
            es->SetSelectedGameObject(nullptr);
        }
    }
    EvaluateAndTransition(false);
}

bool Selectable::IsInteractable() const {
    return interactable_ && CanvasGroup::AllowsInteraction(sceneObject(), groups_);
}

void Selectable::SetTargetGraphic(Graphic* g) {
    targetGraphic_ = g;
    // Forced, because the state is the same but the new graphic has not been given its look yet.
    EvaluateAndTransition(true, true);
}

// Null when the target graphic is missing or is not an Image; a sprite swap then does nothing.
Image* Selectable::image() const {
    return dynamic_cast<Image*>(targetGraphic_.Get());
}

// The order of the tests is the precedence. A selected control under the pointer shows as
// Selected, not Highlighted, and while held down it shows as Pressed.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) {
        return SelectionState::Disabled;
    }
    if (pointerDown_) {
        return SelectionState::Pressed;
    }
    if (hasSelection_) {
        return SelectionState::Selected;
    }
    if (pointerInside_) {
        return SelectionState::Highlighted;
    }
    return SelectionState::Normal;
}

void Selectable::EvaluateAndTransition(bool instant, bool force) {
    // While inactive the remembered state stays as it is; OnEnable forces a fresh evaluation.
    if (!isActiveAndEnabled()) {
        return;
    }
    SelectionState s = currentSelectionState();
    // Update comes here each frame, so an unchanged state must stop at this point or its fade
    // would start again and again. `shown_` is false after a disable, when the remembered state no
    // longer counts.
    if (!force && shown_ && s == lastState_) {
        return;
    }
    lastState_ = s;
    shown_ = true;
    OnVisualState(s, instant);
}

void Selectable::OnVisualState(SelectionState state, bool instant) {
    switch (transition) {
    case Transition::ColorTint: {
        Graphic* g = targetGraphic_.Get();
        if (g == nullptr) {
            return;
        }
        Color c = colors.normalColor;
        switch (state) {
        case SelectionState::Highlighted:
            c = colors.highlightedColor;
            break;
        case SelectionState::Pressed:
            c = colors.pressedColor;
            break;
        case SelectionState::Selected:
            c = colors.selectedColor;
            break;
        case SelectionState::Disabled:
            c = colors.disabledColor;
            break;
        // Normal takes this branch and keeps the colour set above.
        default:
            break;
        }
        // The multiplier scales alpha as well as the colour: at 0.5 an opaque tint is passed on
        // with alpha 0.5.
        const float m = colors.colorMultiplier;
        g->CrossFadeColor(Color(c.r * m, c.g * m, c.b * m, c.a * m), instant ? 0.0f : colors.fadeDuration,
                          true, true);
        return;
    }
    case Transition::SpriteSwap: {
        Image* img = image();
        if (img == nullptr) {
            return;
        }
        std::shared_ptr<Sprite> s;
        switch (state) {
        case SelectionState::Highlighted:
            s = spriteState.highlightedSprite;
            break;
        case SelectionState::Pressed:
            s = spriteState.pressedSprite;
            break;
        case SelectionState::Selected:
            s = spriteState.selectedSprite;
            break;
        case SelectionState::Disabled:
            s = spriteState.disabledSprite;
            break;
        default:
            break;
        }
        if (s) {
            img->SetSprite(std::move(s));
        }
        return;
    }
    case Transition::Animation: {
        Animator* a = GetComponent<Animator>();
        if (a == nullptr || !a->isActiveAndEnabled() || !a->hasScript()) {
            return;
        }
        const std::string* trig = &animationTriggers.normalTrigger;
        switch (state) {
        case SelectionState::Highlighted:
            trig = &animationTriggers.highlightedTrigger;
            break;
        case SelectionState::Pressed:
            trig = &animationTriggers.pressedTrigger;
            break;
        case SelectionState::Selected:
            trig = &animationTriggers.selectedTrigger;
            break;
        case SelectionState::Disabled:
            trig = &animationTriggers.disabledTrigger;
            break;
        default:
            break;
        }
        // Clears the other triggers first, so one left pending by a quick change of state cannot
        // fire later. The comparison is by address, so two states sharing a trigger name reset it
        // here, and the SetTrigger below still comes last.
        for (const std::string* t : {&animationTriggers.normalTrigger, &animationTriggers.highlightedTrigger,
                                     &animationTriggers.pressedTrigger, &animationTriggers.selectedTrigger,
                                     &animationTriggers.disabledTrigger}) {
            if (t != trig) {
                a->ResetTrigger(*t);
            }
        }
        a->SetTrigger(*trig);
        return;
    }
    default:
        return;
    }
}

// Neighbours are given only in Explicit mode; other modes yield null, here and in the three
// lookups below.
Selectable* Selectable::FindSelectableOnUp() const {
    return navigation.mode == Navigation::Mode::Explicit ? navigation.selectOnUp.Get() : nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
    return navigation.mode == Navigation::Mode::Explicit ? navigation.selectOnDown.Get() : nullptr;
}
Selectable* Selectable::FindSelectableOnLeft() const {
    return navigation.mode == Navigation::Mode::Explicit ? navigation.selectOnLeft.Get() : nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
    return navigation.mode == Navigation::Mode::Explicit ? navigation.selectOnRight.Get() : nullptr;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // Does nothing while the event system is in the middle of a selection change, so a handler
    // cannot nest another one.
    if (es == nullptr || es->alreadySelecting()) {
        return;
    }
    es->SetSelectedGameObject(sceneObject());
}

void Selectable::OnPointerDown(PointerEvent& e) {
    if (e.button != 0) {
        return;
    }
    // Down first: the selection that follows must show as pressed, not selected.
    pointerDown_ = true;
    // The press is recorded even on a control that is not interactable. It still shows as
    // Disabled, since that test comes first, but shows as Pressed if it becomes interactable while
    // held.
    if (IsInteractable()) {
        Select();
    }
    EvaluateAndTransition(false);
}

void Selectable::OnPointerUp(PointerEvent& e) {
    if (e.button != 0) {
        return;
    }
    // Cleared without asking for interactability, so a control switched off during a press does
    // not stay pressed.
    pointerDown_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerEnter(PointerEvent&) {
    pointerInside_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnPointerExit(PointerEvent&) {
    pointerInside_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransition(false);
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransition(false);
}

void Selectable::OnEnable() {
    // A group above may have been switched on or off while this object was inactive (no hook): ask anew.
    groups_ = CanvasGroup::Cache();
    // OnDisable cleared the flag, so a selection that already rests on this object has to be
    // picked up here.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == sceneObject()) {
        hasSelection_ = true;
    }
    EvaluateAndTransition(true, true);
}

// The flags are cleared so that an exit or release missed while disabled cannot leave the control
// stuck. The look is set through OnVisualState directly, because EvaluateAndTransition returns
// early on a component that is not active and enabled.
void Selectable::OnDisable() {
    pointerInside_ = false;
    pointerDown_ = false;
    hasSelection_ = false;
    shown_ = false;
    // Back to normal at once, as a disabled control shows nothing of its old state.
    OnVisualState(SelectionState::Normal, true);
}

void Selectable::Update() {
    // Interactability also depends on the canvas groups, whose changes do not arrive through the
    // handlers above, so the state is asked for each frame.
    EvaluateAndTransition(false);
}

void Selectable::VisitRefs(RefVisitor& v) {
    // These are the weak references held by the base; derived classes visit them through this
    // method and then add their own.
    v(targetGraphic_, navigation.selectOnUp, navigation.selectOnDown, navigation.selectOnLeft,
      navigation.selectOnRight);
}

// ---- Button ----

void Button::OnPointerClick(PointerEvent& e) {
    // Only button 0 counts as a click. OnSubmit makes the same checks apart from the button.
    if (e.button != 0 || !isActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    onClick.Invoke();
}

void Button::OnSubmit(BaseEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    onClick.Invoke();
}

void Button::VisitRefs(RefVisitor& v) {
    Selectable::VisitRefs(v);
    onClick.VisitRefs(v);
}

// ---- Toggle ----

Toggle::Toggle(const Toggle& o)
    : Selectable(o), IPointerClickHandler(o), ISubmitHandler(o), onValueChanged(o.onValueChanged),
      toggleTransition(o.toggleTransition), isOn_(o.isOn_), graphic_(o.graphic_), group_(o.group_) {}

Toggle::~Toggle() = default;

void Toggle::SetGraphic(Graphic* g) {
    graphic_ = g;
    ShowCheck();
}

void Toggle::SetGroup(ToggleGroup* g) {
    // Leaves the old group before joining the new one, so the toggle is not left in two lists.
    if (ToggleGroup* old = group_.Get()) {
        old->UnregisterToggle(this);
    }
    group_ = g;
    // A toggle that is not active yet is registered later by OnEnable.
    if (g != nullptr && isActiveAndEnabled()) {
        g->RegisterToggle(this);
        if (isOn_) {
            g->NotifyToggleOn(this);
        }
    }
}

void Toggle::Set(bool value, bool notify) {
    const bool before = isOn_;
    // An unchanged value ends here, so neither the group nor a listener hears of it.
    if (before == value) {
        return;
    }
    isOn_ = value;
    ToggleGroup* g = group_.Get();
    if (g != nullptr && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // The value is already stored, so AnyTogglesOn does not count this toggle when it goes
        // off. Switching off the only lit toggle of a group without allowSwitchOff finds none on
        // and sets it back to true. When a toggle goes on, the others are switched off and raise
        // their events before this one raises its own.
        if (isOn_ || (!g->AnyTogglesOn() && !g->allowSwitchOff)) {
            isOn_ = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    ShowCheck();
    // A group that may not be empty keeps the toggle on: nothing changed, nothing raised.
    if (notify && isOn_ != before) {
        onValueChanged.Invoke(isOn_);
    }
}

void Toggle::ShowCheck() {
    if (Graphic* g = graphic_.Get()) {
        // A fade of zero length shows or hides the check mark at once.
        g->CrossFadeAlpha(isOn_ ? 1.0f : 0.0f, 0.0f, true);
    }
}

void Toggle::OnPointerClick(PointerEvent& e) {
    if (e.button != 0 || !isActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    SetIsOn(!isOn_);
}

void Toggle::OnSubmit(BaseEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    SetIsOn(!isOn_);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group_.Get()) {
        g->RegisterToggle(this);
        // A toggle that comes up on switches off the others. If two are on in one active group,
        // the one enabled second stays on.
        if (isOn_ && g->isActiveAndEnabled()) {
            g->NotifyToggleOn(this);
        }
    }
    ShowCheck();
}

void Toggle::OnDisable() {
    // Leaving the list means a disabled toggle no longer counts in AnyTogglesOn, even if it is on.
    if (ToggleGroup* g = group_.Get()) {
        g->UnregisterToggle(this);
    }
    Selectable::OnDisable();
}

void Toggle::VisitRefs(RefVisitor& v) {
    Selectable::VisitRefs(v);
    v(graphic_, group_);
    onValueChanged.VisitRefs(v);
}

// ---- ToggleGroup ----

bool ToggleGroup::AnyTogglesOn() const {
    // Only registered toggles are asked; an entry whose toggle is gone counts as off.
    return std::any_of(toggles_.begin(), toggles_.end(), [](const Weak<Toggle>& w) {
        Toggle* t = w.Get();
        return t != nullptr && t->isOn();
    });
}

// The result follows the order of registration and holds plain pointers, so use it before toggles
// can be destroyed.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& w : toggles_) {
        if (Toggle* t = w.Get(); t != nullptr && t->isOn()) {
            out.push_back(t);
        }
    }
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
    bool old = allowSwitchOff;
    // Opened for the duration of the loop; otherwise Set would turn the last lit toggle back on.
    // The old value is restored afterwards.
    allowSwitchOff = true;
    // Works on a copy, because a listener may register or unregister toggles and change the list
    // during the loop.
    auto snap = toggles_;
    for (const auto& w : snap) {
        if (Toggle* t = w.Get()) {
            t->Set(false, notify);
        }
    }
    allowSwitchOff = old;
}

void ToggleGroup::NotifyToggleOn(Toggle* on, bool notify) {
    // The loop runs listeners, so it goes over a copy; a toggle destroyed by one of them reads as
    // null and is skipped.
    auto snap = toggles_;
    for (const auto& w : snap) {
        Toggle* t = w.Get();
        if (t == nullptr || t == on) {
            continue;
        }
        // Others go off directly: the group rule must not turn them back on.
        if (t->isOn_) {
            t->isOn_ = false;
            t->ShowCheck();
            if (notify) {
                t->onValueChanged.Invoke(false);
            }
        }
    }
}

void ToggleGroup::RegisterToggle(Toggle* t) {
    // Repeated registration is harmless: SetGroup and OnEnable may both register the same toggle.
    if (std::none_of(toggles_.begin(), toggles_.end(), [t](const Weak<Toggle>& w) { return w.Raw() == t; })) {
        toggles_.emplace_back(t);
    }
}

void ToggleGroup::UnregisterToggle(Toggle* t) {
    // Also sweeps out entries whose toggle no longer exists.
    std::erase_if(toggles_, [t](const Weak<Toggle>& w) { return w.Raw() == t || w.Get() == nullptr; });
}

// ---- ScrollArea ----

void ScrollArea::SetContent(RectTransform* c) {
    content_ = c;
    // The next LateUpdate takes the new content's position as its baseline instead of reporting
    // the switch as a scroll.
    primed_ = false;
}

// Falls back to the area's own rectangle when no viewport is set; null if its transform has none.
RectTransform* ScrollArea::ViewRect() const {
    if (RectTransform* v = viewport_.Get()) {
        return v;
    }
    return dynamic_cast<RectTransform*>(transform());
}

// Gives the edges of content and view, both in the view's local space. View and content must be
// non-null, which the callers check first.
void ScrollArea::Bounds2D(Vector2& cMin, Vector2& cMax, Vector2& vMin, Vector2& vMax) const {
    RectTransform* view = ViewRect();
    RectTransform* c = content_.Get();
    Rect vr = view->rect();
    vMin = vr.min();
    vMax = vr.max();
    // Content's own rectangle only (children do not widen the scroll range).
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    Matrix4x4 toView = view->worldToLocalMatrix();
    Vector3 a = toView.MultiplyPoint3x4(corners[0]);
    Vector3 b = toView.MultiplyPoint3x4(corners[2]);
    // Corners 0 and 2 are opposite, but a flip or half turn can swap them in view space, so the
    // smaller and larger values are sorted out here.
    cMin = {std::min(a.x, b.x), std::min(a.y, b.y)};
    cMax = {std::max(a.x, b.x), std::max(a.y, b.y)};
    Vector2 pivot = c->pivot();
    for (int i = 0; i < 2; ++i) {
        // Content smaller than the view is treated as filling it, with the spare room split by the
        // pivot. In a view of 0 to 100, content at 20 to 80 with pivot 0.5 has 40 to spare and
        // becomes 0 to 100. A vertical pivot of 1 puts all the spare room below, which holds the
        // content at the top.
        float excess = (vMax[i] - vMin[i]) - (cMax[i] - cMin[i]);
        if (excess > 0.0f) {
            cMin[i] -= excess * pivot[i];
            cMax[i] += excess * (1.0f - pivot[i]);
        }
    }
}

// Returns the correction to add to `delta` so that the content still covers the view. With the
// view at 0 to 100 and content at -50 to 150, a move of 80 puts the low edge at 30 and gives -30;
// a move of -80 puts the high edge at 70 and gives 30. The small tolerance absorbs rounding.
Vector2 ScrollArea::ClampOffset(Vector2 delta) const {
    Vector2 cMin, cMax, vMin, vMax;
    Bounds2D(cMin, cMax, vMin, vMax);
    Vector2 offset;
    for (int i = 0; i < 2; ++i) {
        if ((i == 0 && !horizontal) || (i == 1 && !vertical)) {
            continue;
        }
        float mn = cMin[i] + delta[i];
        float mx = cMax[i] + delta[i];
        float maxOffset = vMax[i] - mx;
        float minOffset = vMin[i] - mn;
        // Both edges cannot lie inside the view at once beyond rounding, since Bounds2D has
        // widened small content, so one correction is enough.
        if (minOffset < -0.001f) {
            offset[i] = minOffset;
        } else if (maxOffset > 0.001f) {
            offset[i] = maxOffset;
        }
    }
    return offset;
}

Vector2 ScrollArea::normalizedPosition() const {
    if (content_.Get() == nullptr || ViewRect() == nullptr) {
        return {};
    }
    Vector2 cMin, cMax, vMin, vMax;
    Bounds2D(cMin, cMax, vMin, vMax);
    Vector2 n;
    for (int i = 0; i < 2; ++i) {
        // The room is how far the content can travel. For a view of 0 to 100 and content of -50 to
        // 150 it is 100, and the position is (0 + 50) / 100 = 0.5. Content without room reports 0.
        float room = (cMax[i] - cMin[i]) - (vMax[i] - vMin[i]);
        n[i] = room > 0.0f ? (vMin[i] - cMin[i]) / room : 0.0f;
    }
    return n;
}

void ScrollArea::SetNormalizedPosition(Vector2 p) {
    RectTransform* c = content_.Get();
    if (c == nullptr || ViewRect() == nullptr) {
        return;
    }
    Vector2 cMin, cMax, vMin, vMax;
    Bounds2D(cMin, cMax, vMin, vMax);
    Vector2 ap = c->anchoredPosition();
    for (int i = 0; i < 2; ++i) {
        float room = (cMax[i] - cMin[i]) - (vMax[i] - vMin[i]);
        if (room <= 0.0f) {
            continue;
        }
        // The reverse of normalizedPosition. With the same numbers, 0.25 wants the low edge at
        // -25, so the content moves by -25 + 50 = 25. An axis without room keeps its position.
        float wantMin = vMin[i] - std::clamp(p[i], 0.0f, 1.0f) * room;
        ap[i] += wantMin - cMin[i];
    }
    // No event is raised here; LateUpdate notices the new position.
    c->SetAnchoredPosition(ap);
}

void ScrollArea::OnInitializePotentialDrag(PointerEvent& e) {
    e.useDragThreshold = true;
}

void ScrollArea::OnBeginDrag(PointerEvent& e) {
    RectTransform* view = ViewRect();
    RectTransform* c = content_.Get();
    if (e.button != 0 || view == nullptr || c == nullptr || !isActiveAndEnabled()) {
        return;
    }
    // From the press point, so the travel under the drag threshold moves the content too.
    Vector2 local;
    // If the press point does not project onto the view, `dragging_` stays unset and OnDrag
    // ignores the moves that follow.
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.pressPosition,
                                                                  e.pressEventCamera(), local)) {
        return;
    }
    pointerStart_ = local;
    contentStart_ = c->anchoredPosition();
    dragging_ = true;
}

void ScrollArea::OnDrag(PointerEvent& e) {
    RectTransform* view = ViewRect();
    RectTransform* c = content_.Get();
    if (!dragging_ || e.button != 0 || view == nullptr || c == nullptr || !isActiveAndEnabled()) {
        return;
    }
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, e.position, e.pressEventCamera(),
                                                                  local)) {
        return;
    }
    // Measured from the start of the drag, not from the last event, so rounding does not add up.
    // With the content starting at 10, a pointer going from 40 to 65 asks for 35. After a pull
    // past the edge, the content waits until the pointer has come back.
    Vector2 want = contentStart_ + (local - pointerStart_);
    Vector2 cur = c->anchoredPosition();
    // A locked axis keeps its current value, which makes its share of the move passed to
    // ClampOffset zero.
    if (!horizontal) {
        want.x = cur.x;
    }
    if (!vertical) {
        want.y = cur.y;
    }
    // Offsets in view space equal anchored offsets when content and view share scale and rotation.
    Vector2 offset = ClampOffset(want - cur);
    c->SetAnchoredPosition(want + offset);
}

void ScrollArea::OnEndDrag(PointerEvent& e) {
    if (e.button != 0) {
        return;
    }
    dragging_ = false;
}

void ScrollArea::OnEnable() {
    if (RectTransform* c = content_.Get()) {
        // Sets the baseline anew, so movement made while disabled is not reported.
        lastPosition_ = c->anchoredPosition();
        primed_ = true;
    }
}

void ScrollArea::LateUpdate() {
    RectTransform* c = content_.Get();
    if (c == nullptr) {
        return;
    }
    Vector2 ap = c->anchoredPosition();
    if (!primed_) {
        lastPosition_ = ap;
        primed_ = true;
        return;
    }
    // Comparing positions once a frame catches a move from a drag, a setter or other code alike,
    // and several moves in one frame raise one event.
    if (ap.x != lastPosition_.x || ap.y != lastPosition_.y) {
        // Stored before the listeners run, so a move made by one of them is seen in the next
        // frame.
        lastPosition_ = ap;
        onValueChanged.Invoke(normalizedPosition());
    }
}

// ---- InputField ----

namespace {

// The longest prefix of `s` with at most `limit` code points.
std::string_view CutCodePoints(std::string_view s, std::size_t limit) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so only the others are counted.
        // For the bytes 61 C3 A9 and a limit of 1, the count is full when C3 is met and the first
        // byte alone is returned.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (n == limit) {
                return s.substr(0, i);
            }
            ++n;
        }
    }
    return s;
}

} // namespace

void InputField::Apply(std::string_view t, bool notify) {
    // A limit of zero or less means no limit.
    std::string_view cut =
        characterLimit > 0 ? CutCodePoints(t, static_cast<std::size_t>(characterLimit)) : t;
    // Compared after the cut, so typing into a full field changes nothing and raises no event.
    if (cut == text_) {
        return;
    }
    text_ = cut;
    if (Text* tc = textComponent_.Get()) {
        tc->SetText(text_);
    }
    if (notify) {
        // Runs last, when both the stored text and the text component are up to date.
        onValueChanged.Invoke(text_);
    }
}

void InputField::SetText(std::string_view t) {
    Apply(t, true);
}
void InputField::SetTextWithoutNotify(std::string_view t) {
    Apply(t, false);
}

void InputField::AppendTyped(std::string_view typed) {
    // Typed text goes at the end. It is joined in a copy, as Apply must compare the result with
    // the old text.
    std::string next = text_;
    next.append(typed);
    Apply(next, true);
}

void InputField::Backspace() {
    if (text_.empty()) {
        return;
    }
    std::size_t i = text_.size() - 1;
    // Steps back to the first byte of the last character so that it is removed whole. For E2 82 AC
    // the index goes from 2 to 0 and all three bytes go.
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) {
        --i;
    }
    Apply(std::string_view(text_).substr(0, i), true);
}

void InputField::ActivateInputField() {
    if (IsInteractable()) {
        focused_ = true;
    }
}

void InputField::DeactivateInputField() {
    // Lets onEndEdit fire once for each time the field had focus. The flag is cleared before the
    // event, so a listener that calls this again stops here.
    if (!focused_) {
        return;
    }
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEvent& e) {
    if (e.button == 0) {
        ActivateInputField();
    }
}

void InputField::OnSubmit(BaseEventData&) {
    // Submit works as a switch: it ends an edit in progress, or starts one if the field is
    // interactable.
    if (focused_) {
        DeactivateInputField();
    } else {
        ActivateInputField();
    }
}

void InputField::OnDeselect(BaseEventData& e) {
    // The edit ends before the base clears the selection flag, so onEndEdit listeners run while
    // the control still counts as selected.
    DeactivateInputField();
    Selectable::OnDeselect(e);
}

void InputField::VisitRefs(RefVisitor& v) {
    Selectable::VisitRefs(v);
    v(textComponent_);
    onValueChanged.VisitRefs(v);
    onEndEdit.VisitRefs(v);
}

} // namespace eng

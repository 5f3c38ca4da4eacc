#pragma once
// Selectable controls: Selectable (five visual states), Button, Toggle with ToggleGroup, ScrollArea and
// InputField.
// - Main thread only. State: disabled when not interactable (own flag or a CanvasGroup above), else pressed
//   while the pointer is down on it, else selected, else highlighted while hovered, else normal.
// - Every state change goes through the virtual OnVisualState(state, instant): the base applies the
//   transition (colour tint in unscaled time, sprite swap, or animator triggers). Subclasses override it and
//   the pointer hooks and chain to the base.
// - Changes of group interactability are noticed in the update phase.
// - Events fire only on real changes; the Without-Notify setters raise nothing.
#include "platform/engine/math/Color.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/event/UIEvent.h"
#include <memory>
#include <string>

namespace eng {

class Selectable;
class Sprite;
class ToggleGroup;

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    std::shared_ptr<Sprite> highlightedSprite;
    std::shared_ptr<Sprite> pressedSprite;
    std::shared_ptr<Sprite> selectedSprite;
    std::shared_ptr<Sprite> disabledSprite;
};

struct AnimationTriggers {
    std::string normalTrigger = "Normal";
    std::string highlightedTrigger = "Highlighted";
    std::string pressedTrigger = "Pressed";
    std::string selectedTrigger = "Selected";
    std::string disabledTrigger = "Disabled";
};

struct Navigation {
    enum class Mode : int { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
    Mode mode = Mode::Automatic;
    Ref<Selectable> selectOnUp;
    Ref<Selectable> selectOnDown;
    Ref<Selectable> selectOnLeft;
    Ref<Selectable> selectOnRight;
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition : int { None = 0, ColorTint = 1, SpriteSwap = 2, Animation = 3 };
    enum class SelectionState : int { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Transition transition = Transition::ColorTint;
    ColorBlock colors;
    SpriteState spriteState;
    AnimationTriggers animationTriggers;
    Navigation navigation;

    Selectable() = default;
    Selectable(const Selectable& o);

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v);
    // Own flag and every CanvasGroup above.
    bool IsInteractable() const;

    Graphic* targetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* g);
    Image* image() const;

    SelectionState currentSelectionState() const;
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }
    bool hasSelection() const { return hasSelection_; }

    // Explicit navigation: the configured neighbour (other modes: none).
    Selectable* FindSelectableOnUp() const;
    Selectable* FindSelectableOnDown() const;
    Selectable* FindSelectableOnLeft() const;
    Selectable* FindSelectableOnRight() const;
    void Select();

    void OnPointerDown(PointerEvent& e) override;
    void OnPointerUp(PointerEvent& e) override;
    void OnPointerEnter(PointerEvent& e) override;
    void OnPointerExit(PointerEvent& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void VisitRefs(RefVisitor& v) override;

protected:
    // Applies the transition for `state`; `instant` skips the fade.
    virtual void OnVisualState(SelectionState state, bool instant);
    // Recomputes the state and calls OnVisualState when it changed (or when forced).
    void EvaluateAndTransition(bool instant, bool force = false);

private:
    Ref<Graphic> targetGraphic_;
    bool interactable_ = true;
    bool pointerInside_ = false;
    bool pointerDown_ = false;
    bool hasSelection_ = false;
    bool shown_ = false;
    SelectionState lastState_ = SelectionState::Normal;
    mutable CanvasGroup::Cache groups_; // IsInteractable's group answer
};

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<> onClick;

    void OnPointerClick(PointerEvent& e) override;
    void OnSubmit(BaseEventData& e) override;
    void VisitRefs(RefVisitor& v) override;
};

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition : int { None = 0, Fade = 1 };

    UIEvent<bool> onValueChanged;
    ToggleTransition toggleTransition = ToggleTransition::Fade;

    Toggle() = default;
    Toggle(const Toggle& o);
    ~Toggle() override;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }

    Graphic* graphic() const { return graphic_.Get(); }
    void SetGraphic(Graphic* g);
    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* g);

    void OnPointerClick(PointerEvent& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;
    void VisitRefs(RefVisitor& v) override;

private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void ShowCheck();
    bool isOn_ = false;
    Ref<Graphic> graphic_;
    Ref<ToggleGroup> group_;
};

class ToggleGroup : public Behaviour {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);
    // Turns the others off (raising their events when notify).
    void NotifyToggleOn(Toggle* on, bool notify = true);
    void RegisterToggle(Toggle* t);
    void UnregisterToggle(Toggle* t);
    std::size_t toggleCount() const { return toggles_.size(); }

private:
    std::vector<Weak<Toggle>> toggles_;
};

// A scroll rectangle: dragging moves the content within the viewport, clamped, without inertia.
// - value-changed (normalized position) fires in the late phase of a frame in which the content moved.
class ScrollArea : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    bool horizontal = true;
    bool vertical = true;
    UIEvent<Vector2> onValueChanged;

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* c);
    RectTransform* viewport() const { return viewport_.Get(); }
    void SetViewport(RectTransform* v) { viewport_ = v; }
    bool dragging() const { return dragging_; }

    // 0..1 per axis: 0 at the left/bottom end, 1 at the right/top end.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 p);
    void StopMovement() {}

    void OnInitializePotentialDrag(PointerEvent& e) override;
    void OnBeginDrag(PointerEvent& e) override;
    void OnDrag(PointerEvent& e) override;
    void OnEndDrag(PointerEvent& e) override;
    void OnEnable() override;
    void LateUpdate() override;
    void VisitRefs(RefVisitor& v) override { v(content_, viewport_); }

private:
    RectTransform* ViewRect() const;
    // Content and view bounds in view space (content grown to the view where smaller).
    void Bounds2D(Vector2& cMin, Vector2& cMax, Vector2& vMin, Vector2& vMax) const;
    Vector2 ClampOffset(Vector2 delta) const;
    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool dragging_ = false;
    Vector2 pointerStart_;
    Vector2 contentStart_;
    Vector2 lastPosition_;
    bool primed_ = false;
};

class InputField : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    int characterLimit = 0; // code points; 0: none

    const std::string& text() const { return text_; }
    // Cut to the limit; raises value-changed when the text changed.
    void SetText(std::string_view t);
    void SetTextWithoutNotify(std::string_view t);
    // Typing: appends what fits under the limit (raises value-changed when anything was added).
    void AppendTyped(std::string_view typed);
    void Backspace();

    bool isFocused() const { return focused_; }
    void ActivateInputField();
    void DeactivateInputField(); // raises end-edit when it was focused

    Text* textComponent() const { return textComponent_.Get(); }
    void SetTextComponent(Text* t) { textComponent_ = t; }

    void OnPointerClick(PointerEvent& e) override;
    void OnSubmit(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void VisitRefs(RefVisitor& v) override;

private:
    void Apply(std::string_view t, bool notify);
    std::string text_;
    Ref<Text> textComponent_;
    bool focused_ = false;
};

} // namespace eng

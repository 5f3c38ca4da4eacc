#pragma once
// Steppers: a value between a left and a right press button, one step per click and a repeat every
// pressingInternal seconds (game time) while a button is long-pressed.
// - OrnNumberStepper steps whole numbers and reads typed text; OrnListStepper steps the indices of a text
// list.
// - Every assignment of value clamps, refreshes and fires onValueChanged, also without a change.
// - Teardown removes every run-time listener of both buttons' clicks and of the field's value-changed event,
//   other components' ones included; listeners bound in the asset stay.
// Main thread only.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/event/UIEvent.h"

namespace orn {

class OrnPressButton;

class OrnStepperBase : public eng::Behaviour {
public:
    eng::UIEvent<std::int32_t> onValueChanged;
    std::int32_t defaultMin = 0;
    std::int32_t defaultValue = 1;
    float pressingInternal = 0.1f;

    OrnStepperBase() = default;
    OrnStepperBase(const OrnStepperBase& o);

    std::int32_t min() const { return m_min; }
    std::int32_t max() const { return m_max; }
    std::int32_t value() const { return m_value; }
    void SetMin(std::int32_t v) { m_min = v; }
    virtual void SetMax(std::int32_t v) { m_max = v; }
    void SetValue(std::int32_t v);

    OrnPressButton* btnLeft() const { return btnLeft_.Get(); }
    OrnPressButton* btnRight() const { return btnRight_.Get(); }
    eng::InputField* inputContent() const { return inputContent_.Get(); }

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override;

protected:
    virtual void Refresh() = 0;
    virtual void Init() = 0;
    // Enables each button by the range (both off when `any` is false).
    void SetButtons(bool any);

    std::int32_t m_min = 0;
    std::int32_t m_max = 0;
    std::int32_t m_value = 0;
    eng::Ref<OrnPressButton> btnLeft_;
    eng::Ref<OrnPressButton> btnRight_;
    eng::Ref<eng::InputField> inputContent_;

private:
    void Step(OrnPressButton* b, float& timer, int delta);
    float leftPressingTimer = 0;
    float rightPressingTimer = 0;
    eng::ListenerId leftDown_ = 0;
    eng::ListenerId rightDown_ = 0;
};

class OrnNumberStepper : public OrnStepperBase {
public:
    std::int32_t defaultMax = 100;

    // Also limits the field to the characters of the maximum's decimal text.
    void SetMax(std::int32_t v) override;
    // Typed text: empty gives 0 (clamped); a whole decimal number is assigned (out of the int range: the
    // nearer bound); anything else keeps the value and rewrites the field.
    void OnInput(std::string_view text);

protected:
    void Refresh() override;
    void Init() override;
};

class OrnListStepper : public OrnStepperBase {
public:
    const std::vector<std::string>& list() const { return m_StringList; }
    void Add(std::string text);
    void Remove(std::string_view text);

protected:
    void Refresh() override;
    void Init() override;

private:
    std::vector<std::string> m_StringList;
};

} // namespace orn

/*
 * Turns clicks, long presses and typed text into one clamped integer. Start finds the child
 * objects by name, attaches the listeners and then calls the subclass's Init, which sets the range
 * and the first value. Clicks and the repeats from Update both go through SetValue, which clamps,
 * lets the subclass redraw field and buttons through Refresh, and then notifies. The subclasses
 * differ in where the range comes from and in what the field shows.
 */
#include "framework/ui/widget/OrnSteppers.h"

#include <charconv>
#include <limits>

#include "framework/ui/widget/OrnButtons.h"
#include "platform/engine/debug/Debug.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"

namespace orn {

namespace {
// Adds in 64 bits and pins the result, so a step up from the largest int stays there instead of
// overflowing.
std::int32_t Saturate(std::int32_t v, int delta) {
    const std::int64_t next = static_cast<std::int64_t>(v) + delta;
    if (next < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (next > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(next);
}
} // namespace

// The child references, timers and listener ids are left out, since the copy's own Start looks up
// its children and registers its own listeners.
OrnStepperBase::OrnStepperBase(const OrnStepperBase& o)
    : eng::Behaviour(o), onValueChanged(o.onValueChanged), defaultMin(o.defaultMin),
      defaultValue(o.defaultValue), pressingInternal(o.pressingInternal), m_min(o.m_min), m_max(o.m_max),
      m_value(o.m_value) {}

void OrnStepperBase::VisitRefs(eng::RefVisitor& v) {
    onValueChanged.VisitRefs(v);
    v(btnLeft_, btnRight_, inputContent_);
}

// The minimum is tested first, so it wins if the range is inverted. Listeners run after Refresh
// and therefore find the field and buttons already up to date.
void OrnStepperBase::SetValue(std::int32_t v) {
    if (v < m_min)
        v = m_min;
    else if (v > m_max)
        v = m_max;
    m_value = v;
    Refresh();
    onValueChanged.Invoke(m_value);
}

// The comparisons are strict: in a range of 0 to 100, a value of 100 turns the right button off
// and leaves the left one on.
void OrnStepperBase::SetButtons(bool any) {
    if (OrnPressButton* l = btnLeft_.Get()) l->SetInteractable(any && m_min < m_value);
    if (OrnPressButton* r = btnRight_.Get()) r->SetInteractable(any && m_value < m_max);
}

void OrnStepperBase::Start() {
    eng::Transform* t = transform();
    auto child = [t](const char* name) -> eng::SceneObject* {
        eng::Transform* c = t->Find(name);
        return c ? c->sceneObject() : nullptr;
    };
    if (eng::SceneObject* o = child("btn_left")) btnLeft_ = o->GetComponent<OrnPressButton>();
    if (eng::SceneObject* o = child("btn_right")) btnRight_ = o->GetComponent<OrnPressButton>();
    if (eng::SceneObject* o = child("input_content")) inputContent_ = o->GetComponent<eng::InputField>();
    // The listeners hold a weak reference, so a click that arrives after this stepper is gone does
    // nothing.
    const eng::Weak<OrnStepperBase> self(this);
    if (OrnPressButton* l = btnLeft_.Get()) {
        l->onClick.AddListener([self] {
            if (OrnStepperBase* s = self.Get()) s->SetValue(Saturate(s->m_value, -1));
        });
        leftDown_ = l->onPressDown.Add([self](const eng::PointerEvent&) {
            if (OrnStepperBase* s = self.Get()) s->leftPressingTimer = 0;
        });
    }
    if (OrnPressButton* r = btnRight_.Get()) {
        r->onClick.AddListener([self] {
            if (OrnStepperBase* s = self.Get()) s->SetValue(Saturate(s->m_value, +1));
        });
        rightDown_ = r->onPressDown.Add([self](const eng::PointerEvent&) {
            if (OrnStepperBase* s = self.Get()) s->rightPressingTimer = 0;
        });
    }
    // Init comes last because it writes to the field and buttons found above.
    Init();
}

// Time counts only while the button is long-pressed and interactable, so repeating ends once
// SetButtons disables the button at a limit. The timer restarts from zero and drops any surplus,
// which means at most one step per button and frame, however long the frame was.
void OrnStepperBase::Step(OrnPressButton* b, float& timer, int delta) {
    if (b == nullptr || !b->longPressing() || !b->IsInteractable()) return;
    timer += eng::Time::deltaTime();
    if (timer >= pressingInternal) {
        timer = 0;
        SetValue(Saturate(m_value, delta));
    }
}

void OrnStepperBase::Update() {
    Step(btnLeft_.Get(), leftPressingTimer, -1);
    Step(btnRight_.Get(), rightPressingTimer, +1);
}

void OrnStepperBase::OnDestroy() {
    if (OrnPressButton* l = btnLeft_.Get()) {
        l->onClick.RemoveAllListeners();
        l->onPressDown.Remove(leftDown_);
    }
    if (OrnPressButton* r = btnRight_.Get()) {
        r->onClick.RemoveAllListeners();
        r->onPressDown.Remove(rightDown_);
    }
    if (eng::InputField* f = inputContent_.Get()) f->onValueChanged.RemoveAllListeners();
}

// --- number stepper

void OrnNumberStepper::SetMax(std::int32_t v) {
    m_max = v;
    // A maximum of 100 allows three characters. The current value is not clamped again here; that
    // happens in the next SetValue.
    if (eng::InputField* f = inputContent_.Get())
        f->characterLimit = static_cast<int>(std::to_string(v).size());
}

void OrnNumberStepper::Init() {
    if (eng::InputField* f = inputContent_.Get()) {
        f->onValueChanged.AddListener([self = eng::Weak<OrnNumberStepper>(this)](std::string text) {
            if (OrnNumberStepper* s = self.Get()) s->OnInput(text);
        });
    }
    // The limits must be set before the value: with m_max still at its initial 0, a default of 1
    // would be clamped to 0.
    SetMax(defaultMax);
    SetMin(defaultMin);
    SetValue(defaultValue);
}

void OrnNumberStepper::OnInput(std::string_view text) {
    if (text.empty()) {
        SetValue(0);
        return;
    }
    std::int32_t v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, ec] = std::from_chars(first, last, v);
    // Reaching the end of the text means it was a number throughout, only too large. Text such as
    // "12a" stops early and falls through to Refresh, which puts the current value back.
    if (ec == std::errc::result_out_of_range && end == last) {
        SetValue(text.front() == '-' ? std::numeric_limits<std::int32_t>::min()
                                     : std::numeric_limits<std::int32_t>::max());
    } else if (ec == std::errc() && end == last) {
        SetValue(v);
    } else {
        Refresh();
    }
}

void OrnNumberStepper::Refresh() {
    // Without notify: the field's own event would read the text back into value.
    if (eng::InputField* f = inputContent_.Get()) f->SetTextWithoutNotify(std::to_string(m_value));
    SetButtons(true);
}

// --- list stepper

void OrnListStepper::Init() {
    if (!m_StringList.empty()) {
        // The maximum is the last index, so three entries give 2. As in the number stepper, the
        // range has to stand before SetValue clamps against it.
        SetMax(static_cast<std::int32_t>(m_StringList.size()) - 1);
        SetMin(defaultMin);
        SetValue(defaultValue);
        return;
    }
    eng::Debug::LogWarning("no data in OrnListStepper");
    if (eng::InputField* f = inputContent_.Get()) f->SetTextWithoutNotify("");
    SetButtons(false);
}

void OrnListStepper::Add(std::string text) {
    m_StringList.push_back(std::move(text));
    SetMax(static_cast<std::int32_t>(m_StringList.size()) - 1);
}

void OrnListStepper::Remove(std::string_view text) {
    // Only the first of several equal entries is removed.
    for (auto it = m_StringList.begin(); it != m_StringList.end(); ++it) {
        if (*it == text) {
            m_StringList.erase(it);
            break;
        }
    }
    SetMax(m_StringList.empty() ? 0 : static_cast<std::int32_t>(m_StringList.size()) - 1);
    // With three entries and index 2 selected, a removal lowers the maximum to 1, and SetValue
    // moves the selection there and notifies.
    if (m_max < m_value) SetValue(m_max);
}

void OrnListStepper::Refresh() {
    // The limits can be set independently of the list, for instance to a negative minimum, so the
    // index is also checked against the list itself before it is used.
    const bool show = !m_StringList.empty() && m_min <= m_value && m_value <= m_max && m_value >= 0 &&
                      static_cast<std::size_t>(m_value) < m_StringList.size();
    if (eng::InputField* f = inputContent_.Get())
        f->SetTextWithoutNotify(show ? m_StringList[static_cast<std::size_t>(m_value)] : std::string());
    SetButtons(show);
}

} // namespace orn

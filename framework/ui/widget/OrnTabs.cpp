/*
 * Keeps a set of tab buttons, the group that makes them exclusive and the panel contents in step.
 * A click reaches OrnTabButton::Set, which has the group switch the other buttons off and then
 * fires onValueChanged. The panel listens to that event in Start and answers with OnSelectTab,
 * which swaps the contents directly or through an animated routine. Group membership has two
 * sides, the button's m_Group and the group's m_TabButtons, and SetTabButtonGroup updates them
 * together. Routines and listeners hold weak references, because buttons and panels can disappear
 * between frames.
 */
#include "framework/ui/widget/OrnTabs.h"

#include <algorithm>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace orn {

namespace {

// Holds the animator trigger back until the press has ended. The button is looked up again after
// each wait, since it may have been destroyed in the meantime.
eng::Routine SetAnimatorValueRoutine(eng::Weak<OrnTabButton> button) {
    while (button.Get() != nullptr && button.Get()->pressing())
        co_await eng::NextFrame();
    if (OrnTabButton* b = button.Get()) {
        if (auto* a = b->sceneObject()->GetComponent<eng::Animator>()) a->SetTrigger("TransitionToggle");
    }
}

// Runs the out animation, swaps the contents, then runs the in animation. The triggers are taken
// by value so that the routine owns them across its waits. An empty trigger skips its animation
// and wait, but the swap still happens. If the panel disappears, the routine stops without calling
// TransitionEnd.
eng::Routine PlayTransition(eng::Weak<OrnTabPanel> panel, std::string outTrigger, std::string inTrigger,
                            eng::Weak<eng::SceneObject> outContent, eng::Weak<eng::SceneObject> inContent) {
    if (panel.Get() == nullptr) co_return;
    panel.Get()->TransitionBegin();
    if (panel.Get()->TransitionTrigger(outTrigger, false)) {
        while (panel.Get() != nullptr && !panel.Get()->tabTransitionFinished)
            co_await eng::NextFrame();
    }
    if (panel.Get() == nullptr) co_return;
    OrnTabPanel::Swap(outContent.Get(), inContent.Get());
    if (panel.Get()->TransitionTrigger(inTrigger, true)) {
        while (panel.Get() != nullptr && !panel.Get()->tabTransitionFinished)
            co_await eng::NextFrame();
    }
    if (panel.Get() != nullptr) panel.Get()->TransitionEnd();
}

} // namespace

// --- tab button

OrnTabButton::OrnTabButton(const OrnTabButton& o)
    : OrnPressButton(o), onValueChanged(o.onValueChanged), m_IsOn(o.m_IsOn), m_Group(o.m_Group) {}

void OrnTabButton::VisitRefs(eng::RefVisitor& v) {
    OrnPressButton::VisitRefs(v);
    onValueChanged.VisitRefs(v);
    v(m_Group);
}

// In a group that forbids switching off, the last button that is on cannot be turned off. If only
// tab A is on, Set(false) first clears m_IsOn, AnyTabButtonOn then finds none, and A goes back on;
// its listeners receive true. A disabled button or one without a group simply takes the value.
void OrnTabButton::Set(bool value, bool sendCallback, bool instant) {
    const bool previous = m_IsOn;
    m_IsOn = value;
    const bool changed = previous != value;
    OrnTabButtonGroup* g = m_Group.Get();
    if (g != nullptr && isActiveAndEnabled() && (m_IsOn || (!g->AnyTabButtonOn() && !g->alowSwitchOff()))) {
        // This has to be true before the group is notified. The other buttons are then told to go
        // off, and each asks AnyTabButtonOn; finding this one on is what lets them.
        m_IsOn = true;
        if (changed) {
            g->NotifyTabButtonOn(this);
            if (sendCallback) onValueChanged.Invoke(true);
        }
    } else if (changed && sendCallback) {
        onValueChanged.Invoke(m_IsOn);
    }
    if (auto* a = sceneObject()->GetComponent<eng::Animator>()) {
        a->SetBool("IsOn", m_IsOn);
        if (instant)
            a->SetTrigger("SwitchToggle");
        else
            StartSetAnimatorValue();
    }
}

void OrnTabButton::StartSetAnimatorValue() {
    CoroutineMgr::RunCo(SetAnimatorValueRoutine(eng::Weak<OrnTabButton>(this)));
}

// With setMemberValue false only the registration changes and m_Group is kept. OnDisable uses this
// to leave the group for a while, and OnEnable registers with the remembered group again.
void OrnTabButton::SetTabButtonGroup(OrnTabButtonGroup* newGroup, bool setMemberValue) {
    OrnTabButtonGroup* old = m_Group.Get();
    if (old != nullptr) old->UnregisterTabButton(this);
    if (setMemberValue) m_Group = newGroup;
    // Registration must come before the notification, because NotifyTabButtonOn rejects buttons
    // that are not in its list.
    if (newGroup != nullptr && isActiveAndEnabled()) newGroup->RegisterTabButton(this);
    // On re-enabling, the old and new group are the same, so a button that is on does not switch
    // the others off. Joining a different group while on does.
    if (newGroup != nullptr && newGroup != old && m_IsOn && isActiveAndEnabled())
        newGroup->NotifyTabButtonOn(this);
}

void OrnTabButton::OnEnable() {
    OrnPressButton::OnEnable();
    SetTabButtonGroup(m_Group.Get(), false);
}

void OrnTabButton::OnDisable() {
    OrnPressButton::OnDisable();
    SetTabButtonGroup(nullptr, false);
}

void OrnTabButton::OnPointerClick(eng::PointerEvent& e) {
    OrnPressButton::OnPointerClick(e);
    if (e.button != 0) return;
    // A button that is already on ignores the click, so clicking a tab cannot switch it off.
    if (isActiveAndEnabled() && IsInteractable() && !m_IsOn) Set(true, true, false);
}

void OrnTabButton::OnPointerExit(eng::PointerEvent& e) {
    // Leaving while pressed queues the toggle animation, which the routine fires once pressing()
    // turns false.
    if (pressing()) StartSetAnimatorValue();
    OrnPressButton::OnPointerExit(e);
}

// --- group

void OrnTabButtonGroup::RegisterTabButton(OrnTabButton* b) {
    if (b == nullptr) return;
    // A button already in the list is not added twice, so enabling it repeatedly leaves one entry.
    for (const auto& w : m_TabButtons)
        if (w.Get() == b) return;
    m_TabButtons.emplace_back(b);
}

void OrnTabButtonGroup::UnregisterTabButton(OrnTabButton* b) {
    // Entries whose button has been destroyed are swept out along the way.
    std::erase_if(m_TabButtons,
                  [b](const eng::Weak<OrnTabButton>& w) { return w.Get() == b || w.Get() == nullptr; });
}

std::vector<OrnTabButton*> OrnTabButtonGroup::tabButtons() const {
    std::vector<OrnTabButton*> out;
    for (const auto& w : m_TabButtons)
        if (OrnTabButton* b = w.Get()) out.push_back(b);
    return out;
}

void OrnTabButtonGroup::NotifyTabButtonOn(OrnTabButton* b) {
    // Works on a copy of the list, since switching a button off fires listeners that may register
    // or unregister buttons.
    const std::vector<OrnTabButton*> all = tabButtons();
    if (b == nullptr || std::find(all.begin(), all.end(), b) == all.end()) {
        Logger::LogError("TabButton {0} is not part of TabButtonGroup {1}",
                         b ? b->sceneObject()->name() : "null", sceneObject()->name());
        return;
    }
    for (OrnTabButton* other : all) {
        if (other != b && eng::Weak<OrnTabButton>(other).Get() != nullptr) other->Set(false, true, false);
    }
}

bool OrnTabButtonGroup::AnyTabButtonOn() const {
    for (const auto& w : m_TabButtons)
        if (OrnTabButton* b = w.Get(); b != nullptr && b->IsOn()) return true;
    return false;
}

std::vector<OrnTabButton*> OrnTabButtonGroup::OnTabButtons() const {
    std::vector<OrnTabButton*> out;
    for (OrnTabButton* b : tabButtons())
        if (b->IsOn()) out.push_back(b);
    return out;
}

void OrnTabButtonGroup::SetAllTabButtonsOff() {
    const bool old = m_AllowSwitchOff;
    // Switching off is allowed during the loop, as Set would otherwise turn the last button back
    // on. The previous setting is restored afterwards.
    m_AllowSwitchOff = true;
    for (OrnTabButton* b : tabButtons())
        b->Set(false, true, false);
    m_AllowSwitchOff = old;
}

void OrnTabButtonGroup::ClearAllTabButtons() {
    // Each pass removes the front entry, either as expired, through the button's own unregistering
    // or by the explicit erase, so the loop ends.
    while (!m_TabButtons.empty()) {
        OrnTabButton* b = m_TabButtons.front().Get();
        if (b == nullptr) {
            m_TabButtons.erase(m_TabButtons.begin());
            continue;
        }
        b->SetTabButtonGroup(nullptr, true);
        // A button registered with this group without pointing at it would stay forever.
        if (!m_TabButtons.empty() && m_TabButtons.front().Get() == b)
            m_TabButtons.erase(m_TabButtons.begin());
    }
}

// --- resource and corner tab button

void OrnResourceAndCornerTabButton::OnCreate() {
    OrnTabButton::OnCreate();
    EnsureButtonEventHook(*sceneObject());
}

void OrnResourceAndCornerTabButton::VisitRefs(eng::RefVisitor& v) {
    OrnTabButton::VisitRefs(v);
    v(iconHead, iconCorner, txtCorner);
}

void OrnResourceAndCornerTabButton::SetShowIconHead(bool v) {
    if (v == m_ShowIconHead) return;
    m_ShowIconHead = v;
    if (eng::Image* i = iconHead.Get()) i->sceneObject()->SetActive(v);
}

void OrnResourceAndCornerTabButton::SetShowCorner(bool v) {
    if (v == m_ShowCorner) return;
    m_ShowCorner = v;
    if (eng::Image* i = iconCorner.Get()) i->sceneObject()->SetActive(v);
    if (eng::Text* t = txtCorner.Get()) t->sceneObject()->SetActive(v);
}

void OrnResourceAndCornerTabButton::SetIconHeadSprite(std::shared_ptr<eng::Sprite> s) {
    if (eng::Image* i = iconHead.Get()) i->SetSprite(std::move(s));
}

void OrnResourceAndCornerTabButton::SetCornerNumber(int number) {
    // Numbers below 1 hide the corner: 0 is still written to the text, but text and icon are
    // switched off. A positive number shows them only if m_ShowCorner is set.
    const bool show = number >= 1 && m_ShowCorner;
    if (eng::Text* t = txtCorner.Get()) {
        t->SetText(std::to_string(number));
        t->sceneObject()->SetActive(show);
    }
    if (eng::Image* i = iconCorner.Get()) i->sceneObject()->SetActive(show);
}

// --- panel

void OrnTabPanelData::SetContentActive(bool active) const {
    if (eng::SceneObject* c = content.Get()) c->SetActive(active);
}

OrnTabPanel::OrnTabPanel(const OrnTabPanel& o)
    : eng::Behaviour(o), tabAnimator(o.tabAnimator), datas(o.datas), group(o.group),
      m_DefaultSelectIndex(o.m_DefaultSelectIndex) {
    // The content callbacks stay with the original panel. The current tab and the transition
    // callbacks are not copied either.
    for (OrnTabPanelData& d : datas)
        d.onContentShow = nullptr;
}

void OrnTabPanel::VisitRefs(eng::RefVisitor& v) {
    v(tabAnimator, group);
    for (OrnTabPanelData& d : datas)
        v(d.tabButton, d.content);
}

// The upper bound is applied last: with three tabs, 5 becomes 2, but with no tabs the result is
// -1. Code that indexes datas with it must rule out an empty list first, as Select does.
int OrnTabPanel::Clamp(int i) const {
    const int top = static_cast<int>(datas.size()) - 1;
    if (i < 0) i = 0;
    if (i > top) i = top;
    return i;
}

void OrnTabPanel::SetDefaultSelectIndex(int i) {
    m_DefaultSelectIndex = Clamp(i);
}

void OrnTabPanel::OnEnable() {
    Refresh();
}

void OrnTabPanel::Start() {
    const eng::Weak<OrnTabPanel> self(this);
    for (OrnTabPanelData& d : datas) {
        OrnResourceAndCornerTabButton* b = d.tabButton.Get();
        if (b == nullptr) continue;
        // Only switching on leads to a selection; the off events of the other buttons in the group
        // are ignored.
        b->onValueChanged.AddListener([self, wb = eng::Weak<OrnTabButton>(b)](bool on) {
            OrnTabPanel* p = self.Get();
            if (on && p != nullptr && wb.Get() != nullptr) p->OnSelectTab(wb.Get(), false, false);
        });
    }
    // Registered buttons leave the group first, so that Refresh can set their states without the
    // group's rules interfering. Refresh then makes each one join again.
    if (OrnTabButtonGroup* g = group.Get()) g->ClearAllTabButtons();
    Refresh();
}

// Returns the panel to its default tab, also each time it is enabled, and discards whatever was
// selected before.
void OrnTabPanel::Refresh() {
    for (std::size_t i = 0; i < datas.size(); ++i) {
        OrnResourceAndCornerTabButton* b = datas[i].tabButton.Get();
        if (b == nullptr) continue;
        if (static_cast<int>(i) == m_DefaultSelectIndex) {
            b->Set(true, true, true);
            // Set fires its event only on a change, so the panel is also told directly. Forcing
            // gets past the early return when the default tab is already the current one.
            OnSelectTab(b, true, true);
        } else {
            b->Set(false, true, true);
            datas[i].SetContentActive(false);
        }
        b->SetTabButtonGroup(group.Get(), true);
    }
}

void OrnTabPanel::Select(int index) {
    if (datas.empty()) {
        Logger::LogError("TabPanel {0} has no tabs to select.", sceneObject()->name());
        return;
    }
    OrnResourceAndCornerTabButton* b = datas[static_cast<std::size_t>(Clamp(index))].tabButton.Get();
    if (b == nullptr) return;
    b->Set(true, true, true);
    // Covers a button that was already on and so fired no event. If the listener has handled the
    // change already, OnSelectTab returns early because the tab is current.
    OnSelectTab(b, false, false);
}

void OrnTabPanel::UnSelect() {
    for (OrnTabPanelData& d : datas) {
        if (OrnResourceAndCornerTabButton* b = d.tabButton.Get()) {
            b->Set(false, true, true);
            OnSelectTab(b, false, false);
        }
    }
}

// Goes by the state of the buttons, not by cur_, and takes the first one that is on. The pointer
// refers into datas and is valid only as long as that vector is not changed.
const OrnTabPanelData* OrnTabPanel::GetSelected() const {
    for (const OrnTabPanelData& d : datas)
        if (const OrnResourceAndCornerTabButton* b = d.tabButton.Get(); b != nullptr && b->IsOn()) return &d;
    return nullptr;
}

// Selecting the current tab again does nothing unless forced. A button that belongs to no entry is
// logged and leaves the selection as it was.
void OrnTabPanel::OnSelectTab(OrnTabButton* button, bool force, bool skipTransition) {
    const OrnTabPanelData* cur = CurTabData();
    if (!force && cur != nullptr && cur->tabButton.Get() == button) return;
    int sel = -1;
    for (std::size_t i = 0; i < datas.size(); ++i)
        if (datas[i].tabButton.Get() == button) sel = static_cast<int>(i);
    if (sel < 0) {
        Logger::LogError("TabPanel {0}: {1} is no tab of it.", sceneObject()->name(),
                         button ? button->sceneObject()->name() : "null");
        return;
    }
    const OrnTabPanelData& selected = datas[static_cast<std::size_t>(sel)];
    if (skipTransition || !tabAnimator) {
        // When a forced call selects the current tab again, its content is not switched off and
        // on.
        if (cur != nullptr && cur != &selected) cur->SetContentActive(false);
        selected.SetContentActive(true);
    } else {
        StartTransition(cur ? cur->transitionOutTrigger : std::string(), selected.transitionInTrigger,
                        cur ? cur->content.Get() : nullptr, selected.content.Get());
    }
    // The index changes at once and not at the end of the transition, so a repeated call for the
    // same tab does not start a second one. The callback below therefore sees the new tab as
    // current, though an animated swap may still be pending.
    cur_ = sel;
    if (selected.onContentShow) selected.onContentShow();
}

void OrnTabPanel::StartTransition(std::string outTrigger, std::string inTrigger, eng::SceneObject* outContent,
                                  eng::SceneObject* inContent) {
    StartRoutine(PlayTransition(eng::Weak<OrnTabPanel>(this), std::move(outTrigger), std::move(inTrigger),
                                eng::Weak<eng::SceneObject>(outContent),
                                eng::Weak<eng::SceneObject>(inContent)));
}

void OrnTabPanel::TransitionBegin() {
    if (PanelTransitionBeginCallback) PanelTransitionBeginCallback();
}

// Returns whether there is an animation to wait for. The finished flag is cleared before the
// trigger fires, so a flag left over from the previous transition cannot end the new wait early.
bool OrnTabPanel::TransitionTrigger(const std::string& trigger, bool evaluate) {
    if (trigger.empty()) return false;
    tabTransitionFinished = false;
    if (eng::Animator* a = tabAnimator.Get()) {
        a->SetTrigger(trigger);
        if (evaluate) a->Evaluate(0);
    }
    return true;
}

// Switching on comes second, so if both arguments are the same object it ends up active.
void OrnTabPanel::Swap(eng::SceneObject* outContent, eng::SceneObject* inContent) {
    if (outContent != nullptr) outContent->SetActive(false);
    if (inContent != nullptr) inContent->SetActive(true);
}

void OrnTabPanel::TransitionEnd() {
    if (PanelTransitionEndCallback) PanelTransitionEndCallback();
}

void OrnTabPanel::PlayTabPanelTransitionIn() {
    const OrnTabPanelData* cur = CurTabData();
    if (!tabAnimator || cur == nullptr) return;
    // An empty out trigger and no outgoing content make the routine go straight to activating the
    // current content and playing its in animation.
    StartTransition(std::string(), cur->transitionInTrigger, nullptr, cur->content.Get());
}

void OrnTabPanel::PlayTabPanelTransitionOut() {
    const OrnTabPanelData* cur = CurTabData();
    if (!tabAnimator || cur == nullptr) return;
    StartTransition(cur->transitionOutTrigger, std::string(), cur->content.Get(), nullptr);
    // With no current tab recorded, selecting the same tab later is not cut short by the check in
    // OnSelectTab and shows its content again.
    cur_ = -1;
}

} // namespace orn

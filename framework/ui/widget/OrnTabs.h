#pragma once
// Tabs: toggle-like press buttons in a group where at most one is on, and a panel that shows the content of
// the selected tab, optionally through animator transitions released by OnTabAnimationFinished.
// - A refused switch-off (the last on button of a group that forbids it) keeps the button on and still
//   raises onValueChanged(true).
// - A button outside the group passed to NotifyTabButtonOn is logged and changes nothing.
// - Routines that wait on a widget hold it weakly and end when it is gone.
// Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui/widget/OrnButtons.h"
#include "platform/engine/ui/CanvasElement.h"
#include "platform/engine/ui/event/UIEvent.h"

namespace eng {
class Animator;
class Image;
class Sprite;
class Text;
} // namespace eng

namespace orn {

class OrnTabButtonGroup;

class OrnTabButton : public OrnPressButton, public eng::ICanvasElement {
public:
    eng::UIEvent<bool> onValueChanged;

    OrnTabButton() = default;
    OrnTabButton(const OrnTabButton& o);

    bool IsOn() const { return m_IsOn; }
    OrnTabButtonGroup* group() const { return m_Group.Get(); }
    void SetGroup(OrnTabButtonGroup* g) { SetTabButtonGroup(g, true); }
    void SetIsOn(bool value, bool instant) { Set(value, true, instant); }
    void Set(bool value, bool instant) { Set(value, true, instant); }
    void Set(bool value, bool sendCallback, bool instant);
    void SetTabButtonGroup(OrnTabButtonGroup* newGroup, bool setMemberValue);
    // The layout's initial state (no events, no animator).
    void InitIsOn(bool on) { m_IsOn = on; }

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(eng::PointerEvent& e) override;
    void OnPointerExit(eng::PointerEvent& e) override;
    void VisitRefs(eng::RefVisitor& v) override;

    // Canvas-element callbacks: nothing to rebuild.
    void Rebuild(eng::CanvasUpdate) override {}
    void LayoutComplete() override {}
    void GraphicUpdateComplete() override {}
    bool IsDestroyed() const override { return false; }

    // Fires "TransitionToggle" once the press has ended (a routine on the framework host).
    void StartSetAnimatorValue();

private:
    bool m_IsOn = false;
    eng::Ref<OrnTabButtonGroup> m_Group;
};

class OrnTabButtonGroup : public eng::Behaviour {
public:
    bool alowSwitchOff() const { return m_AllowSwitchOff; }
    void SetAlowSwitchOff(bool v) { m_AllowSwitchOff = v; }

    void RegisterTabButton(OrnTabButton* b);
    void UnregisterTabButton(OrnTabButton* b);
    void NotifyTabButtonOn(OrnTabButton* b);
    bool AnyTabButtonOn() const;
    std::vector<OrnTabButton*> OnTabButtons() const;
    void SetAllTabButtonsOff();
    void ClearAllTabButtons();
    std::vector<OrnTabButton*> tabButtons() const;

private:
    bool m_AllowSwitchOff = false;
    std::vector<eng::Weak<OrnTabButton>> m_TabButtons;
};

class OrnResourceAndCornerTabButton : public OrnTabButton {
public:
    eng::Ref<eng::Image> iconHead;
    eng::Ref<eng::Image> iconCorner;
    eng::Ref<eng::Text> txtCorner;

    bool showIconHead() const { return m_ShowIconHead; }
    void SetShowIconHead(bool v);
    bool showCorner() const { return m_ShowCorner; }
    void SetShowCorner(bool v);
    void SetIconHeadSprite(std::shared_ptr<eng::Sprite> s);
    void SetCornerNumber(int number);

    void OnCreate() override;
    void VisitRefs(eng::RefVisitor& v) override;

private:
    bool m_ShowIconHead = true;
    bool m_ShowCorner = true;
};

struct OrnTabPanelData {
    eng::Ref<OrnResourceAndCornerTabButton> tabButton;
    eng::Ref<eng::SceneObject> content;
    std::string transitionInTrigger;
    std::string transitionOutTrigger;
    std::function<void()> onContentShow;

    void SetContentActive(bool active) const;
};

class OrnTabPanel : public eng::Behaviour {
public:
    std::function<void()> PanelTransitionBeginCallback;
    std::function<void()> PanelTransitionEndCallback;
    eng::Ref<eng::Animator> tabAnimator;
    bool tabTransitionFinished = true;
    std::vector<OrnTabPanelData> datas;
    eng::Ref<OrnTabButtonGroup> group;

    OrnTabPanel() = default;
    // Layout only: screen callbacks stay with the original.
    OrnTabPanel(const OrnTabPanel& o);

    void Refresh();
    void Select(int index);
    void UnSelect();
    const OrnTabPanelData* GetSelected() const;
    void PlayTabPanelTransitionIn();
    void PlayTabPanelTransitionOut();
    // Called by the tab clips' animation event at their end.
    void OnTabAnimationFinished() { tabTransitionFinished = true; }
    int DefaultSelectIndex() const { return m_DefaultSelectIndex; }
    void SetDefaultSelectIndex(int i);
    const OrnTabPanelData* CurTabData() const {
        return cur_ < 0 ? nullptr : &datas[static_cast<std::size_t>(cur_)];
    }

    void OnEnable() override;
    void Start() override;
    void VisitRefs(eng::RefVisitor& v) override;

private:
    void OnSelectTab(OrnTabButton* button, bool force, bool skipTransition);
    void StartTransition(std::string outTrigger, std::string inTrigger, eng::SceneObject* outContent,
                         eng::SceneObject* inContent);
    int Clamp(int i) const;
    int m_DefaultSelectIndex = 0;
    int cur_ = -1;

public:
    // Steps of the transition routine (kept outside the coroutine body).
    void TransitionBegin();
    bool TransitionTrigger(const std::string& trigger, bool evaluate);
    static void Swap(eng::SceneObject* outContent, eng::SceneObject* inContent);
    void TransitionEnd();
};

} // namespace orn

#pragma once
// Builders of the framework widgets for tests: small live objects under a parent, wired as a screen asset
// would wire them. Header-only (the kit library does not link the framework; tests using it link orn_ui).
#include <string>
#include <string_view>
#include <vector>

#include "framework/ui/widget/OrnButtons.h"
#include "framework/ui/widget/OrnDropDown.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "framework/ui/widget/OrnSteppers.h"
#include "framework/ui/widget/OrnTabs.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace uikit {

inline eng::SceneObject* WidgetObject(std::string_view name, eng::SceneObject* parent, eng::Vector2 pos = {},
                                      eng::Vector2 size = {100, 100}) {
    eng::SceneObject* o = eng::SceneObject::Create(name, parent ? parent->transform() : nullptr);
    auto* rt = o->AddComponent<eng::RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return o;
}

// A control of type B with an image as its target graphic.
template <class B>
B* MakeWidgetButton(std::string_view name, eng::SceneObject* parent, eng::Vector2 pos = {},
                    eng::Vector2 size = {200, 100}) {
    eng::SceneObject* o = WidgetObject(name, parent, pos, size);
    auto* img = o->AddComponent<eng::Image>();
    auto* b = o->AddComponent<B>();
    b->SetTargetGraphic(img);
    return b;
}

// A stepper of type S with the children "btn_left" (at x -300), "btn_right" (x +300) and "input_content"
// (centre). The stepper's Start finds them in the next frame.
template <class S> S* MakeStepper(eng::SceneObject* parent, std::string_view name = "Stepper") {
    eng::SceneObject* root = WidgetObject(name, parent, {}, {900, 100});
    MakeWidgetButton<orn::OrnPressButton>("btn_left", root, {-300, 0});
    MakeWidgetButton<orn::OrnPressButton>("btn_right", root, {300, 0});
    eng::SceneObject* field = WidgetObject("input_content", root, {0, 0}, {300, 100});
    field->AddComponent<eng::Image>();
    auto* text = WidgetObject("Text", field)->AddComponent<eng::Text>();
    field->AddComponent<eng::InputField>()->SetTextComponent(text);
    return root->AddComponent<S>();
}

// An OrnProgressBar with a fill, a background, an icon and a label, plus a BlueProgressBar on the same
// object using the fill as its front image.
struct ProgressBarParts {
    orn::OrnProgressBar* bar = nullptr;
    orn::BlueProgressBar* blue = nullptr;
    eng::Image* front = nullptr;
    eng::Image* icon = nullptr;
    eng::Text* label = nullptr;
};

inline ProgressBarParts MakeProgressBar(eng::SceneObject* parent, bool showLabel = true,
                                        bool autoPct = false) {
    ProgressBarParts p;
    eng::SceneObject* root = WidgetObject("ProgressBar", parent, {}, {400, 40});
    // Inactive while wiring, so that enabling applies the flags once, as for a loaded asset.
    root->SetActive(false);
    auto* back = WidgetObject("Back", root)->AddComponent<eng::Image>();
    p.front = WidgetObject("Front", root)->AddComponent<eng::Image>();
    p.front->type = eng::Image::Type::Filled;
    p.icon = WidgetObject("Icon", root)->AddComponent<eng::Image>();
    p.label = WidgetObject("Label", root)->AddComponent<eng::Text>();
    p.bar = root->AddComponent<orn::OrnProgressBar>();
    p.bar->m_Back = back;
    p.bar->m_Front = p.front;
    p.bar->m_Icon = p.icon;
    p.bar->m_Txt = p.label;
    p.bar->autoDisplayPercentInLabel = autoPct;
    p.bar->InitFlags(showLabel, false);
    p.blue = root->AddComponent<orn::BlueProgressBar>();
    p.blue->progressBar = p.bar;
    p.blue->frontImg = p.front;
    root->SetActive(true);
    return p;
}

// A scroll view of the given size with "Viewport/Content" (top-left anchored, so that the content's local
// position is its anchored position) and "EmptyListLabel", and an OrnDynamicScrollView using `prefab`.
struct ScrollViewParts {
    orn::OrnDynamicScrollView* view = nullptr;
    eng::ScrollArea* scroll = nullptr;
    eng::RectTransform* content = nullptr;
    eng::Text* emptyLabel = nullptr;
};

inline ScrollViewParts MakeScrollView(eng::SceneObject* parent, orn::OrnDynamicScrollViewItem* prefab,
                                      eng::Vector2 size, orn::AlignmentInfo align, bool vertical = true,
                                      bool horizontal = false, bool withLabel = true) {
    ScrollViewParts p;
    eng::SceneObject* root = WidgetObject("ScrollView", parent, {}, size);
    root->AddComponent<eng::Image>();
    eng::SceneObject* viewport = WidgetObject("Viewport", root);
    auto* vrt = static_cast<eng::RectTransform*>(viewport->transform());
    vrt->SetAnchors({0, 0}, {1, 1});
    vrt->SetSizeDelta({0, 0});
    vrt->SetPivot({0, 1});
    vrt->SetAnchoredPosition({0, 0});
    eng::SceneObject* content = WidgetObject("Content", viewport);
    p.content = static_cast<eng::RectTransform*>(content->transform());
    p.content->SetAnchors({0, 1}, {0, 1});
    p.content->SetPivot({0, 1});
    p.content->SetAnchoredPosition({0, 0});
    if (withLabel) p.emptyLabel = WidgetObject("EmptyListLabel", root)->AddComponent<eng::Text>();
    p.scroll = root->AddComponent<eng::ScrollArea>();
    p.scroll->vertical = vertical;
    p.scroll->horizontal = horizontal;
    p.scroll->SetViewport(vrt);
    p.scroll->SetContent(p.content);
    p.view = root->AddComponent<orn::OrnDynamicScrollView>();
    p.view->ItemPrefab = prefab;
    p.view->scrollViewAlignmentInfo = align;
    return p;
}

// A panel of three tabs at x -400, 0 and 400 (y 300), each an OrnResourceAndCornerTabButton with a head
// icon and a badge, and three contents "Contents/Content<i>"; triggers "In<i>" and "Out<i>". With an
// animator on the panel when asked. Built inactive and activated at the end, as a loaded layout.
struct TabPanelParts {
    orn::OrnTabPanel* panel = nullptr;
    orn::OrnTabButtonGroup* group = nullptr;
    eng::Animator* animator = nullptr;
    std::vector<orn::OrnResourceAndCornerTabButton*> buttons;
    std::vector<eng::SceneObject*> contents;
};

inline TabPanelParts MakeTabPanel(eng::SceneObject* parent, bool withAnimator, int defaultIndex = 0) {
    TabPanelParts p;
    eng::SceneObject* root = WidgetObject("TabPanel", parent, {}, {1200, 800});
    root->SetActive(false);
    p.group = root->AddComponent<orn::OrnTabButtonGroup>();
    if (withAnimator) p.animator = root->AddComponent<eng::Animator>();
    eng::SceneObject* tabs = WidgetObject("Tabs", root, {0, 300}, {1200, 100});
    eng::SceneObject* contents = WidgetObject("Contents", root, {0, -100}, {1200, 600});
    std::vector<orn::OrnTabPanelData> datas;
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i);
        auto* b =
            MakeWidgetButton<orn::OrnResourceAndCornerTabButton>("Tab" + n, tabs, {-400.0f + 400.0f * i, 0});
        b->iconHead = WidgetObject("Head", b->sceneObject(), {}, {10, 10})->AddComponent<eng::Image>();
        b->iconCorner = WidgetObject("Corner", b->sceneObject(), {}, {10, 10})->AddComponent<eng::Image>();
        b->txtCorner = WidgetObject("CornerText", b->sceneObject(), {}, {10, 10})->AddComponent<eng::Text>();
        b->SetGroup(p.group);
        p.buttons.push_back(b);
        eng::SceneObject* c = WidgetObject("Content" + n, contents);
        p.contents.push_back(c);
        orn::OrnTabPanelData d;
        d.tabButton = b;
        d.content = c;
        d.transitionInTrigger = "In" + n;
        d.transitionOutTrigger = "Out" + n;
        datas.push_back(std::move(d));
    }
    p.panel = root->AddComponent<orn::OrnTabPanel>();
    p.panel->datas = std::move(datas);
    p.panel->group = p.group;
    p.panel->tabAnimator = p.animator;
    p.panel->SetDefaultSelectIndex(defaultIndex);
    root->SetActive(true);
    return p;
}

// A drop-down at `pos` (400x60) with a caption (text, back image, head image) and an inactive list
// template under it: a canvas of its own (override sorting, order 100, raycaster), a canvas group, a
// TweenAlpha, and "Content" (toggle group) holding one 400x60 "Item" row: toggle, OrnDropDownItem and its
// text, back and head images.
struct DropDownParts {
    orn::OrnDropDown* dropDown = nullptr;
    eng::SceneObject* listTemplate = nullptr;
    eng::Text* caption = nullptr;
    eng::Image* captionHead = nullptr;
};

inline DropDownParts MakeDropDown(eng::SceneObject* parent, eng::Vector2 pos = {}) {
    DropDownParts p;
    eng::SceneObject* root = WidgetObject("DropDown", parent, pos, {400, 60});
    auto* back = root->AddComponent<eng::Image>();
    p.caption = WidgetObject("Label", root, {}, {300, 60})->AddComponent<eng::Text>();
    p.caption->raycastTarget = false;
    p.captionHead = WidgetObject("Head", root, {-180, 0}, {40, 40})->AddComponent<eng::Image>();
    p.captionHead->raycastTarget = false;

    eng::SceneObject* tpl = WidgetObject("Template", root, {0, -200}, {400, 0});
    tpl->SetActive(false);
    auto* canvas = tpl->AddComponent<eng::Canvas>();
    canvas->overrideSorting = true;
    canvas->sortingOrder = 100;
    tpl->AddComponent<eng::Raycaster>();
    tpl->AddComponent<eng::CanvasGroup>();
    tpl->AddComponent<eng::TweenAlpha>();
    eng::SceneObject* content = WidgetObject("Content", tpl, {}, {400, 300});
    content->AddComponent<eng::ToggleGroup>();
    eng::SceneObject* item = WidgetObject("Item", content, {}, {400, 60});
    auto* itemBack = item->AddComponent<eng::Image>();
    auto* toggle = item->AddComponent<eng::Toggle>();
    toggle->SetTargetGraphic(itemBack);
    auto* row = item->AddComponent<orn::OrnDropDownItem>();
    row->m_Toggle = toggle;
    row->m_BackImage = itemBack;
    row->m_Text = WidgetObject("Text", item, {}, {300, 60})->AddComponent<eng::Text>();
    row->m_Text->raycastTarget = false;
    row->m_HeadImage = WidgetObject("Head", item, {-180, 0}, {40, 40})->AddComponent<eng::Image>();
    row->m_HeadImage->raycastTarget = false;

    p.dropDown = root->AddComponent<orn::OrnDropDown>();
    p.dropDown->SetTargetGraphic(back);
    p.dropDown->m_DropDownListTemplate = tpl;
    p.dropDown->m_CaptionedText = p.caption;
    p.dropDown->m_CaptionedBackImage = back;
    p.dropDown->m_CaptionedHeadImage = p.captionHead;
    p.listTemplate = tpl;
    return p;
}

} // namespace uikit

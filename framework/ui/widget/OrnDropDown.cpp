#include "framework/ui/widget/OrnDropDown.h"

#include <algorithm>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace orn {

namespace {

eng::Routine DestroyDropdownListRoutine(eng::Weak<OrnDropDown> dd, eng::Weak<eng::SceneObject> list,
                                        std::vector<eng::Weak<OrnDropDownItem>> rows, float delay) {
    co_await eng::WaitSeconds(delay);
    if (OrnDropDown* d = dd.Get()) d->DestroyClosed(list.Get(), rows);
}

} // namespace

// --- row

void OrnDropDownItem::OnPointerEnter(eng::PointerEvent&) {
    if (eng::EventSystem* es = eng::EventSystem::current()) es->SetSelectedGameObject(sceneObject());
}

void OrnDropDownItem::OnCancel(eng::BaseEventData&) {
    if (OrnDropDown* dd = sceneObject()->GetComponentInParent<OrnDropDown>()) dd->Hide();
}

// --- control

OrnDropDown::OrnDropDown(const OrnDropDown& o)
    : eng::Selectable(o), m_DropDownListTemplate(o.m_DropDownListTemplate),
      m_CaptionedText(o.m_CaptionedText), m_CaptionedBackImage(o.m_CaptionedBackImage),
      m_CaptionedHeadImage(o.m_CaptionedHeadImage), m_Show(o.m_Show), m_OptionDatas(o.m_OptionDatas),
      onValueChanged(o.onValueChanged), m_SelectionIndex(o.m_SelectionIndex) {}

void OrnDropDown::VisitRefs(eng::RefVisitor& v) {
    eng::Selectable::VisitRefs(v);
    onValueChanged.VisitRefs(v);
    v(m_DropDownListTemplate, m_CaptionedText, m_CaptionedBackImage, m_CaptionedHeadImage, m_DropDownList,
      m_Blocker);
}

std::vector<OrnDropDownItem*> OrnDropDown::items() const {
    std::vector<OrnDropDownItem*> out;
    for (const auto& w : m_Items)
        if (OrnDropDownItem* i = w.Get()) out.push_back(i);
    return out;
}

void OrnDropDown::SetSelectionIndex(int v) {
    if (v < 0 || v >= static_cast<int>(m_Items.size()) || v == m_SelectionIndex) return;
    m_SelectionIndex = v;
    RefreshCaptionShow();
    onValueChanged.Invoke(v);
}

const OrnDropDownOptionData* OrnDropDown::captionedOptionData() const {
    if (m_SelectionIndex < 0 || m_SelectionIndex >= static_cast<int>(m_OptionDatas.size())) return nullptr;
    return &m_OptionDatas[static_cast<std::size_t>(m_SelectionIndex)];
}

void OrnDropDown::RefreshCaptionShow() {
    const OrnDropDownOptionData* o = captionedOptionData();
    if (o == nullptr) return;
    if (eng::Text* t = m_CaptionedText.Get()) t->SetText(o->text);
    if (eng::Image* b = m_CaptionedBackImage.Get()) b->SetSprite(o->backSprite);
    if (eng::Image* h = m_CaptionedHeadImage.Get()) {
        h->SetSprite(o->headSprite);
        h->sceneObject()->SetActive(o->headSprite != nullptr);
    }
}

void OrnDropDown::AlphaFadeList(float duration, float from, float to) {
    if (to == from) return;
    eng::SceneObject* list = m_DropDownList.Get();
    eng::TweenAlpha* ta = list ? list->GetComponent<eng::TweenAlpha>() : nullptr;
    if (ta == nullptr) return;
    ta->from = from;
    ta->to = to;
    ta->duration = duration;
    ta->ResetToBeginning();
    ta->PlayForward();
}

void OrnDropDown::AlphaFadeList(float duration, float to) {
    eng::SceneObject* list = m_DropDownList.Get();
    eng::CanvasGroup* g = list ? list->GetComponent<eng::CanvasGroup>() : nullptr;
    AlphaFadeList(duration, g ? g->alpha : 1.0f, to);
}

void OrnDropDown::OnEnable() {
    eng::Selectable::OnEnable();
    RefreshCaptionShow();
}

void OrnDropDown::OnPointerClick(eng::PointerEvent&) {
    Show();
}
void OrnDropDown::OnSubmit(eng::BaseEventData&) {
    Show();
}
void OrnDropDown::OnCancel(eng::BaseEventData&) {
    Hide();
}

void OrnDropDown::Show() {
    if (!isActiveAndEnabled() || !IsInteractable() || m_Show) return;
    eng::SceneObject* tplObj = m_DropDownListTemplate.Get();
    if (tplObj == nullptr) return;
    // Still open: a second list would orphan the first.
    if (m_DropDownList.Get() != nullptr && m_DropDownList.Get() != closingList_.Get()) return;
    eng::Canvas* rootCanvas = sceneObject()->GetComponentInParent<eng::Canvas>();
    eng::Transform* parent = tplObj->transform()->parent();
    eng::SceneObject* list = eng::InstantiateObject(*tplObj, parent, false);
    list->SetName("Dropdown List");
    list->SetActive(true);
    m_DropDownList = list;

    OrnDropDownItem* rowTpl = list->GetComponentInChildren<OrnDropDownItem>(false);
    m_Items.clear();
    if (rowTpl != nullptr) {
        eng::Transform* rowParent = rowTpl->transform()->parent();
        eng::ToggleGroup* group =
            rowParent ? rowParent->sceneObject()->GetComponent<eng::ToggleGroup>() : nullptr;
        rowTpl->sceneObject()->SetActive(false);
        eng::Toggle* prev = nullptr;
        const eng::Weak<OrnDropDown> self(this);
        for (std::size_t i = 0; i < m_OptionDatas.size(); ++i) {
            OrnDropDownItem* row =
                MakeRow(m_OptionDatas[i], static_cast<int>(i) == m_SelectionIndex, *rowTpl);
            m_Items.emplace_back(row);
            eng::Toggle* t = row->toggle();
            if (t == nullptr) continue;
            t->onValueChanged.AddListener([self, wt = eng::Weak<eng::Toggle>(t)](bool) {
                if (OrnDropDown* d = self.Get(); d != nullptr && wt.Get() != nullptr)
                    d->OnSelectItem(wt.Get());
            });
            t->SetGroup(group);
            if (t->isOn()) {
                if (eng::EventSystem* es = eng::EventSystem::current())
                    es->SetSelectedGameObject(t->sceneObject());
            }
            if (prev != nullptr) {
                prev->navigation.mode = eng::Navigation::Mode::Explicit;
                t->navigation.mode = eng::Navigation::Mode::Explicit;
                prev->navigation.selectOnDown = t;
                prev->navigation.selectOnRight = t;
                t->navigation.selectOnUp = prev;
                t->navigation.selectOnLeft = prev;
            }
            prev = t;
        }
        auto* listRt = dynamic_cast<eng::RectTransform*>(list->transform());
        auto* rowRt = dynamic_cast<eng::RectTransform*>(rowTpl->transform());
        if (listRt != nullptr && rowRt != nullptr) {
            const eng::Vector2 sd = listRt->sizeDelta();
            listRt->SetSizeDelta({sd.x, rowRt->sizeDelta().y * static_cast<float>(m_OptionDatas.size())});
        }
    }
    AlphaFadeList(FADE_TIME, 0, 1);
    m_Blocker = MakeBlocker(rootCanvas ? rootCanvas->sceneObject() : nullptr);
}

OrnDropDownItem* OrnDropDown::MakeRow(const OrnDropDownOptionData& option, bool on, OrnDropDownItem& tpl) {
    eng::SceneObject* o = eng::InstantiateObject(*tpl.sceneObject(), tpl.transform()->parent(), false);
    o->SetActive(true);
    auto* row = o->GetComponent<OrnDropDownItem>();
    if (eng::Toggle* t = row->toggle()) t->SetIsOn(on);
    if (eng::Text* t = row->text()) t->SetText(option.text);
    if (eng::Image* b = row->backImage()) b->SetSprite(option.backSprite);
    if (eng::Image* h = row->headImage()) {
        h->SetSprite(option.headSprite);
        h->sceneObject()->SetActive(option.headSprite != nullptr);
    }
    return row;
}

eng::SceneObject* OrnDropDown::MakeBlocker(eng::SceneObject* canvasObj) {
    eng::SceneObject* b = eng::SceneObject::Create("Blocker", canvasObj ? canvasObj->transform() : nullptr);
    auto* rt = b->AddComponent<eng::RectTransform>();
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    auto* c = b->AddComponent<eng::Canvas>();
    c->overrideSorting = true;
    if (eng::Canvas* listCanvas =
            m_DropDownList.Get() ? m_DropDownList.Get()->GetComponent<eng::Canvas>() : nullptr) {
        c->sortingLayerID = listCanvas->sortingLayerID;
        c->sortingOrder = listCanvas->sortingOrder - 1;
    }
    b->AddComponent<eng::Raycaster>();
    b->AddComponent<eng::Image>()->SetColor(eng::Color{0, 0, 0, 0});
    auto* btn = b->AddComponent<eng::Button>();
    btn->onClick.AddListener([self = eng::Weak<OrnDropDown>(this)] {
        if (OrnDropDown* d = self.Get()) d->Hide();
    });
    return b;
}

void OrnDropDown::OnSelectItem(eng::Toggle* toggle) {
    if (!toggle->isOn()) return;
    for (std::size_t i = 0; i < m_Items.size(); ++i) {
        OrnDropDownItem* row = m_Items[i].Get();
        if (row != nullptr && row->sceneObject() == toggle->sceneObject()) {
            SetSelectionIndex(static_cast<int>(i));
            break;
        }
    }
    Hide();
}

void OrnDropDown::Hide() {
    eng::SceneObject* list = m_DropDownList.Get();
    // A second Hide while closing schedules nothing again.
    if (list != nullptr && list != closingList_.Get()) {
        AlphaFadeList(FADE_TIME, 0);
        closingList_ = eng::Weak<eng::SceneObject>(list);
        StartRoutine(DestroyDropdownListRoutine(eng::Weak<OrnDropDown>(this),
                                                eng::Weak<eng::SceneObject>(list), m_Items, FADE_TIME));
    }
    if (eng::SceneObject* b = m_Blocker.Get()) {
        if (auto* btn = b->GetComponent<eng::Button>()) btn->onClick.RemoveAllListeners();
        eng::Destroy(b);
        m_Blocker = nullptr;
    }
    if (eng::EventSystem* es = eng::EventSystem::current()) es->SetSelectedGameObject(sceneObject());
}

void OrnDropDown::DestroyClosed(eng::SceneObject* list, const std::vector<eng::Weak<OrnDropDownItem>>& rows) {
    for (const auto& w : rows) {
        OrnDropDownItem* row = w.Get();
        if (row == nullptr) continue;
        std::erase_if(m_Items,
                      [row](const eng::Weak<OrnDropDownItem>& x) { return x.Get() == row || !x.Get(); });
        eng::Destroy(row);
    }
    if (list != nullptr) {
        eng::Destroy(list);
        if (m_DropDownList.Get() == list) m_DropDownList = nullptr;
    }
}

} // namespace orn

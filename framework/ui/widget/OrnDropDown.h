#pragma once
// A drop-down: a caption showing the selected option and, when clicked, a list of every option made from a
// template, faded in over 0.15 s above a transparent blocker that closes it on any click outside.
// - Picking another row selects it, refreshes the caption, raises onValueChanged and closes the list; the
//   selected row keeps the list open.
// - Hide captures the list and rows it closes: a Show within the fade-out keeps the new list.
// Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/event/UIEvent.h"

namespace eng {
class Sprite;
class Text;
class Image;
} // namespace eng

namespace orn {

struct OrnDropDownOptionData {
    OrnDropDownOptionData() = default;
    OrnDropDownOptionData(std::string t, std::shared_ptr<eng::Sprite> back, std::shared_ptr<eng::Sprite> head)
        : text(std::move(t)), backSprite(std::move(back)), headSprite(std::move(head)) {}
    std::string text;
    std::shared_ptr<eng::Sprite> backSprite;
    std::shared_ptr<eng::Sprite> headSprite;
};

class OrnDropDownItem : public eng::Behaviour, public eng::IPointerEnterHandler, public eng::ICancelHandler {
public:
    eng::Ref<eng::Text> m_Text;
    eng::Ref<eng::Image> m_BackImage;
    eng::Ref<eng::Image> m_HeadImage;
    eng::Ref<eng::Toggle> m_Toggle;

    eng::Text* text() const { return m_Text.Get(); }
    eng::Image* backImage() const { return m_BackImage.Get(); }
    eng::Image* headImage() const { return m_HeadImage.Get(); }
    eng::Toggle* toggle() const { return m_Toggle.Get(); }

    void OnPointerEnter(eng::PointerEvent& e) override;
    void OnCancel(eng::BaseEventData& e) override;
    void VisitRefs(eng::RefVisitor& v) override { v(m_Text, m_BackImage, m_HeadImage, m_Toggle); }
};

class OrnDropDown : public eng::Selectable,
                    public eng::IPointerClickHandler,
                    public eng::ISubmitHandler,
                    public eng::ICancelHandler {
public:
    static constexpr float FADE_TIME = 0.15f;

    eng::Ref<eng::SceneObject> m_DropDownListTemplate;
    eng::Ref<eng::Text> m_CaptionedText;
    eng::Ref<eng::Image> m_CaptionedBackImage;
    eng::Ref<eng::Image> m_CaptionedHeadImage;
    bool m_Show = false;
    std::vector<OrnDropDownOptionData> m_OptionDatas;
    eng::UIEvent<int> onValueChanged;

    OrnDropDown() = default;
    // Layout only: the open list, blocker and rows stay with the original.
    OrnDropDown(const OrnDropDown& o);

    int selectionIndex() const { return m_SelectionIndex; }
    void SetSelectionIndex(int v);
    // The layout's initial selection (no event, no caption refresh).
    void InitSelectionIndex(int v) { m_SelectionIndex = v; }
    const OrnDropDownOptionData* captionedOptionData() const;
    eng::SceneObject* dropDownList() const { return m_DropDownList.Get(); }
    eng::SceneObject* blocker() const { return m_Blocker.Get(); }
    std::vector<OrnDropDownItem*> items() const;

    void Show();
    void Hide();
    void RefreshCaptionShow();
    void AlphaFadeList(float duration, float from, float to);
    void AlphaFadeList(float duration, float to);

    void OnEnable() override;
    void OnPointerClick(eng::PointerEvent& e) override;
    void OnSubmit(eng::BaseEventData& e) override;
    void OnCancel(eng::BaseEventData& e) override;
    void VisitRefs(eng::RefVisitor& v) override;

    // The delayed end of Hide: destroys the captured rows and list.
    void DestroyClosed(eng::SceneObject* list, const std::vector<eng::Weak<OrnDropDownItem>>& rows);

private:
    void OnSelectItem(eng::Toggle* toggle);
    OrnDropDownItem* MakeRow(const OrnDropDownOptionData& option, bool on, OrnDropDownItem& tpl);
    eng::SceneObject* MakeBlocker(eng::SceneObject* canvasObj);

    eng::Ref<eng::SceneObject> m_DropDownList;
    eng::Ref<eng::SceneObject> m_Blocker;
    std::vector<eng::Weak<OrnDropDownItem>> m_Items;
    eng::Weak<eng::SceneObject> closingList_;
    int m_SelectionIndex = 0;
};

} // namespace orn

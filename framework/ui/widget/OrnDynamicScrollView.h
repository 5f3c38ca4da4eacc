#pragma once
// A recycling list over a scroll area: a fixed pool of items, made at start, re-bound as the content
// scrolls. Only the visible lines plus one buffer line each side have an item; the first and the last
// element keep theirs until the data changes. Elements reach items through SetData.
// - The list is held by reference (shared): in-place changes show at the next full re-bind.
// - Invalid layouts (no items per line, a non-positive item size along the axis) log an error and leave the
//   view uninitialised.
// - A steady frame allocates nothing.
// Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class RectTransform;
class ScrollArea;
class SceneObject;
class Text;
} // namespace eng

namespace orn {

// Base of the elements a list shows; items cast to their own element type.
class ScrollElement {
public:
    virtual ~ScrollElement() = default;
};

using ScrollElementList = std::vector<std::shared_ptr<const ScrollElement>>;

class OrnDynamicScrollViewItem : public eng::Behaviour {
public:
    eng::Ref<eng::RectTransform> itemRT;

    // When the item object is created: caches itemRT and centres its anchors and pivot. Subclasses call
    // this first.
    virtual void OnCreated();
    // The element to show (null: none).
    virtual void SetData(const ScrollElement* element);

    void OnCreate() override { OnCreated(); }
    void VisitRefs(eng::RefVisitor& v) override { v(itemRT); }
};

class OrnGameObjectPool {
public:
    struct Item {
        eng::Weak<eng::SceneObject> obj;
        std::shared_ptr<const ScrollElement> data;
        int index = -1;
        bool inUse = false;
    };

    int UsedCount = 0;
    bool SkipSceneObjectActiveToggle = false;

    Item& AddResource(eng::SceneObject* obj);
    Item* GetItem(int index);
    Item* ReleaseItem(int index);
    void ReleaseAll(void (*callback)(Item&) = nullptr);
    std::vector<eng::SceneObject*> GetAllGameObjects() const;
    void UpdateActiveResources();
    int ItemCount() const { return static_cast<int>(poolItems.size()); }
    const std::deque<Item>& items() const { return poolItems; }

private:
    void SetActive(Item& item, bool active);
    std::deque<Item> poolItems; // stable addresses
};

struct AlignmentInfo {
    bool fitScrollViewWidth = false;
    float itemWidth = 0;
    bool fitScrollViewHeight = false;
    float itemHeight = 0;
    int maxItemsPerLine = 1;
};

class OrnDynamicScrollView : public eng::Behaviour {
public:
    static constexpr int NUM_BUFFER_LINES = 1;
    static constexpr float centerOnTime = 0.8f;

    eng::Ref<OrnDynamicScrollViewItem> ItemPrefab;
    AlignmentInfo scrollViewAlignmentInfo;

    OrnDynamicScrollView() = default;
    // The layout only: data, pool and state belong to the original.
    OrnDynamicScrollView(const OrnDynamicScrollView& o)
        : eng::Behaviour(o), ItemPrefab(o.ItemPrefab), scrollViewAlignmentInfo(o.scrollViewAlignmentInfo),
          emptyListStr(o.emptyListStr), isHideEmptyLabel(o.isHideEmptyLabel) {}

    void SetItemData(std::shared_ptr<ScrollElementList> data);
    void Reset();
    void SetEmptyString(std::string text) { emptyListStr = std::move(text); }
    void ForceUpdateScrollView();
    void CenterOn(int index, bool snap);
    // The centre-on routine's step once the view has started.
    void ApplyCenterOn();

    bool isInited() const { return isInited_; }
    bool centerOnStarted() const { return centerOnStarted_; }
    int itemNumPerScreen() const { return itemNumPerScreen_; }
    int totalLineCount() const { return totalLineCount_; }
    const OrnGameObjectPool& itemPool() const { return itemPool_; }
    eng::RectTransform* scrollContent() const { return scrollContent_.Get(); }
    eng::Text* emptyListLabel() const { return emptyListLabel_.Get(); }
    // Elements bound since the view was made (a probe for tests and benchmarks).
    std::int64_t bindCount() const { return bindCount_; }

    void Start() override;
    void Update() override;
    void VisitRefs(eng::RefVisitor& v) override { v(ItemPrefab); }

private:
    bool Horizontal() const;
    bool Vertical() const;
    float ScrollW() const;
    float ScrollH() const;
    float ItemW() const;
    float ItemH() const;
    int Count() const { return itemData_ ? static_cast<int>(itemData_->size()) : 0; }
    bool LayoutValid() const;
    void ComputeContentSize();
    void Step();
    void UpdateItems(int start, int end, bool full);
    void Bind(int i);
    eng::Vector2 PositionOf(int i) const;
    void UpdateEmptyLabel();

    eng::Ref<eng::RectTransform> itemPrefab_;
    eng::Ref<eng::ScrollArea> scrollRect_;
    eng::Ref<eng::RectTransform> scrollRectRT_;
    eng::Ref<eng::RectTransform> scrollContent_;
    eng::Ref<eng::Text> emptyListLabel_;
    std::string emptyListStr;
    bool isHideEmptyLabel = false;
    OrnGameObjectPool itemPool_;
    std::shared_ptr<ScrollElementList> itemData_;
    bool isDataReady_ = false;
    bool isDataDirty_ = true;
    bool isInited_ = false;
    int prevStartIndex_ = 0;
    int prevEndIndex_ = 0;
    int itemNumPerScreen_ = 0;
    int totalLineCount_ = 0;
    eng::Vector2 targetPos_;
    bool centerOnStarted_ = false;
    float centerOnDuration_ = 0;
    int targetIndex_ = 0;
    bool isSnap_ = false;
    std::int64_t bindCount_ = 0;
};

} // namespace orn

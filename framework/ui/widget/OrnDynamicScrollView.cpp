/*
 * Shows a long list through a limited set of reused objects by working out which index range the
 * content position exposes. Start checks the layout, fills the pool and sets isInited_, without
 * which Step does nothing. SetItemData and ForceUpdateScrollView mark the data dirty and resize
 * the content. Step, run by Update, turns the position into a range, and UpdateItems releases the
 * slots that left it before Bind takes slots for those that entered. ComputeContentSize must run
 * before binding, because PositionOf reads the line count it stores. CenterOn waits in a coroutine
 * for isInited_, then ApplyCenterOn sets a target that Step moves towards.
 */
#include "framework/ui/widget/OrnDynamicScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace orn {

namespace {

// Whole lines from a real value, clamped first: NaN and huge positions must not reach the int cast.
std::int64_t ClampToLines(double v) {
    // std::clamp would hand NaN back unchanged, so it needs its own test; infinities end at the
    // limits.
    if (std::isnan(v)) return 0;
    constexpr double lim = 1e12;
    return static_cast<std::int64_t>(std::clamp(v, -lim, lim));
}

// Saturates at the int range instead of wrapping, so a far-off index stays far off on the same
// side.
int ToInt(std::int64_t v) {
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

const char* const kBothAxes = "Don't check horizontal and vertical at the same time, handled as horizontal.";

} // namespace

// --- item

void OrnDynamicScrollViewItem::OnCreated() {
    itemRT = dynamic_cast<eng::RectTransform*>(transform());
    if (eng::RectTransform* rt = itemRT.Get()) {
        // PositionOf returns offsets from the centre of the content to the centre of the item,
        // which hold only with these anchors and this pivot.
        rt->SetAnchorMin({0.5f, 0.5f});
        rt->SetAnchorMax({0.5f, 0.5f});
        rt->SetPivot({0.5f, 0.5f});
    }
}

// The base shows nothing. Bind calls this each time a slot is given to an element, so an override
// has to overwrite whatever the previous element left on the object.
void OrnDynamicScrollViewItem::SetData(const ScrollElement*) {}

// --- pool

void OrnGameObjectPool::SetActive(Item& item, bool active) {
    // With the flag set, slots are still taken and released but the objects keep their active
    // state. The activeSelf test below avoids toggling an object that is already right.
    if (SkipSceneObjectActiveToggle) return;
    if (eng::SceneObject* o = item.obj.Get(); o != nullptr && o->activeSelf() != active) o->SetActive(active);
}

// The returned reference survives later additions, since growing a deque at its end doesn't move
// its elements. The pool holds the object weakly and doesn't keep it alive.
OrnGameObjectPool::Item& OrnGameObjectPool::AddResource(eng::SceneObject* obj) {
    Item& item = poolItems.emplace_back();
    item.obj = eng::Weak<eng::SceneObject>(obj);
    SetActive(item, false);
    return item;
}

// Takes the first free slot by linear search and tags it with the element index, which ReleaseItem
// later searches for. Returns null and logs when every slot is in use.
OrnGameObjectPool::Item* OrnGameObjectPool::GetItem(int index) {
    for (Item& item : poolItems) {
        if (item.inUse) continue;
        item.index = index;
        item.inUse = true;
        SetActive(item, true);
        if (eng::SceneObject* o = item.obj.Get()) {
            // Fits the short-string buffer: renaming allocates nothing.
            char name[32] = "poolitem_";
            // An int needs at most 11 characters and 23 remain after the prefix, so the conversion
            // can't fail and ec is ignored. to_chars writes no terminator; the length comes from
            // end.
            const auto [end, ec] = std::to_chars(name + 9, name + sizeof name, index);
            (void)ec;
            o->SetName(std::string_view(name, static_cast<std::size_t>(end - name)));
        }
        ++UsedCount;
        return &item;
    }
    Logger::LogError("Use Item Index : {0} ({1}/{2} used/total)", index, UsedCount, ItemCount());
    return nullptr;
}

// Frees the slot tagged with this element index, not the slot at that position in the pool. The
// element pointer in data stays until the slot is bound again, so the element lives at least that
// long.
OrnGameObjectPool::Item* OrnGameObjectPool::ReleaseItem(int index) {
    for (Item& item : poolItems) {
        if (item.index != index) continue;
        item.index = -1;
        item.inUse = false;
        SetActive(item, false);
        --UsedCount;
        return &item;
    }
    Logger::LogError("Release Item Index : {0} ({1}/{2} used/total)", index, UsedCount, ItemCount());
    return nullptr;
}

// The callback runs just for slots that were in use, after their index is cleared but before the
// object is deactivated.
void OrnGameObjectPool::ReleaseAll(void (*callback)(Item&)) {
    for (Item& item : poolItems) {
        const bool was = item.inUse;
        item.index = -1;
        item.inUse = false;
        if (was && callback != nullptr) callback(item);
        SetActive(item, false);
    }
    UsedCount = 0;
}

// Keeps pool order, one entry per slot; a slot whose object is gone gives null.
std::vector<eng::SceneObject*> OrnGameObjectPool::GetAllGameObjects() const {
    std::vector<eng::SceneObject*> out;
    out.reserve(poolItems.size());
    for (const Item& item : poolItems)
        out.push_back(item.obj.Get());
    return out;
}

// Brings the objects back in line with inUse after SkipSceneObjectActiveToggle is cleared; while
// the flag is set this changes nothing.
void OrnGameObjectPool::UpdateActiveResources() {
    for (Item& item : poolItems)
        SetActive(item, item.inUse);
}

// --- view: sizes

bool OrnDynamicScrollView::Horizontal() const {
    const eng::ScrollArea* s = scrollRect_.Get();
    return s != nullptr && s->horizontal;
}

// False when both axes are ticked, so callers that test Horizontal first and this second never
// handle a view as both.
bool OrnDynamicScrollView::Vertical() const {
    const eng::ScrollArea* s = scrollRect_.Get();
    return s != nullptr && !s->horizontal && s->vertical;
}

float OrnDynamicScrollView::ScrollW() const {
    const eng::RectTransform* rt = scrollRectRT_.Get();
    return rt ? rt->rect().width : 0.0f;
}

float OrnDynamicScrollView::ScrollH() const {
    const eng::RectTransform* rt = scrollRectRT_.Get();
    return rt ? rt->rect().height : 0.0f;
}

// A fitted width is the viewport's share per item: 600 wide with 3 per line gives 200. It is read
// from the live rectangle, so it follows a resize.
float OrnDynamicScrollView::ItemW() const {
    const AlignmentInfo& a = scrollViewAlignmentInfo;
    return a.fitScrollViewWidth ? ScrollW() / static_cast<float>(a.maxItemsPerLine) : a.itemWidth;
}

float OrnDynamicScrollView::ItemH() const {
    const AlignmentInfo& a = scrollViewAlignmentInfo;
    return a.fitScrollViewHeight ? ScrollH() / static_cast<float>(a.maxItemsPerLine) : a.itemHeight;
}

bool OrnDynamicScrollView::LayoutValid() const {
    // Tested first because ItemW and ItemH divide by this count when fitting. A fitted size also
    // needs a viewport that already has an extent, or the size test below fails.
    if (scrollViewAlignmentInfo.maxItemsPerLine < 1) return false;
    if (Horizontal()) return ItemW() > 0;
    if (Vertical()) return ItemH() > 0;
    return true;
}

// --- view: start and data

void OrnDynamicScrollView::Start() {
    if (!ItemPrefab) {
        Logger::LogWarning("ItemPrefab is null ,fail to init DynamicScrollView.");
        return;
    }
    eng::Transform* t = transform();
    if (eng::Transform* l = t->Find("EmptyListLabel"))
        emptyListLabel_ = l->sceneObject()->GetComponent<eng::Text>();
    scrollRect_ = sceneObject()->GetComponent<eng::ScrollArea>();
    scrollRectRT_ = dynamic_cast<eng::RectTransform*>(t);
    if (eng::Transform* c = t->Find("Viewport/Content"))
        scrollContent_ = dynamic_cast<eng::RectTransform*>(c);
    itemPrefab_ = dynamic_cast<eng::RectTransform*>(ItemPrefab->transform());
    if (!scrollContent_ || !itemPrefab_ || !scrollRectRT_) {
        Logger::LogError("DynamicScrollView {0} lacks its content or item rectangle.", sceneObject()->name());
        return;
    }
    if (!LayoutValid()) {
        Logger::LogError(
            "DynamicScrollView {0}: items per line must be at least 1 and the item size along the "
            "scroll axis positive.",
            sceneObject()->name());
        return;
    }
    // Start divides by the item size from here on, which LayoutValid has just shown to be positive
    // along the scroll axis.
    const std::int64_t p = scrollViewAlignmentInfo.maxItemsPerLine;
    std::int64_t n = 0;
    if (Horizontal())
        n = ClampToLines(std::ceil(static_cast<double>(ScrollW()) / ItemW()));
    else if (Vertical())
        n = ClampToLines(std::ceil(static_cast<double>(ScrollH()) / ItemH()));
    n = std::max<std::int64_t>(n, 0);
    itemNumPerScreen_ = ToInt(n * p);
    // Step asks for at most n * p + 2 * p + 1 indices, and the first and last elements can add
    // two. With p = 1 that is n + 5, exactly the pool size. With p = 3 and n = 3 the pool has 20
    // slots for at most 18. Widening the range in Step means raising this too.
    const std::int64_t poolSize = n * p + 3 * p + 2;
    if (poolSize > 100000) {
        Logger::LogError("DynamicScrollView {0}: {1} items would be made; the view stays uninitialised.",
                         sceneObject()->name(), poolSize);
        return;
    }
    for (std::int64_t i = 0; i < poolSize; ++i) {
        eng::SceneObject* o =
            eng::InstantiateObject(*itemPrefab_->sceneObject(), scrollContent_.Get(), false);
        itemPool_.AddResource(o);
    }
    // Set last, so each early return above leaves Step idle. Data handed over before this point
    // was only stored; it is sized and bound here rather than a frame later.
    isInited_ = true;
    if (isDataReady_) {
        ComputeContentSize();
        Step();
    }
}

// A null list becomes an empty one, so later code can index and count without a test. The items
// are re-bound by the next Step, not here; before Start succeeds even the sizing waits.
void OrnDynamicScrollView::SetItemData(std::shared_ptr<ScrollElementList> data) {
    itemData_ = data ? std::move(data) : std::make_shared<ScrollElementList>();
    isDataDirty_ = true;
    isDataReady_ = true;
    isHideEmptyLabel = false;
    if (isInited_) ComputeContentSize();
}

void OrnDynamicScrollView::Reset() {
    SetItemData(nullptr);
    // Must follow SetItemData, which clears this flag; the other way round the empty label would
    // appear after a reset.
    isHideEmptyLabel = true;
    Step();
}

// Use after changing the shared list in place: it recounts the lines and makes the next Step
// re-bind everything. Unlike SetItemData it leaves isHideEmptyLabel alone.
void OrnDynamicScrollView::ForceUpdateScrollView() {
    isDataDirty_ = true;
    // Before any data the list counts as empty.
    if (!itemData_) {
        itemData_ = std::make_shared<ScrollElementList>();
        isDataReady_ = true;
    }
    if (isInited_) ComputeContentSize();
}

void OrnDynamicScrollView::ComputeContentSize() {
    eng::RectTransform* content = scrollContent_.Get();
    if (content == nullptr) return;
    const int p = scrollViewAlignmentInfo.maxItemsPerLine;
    // A partly filled last line counts as whole: 10 elements at 3 per line make 4 lines. With 200
    // x 100 items a vertical view then gets 600 x 400 content.
    const std::int64_t lines = ClampToLines(std::ceil(static_cast<double>(Count()) / p));
    totalLineCount_ = ToInt(lines);
    const float w = ItemW(), h = ItemH();
    float width = 0, height = 0;
    if (Horizontal()) {
        width = static_cast<float>(totalLineCount_) * w;
        height = static_cast<float>(p) * h;
    } else if (Vertical()) {
        width = static_cast<float>(p) * w;
        height = static_cast<float>(totalLineCount_) * h;
    } else {
        Logger::LogError("You need to specify this view should scroll vertically or horizontally.");
    }
    content->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal, width);
    content->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, height);
}

// --- view: per frame

void OrnDynamicScrollView::Update() {
    Step();
}

void OrnDynamicScrollView::Step() {
    if (!isInited_) return;
    if (isDataReady_) {
        const int n = Count();
        const std::int64_t p = scrollViewAlignmentInfo.maxItemsPerLine;
        const eng::Vector3 pos = scrollContent_->localPosition();
        // a is the first line at the viewport's edge. Content moves left (negative x) or up
        // (positive y) as the view scrolls on, hence the differing signs.
        std::int64_t a = 0;
        if (Horizontal())
            a = ClampToLines(std::floor(-static_cast<double>(pos.x) / ItemW()));
        else if (Vertical())
            a = ClampToLines(std::floor(static_cast<double>(pos.y) / ItemH()));
        // Index 0 is handled apart, so the range starts at 1 even when overscroll makes a
        // negative. Example with p = 3, 9 items per screen, height 100 and 100 elements: y = 450
        // gives a = 4, b = 12, c = 21, then start = 9 and end = 24 with a buffer line on each
        // side.
        const std::int64_t b = std::max<std::int64_t>(a * p, 1);
        const std::int64_t c = std::min<std::int64_t>(n - 1, b + itemNumPerScreen_);
        const std::int64_t start = std::max<std::int64_t>(b - p, 1);
        const std::int64_t end = std::min<std::int64_t>(n - 1, c + p);
        UpdateItems(ToInt(start), ToInt(end), isDataDirty_);
        isDataDirty_ = false;
        if (centerOnStarted_ && !isSnap_) {
            centerOnDuration_ += eng::Time::deltaTime();
            // t grows with elapsed time but is applied to the distance still left, so the motion
            // is not linear. From 0 to 800 with 0.1 s frames, t = 0.125 moves to 100, then t =
            // 0.25 moves to 275. The items for the new position are bound by the next Step.
            const float t = std::clamp(centerOnDuration_ / centerOnTime, 0.0f, 1.0f);
            eng::RectTransform* content = scrollContent_.Get();
            const eng::Vector2 cur = content->anchoredPosition();
            if (centerOnDuration_ >= centerOnTime) {
                content->SetAnchoredPosition(targetPos_);
                centerOnStarted_ = false;
                centerOnDuration_ = 0;
            } else {
                content->SetAnchoredPosition(
                    {cur.x + (targetPos_.x - cur.x) * t, cur.y + (targetPos_.y - cur.y) * t});
            }
        }
    }
    UpdateEmptyLabel();
}

void OrnDynamicScrollView::UpdateItems(int start, int end, bool full) {
    const int n = Count();
    if (full) {
        // Zeroing the previous range makes the release loops skip everything, as ReleaseAll has
        // already freed the slots, and lets the last loop bind the whole range.
        prevStartIndex_ = prevEndIndex_ = 0;
        itemPool_.ReleaseAll(nullptr);
        // The ends are bound once here and excluded by inner below, so scrolling never releases
        // them. A null element at either end gets no item; a null inside the list is still bound
        // and reaches SetData as null.
        if (n >= 1 && (*itemData_)[0]) Bind(0);
        if (n >= 2 && (*itemData_)[static_cast<std::size_t>(n - 1)]) Bind(n - 1);
    }
    start = std::max(start, 1);
    end = std::min(end, n - 1);
    auto inner = [n](int i) { return i != 0 && i != n - 1; };
    for (int i = prevStartIndex_; i <= std::min(start - 1, prevEndIndex_); ++i)
        if (inner(i)) itemPool_.ReleaseItem(i);
    for (int i = std::max(prevStartIndex_, end + 1); i <= prevEndIndex_; ++i)
        if (inner(i)) itemPool_.ReleaseItem(i);
    for (int i = start; i <= std::min(prevStartIndex_ - 1, end); ++i)
        if (inner(i)) Bind(i);
    for (int i = std::max(prevEndIndex_ + 1, start); i <= end; ++i)
        if (inner(i)) Bind(i);
    prevStartIndex_ = start;
    prevEndIndex_ = end;
}

// Needs 0 <= i < Count() and a current totalLineCount_, which PositionOf uses.
void OrnDynamicScrollView::Bind(int i) {
    OrnGameObjectPool::Item* item = itemPool_.GetItem(i);
    eng::SceneObject* obj = item ? item->obj.Get() : nullptr;
    if (obj == nullptr) {
        Logger::LogWarning("fail to assign data, item or item.gameobject is null.");
        return;
    }
    ++bindCount_;
    // The slot shares ownership before SetData gets the raw pointer, so the element outlives its
    // display even if the list is replaced.
    item->data = (*itemData_)[static_cast<std::size_t>(i)];
    if (auto* comp = obj->GetComponent<OrnDynamicScrollViewItem>())
        comp->SetData(item->data.get());
    else
        Logger::LogWarning("Could not find component OrnDynamicScrollViewItem in gameobject : {0}",
                           obj->name());
    auto* rt = dynamic_cast<eng::RectTransform*>(obj->transform());
    if (rt == nullptr) return;
    if (scrollViewAlignmentInfo.fitScrollViewWidth)
        rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal, ItemW());
    if (scrollViewAlignmentInfo.fitScrollViewHeight)
        rt->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, ItemH());
    rt->SetAnchoredPosition(PositionOf(i));
}

eng::Vector2 OrnDynamicScrollView::PositionOf(int i) const {
    const int p = scrollViewAlignmentInfo.maxItemsPerLine;
    const float w = ItemW(), h = ItemH();
    const float lines = static_cast<float>(totalLineCount_);
    const float line = static_cast<float>(i / p);
    const float slot = static_cast<float>(i % p);
    const float pf = static_cast<float>(p);
    if (Horizontal()) {
        if (scrollRect_->vertical) Logger::LogWarning(kBothAxes);
        return {w * (line - (lines - 1) / 2), h * ((pf - 1) / 2 - slot)};
    }
    return {w * (slot - (pf - 1) / 2), h * ((lines - 1) / 2 - line)};
}

// Writes the text and the active state only when they differ, so a steady frame leaves the label
// untouched. With no text set, the label keeps its own. A list not yet supplied counts as empty.
void OrnDynamicScrollView::UpdateEmptyLabel() {
    eng::Text* label = emptyListLabel_.Get();
    if (label == nullptr) return;
    if (!emptyListStr.empty() && label->text() != emptyListStr) label->SetText(emptyListStr);
    const bool show = (!itemData_ || itemData_->empty()) && !isHideEmptyLabel;
    if (label->sceneObject()->activeSelf() != show) label->sceneObject()->SetActive(show);
}

// --- centre-on

namespace {
// Kept tiny: the work is in ApplyCenterOn, outside the coroutine body.
eng::Routine CenterOnRoutine(eng::Weak<OrnDynamicScrollView> view) {
    // The weak reference is read again after every wait, because the view may be destroyed between
    // frames; the routine then ends without touching it.
    while (view.Get() != nullptr && !view.Get()->isInited())
        co_await eng::NextFrame();
    if (OrnDynamicScrollView* v = view.Get()) v->ApplyCenterOn();
}
} // namespace

void OrnDynamicScrollView::ApplyCenterOn() {
    eng::RectTransform* content = scrollContent_.Get();
    if (content == nullptr) {
        centerOnStarted_ = false;
        return;
    }
    const float index = static_cast<float>(targetIndex_);
    eng::Vector2 target = content->anchoredPosition();
    const float W = ScrollW(), H = ScrollH();
    if (Horizontal()) {
        float x = W / 2 - ItemW() * (index + 0.5f);
        x = std::min(0.0f, x);
        x = std::max(std::min(0.0f, W - content->rect().width), x);
        target.x = x;
    } else if (Vertical()) {
        // Puts the item's middle at the viewport's middle, then keeps the content from leaving a
        // gap at either end. With one 100-high item per line, 20 lines and a 250-high viewport,
        // index 10 gives 925, index 0 gives -75 held to 0, and index 19 gives 1825 held to 1750.
        // Content shorter than the viewport stays at 0. The horizontal branch mirrors this with
        // negative x.
        float y = ItemH() * (index + 0.5f) - H / 2;
        y = std::max(0.0f, y);
        y = std::min(std::max(0.0f, content->rect().height - H), y);
        target.y = y;
    }
    targetPos_ = target;
    // A snap finishes here; otherwise centerOnStarted_ stays set and Step carries the content to
    // targetPos_.
    if (isSnap_) {
        content->SetAnchoredPosition(target);
        centerOnStarted_ = false;
    }
}

void OrnDynamicScrollView::CenterOn(int index, bool snap) {
    targetIndex_ = index;
    isSnap_ = snap;
    // One routine at a time: a call made while the routine still waits for Start only replaces the
    // index and snap mode it will read.
    if (centerOnStarted_) return;
    centerOnStarted_ = true;
    CoroutineMgr::RunCo(CenterOnRoutine(eng::Weak<OrnDynamicScrollView>(this)));
}

} // namespace orn

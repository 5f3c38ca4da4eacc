/*
 * Checks the scroll view that shows long lists through a small pool of reused items. Tests set the
 * list data, move the content or call CenterOn, step a frame so that the view catches up, and then
 * compare which elements are bound. NumItem supplies the evidence: a static count of clones and a
 * record of each binding, both reset by the fixture for every test. The first and last elements
 * stay bound wherever the view is scrolled, so expected sets are a window around the visible lines
 * plus these two ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/ui/RectTransform.h"
#include "tests/framework/ui/widget/WidgetFixture.h"

namespace orn::testing {
namespace {

struct NumElement : ScrollElement {
    explicit NumElement(int v) : value(v) {}
    int value;
};

// An item that counts its clones and records what it is bound to.
class NumItem : public OrnDynamicScrollViewItem {
public:
    static inline int instances = 0;
    static inline std::vector<int>* binds = nullptr;
    NumItem() = default;
    // Only copies are counted. The template is made by the default constructor, so the count
    // equals the clones made from it.
    NumItem(const NumItem& o) : OrnDynamicScrollViewItem(o) { ++instances; }
    void SetData(const ScrollElement* e) override {
        auto* n = dynamic_cast<const NumElement*>(e);
        // A null element, or one of another type, makes the cast yield null and is recorded as -1.
        // The initial -2 marks an item that has not been bound yet.
        shown = n ? n->value : -1;
        if (binds) binds->push_back(shown);
    }
    int shown = -2;
};

std::shared_ptr<ScrollElementList> Numbers(int n) {
    auto list = std::make_shared<ScrollElementList>();
    for (int i = 0; i < n; ++i)
        list->push_back(std::make_shared<NumElement>(i));
    return list;
}

// A vertical layout whose items take their width from the view; h is the line height and perLine
// the number of columns.
AlignmentInfo Rows(float h = 100, int perLine = 1) {
    AlignmentInfo a;
    a.fitScrollViewWidth = true;
    a.itemHeight = h;
    a.itemWidth = 100;
    a.maxItemsPerLine = perLine;
    return a;
}

class ScrollViewTest : public WidgetFixture {
protected:
    ScrollViewTest() {
        // Both are static and outlast a single test, so each test starts by resetting them.
        NumItem::instances = 0;
        NumItem::binds = &binds;
        // The template is itself an object on the canvas, so it is parked far outside the visible
        // area.
        eng::SceneObject* tpl = uikit::WidgetObject("Item", canvasObj, {5000, 5000});
        prefab = tpl->AddComponent<NumItem>();
    }
    // binds is destroyed with the fixture; clearing the static pointer keeps later SetData calls
    // from writing to it.
    ~ScrollViewTest() override { NumItem::binds = nullptr; }

    uikit::ScrollViewParts Make(AlignmentInfo a = Rows(), bool vertical = true, bool horizontal = false) {
        return uikit::MakeScrollView(canvasObj, prefab, {400, 600}, a, vertical, horizontal);
    }

    // Element values of the items in use, sorted.
    static std::vector<int> Bound(const uikit::ScrollViewParts& p) {
        std::vector<int> out;
        for (const auto& item : p.view->itemPool().items()) {
            // Items back in the pool still hold the value they showed last, so counting them would
            // report elements that are no longer bound.
            if (!item.inUse) continue;
            auto* ni = item.obj.Get()->GetComponent<NumItem>();
            out.push_back(ni->shown);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Both ends are included: Range(14, 22) has nine values.
    static std::vector<int> Range(int a, int b) {
        std::vector<int> v;
        for (int i = a; i <= b; ++i)
            v.push_back(i);
        return v;
    }

    NumItem* prefab = nullptr;
    std::vector<int> binds;
};

TEST_F(ScrollViewTest, StartMakesTheWholePoolOnceAndScrollingMakesNone) {
    auto p = Make();
    p.view->SetItemData(Numbers(10000));
    th().Step();
    ASSERT_TRUE(p.view->isInited());
    EXPECT_EQ(p.view->itemNumPerScreen(), 6);
    EXPECT_EQ(p.view->itemPool().ItemCount(), 11);
    EXPECT_EQ(NumItem::instances, 11);
    EXPECT_EQ(p.content->rect().height, 1000000.0f);
    // Uneven steps of 37 pixels take the content down to 7363, well past the elements first shown,
    // so the pool has to reuse its items.
    for (int f = 0; f < 200; ++f) {
        p.content->SetAnchoredPosition({0, static_cast<float>(f * 37)});
        th().Step();
    }
    EXPECT_EQ(NumItem::instances, 11);
    EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "Use Item Index"));
}

TEST_F(ScrollViewTest, ScrollingBindsOnlyWhatEntersTheWindowAndKeepsTheEnds) {
    auto p = Make();
    p.view->SetItemData(Numbers(10000));
    th().Step();
    // Window at the top: elements 1..8 plus the two ends.
    std::vector<int> want = Range(0, 8);
    want.push_back(9999);
    EXPECT_EQ(Bound(p), want);

    binds.clear();
    th().Step();
    EXPECT_TRUE(binds.empty()) << "a still frame binds nothing";

    // Moving one pixel at a time crosses each line boundary on its own. In every frame the
    // bindings must equal the newly entered elements, so an item that stays in view must not be
    // bound again.
    for (int px = 1; px <= 1500; ++px) {
        binds.clear();
        const std::vector<int> before = Bound(p);
        p.content->SetAnchoredPosition({0, static_cast<float>(px)});
        th().Step();
        const std::vector<int> after = Bound(p);
        std::vector<int> entered;
        std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                            std::back_inserter(entered));
        // set_difference returns sorted values, while bindings are recorded in the order they
        // happen.
        std::sort(binds.begin(), binds.end());
        ASSERT_EQ(binds, entered) << "px " << px;
        ASSERT_TRUE(std::binary_search(after.begin(), after.end(), 0));
        ASSERT_TRUE(std::binary_search(after.begin(), after.end(), 9999));
    }
    // At 1500 px the first visible line is 15: window 14..22.
    want = Range(14, 22);
    want.insert(want.begin(), 0);
    want.push_back(9999);
    EXPECT_EQ(Bound(p), want);
}

TEST_F(ScrollViewTest, JumpsReleaseBeforeBindingSoThePoolSuffices) {
    auto p = Make();
    p.view->SetItemData(Numbers(10000));
    th().Step();
    // Far jumps share no window elements: 1200 shows 11 to 19, 90000 shows 899 to 907. Binding the
    // new 9 before releasing the old 9 would need 20 items with the two ends, and the pool has 11.
    for (int y : {600, 1200, 90000, 300, 999400, 0, 500000}) {
        p.content->SetAnchoredPosition({0, static_cast<float>(y)});
        th().Step();
        EXPECT_LE(p.view->itemPool().UsedCount, 11);
    }
    EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "Use Item Index"));
    EXPECT_FALSE(th().HasLine(eng::LogKind::Error, "Release Item Index"));
}

TEST_F(ScrollViewTest, ListShapes) {
    struct Case {
        const char* name;
        int n;
        float scrollY;
        std::vector<int> bound;
        bool label;
    };
    std::vector<int> shrunk = {0, 5};
    const Case cases[] = {
        {"empty", 0, 0, {}, true},
        {"one", 1, 0, {0}, false},
        {"two", 2, 300, {0, 1}, false},
        {"three", 3, 0, {0, 1, 2}, false},
        {"shrunk far down", 6, 50000, {0, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = Make();
        // Every case starts with 700 elements and scrolls before the short list arrives, so the
        // view has to cope with a position that the new list may not reach. At 50000 the window
        // would start near element 500 of a list of 6, which leaves only the two ends, 0 and 5.
        p.view->SetItemData(Numbers(700));
        th().Step();
        p.content->SetAnchoredPosition({0, c.scrollY});
        th().Step();
        p.view->SetItemData(Numbers(c.n));
        // Checked before the next step because the content size has to change inside SetItemData:
        // 6 elements give 600, none give 0.
        EXPECT_EQ(p.content->rect().height, 100.0f * static_cast<float>(c.n))
            << "the content follows at once";
        th().Step();
        EXPECT_EQ(Bound(p), c.bound);
        EXPECT_EQ(p.emptyLabel->sceneObject()->activeSelf(), c.label);
        eng::Destroy(p.view->sceneObject());
        th().Step();
    }
}

TEST_F(ScrollViewTest, ResetHidesTheLabelAndReleasesEverything) {
    auto p = Make();
    p.view->SetEmptyString("nothing here");
    p.view->SetItemData(Numbers(20));
    th().Step();
    EXPECT_FALSE(p.emptyLabel->sceneObject()->activeSelf());
    // Reset leaves the view without items but does not count as showing an empty list, so the
    // label stays hidden.
    p.view->Reset();
    EXPECT_EQ(p.view->itemPool().UsedCount, 0);
    EXPECT_FALSE(p.emptyLabel->sceneObject()->activeSelf());
    // A null list is treated as an empty one and brings up the label, with the text set at the
    // beginning.
    p.view->SetItemData(nullptr);
    th().Step();
    EXPECT_TRUE(p.emptyLabel->sceneObject()->activeSelf());
    EXPECT_EQ(p.emptyLabel->text(), "nothing here");
}

TEST_F(ScrollViewTest, SettingTheSameListAgainRebindsEverything) {
    auto p = Make();
    auto list = Numbers(50);
    p.view->SetItemData(list);
    th().Step();
    (*list)[3] = std::make_shared<NumElement>(333);
    th().Step();
    const std::vector<int> before = Bound(p);
    EXPECT_FALSE(std::binary_search(before.begin(), before.end(), 333))
        << "held by reference, shown at a re-bind";
    binds.clear();
    p.view->SetItemData(list);
    th().Step();
    // All bound elements are bound again, 0 to 8 and 49, although the list pointer is the same.
    // Element 3 is among them, so its replacement becomes visible.
    EXPECT_EQ(binds.size(), 10u);
    const std::vector<int> b = Bound(p);
    EXPECT_TRUE(std::binary_search(b.begin(), b.end(), 333));
}

TEST_F(ScrollViewTest, BothFlagsAreHandledAsHorizontalWithAWarningPerPosition) {
    AlignmentInfo a;
    a.itemWidth = 100;
    a.itemHeight = 100;
    a.maxItemsPerLine = 1;
    auto p = Make(a, true, true);
    p.view->SetItemData(Numbers(30));
    th().Step();
    // 400 wide: 4 per screen, window 1..6 plus the last.
    EXPECT_EQ(p.view->itemNumPerScreen(), 4);
    EXPECT_EQ(p.content->rect().width, 3000.0f);
    // One warning for each element positioned: 0, 1 to 6 and 29 make 8.
    EXPECT_EQ(th().CountLines(eng::LogKind::Warning), 8);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning,
                             "Don't check horizontal and vertical at the same time, handled as horizontal."));
}

TEST_F(ScrollViewTest, CenterOnBeforeStartWaitsThenCentresAndClampsForAShortList) {
    auto p = Make();
    p.view->SetItemData(Numbers(100));
    p.view->sceneObject()->SetActive(false);
    // The inactive view has not started, so the request has to wait: three frames later the
    // content has still not moved.
    p.view->CenterOn(20, true);
    th().Step(3);
    EXPECT_EQ(p.content->anchoredPosition().y, 0.0f);
    p.view->sceneObject()->SetActive(true);
    th().Step(3);
    // The middle of row 20 is at 100 * 20.5 = 2050; taking off half the view height of 600 gives
    // 1750.
    EXPECT_EQ(p.content->anchoredPosition().y, 100 * 20.5f - 300);
    EXPECT_FALSE(p.view->centerOnStarted());

    auto q = Make();
    q.view->SetItemData(Numbers(3));
    q.content->SetAnchoredPosition({0, 40});
    q.view->CenterOn(2, true);
    th().Step(3);
    // Three rows are 300 high in a view of 600, so there is nothing to scroll and the target is
    // clamped to 0, even from a start at 40.
    EXPECT_EQ(q.content->anchoredPosition().y, 0.0f) << "shorter than the view";
}

TEST_F(ScrollViewTest, AnimatedCenterOnEndsExactlyOnTargetAndIgnoresASecondOne) {
    auto p = Make();
    p.view->SetItemData(Numbers(100));
    th().Step();
    p.view->CenterOn(30, false);
    th().Step();
    // Asked for while the first animation is running, so it is dropped: the content ends at row
    // 30, position 2750, and not at row 60.
    p.view->CenterOn(60, false);
    const float target = 100 * 30.5f - 300;
    float last = 0;
    int frames = 0;
    while (p.view->centerOnStarted() && frames < 200) {
        th().Step();
        ++frames;
        const float y = p.content->anchoredPosition().y;
        // The content must move towards the target without stepping back in any frame.
        EXPECT_GE(y, last);
        last = y;
    }
    EXPECT_NEAR(frames, 48, 2) << "0.8 s at 60 fps";
    // Compared without tolerance, so the last frame has to land on the target itself and not on a
    // rounded sum of steps.
    EXPECT_EQ(p.content->anchoredPosition().y, target);
}

TEST_F(ScrollViewTest, InvalidLayoutsLogAnErrorAndStayUninitialised) {
    AlignmentInfo zeroPerLine = Rows();
    zeroPerLine.maxItemsPerLine = 0;
    AlignmentInfo zeroHeight = Rows(0);
    // Comparisons with NaN are false, so a test for a height of zero or less would not catch this
    // one.
    AlignmentInfo nanHeight = Rows(std::numeric_limits<float>::quiet_NaN());
    for (const AlignmentInfo& a : {zeroPerLine, zeroHeight, nanHeight}) {
        th().ClearLines();
        auto p = Make(a);
        p.view->SetItemData(Numbers(10));
        p.view->ForceUpdateScrollView();
        th().Step(2);
        EXPECT_FALSE(p.view->isInited());
        // Setting data, forcing an update and two frames each meet the bad layout, yet it is
        // reported once and no item is cloned.
        EXPECT_EQ(th().CountLines(eng::LogKind::Error), 1);
        EXPECT_EQ(NumItem::instances, 0);
        eng::Destroy(p.view->sceneObject());
        th().Step();
    }
}

TEST_F(ScrollViewTest, ForceUpdateBeforeDataIsAnEmptyList) {
    auto p = Make();
    th().Step();
    // No data has been set at this point; the forced update has to show the empty label and not
    // fail.
    p.view->ForceUpdateScrollView();
    th().Step();
    EXPECT_EQ(p.view->itemPool().UsedCount, 0);
    EXPECT_TRUE(p.emptyLabel->sceneObject()->activeSelf());
}

TEST_F(ScrollViewTest, GridPlacesSlotsLeftToRightAndLinesTopDown) {
    AlignmentInfo a = Rows(100, 4);
    a.fitScrollViewWidth = true; // 400 / 4 = 100 wide
    auto p = Make(a);
    p.view->SetItemData(Numbers(10)); // 3 lines
    th().Step();
    for (const auto& item : p.view->itemPool().items()) {
        if (!item.inUse) continue;
        auto* rt = static_cast<eng::RectTransform*>(item.obj.Get()->transform());
        const int i = item.obj.Get()->GetComponent<NumItem>()->shown;
        EXPECT_EQ(rt->anchoredPosition().x, 100.0f * (static_cast<float>(i % 4) - 1.5f)) << i;
        EXPECT_EQ(rt->anchoredPosition().y, 100.0f * (1.0f - static_cast<float>(i / 4))) << i;
        EXPECT_EQ(rt->rect().width, 100.0f);
        EXPECT_EQ(item.obj.Get()->name(), "poolitem_" + std::to_string(i));
    }
}

} // namespace
} // namespace orn::testing

namespace orn::testing {
namespace {

TEST_F(ScrollViewTest, HorizontalListWindowsAndCentresAlongX) {
    AlignmentInfo a;
    a.itemWidth = 100;
    a.fitScrollViewHeight = true; // 600 / 2 = 300 high
    a.maxItemsPerLine = 2;
    auto p = Make(a, false, true);
    p.view->SetItemData(Numbers(41)); // 21 columns
    th().Step();
    // Four columns of 100 fit into the width of 400, and two items in each make 8 per screen.
    EXPECT_EQ(p.view->itemNumPerScreen(), 8);
    EXPECT_EQ(p.view->itemPool().ItemCount(), 16);
    // 41 elements at two per column need 21 columns, the last one half filled, hence a width of
    // 2100.
    EXPECT_EQ(p.content->rect().width, 2100.0f);
    EXPECT_EQ(p.content->rect().height, 600.0f);
    // Moving along the list means a negative x here, while a vertical list moves towards positive
    // y.
    p.content->SetAnchoredPosition({-1000, 0});
    th().Step();
    // First visible column 10: b = 20, c = 28, window 18..30, plus the two ends.
    std::vector<int> want = Range(18, 30);
    want.insert(want.begin(), 0);
    want.push_back(40);
    EXPECT_EQ(Bound(p), want);
    for (const auto& item : p.view->itemPool().items()) {
        if (!item.inUse) continue;
        auto* rt = static_cast<eng::RectTransform*>(item.obj.Get()->transform());
        const int i = item.obj.Get()->GetComponent<NumItem>()->shown;
        // Column 10 is the middle one of 21 and lies at x 0. Element 29 is the lower item of
        // column 14, so it is at x 400, y -150.
        EXPECT_EQ(rt->anchoredPosition().x, 100.0f * (static_cast<float>(i / 2) - 10.0f)) << i;
        EXPECT_EQ(rt->anchoredPosition().y, 300.0f * (0.5f - static_cast<float>(i % 2))) << i;
        EXPECT_EQ(rt->rect().height, 300.0f);
    }
    p.view->CenterOn(15, true);
    // CenterOn counts lines, which are columns here, and not elements: the middle of column 15 is
    // at 1550, and half the view width is 200, giving -1350.
    EXPECT_EQ(p.content->anchoredPosition().x, 200.0f - 100.0f * 15.5f);
    p.view->CenterOn(100, true);
    // Column 100 is past the last one, so the content stops where its right edge meets the view's,
    // at -1700.
    EXPECT_EQ(p.content->anchoredPosition().x, 400.0f - 2100.0f) << "clamped to the far end";
}

TEST_F(ScrollViewTest, ViewDestroyedWhileCenterOnWaitsEndsTheRoutine) {
    auto p = Make();
    // Deactivated before any frame has run, so the view is not initialised and the routine has
    // something to wait for.
    p.view->sceneObject()->SetActive(false);
    const eng::RoutineHandle routine = RoutineStartedBy([&] { p.view->CenterOn(3, true); });
    ASSERT_TRUE(routine) << "CenterOn starts one routine";
    th().Step(2);
    EXPECT_TRUE(Running(routine)) << "it waits for the inactive view to be initialised";
    eng::Destroy(p.view->sceneObject());
    th().Step(2);
    EXPECT_FALSE(Running(routine)) << "the view is gone: the routine has ended";
    // The routine must notice that its view is gone and stop quietly, not fail while using it.
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 0);
}

} // namespace
} // namespace orn::testing

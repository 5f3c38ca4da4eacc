/*
 * Checks the drop-down control from opening to closing: the rows built from its options, the
 * blocker that catches clicks outside, selection, and the fade-out that delays removal of the
 * list. The fixture creates one control and records each reported selection in changes. Rows get
 * no automatic layout here, so a test that clicks on them opens the list through Open, which
 * places them, and aims with RowAt. Closing has two stages that are checked apart: the blocker
 * goes at once, the list only after the fade.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Texture2D.h"
#include "tests/framework/ui/widget/WidgetFixture.h"

namespace orn::testing {
namespace {

std::shared_ptr<eng::Sprite> MakeSprite() {
    return eng::Sprite::Create(std::make_shared<eng::Texture2D>(4, 4), eng::Rect{0, 0, 4, 4}, {0.5f, 0.5f});
}

class DropDownTest : public WidgetFixture {
protected:
    // dd has its value by now because member initialisers run before the constructor body. Each
    // later value change is appended to changes.
    DropDownTest() {
        dd->onValueChanged.AddListener([this](int i) { changes.push_back(i); });
    }
    // With heads false each option still has its first sprite but a null head sprite.
    void Options(int n, bool heads = true) {
        dd->m_OptionDatas.clear();
        for (int i = 0; i < n; ++i)
            dd->m_OptionDatas.emplace_back("opt" + std::to_string(i), MakeSprite(),
                                           heads ? MakeSprite() : nullptr);
    }
    // Rows have no layout group here: place them one under another below the control.
    void Layout() {
        int i = 0;
        for (OrnDropDownItem* row : dd->items())
            static_cast<eng::RectTransform*>(row->transform())
                ->SetAnchoredPosition({0, -60.0f * static_cast<float>(i++)});
    }
    // Matches the spacing in Layout: row 0 is hit at y -200 and row 2 at -320.
    eng::Vector2 RowAt(int i) const { return At({0, -200.0f - 60.0f * static_cast<float>(i)}); }
    void Open() {
        // Show creates the rows, so they can be placed only after it.
        dd->Show();
        Layout();
    }

    uikit::DropDownParts parts = uikit::MakeDropDown(canvasObj);
    OrnDropDown* dd = parts.dropDown;
    std::vector<int> changes;
};

TEST_F(DropDownTest, ShowBuildsOneRowPerOptionWithTheSelectedOnAndABlockerUnderTheList) {
    Options(3);
    dd->InitSelectionIndex(1);
    th().Step();
    dd->Show();
    eng::SceneObject* list = dd->dropDownList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->name(), "Dropdown List");
    EXPECT_TRUE(list->activeSelf());
    const std::vector<OrnDropDownItem*> rows = dd->items();
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)]->toggle()->isOn(), i == 1);
        EXPECT_EQ(rows[static_cast<std::size_t>(i)]->text()->text(), "opt" + std::to_string(i));
    }
    // Neither the initial selection nor switching on the selected row's toggle while building
    // counts as a change.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(eng::EventSystem::current()->currentSelectedGameObject(), rows[1]->sceneObject());
    // Explicit chain.
    EXPECT_EQ(rows[0]->toggle()->navigation.mode, eng::Navigation::Mode::Explicit);
    // Rows form one chain: down and right lead to the next row, up and left to the previous one.
    EXPECT_EQ(rows[0]->toggle()->FindSelectableOnDown(), rows[1]->toggle());
    EXPECT_EQ(rows[1]->toggle()->FindSelectableOnRight(), rows[2]->toggle());
    EXPECT_EQ(rows[2]->toggle()->FindSelectableOnUp(), rows[1]->toggle());
    EXPECT_EQ(rows[1]->toggle()->FindSelectableOnLeft(), rows[0]->toggle());
    // Three rows of 60 each give a list height of 180.
    EXPECT_EQ(static_cast<eng::RectTransform*>(list->transform())->sizeDelta().y, 180.0f);
    ASSERT_NE(dd->blocker(), nullptr);
    auto* bc = dd->blocker()->GetComponent<eng::Canvas>();
    EXPECT_TRUE(bc->overrideSorting);
    EXPECT_EQ(bc->sortingOrder, 99);
}

TEST_F(DropDownTest, ClickOutsideHitsTheBlockerAndClosesWithoutChange) {
    Options(3);
    th().Step();
    ptr.Click(At({0, 0}));
    ASSERT_NE(dd->dropDownList(), nullptr) << "a click on the control opens it";
    Layout();
    // This point lies off both the control and the rows, so the blocker is what receives the
    // click.
    ptr.Click(At({700, 400}));
    EXPECT_EQ(dd->blocker(), nullptr);
    EXPECT_TRUE(changes.empty());
    // The list outlives the blocker while it fades out; 0.2 s is enough for it to be removed
    // together with its rows.
    th().StepFor(0.2);
    EXPECT_EQ(dd->dropDownList(), nullptr);
    EXPECT_TRUE(dd->items().empty());
}

TEST_F(DropDownTest, PickingAnotherRowSelectsAndClosesAndTheSelectedRowKeepsItOpen) {
    Options(3);
    th().Step();
    Open();
    // Row 0 is selected from the start, so clicking it is no new choice: no change is reported and
    // the blocker stays.
    ptr.Click(RowAt(0));
    EXPECT_NE(dd->blocker(), nullptr) << "the selected row keeps the list open";
    EXPECT_TRUE(changes.empty());
    ptr.Click(RowAt(2));
    EXPECT_EQ(dd->selectionIndex(), 2);
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_EQ(parts.caption->text(), "opt2");
    EXPECT_EQ(dd->blocker(), nullptr);
    th().StepFor(0.2);
    EXPECT_EQ(dd->dropDownList(), nullptr);
}

TEST_F(DropDownTest, CancelOnARowCloses) {
    Options(2);
    th().Step();
    Open();
    // Opening moved the event system's selection to the selected row, which therefore receives the
    // cancel. Closing hands the selection back to the control.
    ptr.Cancel();
    EXPECT_EQ(dd->blocker(), nullptr);
    EXPECT_EQ(eng::EventSystem::current()->currentSelectedGameObject(), dd->sceneObject());
}

TEST_F(DropDownTest, NoOptionsOpensEmptyAndTheBlockerStillCloses) {
    th().Step();
    dd->Show();
    ASSERT_NE(dd->dropDownList(), nullptr);
    // With no rows the height is 0 times 60, yet the list and its blocker are still created.
    EXPECT_EQ(static_cast<eng::RectTransform*>(dd->dropDownList()->transform())->sizeDelta().y, 0.0f);
    ptr.Click(At({700, 400}));
    EXPECT_EQ(dd->blocker(), nullptr);
}

TEST_F(DropDownTest, HeadlessOptionHidesTheHeadImages) {
    Options(2, false);
    dd->sceneObject()->SetActive(false);
    dd->sceneObject()->SetActive(true); // enabling refreshes the caption
    th().Step();
    EXPECT_FALSE(parts.captionHead->sceneObject()->activeSelf());
    dd->Show();
    for (OrnDropDownItem* row : dd->items())
        EXPECT_FALSE(row->headImage()->sceneObject()->activeSelf());
}

TEST_F(DropDownTest, SelectionWritesOutsideTheOpenRowsAreIgnored) {
    Options(3);
    th().Step();
    // Index 2 would be valid for three options, but a selection needs a row to act on, and there
    // are none while the list is closed.
    dd->SetSelectionIndex(2);
    EXPECT_EQ(dd->selectionIndex(), 0) << "closed: no rows";
    dd->Show();
    // With three rows open the valid indices are 0 to 2, so 5 and -1 fall just outside either end
    // and change nothing.
    dd->SetSelectionIndex(5);
    dd->SetSelectionIndex(-1);
    EXPECT_TRUE(changes.empty());
}

TEST_F(DropDownTest, ShowWithinTheFadeOutKeepsTheNewListAndItsRows) {
    Options(3);
    th().Step();
    dd->Show();
    // A weak handle turns null once the list is destroyed, so the test can tell when the old list
    // is gone.
    eng::Weak<eng::SceneObject> first(dd->dropDownList());
    dd->Hide();
    dd->Hide(); // a second Hide while closing schedules nothing again
    // Three frames are about 0.05 s, so the first list's delayed removal is still pending when the
    // second list opens.
    th().Step(3);
    dd->Show();
    eng::SceneObject* second = dd->dropDownList();
    ASSERT_NE(second, first.Get());
    // Long enough for the pending removal to take place. It must take the first list only and
    // leave the second with its rows and blocker.
    th().StepFor(0.3);
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(dd->dropDownList(), second);
    ASSERT_EQ(dd->items().size(), 3u);
    for (OrnDropDownItem* row : dd->items())
        EXPECT_EQ(row->transform()->parent()->parent(), second->transform());
    EXPECT_NE(dd->blocker(), nullptr);
}

} // namespace
} // namespace orn::testing
